// The record of the open document: the reset, the change marks with their
// " *" and the sub-document lock, the frame's title, the constraint and
// what it switches, Save As, and marks set from a worker thread.

#include <QAction>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>

#include <thread>

#include "LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/util/Name.h"
#include "gui/StatusBar.h"

using arbolex::Name;

class TestXMLDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void afterReset();
    void marks_data();
    void marks();
    void markTwiceOneStar();
    void location_data();
    void location();
    void constraint();
    void constraintWhileDtdShown();
    void documentAndLists();
    void saveAsKeepsNameAndMarks();
    void marksFromWorker();
    void whatEachFormHolds_data();
    void whatEachFormHolds();

private:
    LoadedOrvex::Window w;
    XMLDocument *record = nullptr;
    // Text of the editor's tab at index i; 0 is the structure view and 1 the XML source in every
    // check below.
    QString tab(int i) const { return w.orvex->tpane->tabText(i); }
};

void TestXMLDocument::init()
{
    // The Component Manager's commands stood in for: their items follow the record.
    w = LoadedOrvex::open(LoadedOrvex::standInCommands());
    // Each test gets a new window and the top record of its document manager, so no marks or
    // settings carry over from another test.
    record = w.orvex->xman->getTop();
}

void TestXMLDocument::cleanup()
{
    // Destroying the frame ends the window; the record pointer is cleared with it because it came
    // from that window.
    w.frame.reset();
    record = nullptr;
}

void TestXMLDocument::afterReset()
{
    // Every field the reset touches is first set away from its default, so each check below proves
    // that initNewFile changed it back.
    record->setURLXML(QUrl::fromLocalFile(QStringLiteral("/tmp/a.xml")));
    record->setConstraint(XMLDocument::VC);
    record->setUpdated(1, true);
    record->loadDTD = true;
    record->getImportedNames().append(Name::create(QStringLiteral("para")));
    record->initNewFile();

    QCOMPARE(w.frame->windowTitle(), QStringLiteral("ORVEX! XML Editor"));
    QVERIFY(record->isNoname());
    QVERIFY(!record->isUpdated(0) && !record->isUpdated(1));
    QCOMPARE(record->getConstraint(), XMLDocument::WFC);
    QVERIFY(!record->loadDTD);
    QVERIFY(!record->getDocument());
    QVERIFY(record->getURLDTD().isEmpty());
    QVERIFY(record->getImportedNames().isEmpty());
    // With no document, the tree and DTD tabs are disabled, while importTag and declareElement
    // stay enabled, matching the WFC constraint the reset restores.
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(w.orvex->getMenuItem(QStringLiteral("importTag"))->isEnabled());
    QVERIFY(w.orvex->getMenuItem(QStringLiteral("declareElement"))->isEnabled());
    QCOMPARE(tab(0), QStringLiteral("Structure"));
    QCOMPARE(tab(1), QStringLiteral("XML"));
    // The options are not the reset's business.
    QVERIFY(record->isCaseSensitive() && !record->isStopOnError() && record->isCheckValidation());
}

void TestXMLDocument::marks_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("structureTab");
    QTest::addColumn<QString>("sourceTab");
    QTest::addColumn<bool>("indicators"); // still on afterwards
    // view 0 is the structure, 1 the source, 2 neither tab; indicators tells whether the status
    // bar's validated and synchronized flags stay on. Setting any mark clears both flags, even on
    // view 2, which changes no tab; clearing a mark leaves them on. The lock, forced or not, does
    // not stop the mark.
    QTest::newRow("source changed") << 1 << true << false << false << "Structure" << "XML *" << false;
    QTest::newRow("structure changed") << 0 << true << false << false << "Structure *" << "XML" << false;
    QTest::newRow("cleared mark keeps indicators") << 1 << false << false << false << "Structure" << "XML" << true;
    QTest::newRow("other view: indicators only") << 2 << true << false << false << "Structure" << "XML" << false;
    QTest::newRow("locked: marked all the same") << 0 << true << false << true << "Structure *" << "XML" << false;
    QTest::newRow("locked but forced") << 0 << true << true << true << "Structure *" << "XML" << false;
}

void TestXMLDocument::marks()
{
    QFETCH(int, view);
    QFETCH(bool, changed);
    QFETCH(bool, force);
    QFETCH(bool, locked);
    QFETCH(QString, structureTab);
    QFETCH(QString, sourceTab);
    QFETCH(bool, indicators);
    StatusBar *bar = w.orvex->getStatusBar();
    // Both indicators are turned on first, so the checks see whether setUpdated switched them off.
    bar->setValidated(true);
    bar->setSynchronized(true);
    w.orvex->locked = locked;
    record->setUpdated(view, changed, force);
    QCOMPARE(tab(0), structureTab);
    QCOMPARE(tab(1), sourceTab);
    // The stars in the tab text must agree with the flags the record reports.
    QCOMPARE(record->isUpdated(0), structureTab.endsWith(QLatin1String(" *")));
    QCOMPARE(record->isUpdated(1), sourceTab.endsWith(QLatin1String(" *")));
    QCOMPARE(bar->isValidated(), indicators);
    QCOMPARE(bar->isSynchronized(), indicators);
    // A view number beyond the known ones reports no change.
    QVERIFY(!record->isUpdated(5));
}

void TestXMLDocument::markTwiceOneStar()
{
    record->setUpdated(1, true);
    // A second mark on a view that is already marked must not add a second star.
    record->setUpdated(1, true);
    QCOMPARE(tab(1), QStringLiteral("XML *"));
    record->setUpdated(1, false);
    QCOMPARE(tab(1), QStringLiteral("XML"));
    QVERIFY(!record->isUpdated(1));
}

void TestXMLDocument::location_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("noname");
    QTest::newRow("local file") << QUrl::fromLocalFile(QStringLiteral("/home/kim/docs/a b#1.xml"))
                                << "/home/kim/docs/a b#1.xml" << false;
    QTest::newRow("none") << QUrl() << "ORVEX! XML Editor" << true;
    // A remote URL is shown whole in the title.
    QTest::newRow("remote") << QUrl(QStringLiteral("http://example.org/doc.xml")) << "http://example.org/doc.xml"
                            << false;
}

void TestXMLDocument::location()
{
    QFETCH(QUrl, url);
    QFETCH(QString, title);
    QFETCH(bool, noname);
    // A previous location is set first, so the empty row checks that the title goes back to the
    // program's name and that the record counts as unnamed again, instead of keeping the old path.
    record->setURLXML(QUrl::fromLocalFile(QStringLiteral("/tmp/previous.xml")));
    record->setURLXML(url);
    QCOMPARE(record->getURLXML(), url);
    QCOMPARE(w.frame->windowTitle(), title);
    QCOMPARE(record->isNoname(), noname);
}

void TestXMLDocument::constraint()
{
    // VC enables the DTD tab and disables importTag and declareElement.
    record->setConstraint(XMLDocument::VC);
    QCOMPARE(record->getConstraint(), XMLDocument::VC);
    QVERIFY(w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(!w.orvex->getMenuItem(QStringLiteral("importTag"))->isEnabled());
    QVERIFY(!w.orvex->getMenuItem(QStringLiteral("declareElement"))->isEnabled());
    // Any other value only stores it.
    record->setConstraint(7);
    // 7 is neither constant: it is stored, and the tab and menu items keep the state VC gave them.
    QCOMPARE(record->getConstraint(), 7);
    QVERIFY(w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(!w.orvex->getMenuItem(QStringLiteral("importTag"))->isEnabled());
    // WFC reverses each of VC's switches.
    record->setConstraint(XMLDocument::WFC);
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(w.orvex->getMenuItem(QStringLiteral("importTag"))->isEnabled());
    QVERIFY(w.orvex->getMenuItem(QStringLiteral("declareElement"))->isEnabled());
}

void TestXMLDocument::constraintWhileDtdShown()
{
    record->setConstraint(XMLDocument::VC);
    w.orvex->changeEditingMode(Editor::DTD_MODE, true);
    QCOMPARE(w.orvex->getEditingMode(), Editor::DTD_MODE);
    // Leaving VC while the DTD view is shown moves the editor back to the document view, so the
    // current view is not a disabled tab.
    record->setConstraint(XMLDocument::WFC);
    QCOMPARE(w.orvex->getEditingMode(), Editor::DOC_MODE);
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
}

void TestXMLDocument::documentAndLists()
{
    auto d = arbolex::makeRef<arbolex::Document>();
    d->setDocType(Name::create(QStringLiteral("article")));
    record->setDocument(d);
    QCOMPARE(record->getDocument().get(), d.get());
    QCOMPARE(record->getDocType(), Name::create(QStringLiteral("article")));
    // The doc type is read through the document, so with no document it is null.
    record->setDocument(nullptr);
    QVERIFY(!record->getDocType());

    QList<Name *> names{Name::create(QStringLiteral("a")), Name::create(QStringLiteral("b"))};
    record->setAllTagNames(names);
    // Appending to the caller's list afterwards leaves the record's list at two names.
    names.append(Name::create(QStringLiteral("c")));
    QCOMPARE(record->getAllTagNames().size(), 2);
}

void TestXMLDocument::saveAsKeepsNameAndMarks()
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/b.xml"));
    record->setURLXML(url);
    record->setURLDTD(QUrl::fromLocalFile(QStringLiteral("/tmp/b.dtd")));
    record->loadDTD = true;
    record->setConstraint(XMLDocument::VC);
    record->setUpdated(0, true);
    record->setDocument(arbolex::makeRef<arbolex::Document>());
    record->setAllTagNames({Name::create(QStringLiteral("x"))});
    record->getImportedNames().append(Name::create(QStringLiteral("y")));
    // initSaveAs drops what belongs to the DTD and the parsed tree: the DTD URL, loadDTD, the
    // document and the tag list. It keeps the imported names, the location, the constraint and the
    // change mark with its star.
    record->initSaveAs();
    QVERIFY(record->getURLDTD().isEmpty());
    QVERIFY(!record->loadDTD);
    QVERIFY(!record->getDocument());
    QVERIFY(record->getAllTagNames().isEmpty());
    QCOMPARE(record->getImportedNames().size(), 1);
    QCOMPARE(record->getURLXML(), url);
    QCOMPARE(record->getConstraint(), XMLDocument::VC);
    QVERIFY(record->isUpdated(0));
    QCOMPARE(tab(0), QStringLiteral("Structure *"));
}

void TestXMLDocument::marksFromWorker()
{
    // The setters run on another thread, which is joined before any check.
    std::thread([this] {
        record->setUpdated(1, true);
        record->setURLXML(QUrl::fromLocalFile(QStringLiteral("/tmp/loaded.xml")));
        record->setConstraint(XMLDocument::VC);
    }).join();
    // The flags changed at once; the window follows on the GUI thread.
    QVERIFY(record->isUpdated(1));
    // QTRY_ keeps the event loop running until the update queued for the GUI thread lands or the
    // timeout passes.
    QTRY_COMPARE(tab(1), QStringLiteral("XML *"));
    QTRY_COMPARE(w.frame->windowTitle(), QStringLiteral("/tmp/loaded.xml"));
    QTRY_VERIFY(w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    // The worker's mark must leave the synchronized indicator off.
    QVERIFY(!w.orvex->getStatusBar()->isSynchronized());
}

void TestXMLDocument::whatEachFormHolds_data()
{
    // Steps: X an edit of the text, T of the tree, p the tree parsed from the
    // text, g the text made from the tree, s the text saved, S the tree
    // saved, k the text saved while an edit came in, l the file loaded.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("structureTab");
    QTest::addColumn<QString>("sourceTab");
    QTest::addColumn<bool>("inStep");
    // inStep is what isInStep reports; a tab text containing out of step means lacksSavedEdits is
    // true for that form. Example XpTXs: X marks the text, and p copies its state to the tree,
    // which gets a star too. T and X then edit both forms again. s saves the text and clears its
    // star, but the tree's edit is not in the file, so the tree stays marked and out of step, and
    // the forms no longer match.
    QTest::newRow("text edited") << "X" << "Structure" << "XML *" << false;
    QTest::newRow("text edited and parsed") << "Xp" << "Structure *" << "XML *" << true;
    QTest::newRow("parsed text saved: the tree's edits are in the file") << "Xps" << "Structure" << "XML" << true;
    QTest::newRow("text saved after a tree edit") << "XpTXs" << "Structure (out of step) *" << "XML" << false;
    QTest::newRow("tree saved") << "TS" << "Structure" << "XML (out of step)" << false;
    QTest::newRow("stale text edited after a tree save") << "TSX" << "Structure" << "XML (out of step) *" << false;
    QTest::newRow("text made from the saved tree") << "TSg" << "Structure" << "XML" << true;
    // k takes the text's state, an edit arrives, and the save is then recorded with the older
    // state, so the new edit keeps its star.
    QTest::newRow("edit during a save stays unsaved") << "k" << "Structure" << "XML *" << false;
    // l clears both marks, as a fresh load does, which leaves the forms in step.
    QTest::newRow("file loaded") << "XpTl" << "Structure" << "XML" << true;
}

void TestXMLDocument::whatEachFormHolds()
{
    QFETCH(QString, steps);
    QFETCH(QString, structureTab);
    QFETCH(QString, sourceTab);
    QFETCH(bool, inStep);
    // Out of step is only shown while a parsed document exists.
    record->setDocument(arbolex::makeRef<arbolex::Document>()); // a tree to be in or out of step
    for (QChar step : steps) {
        switch (step.unicode()) {
        case 'X': record->setUpdated(1, true); break;
        case 'T': record->setUpdated(0, true); break;
        // takeForm returns a FormState of one view; copyForm hands it to the other view, and
        // formSaved records it as what the file now holds.
        case 'p': record->copyForm(0, record->takeForm(1)); break;
        case 'g': record->copyForm(1, record->takeForm(0)); break;
        case 's': record->formSaved(1, record->takeForm(1)); break;
        case 'S': record->formSaved(0, record->takeForm(0)); break;
        case 'k': {
            const XMLDocument::FormState taken = record->takeForm(1);
            record->setUpdated(1, true);
            record->formSaved(1, taken);
            break;
        }
        case 'l':
            record->setUpdated(1, false);
            record->setUpdated(0, false);
            break;
        }
    }
    QCOMPARE(tab(0), structureTab);
    QCOMPARE(tab(1), sourceTab);
    QCOMPARE(record->isUpdated(0), structureTab.endsWith(QLatin1String(" *")));
    QCOMPARE(record->isUpdated(1), sourceTab.endsWith(QLatin1String(" *")));
    QCOMPARE(record->lacksSavedEdits(0), structureTab.contains(QLatin1String("out of step")));
    QCOMPARE(record->lacksSavedEdits(1), sourceTab.contains(QLatin1String("out of step")));
    QCOMPARE(record->isInStep(), inStep);
    // The tree counts as the last form saved only when it was saved and the text never was;
    // otherwise the text does.
    QCOMPARE(record->lastSavedForm(), steps.contains(u'S') && !steps.contains(u's') ? 0 : 1);

    // Without a parsed document the structure tab never says it is out of step.
    record->setDocument(nullptr);
    // Marking the tree again with its own current flag changes nothing but makes the tab title
    // refresh, now without a document.
    record->setUpdated(0, record->isUpdated(0));
    QVERIFY(!tab(0).contains(QLatin1String("out of step")));
}

QTEST_MAIN(TestXMLDocument)
#include "tst_xmldocument.moc"
