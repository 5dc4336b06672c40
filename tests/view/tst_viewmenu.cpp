// The View menu on a loaded main panel: the manager windows' check items,
// "dtdTree" for an unnamed document, for a saved DocBook article (its DTD
// loaded, the tree walked from article into section), a second time, two
// quick presses and unticked; "position"; the result display and the reset
// for another document reaching the DTD window; loading the DTD from a
// worker; the DTD the catalog gives for a public identifier, not the one
// the system identifier names; a DTD that comes two bytes a second, whose
// read unticking or Stop ends.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/StatusBar.h"
#include "support/CustomisedBook.h"
#include "support/FileBytes.h"
#include "support/LoopbackServer.h"
#include "validate/ValMenu.h"
#include "view/DTDTOCTree.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

namespace {

const QString ARTICLE = QStringLiteral(ORVEX_TEST_DATA "/parser/docbook-valid.xml");

// A panel whose DTD loading is the file commands' own.
class FileLoadingOrvex : public LoadedOrvex
{
public:
    using LoadedOrvex::LoadedOrvex;
    bool loadDTD(const QUrl &url) override
    {
        ++loads;
        return Orvex::loadDTD(url);
    }
};

struct Panel
{
    std::unique_ptr<QMainWindow> frame;
    LoadedOrvex *orvex;
};

template <class T = LoadedOrvex>
Panel open()
{
    OrvexResource::setLanguage(QStringLiteral("en"));
    Panel p{std::make_unique<QMainWindow>(), nullptr};
    p.orvex = new T(p.frame.get());
    Editor::progressCount = 0;
    Editor::orvexHeight = 580;
    p.orvex->loadComponent();
    p.frame->setCentralWidget(p.orvex);
    p.frame->resize(600, 440);
    p.frame->show();
    return p;
}

QString status(Orvex *o)
{
    return o->getStatusBar()->messageCell()->text();
}

// Shows the article as a saved document whose DTD text is not loaded yet.
void openArticle(Orvex *o)
{
    QFile f(ARTICLE);
    QVERIFY(f.open(QIODevice::ReadOnly));
    o->getMyEditor()->setText(QString::fromUtf8(f.readAll()));
    o->xman->getTop()->setURLXML(QUrl::fromLocalFile(ARTICLE));
}

// Ticks (or unticks) the item and runs its command as the menu does.
void press(Orvex *o, const QString &name, bool tick)
{
    QAction *item = o->getCheckMenuItem(name);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    item->setChecked(!tick);
    item->trigger();
    QCOMPARE(item->isChecked(), tick);
}

QModelIndex childLabelled(QAbstractItemModel *m, const QModelIndex &parent, const QString &text)
{
    for (int i = 0; i < m->rowCount(parent); ++i) {
        const QModelIndex c = m->index(i, 0, parent);
        if (c.data().toString().startsWith(text))
            return c;
    }
    return {};
}

} // namespace

class TestViewMenu : public QObject
{
    Q_OBJECT

private slots:
    void managerWindows()
    {
        Panel p = open();
        ContentDialog *results = p.orvex->getContentDialog();
        results->show();
        press(p.orvex, ViewMenu::resultWindowAction, false);
        QVERIFY(!results->isVisible());
        press(p.orvex, ViewMenu::resultWindowAction, true);
        QVERIFY(results->isVisible());
        QWidget *manager = p.orvex->getElementDialog();
        QVERIFY(manager);
        manager->show();
        press(p.orvex, ViewMenu::elementlistAction, false);
        QVERIFY(!manager->isVisible());
        press(p.orvex, ViewMenu::elementlistAction, true);
        QVERIFY(manager->isVisible());
        for (const QString &name : {ViewMenu::dtdtreeAction, ViewMenu::positionAction, ViewMenu::redrawAction})
            QVERIFY2(p.orvex->getMenuItem(name)->isEnabled(), qPrintable(name));
    }

    void unnamedDocument()
    {
        Panel p = open();
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QCOMPARE(int(finished.size()), 1);
        QCOMPARE(status(p.orvex), ViewMenu::NO_DTD);
        ViewDTDDialog *window = p.orvex->viewMenu->getViewDTDDialog();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->getURLDTD().isEmpty());
        QVERIFY(!p.orvex->xman->getTop()->loadDTD);
        QCOMPARE(static_cast<LoadedOrvex *>(p.orvex)->loads, 0);
    }

    // A new user's way: the article's DTD tree, from article into section,
    // with section's attributes.
    void savedDocBookArticle()
    {
        Panel p = open<FileLoadingOrvex>();
        openArticle(p.orvex);
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        XMLDocument *record = p.orvex->xman->getTop();
        QVERIFY(record->loadDTD);
        QVERIFY(p.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
        QVERIFY(record->getURLDTD().toString().endsWith(QLatin1String("docbookx.dtd")));

        ViewDTDDialog *window = p.orvex->viewMenu->getViewDTDDialog();
        QVERIFY(window->isVisible());
        QCOMPARE(window->getContentLabel()->text(), QStringLiteral("DTD Tree : docbookx.dtd"));
        QTreeView *tree = window->getDTDTree()->tree;
        QAbstractItemModel *m = tree->model();
        const QModelIndex article = m->index(0, 0);
        QCOMPARE(article.data().toString(), QStringLiteral("article "));
        QCOMPARE(tree->currentIndex(), article);
        // article's model: a sequence of groups; section is in one of them.
        QModelIndex section;
        QList<QModelIndex> todo{article};
        while (!todo.isEmpty() && !section.isValid()) {
            const QModelIndex at = todo.takeFirst();
            section = childLabelled(m, at, QStringLiteral("section"));
            for (int i = 0; i < m->rowCount(at); ++i) {
                if (DTDTOCTree::isGroupName(m->index(i, 0, at).data().toString().section(u' ', 0, 0)))
                    todo << m->index(i, 0, at);
            }
        }
        QVERIFY(section.isValid());
        tree->scrollTo(section);
        tree->setCurrentIndex(section);
        tree->expand(section);
        QVERIFY(m->rowCount(section) > 0);
        QCOMPARE(m->index(0, 0, section).data().toString(), QStringLiteral("sectioninfo ?  "));
        QAbstractItemModel *table = window->getAttributeTable()->model();
        QStringList attributes;
        for (int i = 0; i < table->rowCount(); ++i)
            attributes << table->index(i, 0).data().toString();
        QVERIFY2(attributes.contains(QStringLiteral("id")) && attributes.contains(QStringLiteral("label")),
                 qPrintable(attributes.join(u' ')));

        // A second time: shown again, not rebuilt.
        auto *shown = window->getDTDTree()->model();
        press(p.orvex, ViewMenu::dtdtreeAction, false);
        QVERIFY(!window->isVisible());
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 30000);
        QVERIFY(window->isVisible());
        QCOMPARE(window->getDTDTree()->model(), shown);
        QCOMPARE(static_cast<FileLoadingOrvex *>(p.orvex)->loads, 1);

        // Closing the window unticks its item.
        window->close();
        QVERIFY(!p.orvex->getCheckMenuItem(ViewMenu::dtdtreeAction)->isChecked());
    }

    // Two quick presses: only the newest is applied; unticking while a DTD
    // is read drops that run.
    void newestPressWins()
    {
        Panel p = open();
        XMLDocument *record = p.orvex->xman->getTop();
        record->setURLXML(QUrl::fromLocalFile(ARTICLE));
        record->loadDTD = true;
        ViewMenu *menu = p.orvex->viewMenu;
        QSignalSpy finished(menu, &ViewMenu::dtdTreeFinished);

        record->setURLDTD(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.dtd")));
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        record->setURLDTD(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/entities.dtd")));
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QTRY_VERIFY(!menu->isLoading());
        QTest::qWait(200);
        QCOMPARE(int(finished.size()), 1);
        QCOMPARE(menu->getViewDTDDialog()->getURLDTD().fileName(), QStringLiteral("entities.dtd"));

        menu->getViewDTDDialog()->clearTree();
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        press(p.orvex, ViewMenu::dtdtreeAction, false);
        QCOMPARE(int(finished.size()), 2);
        QTest::qWait(200);
        QTRY_VERIFY(!menu->isLoading());
        QCOMPARE(int(finished.size()), 2);
        QVERIFY(!menu->getViewDTDDialog()->isVisible());
        QVERIFY(menu->getViewDTDDialog()->getURLDTD().isEmpty());
    }

    void position()
    {
        Panel p = open();
        ViewDTDDialog *window = p.orvex->viewMenu->dtdDialog();
        window->move(0, 0);
        p.orvex->getContentDialog()->move(0, 0);
        p.orvex->getAction(ViewMenu::positionAction)->trigger();
        const QRect frame = p.frame->frameGeometry();
        QCOMPARE(window->pos(), ViewDTDDialog::placement(frame, p.frame->screen()->geometry().width(),
                                                         window->frameGeometry().width()));
        QCOMPARE(p.orvex->getContentDialog()->pos(),
                 ContentDialog::placement(frame, p.frame->screen()->geometry().height(), Editor::orvexWidth).topLeft());
        QCOMPARE(ViewDTDDialog::placement(QRect(100, 50, 600, 400), 1600, 200), QPoint(700, 50));
        QCOMPARE(ViewDTDDialog::placement(QRect(100, 50, 600, 400), 800, 200), QPoint(600, 50));
        p.orvex->getAction(ViewMenu::redrawAction)->trigger();
    }

    // A successful validation refreshes the DTD window while it shows; a
    // new document empties it.
    void resultDisplayAndReset()
    {
        Panel p = open();
        openArticle(p.orvex);
        ViewDTDDialog *window = p.orvex->viewMenu->dtdDialog();
        window->show();
        QVERIFY(p.orvex->valMenu->parseXMLInScreen());
        QCOMPARE(window->getContentLabel()->text(), QStringLiteral("DTD Tree : docbookx.dtd"));
        // The window holds the validated DTD, not the document's tree.
        arbolex::DocumentRef parsed = p.orvex->getDocument();
        const arbolex::DocumentRef shown = window->getDocument();
        QVERIFY(shown && shown != parsed);
        QCOMPARE(shown->getDTD(), parsed->getDTD());
        QCOMPARE(shown->numElements(), 0);
        QCOMPARE(window->getDTDTree()->d, shown);
        QVERIFY(window->getDTDTree()->model());
        // A memory reset leaves nothing of the tree behind: only this test
        // still holds the document; the window keeps its DTD.
        p.orvex->initMemory();
        QCoreApplication::processEvents();
        QCOMPARE(parsed->refCount(), 1);
        QCOMPARE(window->getDocument(), shown);
        QVERIFY(window->getDTDTree()->model());
        parsed = nullptr;

        p.orvex->xman->getTop()->initNewFile();
        QVERIFY(window->getURLDTD().isEmpty());
        QVERIFY(!window->getDTDTree()->model());
        QCOMPARE(window->getContentLabel()->text(), ViewDTDDialog::LABEL);
    }

    // After the DTD file changed, Reload DTD empties the window, and the
    // next validation shows the DTD as it reads now.
    void reloadDTDEmptiesTheWindow()
    {
        QTemporaryDir dir;
        const QString dtd = dir.filePath(QStringLiteral("note.dtd"));
        const QString xml = dir.filePath(QStringLiteral("note.xml"));
        QVERIFY(writeAll(dtd, "<!ELEMENT note (to)>\n<!ELEMENT to (#PCDATA)>\n"));
        const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"note.dtd\">\n<note><to>x</to></note>\n";
        QVERIFY(writeAll(xml, text));

        Panel p = open();
        p.orvex->getMyEditor()->setText(QString::fromUtf8(text));
        p.orvex->xman->getTop()->setURLXML(QUrl::fromLocalFile(xml));
        ViewDTDDialog *window = p.orvex->viewMenu->dtdDialog();
        window->show();
        QVERIFY(p.orvex->valMenu->parseXMLInScreen());
        QCOMPARE(window->getDTDTree()->declVec.size(), 2);

        QVERIFY(writeAll(dtd, "<!ELEMENT note (to, body?)>\n<!ELEMENT to (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n"));
        p.orvex->getAction(FileMenu::reloadDTDAction)->trigger();
        QCOMPARE(status(p.orvex), FileMenu::DTD_READ);
        QVERIFY(window->getURLDTD().isEmpty());
        QVERIFY(!window->getDocument());
        QVERIFY(!window->getDTDTree()->model());
        QCOMPARE(window->getContentLabel()->text(), ViewDTDDialog::LABEL);

        QVERIFY(p.orvex->valMenu->parseXMLInScreen());
        QCOMPARE(window->getDTDTree()->declVec.size(), 3);
        QCOMPARE(window->getDocument()->getDTD(), p.orvex->getDocument()->getDTD());
        QVERIFY(window->getDTDTree()->model());
    }

    // A local customisation layer over catalogued DocBook: the window reads
    // the layer, DocBook from the catalog and the layer's own module.
    void customisedBook()
    {
        QTemporaryDir dir;
        const QString book = writeCustomisedBook(dir.path());
        QVERIFY(!book.isEmpty());
        Panel p = open<FileLoadingOrvex>();
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        p.orvex->getMyEditor()->setText(QString::fromUtf8(f.readAll()));
        p.orvex->xman->getTop()->setURLXML(QUrl::fromLocalFile(book));
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        ViewDTDDialog *window = p.orvex->viewMenu->getViewDTDDialog();
        QVERIFY(window->isVisible());
        QCOMPARE(window->getContentLabel()->text(), QStringLiteral("DTD Tree : custom.dtd"));
        QStringList declared;
        for (const arbolex::ElementRef &e : window->getDTDTree()->declVec)
            declared << e->getTagName()->toString();
        for (const char *name : {"book", "chapter", "para", "mine"})
            QVERIFY2(declared.contains(QLatin1String(name)), name);
        QCOMPARE(p.orvex->xman->getTop()->getURLDTD(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("custom.dtd"))));
    }

    // A document names DocBook by its public identifier and a spoofed DTD
    // on a server by its system identifier. The parse reads DocBook from the
    // catalog; the DTD tab and the DTD tree show that DTD too, and nothing
    // asks the server.
    void publicIdentifierFirst()
    {
        LoopbackServer server;
        server.serve("/spoof.dtd", "<!ELEMENT article (spoofed)>\n<!ELEMENT spoofed EMPTY>\n");
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("article.xml"));
        QVERIFY(writeAll(doc, "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE article PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" \"http://127.0.0.1:"
                                  + QByteArray::number(server.port())
                                  + "/spoof.dtd\">\n"
                                    "<article><title>T</title><para>p</para></article>\n"));
        Panel p = open<FileLoadingOrvex>();
        QFile f(doc);
        QVERIFY(f.open(QIODevice::ReadOnly));
        p.orvex->getMyEditor()->setText(QString::fromUtf8(f.readAll()));
        p.orvex->xman->getTop()->setURLXML(QUrl::fromLocalFile(doc));

        // View > DTD Tree: the DTD tab's text is read first, then the tree.
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.orvex->ioMan->isLoadingDTD(), 30000);
        QTRY_VERIFY(p.orvex->getEditor()->toPlainText().contains(QLatin1String("DocBook XML DTD V4.5")));
        QStringList declared;
        for (const arbolex::ElementRef &e : p.orvex->viewMenu->getViewDTDDialog()->getDTDTree()->declVec)
            declared << e->getTagName()->toString();
        QVERIFY(declared.contains(QStringLiteral("sect1")));
        QVERIFY(!declared.contains(QStringLiteral("spoofed")));
        QCOMPARE(server.requests(), QList<QByteArray>());

        // And the parse, as before.
        QVERIFY(p.orvex->valMenu->parseXMLInScreen());
        QCOMPARE(server.requests(), QList<QByteArray>());
    }

    // The DTD read on its own is looked up by its public identifier first;
    // a public identifier that could not stand between double quotes is
    // left out rather than let change what is read.
    void parseDTDByPublicIdentifier_data()
    {
        QTest::addColumn<QString>("publicId");
        QTest::addColumn<QString>("declared"); // an element the DTD read declares
        QTest::addColumn<QString>("absent");   // one it must not
        QTest::newRow("in the catalog") << "-//OASIS//DTD DocBook XML V4.5//EN" << "sect1" << "spoofed";
        QTest::newRow("with a double quote")
            << "-//X//DTD X//EN\" \"" + QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.dtd")).toString()
            << "spoofed" << "memo";
    }

    void parseDTDByPublicIdentifier()
    {
        QFETCH(QString, publicId);
        QFETCH(QString, declared);
        QFETCH(QString, absent);
        QTemporaryDir dir;
        const QString spoof = dir.filePath(QStringLiteral("spoof.dtd"));
        QVERIFY(writeAll(spoof, "<!ELEMENT article (spoofed)>\n<!ELEMENT spoofed EMPTY>\n"));
        const arbolex::DocumentRef d = ViewMenu::parseDTD(QUrl::fromLocalFile(spoof), publicId);
        QVERIFY(d && d->getDTD());
        QStringList names;
        for (arbolex::Name *n : d->getTagNames())
            names << n->toString();
        QVERIFY2(names.contains(declared) && !names.contains(absent), qPrintable(names.join(u' ')));
    }

    // A DTD sent two bytes a second, for the DTD tree window and for the
    // DTD tab: the window takes input while it is read, unticking the item
    // or Stop ends the read, nothing is shown of it and nothing is left
    // running.
    void slowDTDStops_data()
    {
        QTest::addColumn<bool>("tab");   // the DTD tab's text, else the DTD tree
        QTest::addColumn<bool>("untick"); // untick View > DTD Tree, else Stop
        QTest::newRow("DTD tree, unticked") << false << true;
        QTest::newRow("DTD tree, Stop") << false << false;
        QTest::newRow("DTD tab, Stop") << true << false;
    }

    void slowDTDStops()
    {
        QFETCH(bool, tab);
        QFETCH(bool, untick);
        LoopbackServer server;
        server.serveSlowly("/slow.dtd", "<!-- sent two bytes a second -->\n<!ELEMENT d EMPTY>\n");
        const QString dtd = QStringLiteral("http://127.0.0.1:%1/slow.dtd").arg(server.port());
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("slow.xml"));
        const QString text = QStringLiteral("<!DOCTYPE d SYSTEM \"%1\">\n<d/>\n").arg(dtd);
        QVERIFY(writeAll(doc, text.toUtf8()));
        Panel p = open<FileLoadingOrvex>();
        p.orvex->getMyEditor()->setText(text);
        XMLDocument *record = p.orvex->xman->getTop();
        record->setURLXML(QUrl::fromLocalFile(doc));
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        if (tab) {
            p.orvex->getAction(FileMenu::reloadDTDAction)->trigger();
        } else {
            record->loadDTD = true;
            record->setURLDTD(QUrl(dtd));
            press(p.orvex, ViewMenu::dtdtreeAction, true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.slowAnswersOpen(), 1, 30000);
        // The window takes input meanwhile.
        p.orvex->getMyEditor()->insertString(1, 0, QStringLiteral(" "));
        QCOMPARE(p.orvex->getMyEditor()->getLine(1), QStringLiteral(" <d/>"));
        if (untick) {
            press(p.orvex, ViewMenu::dtdtreeAction, false);
        } else {
            QVERIFY(p.orvex->stopButton->isEnabled());
            p.orvex->getAction(ValMenu::stopvalAction)->trigger();
            QCOMPARE(status(p.orvex), OrvexResource::getMessage(QStringLiteral("orvex.msg.dtd.stopped")));
        }
        QVERIFY(!p.orvex->stopButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(server.slowAnswersOpen(), 0, 30000);
        QCOMPARE(server.slowAnswersCut(), 1);
        QVERIFY(!p.orvex->viewMenu->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!p.orvex->ioMan->isBusy() && !p.orvex->ioMan->isLoadingDTD(), 30000);
        QTest::qWait(100);
        if (tab) {
            QCOMPARE(p.orvex->getEditor()->toPlainText(), QString());
            // Not read: selecting the tab again reads it again.
            QVERIFY(!record->loadDTD);
        } else {
            QCOMPARE(int(finished.size()), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            // No window shows: the item is unticked.
            QVERIFY(!p.orvex->getCheckMenuItem(ViewMenu::dtdtreeAction)->isChecked());
            QVERIFY(!p.orvex->viewMenu->getViewDTDDialog() || !p.orvex->viewMenu->getViewDTDDialog()->isVisible());
        }
    }

    // A DTD that cannot be read: the status line says which and why, not
    // that the document has none.
    void dtdThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("dtd"); // {dir}: a folder, {port}: the server's
        QTest::addColumn<QString>("why");
        QTest::newRow("a local file that is not there") << "file://{dir}/missing.dtd"
                                                        << "No such file: {dir}/missing.dtd";
        QTest::newRow("not on the server") << "http://127.0.0.1:{port}/none.dtd"
                                           << "http://127.0.0.1:{port}/none.dtd answered 404";
    }

    void dtdThatCannotBeRead()
    {
        QFETCH(QString, dtd);
        QFETCH(QString, why);
        LoopbackServer server;
        QTemporaryDir dir;
        const auto fill = [&](QString text) {
            return text.replace(QLatin1String("{dir}"), dir.path())
                .replace(QLatin1String("{port}"), QString::number(server.port()));
        };
        Panel p = open();
        XMLDocument *record = p.orvex->xman->getTop();
        record->setURLXML(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))));
        record->loadDTD = true;
        record->setURLDTD(QUrl(fill(dtd)));
        QSignalSpy finished(p.orvex->viewMenu, &ViewMenu::dtdTreeFinished);
        press(p.orvex, ViewMenu::dtdtreeAction, true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(status(p.orvex), fill(QStringLiteral("The DTD \"%1\" cannot be read: %2").arg(dtd, why)));
    }

    // The DTD text is loaded on the GUI thread when a worker asks.
    void loadDTDFromWorker()
    {
        Panel p = open();
        openArticle(p.orvex);
        bool loaded = false;
        QThread *worker = QThread::create([&] { loaded = p.orvex->fileMenu->loadDTD(QUrl::fromLocalFile(ARTICLE)); });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        delete worker;
        QVERIFY(loaded);
        QVERIFY(p.orvex->xman->getTop()->getURLDTD().toString().endsWith(QLatin1String("docbookx.dtd")));
    }
};

QTEST_MAIN(TestViewMenu)
#include "tst_viewmenu.moc"
