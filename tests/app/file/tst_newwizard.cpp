// The new-document wizard in the main window: the pages shown for each kind
// of document, the root candidates a DTD proposes (also after going back and
// forth and after a DTD that fails), the pages that refuse bad values, and
// what Finish leaves: the file written, named and shown as a tree, or an
// untitled text after a cancelled or failed save, or an empty document;
// Cancel while a DTD module comes two bytes a second.

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "app/file/NewWizard.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/ElementDialog.h"
#include "gui/MessageDialog.h"
#include "validate/ValMenu.h"
#include "support/FileBytes.h"
#include "support/FilePermissionsApply.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackServer.h"
#include "support/Xmllint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Joins the build-time ORVEX_TEST_DATA folder with file/wizard/ and the name, which may hold
// relative parts, as in browse_data's "../wizard/letter.dtd".
QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/file/wizard/") + name;
}

// The main window with the real file commands, the user's files and answers.
struct Window : UserWindow
{
    // Reads whether the tree tab of the editor's tab pane is enabled; the Finish tests use it to
    // tell whether the new text was parsed into a tree.
    bool treeTab() const { return orvex->tpane->isTabEnabled(Editor::TREE_MODE); }
};

// The window as start-up builds it with "-lang ko": the message tables in
// Korean. English again once it is gone.
struct KoreanWindow : StandInUser, OrvexWindow<Orvex>
{
    // The language is switched inside the factory given to start, so it is already Korean when the
    // Orvex is built.
    KoreanWindow()
    {
        start([](QMainWindow *frame) {
            OrvexResource::setLanguage(QStringLiteral("ko"));
            return new Orvex(frame);
        });
    }
    // Restores English so that tests run later, which compare English titles such as "Validating
    // DTD", are not affected by this window.
    ~KoreanWindow() { OrvexResource::setLanguage(QStringLiteral("en")); }
};

bool isKorean(const QString &text)
{
    // True as soon as one character is Hangul, so a text that mixes Korean with Latin letters or
    // punctuation still counts; an empty text gives false, so a missing message fails the check.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Hangul; });
}

// A wizard on the window, built as the File menu builds it.
struct Wizard
{
    // Held by value. Each test declares its Window before its Wizard, so the wizard is destroyed
    // first, before the window it points into.
    NewWizard w;
    // Takes any window with frame and orvex members, so the same helper serves Window and
    // KoreanWindow. The frame becomes the wizard's parent, and the wizard gets the Orvex and its
    // File menu.
    template <class Win>
    explicit Wizard(Win &win) : w(win.frame.get(), win.orvex, win.orvex->fileMenu)
    {
        // After this the wizard is on step 1, which is the first step that sequences records.
        w.showPage();
    }

    // Picks the document kind on the first page. The rows use 2 for valid, 1 for well-formed and 3
    // (EMPTY_DOCUMENT in emptyDocument) for empty.
    void choose(int choice) { w.firstPage()->choose(choice); }
    // Reads every entry of the root combo box in list order, candidates and the rest alike, so
    // tests can compare the whole list.
    QStringList roots() const
    {
        QStringList r;
        for (int i = 0; i < w.doctypePage()->cbDocType->count(); ++i)
            r << w.doctypePage()->cbDocType->itemText(i);
        return r;
    }
    // Next until the page of step is shown (or nothing moves).
    void nextTo(int step)
    {
        while (w.getStep() < step) {
            // When Next leaves the step unchanged, the page refused its input, and the loop stops
            // instead of spinning; callers check getStep afterwards. A Next that skips a step can
            // end past the target.
            const int before = w.getStep();
            w.Next();
            if (w.getStep() == before)
                return;
        }
    }
    // Only types into the DTD page's URL field, on whatever page is shown; the DTD itself is read
    // when Next leaves that page, as failedParseAfterGoodOne and cancelWhileReading show.
    void setDTD(const QString &path) { w.dtdPage()->urlText->setText(path); }
    // Types value into the field of the page shown.
    void enter(const QString &field, const QString &value)
    {
        // Each field name fills one widget of the page reached by nextTo; the name is matched
        // exactly except in the last branch.
        if (field == QLatin1String("dtd")) {
            setDTD(value);
        } else if (field == QLatin1String("entity")) {
            // The name goes into row 2 with the plain value x beside it, so a refusal can only
            // come from the name.
            w.entityPage()->enTable->item(2, 0)->setText(value);
            w.entityPage()->enTable->item(2, 1)->setText(QStringLiteral("x"));
        } else if (field == QLatin1String("entity value")) {
            // The mirror case: the fixed name e beside the typed value, so a refusal can only come
            // from the value.
            w.entityPage()->enTable->item(2, 0)->setText(QStringLiteral("e"));
            w.entityPage()->enTable->item(2, 1)->setText(value);
        } else if (field == QLatin1String("root")) {
            // Sets the combo's edit text rather than its index, so a root that is not in the list
            // can be typed too.
            w.doctypePage()->cbDocType->setEditText(value);
        } else if (field == QLatin1String("description")) {
            w.doctypePage()->descFld->setText(value);
        } else if (field == QLatin1String("author")) {
            w.doctypePage()->authorFld->setText(value);
        } else {
            // Every other field name lands in the encoding field. A name ending in "description",
            // such as "encoding and description", also fills the description with Korean text, so
            // an encoding like ISO-8859-1 must hold Hangul.
            w.doctypePage()->cbEncoding->setText(value);
            if (field.endsWith(QLatin1String("description")))
                w.doctypePage()->descFld->setText(QStringLiteral("\uBB38\uC11C"));
        }
    }
};

} // namespace

// Each slot builds its own Window and Wizard. Between tests the only thing that carries over is
// the language, which KoreanWindow's destructor sets back.
class TestNewWizard : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void rootCandidates_data();
    void rootCandidates();
    void backAndForthNoRepeats();
    void failedParseAfterGoodOne();
    void browse_data();
    void browse();
    void refusals_data();
    void refusals();
    void refusalsInKorean_data();
    void refusalsInKorean();
    void standaloneByKind();
    void typedRootStaysAsTyped();
    void finishWritesNamesAndShowsTree();
    void entityReadsAsTyped();
    void finishWithoutFile_data();
    void finishWithoutFile();
    void finishFailedSave();
    void finishReadsBack_data();
    void finishReadsBack();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void latin1File();
    void emptyDocument();
    void cancelWhileReading_data();
    void cancelWhileReading();
    void commandOpensWizard();
};

// The well-formed kind skips the DTD page (2), and the empty kind goes from the first page
// straight to 6.
void TestNewWizard::sequences_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("valid") << 2 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("well-formed") << 1 << QList<int>{1, 3, 4, 5};
    QTest::newRow("empty") << 3 << QList<int>{1, 6};
}

void TestNewWizard::sequences()
{
    QFETCH(int, choice);
    Window win;
    Wizard z(win);
    z.choose(choice);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    // A well-formed document has no DTD that proposes roots. A root is therefore typed here and
    // again on the doctype page (4), where an empty root is refused, as the "no root" row of
    // refusals shows.
    if (choice == 1)
        z.w.doctypePage()->cbDocType->setEditText(QStringLiteral("memo"));
    // Records the starting step, so each expected list begins with 1.
    QList<int> steps{z.w.getStep()};
    while (!z.w.finishButton()->isEnabled()) {
        if (choice == 1 && z.w.getStep() == 4)
            z.w.doctypePage()->cbDocType->setEditText(QStringLiteral("memo"));
        z.w.Next();
        steps << z.w.getStep();
        // Guards against a page that never enables Finish, which would otherwise loop forever.
        QVERIFY(steps.size() < 10);
    }
    QFETCH(QList<int>, expected);
    QCOMPARE(steps, expected);
    // On the last page Next is disabled too, and no box was raised on the way.
    QVERIFY(!z.w.nextButton()->isEnabled());
    QVERIFY(win.asked.isEmpty());
}

// The expected column lists the parser's candidates: the elements that no other content model
// mentions, in declaration order. For abc.dtd, a mentions b and c and c mentions b, which leaves a
// and d. The listed column puts the candidates first and then the rest in declaration order. In
// cycle.dtd p and q mention each other, so nothing is proposed but both are listed.
void TestNewWizard::rootCandidates_data()
{
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("listed");
    // b, a (b, c), c (#PCDATA | b)*, d EMPTY
    QTest::newRow("candidates first") << "abc.dtd" << QStringList{"a", "d"} << QStringList{"a", "d", "b", "c"};
    QTest::newRow("every element mentioned") << "cycle.dtd" << QStringList{} << QStringList{"p", "q"};
}

void TestNewWizard::rootCandidates()
{
    QFETCH(QString, dtd);
    // Parses the fixture directly from a file URL, with no window, so the candidates are checked
    // apart from the page.
    const NewWizard::ParsedDTD parsed = NewWizard::parseDTD(QUrl::fromLocalFile(fixture(dtd)), false);
    QVERIFY(parsed.dtd);
    QStringList candidates;
    for (arbolex::Name *n : parsed.rootName)
        candidates << n->getName();
    QFETCH(QStringList, expected);
    QCOMPARE(candidates, expected);

    // The page lists them, the first selected.
    Window win;
    Wizard z(win);
    z.setDTD(fixture(dtd));
    // Passes the DTD page, where the DTD is read, and the entities page on the way to the doctype
    // page.
    z.nextTo(4);
    QCOMPARE(z.w.getStep(), 4);
    QFETCH(QStringList, listed);
    QCOMPARE(z.roots(), listed);
    // The combo starts on index 0, the first candidate, or the first listed element when there are
    // none.
    QCOMPARE(z.w.doctypePage()->cbDocType->currentIndex(), 0);
}

// Going back and forth must not append the roots again. This holds when only the entities page is
// crossed and also when the DTD page is left anew and the DTD is read once more.
void TestNewWizard::backAndForthNoRepeats()
{
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("abc.dtd")));
    z.nextTo(4);
    const QStringList first = z.roots();
    QCOMPARE(first, (QStringList{"a", "d", "b", "c"}));
    z.w.Previous(); // entities
    z.w.Next();
    QCOMPARE(z.roots(), first);
    z.w.Previous();
    z.w.Previous(); // the DTD page: read again on the way forward
    QCOMPARE(z.w.getStep(), 2);
    z.nextTo(4);
    QCOMPARE(z.roots(), first);
    z.w.Previous();
    z.w.Previous();
    z.w.Previous(); // the first page, and on as a well-formed document
    // As a well-formed document the DTD page is skipped, and the list must be empty rather than
    // keep the roots of the DTD read earlier.
    z.choose(1);
    z.nextTo(4);
    QCOMPARE(z.w.getStep(), 4);
    QCOMPARE(z.roots(), QStringList());
}

void TestNewWizard::failedParseAfterGoodOne()
{
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(3);
    // The good DTD was parsed when the DTD page was left.
    QVERIFY(z.w.dtd);
    z.w.Previous();
    z.setDTD(fixture(QStringLiteral("broken.dtd")));
    win.answers << 1; // No: stay
    // Next now reads broken.dtd. The queued answer 1 declines, so the step stays at 2 and exactly
    // one box titled Validating DTD was shown.
    z.w.Next();
    QCOMPARE(z.w.getStep(), 2);
    QCOMPARE(win.boxTitles(), QStringList{QStringLiteral("Validating DTD")});
    win.answers << 0; // Yes: go on without it
    z.w.Next();
    QCOMPARE(z.w.getStep(), 3);
    // Nothing of the DTD read before is left.
    QVERIFY(!z.w.dtd);
    QVERIFY(z.w.elementName.isEmpty());
    z.nextTo(4);
    QCOMPARE(z.roots(), QStringList());
    // With no candidates the root has to be typed; otherwise the doctype page refuses it.
    z.w.doctypePage()->cbDocType->setEditText(QStringLiteral("letter"));
    z.nextTo(5);
    z.w.createPage()->createTreeBox->click(); // no file, no tree
    // Without a tree no file is asked for, so the text stays in the editor, and its DOCTYPE names
    // the DTD by the bare file name typed in the field.
    z.w.Finish();
    QVERIFY(!z.w.isVisible());
    QVERIFY(win.text().contains(QStringLiteral("<!DOCTYPE letter SYSTEM \"broken.dtd\" [")));
    QVERIFY(win.text().endsWith(QStringLiteral("<letter>\n</letter>")));
    QVERIFY(!win.treeTab());
}

// field is the URL field's text after browse. A chosen file that exists replaces it with its
// canonical path, so "../wizard/" is resolved away; a missing file or a cancelled dialog leaves
// typed.dtd as it was.
void TestNewWizard::browse_data()
{
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::addColumn<QString>("field");
    const QString dtd = QFileInfo(fixture(QStringLiteral("letter.dtd"))).canonicalFilePath();
    QTest::newRow("a DTD file") << fixture(QStringLiteral("../wizard/letter.dtd")) << dtd;
    QTest::newRow("a file that is not there") << fixture(QStringLiteral("gone.dtd")) << "typed.dtd";
    QTest::newRow("cancelled") << "" << "typed.dtd";
}

void TestNewWizard::browse()
{
    QFETCH(QString, chosen);
    QFETCH(QString, field);
    Window win;
    // Nothing is queued for the cancelled row, so the dialog gets no file.
    if (!chosen.isEmpty())
        win.files << chosen;
    Wizard z(win);
    // Leaves the first page before typing and browsing.
    z.w.Next();
    z.setDTD(QStringLiteral("typed.dtd"));
    z.w.dtdPage()->browse();
    QCOMPARE(z.w.dtdPage()->urlText->text(), field);
}

// page is where the value is typed. An empty boxTitle means Next must reach page+1 with no box.
// Otherwise Next stays on the page and one box with that title appears, whose message contains
// said; an empty said matches any message.
void TestNewWizard::refusals_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("boxTitle"); // empty: accepted
    QTest::addColumn<QString>("said");     // part of the box's message

    // A path of blanks only counts as no path.
    QTest::newRow("no DTD path") << 2 << "dtd" << "   " << "URL not Found" << "";
    // The message gives the path as a file URL, with the reason after it.
    QTest::newRow("a DTD that is not there") << 2 << "dtd" << "/no/such/folder/gone.dtd" << "Validating DTD"
                                             << "The DTD \"file:///no/such/folder/gone.dtd\" cannot be read: No such "
                                                "file: /no/such/folder/gone.dtd\n\nThe DTD cannot be read or has errors.";
    QTest::newRow("entity name with a blank") << 3 << "entity" << "my title" << "ENTITY" << "my title";
    QTest::newRow("good entity name") << 3 << "entity" << " title " << "" << "";
    // lt declared with the value x differs from its predefined value, so the name is refused and
    // the message mentions "predefines".
    QTest::newRow("predefined entity with another value") << 3 << "entity" << "lt" << "ENTITY" << "predefines";
    // An entity value is text, references and markup too.
    QTest::newRow("entity value referring to NUL") << 3 << "entity value" << "&#0;" << "" << "";
    QTest::newRow("entity value with markup") << 3 << "entity value" << "Acme & \"Co\" 100% <x> ]]>" << "" << "";
    QTest::newRow("entity value with a control character")
        << 3 << "entity value" << QStringLiteral("a\u0001b") << "ENTITY" << "U+0001";
    QTest::newRow("entity value with U+FFFE") << 3 << "entity value" << QStringLiteral("a\uFFFEb") << "ENTITY"
                                              << "U+FFFE";
    // Description and author go into the written text, as the "Description : " line in
    // finishWritesNamesAndShowsTree shows. Two hyphens in a row are refused, while single hyphens
    // pass, even at the start or end.
    QTest::newRow("description with two hyphens") << 4 << "description" << "a -- b" << "Description" << "\"--\"";
    QTest::newRow("description with single hyphens") << 4 << "description" << "-a - b-" << "" << "";
    QTest::newRow("description with a form feed")
        << 4 << "description" << QStringLiteral("a\u000Cb") << "Description" << "U+000C";
    QTest::newRow("author with two hyphens") << 4 << "author" << "Ann--Lee" << "Author" << "\"--\"";
    QTest::newRow("author with a backspace") << 4 << "author" << QStringLiteral("Ann\u0008") << "Author" << "U+0008";
    // A root of blanks only is refused, with no particular message text required.
    QTest::newRow("no root") << 4 << "root" << "  " << "DOCTYPE" << "";
    QTest::newRow("root with a blank inside") << 4 << "root" << "my letter" << "DOCTYPE" << "";
    // A leading blank is accepted and dropped: the accepted branch compares docType with the
    // trimmed value.
    QTest::newRow("root with a blank before it") << 4 << "root" << " letter" << "" << "";
    QTest::newRow("unknown encoding") << 4 << "encoding" << "klingon-8" << "Encoding" << "klingon-8";
    QTest::newRow("encoding with a blank before it") << 4 << "encoding" << " UTF-8" << "" << "";
    // UTF-7 writes the declaration and markup as ASCII: the document reads back.
    QTest::newRow("UTF-7") << 4 << "encoding" << "UTF-7" << "" << "";
    QTest::newRow("UTF-16") << 4 << "encoding" << "UTF-16" << "" << "";
    // The encoding is valid but the Korean description forced in by enter cannot be written in
    // Latin-1, so the encoding page refuses it.
    QTest::newRow("Latin-1 with a Korean description") << 4 << "encoding and description" << "ISO-8859-1"
                                                       << "Encoding" << "cannot hold every character";
}

void TestNewWizard::refusals()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, boxTitle);
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(page);
    QCOMPARE(z.w.getStep(), page);
    z.enter(field, value);
    z.w.Next();
    // An accepted value must also be stored, trimmed for root and encoding, and as typed for
    // description and author.
    if (boxTitle.isEmpty()) {
        QCOMPARE(z.w.getStep(), page + 1);
        QVERIFY(win.asked.isEmpty());
        if (field == QLatin1String("root"))
            QCOMPARE(z.w.docType, value.trimmed());
        if (field == QLatin1String("encoding"))
            QCOMPARE(z.w.encoding, value.trimmed());
        if (field == QLatin1String("entity"))
            QCOMPARE(z.w.entityText, QStringLiteral("    <!ENTITY    title    \"x\" >\n"));
        if (field == QLatin1String("description"))
            QCOMPARE(z.w.desc, value);
        if (field == QLatin1String("author"))
            QCOMPARE(z.w.author, value);
    } else {
        QCOMPARE(z.w.getStep(), page);
        QCOMPARE(win.boxTitles(), QStringList{boxTitle});
        QFETCH(QString, said);
        // Prints the whole message if the expected part is missing.
        QVERIFY2(win.asked.first().message.contains(said), qPrintable(win.asked.first().message));
    }
}

void TestNewWizard::refusalsInKorean_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("titleKey");
    // titleKey is the resource key of the expected box title; it is looked up while the Korean
    // window exists.
    QTest::newRow("entity name with a blank") << 3 << "entity" << "my title" << "orvex.text.newwiz.entpage.refused.title";
    QTest::newRow("entity value with a control character") << 3 << "entity value" << QStringLiteral("a\u0001b")
                                                           << "orvex.text.newwiz.entpage.refused.title";
    QTest::newRow("description with two hyphens") << 4 << "description" << "a -- b"
                                                  << "orvex.text.newwiz.docpage.docinfo";
    QTest::newRow("author with a control character") << 4 << "author" << QStringLiteral("a\u0001")
                                                     << "orvex.text.newwiz.docpage.authorinfo";
    QTest::newRow("unknown encoding") << 4 << "encoding" << "klingon-8"
                                      << "orvex.text.newwiz.docpage.encoding.refused.title";
    QTest::newRow("Latin-1 with a Korean description") << 4 << "encoding and description" << "ISO-8859-1"
                                                       << "orvex.text.newwiz.docpage.encoding.refused.title";
}

void TestNewWizard::refusalsInKorean()
{
    // Under "-lang ko" the boxes' titles come from the Korean table, as
    // their messages do.
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, titleKey);
    KoreanWindow win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(page);
    QCOMPARE(z.w.getStep(), page);
    z.enter(field, value);
    z.w.Next();
    QCOMPARE(z.w.getStep(), page);
    // Looked up while the KoreanWindow is alive, so the expected title comes from the Korean
    // table. isKorean then guards against both sides falling back to the same English text and
    // still comparing equal.
    const QString title = OrvexResource::getMessage(titleKey);
    QVERIFY2(isKorean(title), qPrintable(title));
    QCOMPARE(win.boxTitles(), QStringList{title});
    QVERIFY2(isKorean(win.asked.first().message), qPrintable(win.asked.first().message));
}

void TestNewWizard::standaloneByKind()
{
    // A fresh window and wizard for each kind. The default standalone is "no" for valid (2) and
    // "yes" for well-formed (1), and the matching radio button is checked.
    for (int choice : {2, 1}) {
        Window win;
        Wizard z(win);
        z.choose(choice);
        z.setDTD(fixture(QStringLiteral("letter.dtd")));
        z.nextTo(4);
        QCOMPARE(z.w.standalone, choice == 2 ? QStringLiteral("no") : QStringLiteral("yes"));
        QCOMPARE(z.w.doctypePage()->standaloneNo->isChecked(), choice == 2);
        // The user's own pick stays, also when the page is reached again.
        (choice == 2 ? z.w.doctypePage()->standaloneYes : z.w.doctypePage()->standaloneNo)->click();
        // Previous then Next enters the doctype page again. The expected value is the flipped one,
        // so the page must not reset it to the kind's default.
        z.w.Previous();
        z.w.Next();
        QCOMPARE(z.w.standalone, choice == 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    }
}

void TestNewWizard::typedRootStaysAsTyped()
{
    // "memoinfo" is listed before "memo": typing "memo" must not give it.
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("prefix.dtd")));
    z.nextTo(4);
    QCOMPARE(z.roots(), (QStringList{"memoinfo", "memo"}));
    QComboBox *box = z.w.doctypePage()->cbDocType;
    // Real key clicks need the wizard to be the active window, so the main frame is hidden and the
    // wizard is shown and activated first.
    win.frame->hide();
    z.w.show();
    z.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&z.w));
    box->lineEdit()->setFocus();
    QTRY_VERIFY(box->lineEdit()->hasFocus());
    // Selecting all makes the typed letters replace the current entry, which is memoinfo as the
    // first listed.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("memo"));
    // The combo must hold exactly what was typed and not have been completed to memoinfo.
    QCOMPARE(box->currentText(), QStringLiteral("memo"));
    z.w.Next();
    QCOMPARE(z.w.docType, QStringLiteral("memo"));
}

void TestNewWizard::finishWritesNamesAndShowsTree()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The DTD sits one folder above docs, so the SYSTEM reference is written relative to the new
    // file, as ../letter.dtd.
    QVERIFY(QFile::copy(fixture(QStringLiteral("letter.dtd")), dir.filePath(QStringLiteral("letter.dtd"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("docs")));
    // The file name holds a space. The record's URL is compared against the canonical folder, so a
    // temporary path behind a symbolic link still matches.
    const QString file = dir.filePath(QStringLiteral("docs/new letter.xml"));
    Window win;
    Wizard z(win);
    z.setDTD(dir.filePath(QStringLiteral("letter.dtd")));
    z.nextTo(4);
    z.w.doctypePage()->descFld->setText(QStringLiteral("a - b-"));
    z.nextTo(5);
    win.files << file;
    z.w.Finish();
    QVERIFY(!z.w.isVisible());
    QVERIFY(win.asked.isEmpty());

    const QString text = QString::fromUtf8(readAll(file));
    // The file holds the editor text plus one trailing newline.
    QCOMPARE(text, win.text() + u'\n');
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n"
                                           "<!DOCTYPE letter SYSTEM \"../letter.dtd\" [\n")));
    QVERIFY(text.contains(QStringLiteral("Description : a - b-\n")));
    QCOMPARE(win.record()->getURLXML(), QUrl::fromLocalFile(QDir(dir.path()).canonicalPath()
                                                            + QStringLiteral("/docs/new letter.xml")));
    // Just saved, so the text view is not marked as updated.
    QVERIFY(!win.record()->isUpdated(Editor::DOC_MODE));
    // Parsed without errors and shown as a tree.
    QVERIFY(win.orvex->getDocument());
    QVERIFY(win.orvex->getDocument()->getErrorMsg().isEmpty());
    QCOMPARE(win.record()->getConstraint(), XMLDocument::VC);
    QVERIFY(win.treeTab());
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::TREE_MODE));
}

void TestNewWizard::entityReadsAsTyped()
{
    // An entity value with markup, references and every character that
    // escapes: the new document declares it, a reference to it goes into
    // the tree, and the tree save reads, in xmllint and in our own Open and
    // Validate, as the value typed.
    const QString typed = QStringLiteral("Acme & \"Co\" 100% <x> &#60;y&#62; a]]>b &nope;");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(fixture(QStringLiteral("letter.dtd")), dir.filePath(QStringLiteral("letter.dtd"))));
    const QString file = dir.filePath(QStringLiteral("new.xml"));
    Window win;
    Wizard z(win);
    z.setDTD(dir.filePath(QStringLiteral("letter.dtd")));
    z.nextTo(3);
    // Writes row 0 of the entity table directly, unlike enter, which uses row 2.
    z.w.entityPage()->enTable->item(0, 0)->setText(QStringLiteral("org"));
    z.w.entityPage()->enTable->item(0, 1)->setText(typed);
    z.nextTo(5);
    win.files << file;
    z.w.Finish();
    QVERIFY2(win.asked.isEmpty(), qPrintable(win.boxes().join(u'\n')));
    QVERIFY(win.settle());
    const arbolex::DocumentRef d = win.orvex->getDocument();
    QVERIFY(d && d->getErrorMsg().isEmpty());
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::TREE_MODE));

    // The first child of the letter root is to, the element that comes before body in the letter
    // fixture.
    arbolex::Element *to = d->getRoot()->getChild(0);
    QCOMPARE(to->getTagName()->toString(), QStringLiteral("to"));
    // Inserts a reference to org as the only child of to; the tree is then marked updated and must
    // be saved.
    win.orvex->getElementDialog()->insertEntityAtTree(to, arbolex::Name::create(QStringLiteral("org")), 0);
    QCOMPARE(to->numElements(), 1);
    QVERIFY(win.record()->isUpdated(Editor::TREE_MODE));
    QVERIFY(win.save());
    QVERIFY2(win.asked.isEmpty(), qPrintable(win.boxes().join(u'\n')));
    QVERIFY(!win.record()->isUpdated(Editor::TREE_MODE));
    // The tree save must write the reference as &org; and not as expanded text.
    QVERIFY(QString::fromUtf8(readAll(file)).contains(QStringLiteral("<to>&org;</to>")));

    QCOMPARE(xmllintErrors(file), QString());
    QProcess p;
    // --noent expands the entity and --nonet keeps xmllint off the network. The string value of
    // /letter/to must equal the typed text exactly, followed by the newline xmllint prints.
    p.start(xmllintPath(), {QStringLiteral("--noent"), QStringLiteral("--nonet"), QStringLiteral("--xpath"),
                            QStringLiteral("string(/letter/to)"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), typed + u'\n');
    // Queues the same file again, for the Open and Validate dialog.
    win.files << file;
    QSignalSpy done(win.orvex->valMenu, &ValMenu::validationFinished);
    win.orvex->getAction(ValMenu::openvalAction)->trigger();
    QVERIFY(done.wait(60000));
    // The first value that validationFinished reports must be true.
    QVERIFY(done.first().first().toBool());
    QVERIFY(win.settle());
    QVERIFY2(win.asked.isEmpty(), qPrintable(win.boxes().join(u'\n')));
}

void TestNewWizard::finishWithoutFile_data()
{
    QTest::addColumn<int>("choice");
    // treeShown is whether the Finish leaves a parsed tree.
    QTest::addColumn<bool>("tree"); // the tree box stays ticked
    QTest::addColumn<bool>("treeShown");
    QTest::newRow("valid, save cancelled") << 2 << true << false;
    QTest::newRow("valid, no tree: no file asked") << 2 << false << false;
    QTest::newRow("well-formed with a tree") << 1 << true << true;
}

void TestNewWizard::finishWithoutFile()
{
    QFETCH(int, choice);
    QFETCH(bool, tree);
    QFETCH(bool, treeShown);
    Window win;
    int asked = 0;
    // Answers every file dialog with an empty name, that is, a cancelled save; asked counts how
    // often a dialog was opened.
    FileMenu::ScopedChooser chooser([&](QFileDialog &) {
        ++asked;
        return QString();
    });
    Wizard z(win);
    z.choose(choice);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(4);
    z.w.doctypePage()->cbDocType->setEditText(QStringLiteral("letter"));
    z.nextTo(5);
    if (!tree)
        z.w.createPage()->createTreeBox->click();
    z.w.Finish();
    // Only a valid document with the tree box ticked asks for a file. A well-formed one builds its
    // tree without a file, and with no tree nothing is saved.
    QCOMPARE(asked, choice == 2 && tree ? 1 : 0);
    QVERIFY(win.record()->isNoname());
    QVERIFY(win.record()->getURLXML().isEmpty());
    QVERIFY(win.record()->isUpdated(Editor::DOC_MODE));
    if (choice == 2)
        QVERIFY(win.text().contains(QStringLiteral("<!DOCTYPE letter SYSTEM \"letter.dtd\" [")));
    QCOMPARE(win.treeTab(), treeShown);
    // The editing mode and the parsed document follow whether a tree was shown.
    QCOMPARE(win.orvex->getEditingMode(), int(treeShown ? Editor::TREE_MODE : Editor::DOC_MODE));
    QCOMPARE(bool(win.orvex->getDocument()), treeShown);
}

void TestNewWizard::finishFailedSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder where the file should go: it cannot be written.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.xml")));
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(5);
    win.files << dir.filePath(QStringLiteral("taken.xml"));
    z.w.Finish();
    QVERIFY(!z.w.isVisible());
    QCOMPARE(win.asked.size(), 1); // the save's own message
    QVERIFY(win.record()->isNoname());
    // The text stays untitled and modified, in text mode, with no parsed document and its last
    // line intact.
    QVERIFY(win.record()->isUpdated(Editor::DOC_MODE));
    QVERIFY(!win.treeTab());
    QVERIFY(!win.orvex->getDocument());
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
    QVERIFY(win.text().endsWith(QStringLiteral("</letter>")));
}

// Each row puts the DTD and the new file under one temporary folder. The reference is written
// relative to the file's folder and percent-encoded: "50% off" becomes 50%25%20off, "no #1"
// becomes no%20%231, brackets become %5B and %5D, and Korean becomes its UTF-8 bytes.
void TestNewWizard::finishReadsBack_data()
{
    QTest::addColumn<QString>("dtdFolder"); // under a temporary folder
    QTest::addColumn<QString>("file");      // the new document, under the same
    QTest::addColumn<QString>("dtd");       // a fixture
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("doctype");   // the second line, as written
    QTest::addColumn<QString>("root");      // the root element, as written

    const QString letter = QStringLiteral("<letter>\n  <to></to>\n  <body></body>\n</letter>");
    // docs/new.xml next to "my dtds" needs ../ to reach the DTD, while a file in the DTD's parent
    // folder, as in "both folders with a space", needs none.
    QTest::newRow("DTD folder with a space")
        << "my dtds" << "docs/new.xml" << "letter.dtd" << ""
        << "<!DOCTYPE letter SYSTEM \"../my%20dtds/letter.dtd\" [" << letter;
    QTest::newRow("both folders with a space")
        << "new files/my dtds" << "new files/new doc.xml" << "letter.dtd" << ""
        << "<!DOCTYPE letter SYSTEM \"my%20dtds/letter.dtd\" [" << letter;
    QTest::newRow("percent sign") << "50% off" << "docs/new.xml" << "letter.dtd" << ""
                                  << "<!DOCTYPE letter SYSTEM \"../50%25%20off/letter.dtd\" [" << letter;
    QTest::newRow("number sign") << "no #1" << "docs/new.xml" << "letter.dtd" << ""
                                 << "<!DOCTYPE letter SYSTEM \"../no%20%231/letter.dtd\" [" << letter;
    QTest::newRow("brackets") << "[dtd]" << "[docs]/new.xml" << "letter.dtd" << ""
                              << "<!DOCTYPE letter SYSTEM \"../%5Bdtd%5D/letter.dtd\" [" << letter;
    QTest::newRow("Korean") << QStringLiteral("\uBB38\uC11C dtd") << "new files/new doc.xml" << "letter.dtd" << ""
                            << "<!DOCTYPE letter SYSTEM \"../%EB%AC%B8%EC%84%9C%20dtd/letter.dtd\" [" << letter;
    // An element declared EMPTY is written as a single self-closing tag.
    QTest::newRow("EMPTY root") << "my dtds" << "new.xml" << "br.dtd" << ""
                                << "<!DOCTYPE br SYSTEM \"my%20dtds/br.dtd\" [" << "<br id=\"id1\"/>";
    QTest::newRow("UTF-16") << "my dtds" << "new files/new doc.xml" << "letter.dtd" << "UTF-16"
                            << "<!DOCTYPE letter SYSTEM \"../my%20dtds/letter.dtd\" [" << letter;
    QTest::newRow("UTF-32") << "my dtds" << "new.xml" << "letter.dtd" << "UTF-32"
                            << "<!DOCTYPE letter SYSTEM \"my%20dtds/letter.dtd\" [" << letter;
}

// Finish writes a file that the program reads back as a valid tree, and so
// does xmllint, wherever the DTD lies.
void TestNewWizard::finishReadsBack()
{
    QFETCH(QString, dtdFolder);
    QFETCH(QString, file);
    QFETCH(QString, dtd);
    QFETCH(QString, encoding);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir top(tmp.path());
    // Creates both the DTD folder and the file's folder, which may be nested or hold blanks,
    // brackets or Korean.
    QVERIFY(top.mkpath(dtdFolder));
    QVERIFY(top.mkpath(QFileInfo(file).path()));
    const QString dtdPath = top.filePath(dtdFolder + u'/' + dtd);
    QVERIFY(QFile::copy(fixture(dtd), dtdPath));
    const QString path = top.filePath(file);

    Window win;
    Wizard z(win);
    z.setDTD(dtdPath);
    z.nextTo(4);
    z.w.doctypePage()->cbEncoding->setText(encoding);
    z.nextTo(5);
    QCOMPARE(z.w.getStep(), 5);
    win.files << path;
    z.w.Finish();
    QVERIFY(!z.w.isVisible());
    QVERIFY2(win.asked.isEmpty(), qPrintable(win.asked.value(0).message));

    const QStringList lines = win.text().split(u'\n');
    QFETCH(QString, doctype);
    // The DOCTYPE is the second line, after the XML declaration.
    QCOMPARE(lines.value(1), doctype);
    QFETCH(QString, root);
    QVERIFY2(win.text().endsWith(root), qPrintable(win.text()));
    const QByteArray bytes = readAll(path);
    if (!encoding.isEmpty())
        QVERIFY(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\0\0\xFE\xFF"));
    // Read back by the program: no errors, valid, shown as a tree.
    QVERIFY(win.orvex->getDocument());
    QCOMPARE(win.orvex->getDocument()->getErrorMsg().size(), 0);
    QCOMPARE(win.record()->getConstraint(), XMLDocument::VC);
    QVERIFY(win.treeTab());
    // The DTD tab finds the DTD from the reference as written.
    const QString reference = doctype.section(u'"', 1, 1);
    // resolveDTD must decode that reference against the new file's URL and land on the copied DTD.
    QCOMPARE(FileMenu::resolveDTD(win.record()->getURLXML(), reference).toLocalFile(),
             QFileInfo(dtdPath).canonicalFilePath());

    // And by xmllint, given the file by its URL: libxml2 resolves nothing
    // against a file name that holds a blank or a bracket. libxml2 2.9
    // reads no UTF-32.
    if (encoding == QLatin1String("UTF-32"))
        return;
    // FullyEncoded keeps blanks, brackets and Korean percent-encoded in the argument.
    QCOMPARE(xmllintErrors(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)), QString());
    if (!path.contains(u' ') && !path.contains(u'['))
        QCOMPARE(xmllintErrors(path), QString());
}

void TestNewWizard::failedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    // The reasons are the C library's texts for EFBIG and EACCES, decoded from the local encoding.
    QTest::newRow("size limit") << "limit" << QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("read-only folder") << "read-only" << QString::fromLocal8Bit(std::strerror(EACCES));
}

// The box after a failed save says why, after the file's name.
void TestNewWizard::failedSaveSaysWhy()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("my letters"));
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/big letter.xml");
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(5);
    win.files << file;
    if (cause == QLatin1String("limit")) {
        // The limit exists only inside this block, so Finish must run within it.
        FileSizeLimit limit(40);
        QVERIFY(limit.ok());
        z.w.Finish();
    } else {
        // Leaves the folder readable and enterable but not writable by its owner.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        {
            FilePermissionsApply permissions;
            // Checks that the permissions take effect; if the write succeeds anyway the test is
            // skipped instead of failing.
            QFile probe(folder + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly))
                QSKIP("This file system lets the tests write into a read-only folder");
            z.w.Finish();
        }
        // Gives write permission back, so QTemporaryDir can remove the folder and its contents.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QVERIFY(!z.w.isVisible());
    QCOMPARE(win.asked.size(), 1);
    const QString said = win.asked.first().message;
    const QString head = QStringLiteral("big letter.xml:\n");
    // The message has the file name followed by a colon and a newline, and the reason on the next
    // line; only that line is compared.
    const qsizetype at = said.indexOf(head);
    QVERIFY2(at >= 0, qPrintable(said));
    QFETCH(QString, reason);
    QCOMPARE(said.mid(at + head.size()).section(u'\n', 0, 0), reason);
    QVERIFY(win.record()->isNoname());
    // The failed save leaves the document untitled and no file behind.
    QVERIFY(!QFile::exists(file));
}

void TestNewWizard::latin1File()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("latin.xml"));
    Window win;
    Wizard z(win);
    z.setDTD(fixture(QStringLiteral("letter.dtd")));
    z.nextTo(4);
    z.w.doctypePage()->cbEncoding->setText(QStringLiteral("ISO-8859-1"));
    z.w.doctypePage()->descFld->setText(QStringLiteral("caf\u00e9"));
    z.nextTo(5);
    win.files << file;
    z.w.Finish();
    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>"));
    // é is written as the single Latin-1 byte E9, not as two UTF-8 bytes.
    QVERIFY(bytes.contains("Description : caf\xe9\n"));
    QVERIFY(win.orvex->getDocument());
    QVERIFY(win.orvex->getDocument()->getErrorMsg().isEmpty());
}

void TestNewWizard::cancelWhileReading_data()
{
    QTest::addColumn<bool>("finish"); // at Finish (the new text's parse), else leaving the DTD page
    QTest::newRow("DTD page") << false;
    QTest::newRow("Finish") << true;
}

// A local DTD whose module a server sends two bytes a second: the wizard
// keeps taking input, its Cancel ends the read, and nothing is left running.
// On the DTD page the wizard then closes without a question; at Finish the
// new text stays, saved, without a tree.
void TestNewWizard::cancelWhileReading()
{
    QFETCH(bool, finish);
    LoopbackServer server;
    const QByteArray module = "<!-- two bytes a second -->\n";
    QTemporaryDir dir;
    const QString dtd = dir.filePath(QStringLiteral("letter.dtd"));
    // The DTD pulls a parameter entity from the loopback server, so reading the DTD waits on the
    // network.
    QVERIFY(writeAll(dtd, "<!ELEMENT letter (to, body)>\n<!ELEMENT to (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n"
                          "<!ENTITY % module SYSTEM \"http://127.0.0.1:"
                              + QByteArray::number(server.port()) + "/letter.mod\">\n%module;\n"));
    const QString file = dir.filePath(QStringLiteral("new.xml"));
    Window win;
    Wizard z(win);
    // Shown so that Cancel can take a real mouse click.
    z.w.show();
    z.setDTD(dtd);
    if (finish) {
        // In the Finish row the module is first served at full speed so the DTD page passes; only
        // the later read at Finish is slowed.
        server.serve("/letter.mod", module);
        z.nextTo(5);
        QCOMPARE(z.w.getStep(), 5);
        win.files << file;
    } else {
        z.nextTo(2);
        QCOMPARE(z.w.getStep(), 2);
    }
    server.serveSlowly("/letter.mod", module);
    // Cancel, once the module is being read.
    QTimer canceller;
    int cancels = 0;
    // Runs every 20 ms while Finish or Next is working, which only happens if the wizard keeps
    // handling events during the read. It clicks Cancel once, and only after a slow answer is open
    // and Cancel is enabled.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (cancels == 0 && server.slowAnswersOpen() > 0 && z.w.cancelButton()->isEnabled()) {
            ++cancels;
            QTest::mouseClick(z.w.cancelButton(), Qt::LeftButton);
        }
    });
    canceller.start(20);
    if (finish)
        z.w.Finish();
    else
        z.w.Next();
    canceller.stop();

    QCOMPARE(cancels, 1);
    // The slow connection must close within the timeout, and be cut rather than served to its end.
    QTRY_COMPARE_WITH_TIMEOUT(server.slowAnswersOpen(), 0, 30000);
    QCOMPARE(server.slowAnswersCut(), 1);
    QVERIFY(!z.w.isVisible());
    QVERIFY2(win.asked.isEmpty(), qPrintable(win.boxes().join(u'\n')));
    if (!finish) {
        // Leaving the DTD page by Cancel closes the wizard as rejected, still on step 2, with no
        // DTD kept.
        QCOMPARE(z.w.result(), int(QDialog::Rejected));
        QCOMPARE(z.w.getStep(), 2);
        QVERIFY(!z.w.dtd);
        return;
    }
    // At Finish the text was already saved to the chosen file; only the parse into a tree was
    // stopped.
    QCOMPARE(QString::fromUtf8(readAll(file)), win.text() + u'\n');
    QCOMPARE(win.record()->getURLXML().toLocalFile(), QFileInfo(file).canonicalFilePath());
    QVERIFY(!win.orvex->getDocument());
    QVERIFY(!win.treeTab());
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
    // The status line shows the stopped-validation message.
    QCOMPARE(win.status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.val.stopped")));
}

void TestNewWizard::emptyDocument()
{
    Window win;
    // Old text in the editor, which the empty document must clear.
    win.orvex->getMyEditor()->setText(QStringLiteral("<old/>"));
    Wizard z(win);
    // The empty kind goes from the first page straight to step 6.
    z.choose(NewWizard::EMPTY_DOCUMENT);
    z.w.Next();
    QCOMPARE(z.w.getStep(), 6);
    z.w.Finish();
    QVERIFY(!z.w.isVisible());
    QCOMPARE(win.text(), QString());
    QVERIFY(win.record()->isNoname());
    QVERIFY(!win.treeTab());
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
}

void TestNewWizard::commandOpensWizard()
{
    Window win;
    QString title;
    // The wizard runs modally inside trigger, so the check is queued with a zero timer. The timer
    // fires from the wizard's event loop, reads the title and closes the wizard with Escape.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<NewWizard *>(QApplication::activeModalWidget());
        QVERIFY(w);
        title = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    win.orvex->getAction(FileMenu::newwizardAction)->trigger();
    QCOMPARE(title, OrvexResource::getMessage(QStringLiteral("orvex.text.newwiz")));
    // After Escape no modal widget remains open.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestNewWizard)
#include "tst_newwizard.moc"
