// The shipped message tables, images and sound: every key, image and command
// that the program asks for exists, and the menu descriptions are well formed.

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

#include "app/OrvexResource.h"
#include "app/SystemClassLoader.h"
#include "base/Properties.h"

namespace {

QStringList words(const QString &list)
{
    // Splits on runs of spaces, tabs and line breaks and drops empty pieces, so "a  b\n" gives a
    // and b.
    return list.split(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")), Qt::SkipEmptyParts);
}

bool isFindKey(const QString &key)
{
    // Decides which table a key belongs to. The "orvex.text.replace" prefix has no trailing dot,
    // so it matches that key itself as well as longer keys such as "orvex.text.replace.next".
    return key.startsWith(QLatin1String("orvex.text.find.")) || key.startsWith(QLatin1String("orvex.text.replace"))
           || key.startsWith(QLatin1String("orvex.text.skip."));
}

// Every string literal of the program's sources that matches re (first group).
QSet<QString> literalsInSources(const QRegularExpression &re)
{
    QSet<QString> found;
    // Walks every .cpp and .h file under the src folder of the source tree, including subfolders.
    // ORVEX_SOURCE_DIR is supplied at build time.
    QDirIterator it(QStringLiteral(ORVEX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A source file that cannot be opened is skipped, not reported.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        // Collects capture group 1 of every match in the file. The set drops duplicates found in
        // several files.
        for (auto m = re.globalMatch(text); m.hasNext();)
            found.insert(m.next().captured(1));
    }
    return found;
}

} // namespace

class TestResourceTables : public QObject
{
    Q_OBJECT
private slots:
    // Global test data: every slot runs once for each language row, and init reads the row with
    // QFETCH_GLOBAL.
    void initTestCase_data();
    void init();
    void messageKeysExist();
    void messageTextsFormat();
    void menuDescriptions();
    void itemKeysAndCommands();
    void popupPositions();
    void accelerators();
    void imagesAndSound();
    void everyLanguageHasEveryKey();

private:
    // These point to the tables loaded by init for the current language and are replaced before
    // each slot runs.
    const Properties *editor = nullptr;
    const Properties *orvex = nullptr;
    const Properties *find = nullptr;
    QStringList menuItems;    // every item key of the menu bar's menus
    QStringList toolbarItems; // every item key of the tool bar
    // The order of popupItems matters, because popupPositions addresses the pop-up items by index.
    QStringList popupItems;
};

void TestResourceTables::initTestCase_data()
{
    // Every test runs on the tables of each shipped language.
    QTest::addColumn<QString>("lang");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("ko") << QStringLiteral("ko");
}

void TestResourceTables::init()
{
    QFETCH_GLOBAL(QString, lang);
    // The language is set before the three tables are loaded, so each slot sees that language's
    // texts.
    OrvexResource::setLanguage(lang);
    // menuItems is cleared because it is built with +=, while toolbarItems and popupItems are
    // reassigned below.
    menuItems.clear();
    OrvexResource::loadEditorResources();
    OrvexResource::loadOrvexResources();
    OrvexResource::loadFindResource();
    editor = OrvexResource::getResource(OrvexResource::EDITOR);
    orvex = OrvexResource::getResource(OrvexResource::ORVEX);
    find = OrvexResource::getResource(OrvexResource::FIND);
    QVERIFY(editor && orvex && find);
    // The menubar entry lists menu keys, and each menu key's value lists its item keys. All of
    // those item keys are gathered into one list.
    for (const QString &menu : words(editor->value(QStringLiteral("menubar"))))
        menuItems += words(editor->value(menu));
    toolbarItems = words(editor->value(QStringLiteral("toolbar")));
    popupItems = words(editor->value(QStringLiteral("tocPopup")));
    // An empty list here would let the later slots pass without checking anything.
    QVERIFY(!menuItems.isEmpty() && !toolbarItems.isEmpty() && !popupItems.isEmpty());
}

void TestResourceTables::messageKeysExist()
{
    // Keys the program's windows ask for...
    QSet<QString> keys{
        "orvex.text.ed.upper.structure", "orvex.text.ed.upper.xml", "orvex.text.ed.upper.dtd",
        "orvex.text.ed.result.attr", "orvex.text.ed.result.content", "orvex.text.ed.result.find",
        "orvex.text.ed.result.val", "orvex.text.attr.h0", "orvex.text.attr.h1", "orvex.text.attr.h2",
        "orvex.text.attr.h3", "orvex.text.findres.h0", "orvex.text.findres.h1", "orvex.text.el.above",
        "orvex.text.el.all", "orvex.text.el.below", "orvex.text.el.child", "orvex.text.el.create.element",
        "orvex.text.el.delete.element", "orvex.text.el.edit.element", "orvex.text.el.edit.subdoc",
        "orvex.text.el.element", "orvex.text.el.entity", "orvex.text.el.expand.all.tree",
        "orvex.text.el.insert.element", "orvex.text.el.insert.new.element", "orvex.text.el.move.down",
        "orvex.text.el.move.up", "orvex.text.el.notation", "orvex.text.edit.attribute",
        "orvex.text.edit.attribute.msg", "orvex.text.edit.not.attribute.name", "orvex.text.edit.not.attribute.value",
        "orvex.text.insert", "orvex.text.insert.attribute", "orvex.text.insert.new.element",
        "orvex.text.insert.new.element.msg", "orvex.text.delete", "orvex.text.delete.attribute",
        "orvex.text.delete.not.attribute", "orvex.text.element.content", "orvex.text.ok", "orvex.text.cancel",
        "orvex.text.new", "orvex.text.open", "orvex.text.saveas", "orvex.text.import.tag", "orvex.text.newwiz",
        "orvex.text.newwiz.next", "orvex.text.newwiz.previous", "orvex.text.newwiz.finish",
        "orvex.text.newwiz.cancel", "orvex.text.newwiz.page1.msg", "orvex.text.newwiz.choice.valid",
        "orvex.text.newwiz.choice.wellformed", "orvex.text.newwiz.choice.empty", "orvex.text.newwiz.dtdpage.msg",
        "orvex.text.newwiz.dtdpage.browse", "orvex.text.newwiz.dtdpage.not.dtdurl", "orvex.text.newwiz.entpage.msg",
        "orvex.text.newwiz.entpage.entity.name", "orvex.text.newwiz.entpage.entity.value",
        "orvex.text.newwiz.docpage.msg", "orvex.text.newwiz.docpage.docinfo", "orvex.text.newwiz.docpage.authorinfo",
        "orvex.text.newwiz.docpage.doctype", "orvex.text.newwiz.docpage.version",
        "orvex.text.newwiz.docpage.encoding", "orvex.text.newwiz.docpage.standalone",
        "orvex.text.newwiz.create.msg", "orvex.text.newwiz.create.xml", "orvex.text.newwiz.create.tree",
        "orvex.text.newwiz.lastempty.msg", "orvex.msg.newwiz.docpage.doctype",
        "orvex.msg.newwiz.dtdpage.incorrect.dtd2", "orvex.text.print.printing.page", "orvex.text.print.successful",
        "orvex.text.print.cannot.printjob", "orvex.msg.el.element.not.inserted", "orvex.msg.el.element.not.selected",
        "orvex.msg.el.entity.not.selected", "orvex.msg.el.expand.not.selected", "orvex.msg.el.notation.not.selected",
        "orvex.msg.el.treenode.not.selected", "orvex.msg.fail.get.doc", "orvex.msg.file.not.selected",
        "orvex.msg.file.notfound", "orvex.msg.parsing.outofmemory", "orvex.msg.val.fail",
        "orvex.msg.val.success.valid", "orvex.msg.val.success.wf", "orvex.status.edit.attribute",
        "orvex.status.edit.pcdata", "orvex.status.save.successful", "orvex.status.find.element",
        "orvex.text.find.all", "orvex.text.find.attr", "orvex.text.find.attr.name", "orvex.text.find.attr.value",
        "orvex.text.find.case", "orvex.text.find.comp", "orvex.text.find.comp.text", "orvex.text.find.dir",
        "orvex.text.find.dir.down", "orvex.text.find.dir.up", "orvex.text.find.element",
        "orvex.text.find.findelement", "orvex.text.find.findstring", "orvex.text.find.from",
        "orvex.text.find.from.begin", "orvex.text.find.from.cursor", "orvex.text.find.next",
        "orvex.text.find.string", "orvex.text.find.text", "orvex.text.find.with.content", "orvex.text.replace",
        "orvex.text.replace.next", "orvex.text.replace.string", "orvex.text.skip.next"};
    // ...tab titles and Component Manager tabs also have tool tips...
    for (const char *k : {"orvex.text.ed.upper.structure", "orvex.text.ed.upper.xml", "orvex.text.ed.upper.dtd",
                          "orvex.text.ed.result.attr", "orvex.text.ed.result.content", "orvex.text.ed.result.find",
                          "orvex.text.ed.result.val", "orvex.text.el.element", "orvex.text.el.entity",
                          "orvex.text.el.notation"})
        keys.insert(QString::fromLatin1(k) + QStringLiteral(".tooltip"));
    // ...and every key written as a literal in the program's sources.
    keys += literalsInSources(QRegularExpression(QStringLiteral("\"(orvex\\.(?:text|msg|status)\\.[A-Za-z0-9_.]*[A-Za-z0-9_])\"")));

    QStringList missing;
    for (const QString &key : std::as_const(keys)) {
        // Search keys are looked up in the find table and all other keys in the orvex table.
        // isEmpty catches both a missing key and an empty text.
        const Properties *table = isFindKey(key) ? find : orvex;
        if (table->value(key).isEmpty())
            missing << key;
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    // Besides the orvex table's cancel text, the find table must define its own.
    QVERIFY(!find->value(QStringLiteral("orvex.text.cancel")).isEmpty()); // the search window has its own
}

void TestResourceTables::messageTextsFormat()
{
    // Texts pass through message formatting: a lone apostrophe would start a
    // quoted run and swallow the rest of the text.
    static const QRegularExpression lone(QStringLiteral("(?<!')'(?!')"));
    // Four arguments fill {0} through {3}. A brace left after formatting points to a placeholder
    // that is malformed or out of that range.
    const OrvexResource::Args args{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    for (const Properties *t : {orvex, find}) {
        for (const QString &key : t->keys()) {
            const QString v = t->value(key);
            QVERIFY2(!lone.match(v).hasMatch(), qPrintable(key));
            if (v.contains(u'{'))
                QVERIFY2(!OrvexResource::format(v, args).contains(u'{'), qPrintable(key));
        }
    }
    // Texts that take an argument show it.
    for (const char *k : {"orvex.text.print.printing.page", "orvex.msg.file.notfound", "orvex.status.save.successful",
                          "orvex.status.find.element"})
        QVERIFY2(orvex->value(QString::fromLatin1(k)).contains(QStringLiteral("{0}")), k);
    // The argument contains a space and slashes, and it must come through formatting unchanged.
    const QString notFound =
        OrvexResource::format(orvex->value(QStringLiteral("orvex.msg.file.notfound")), {QStringLiteral("/d/a b.xml")});
    QVERIFY(notFound.contains(QStringLiteral("/d/a b.xml")));
    // The exact wording is checked only for English; other languages are checked only for
    // containing the path.
    if (OrvexResource::language() == QLatin1String("en"))
        QCOMPARE(notFound, QStringLiteral("File not found: /d/a b.xml"));
    QVERIFY(!editor->value(QStringLiteral("urlHelp")).isEmpty());
}

void TestResourceTables::menuDescriptions()
{
    QStringList problems;
    for (const QString &menu : words(editor->value(QStringLiteral("menubar")))) {
        if (editor->value(menu).isEmpty())
            problems << menu + QStringLiteral(": no items");
        if (editor->value(menu + QStringLiteral("Label")).isEmpty())
            problems << menu + QStringLiteral(": no title");
    }
    QSet<QString> seen;
    for (const QString &key : std::as_const(menuItems)) {
        // A "-" entry is a menu separator and is skipped.
        if (key == QLatin1String("-"))
            continue;
        // The "option" entry is left out of the duplicate check; it needs only an optionLabel
        // title.
        if (key == QLatin1String("option")) {
            if (editor->value(QStringLiteral("optionLabel")).isEmpty())
                problems << QStringLiteral("option: no title");
            continue;
        }
        if (seen.contains(key))
            problems << key + QStringLiteral(": in two menus");
        seen.insert(key);
        const QString label = editor->value(key + QStringLiteral("Label"));
        // A label that is only "@" counts as empty, since '@' at the start marks a check item and
        // carries no text.
        if (label.trimmed().isEmpty() || label == QLatin1String("@"))
            problems << key + QStringLiteral(": no label");
    }
    for (const QString &key : std::as_const(popupItems)) {
        // Pop-up separators ("-") and tool bar separators ("|") need no label or tool tip.
        if (key != QLatin1String("-") && editor->value(key + QStringLiteral("Label")).trimmed().isEmpty())
            problems << key + QStringLiteral(": pop-up item without label");
    }
    for (const QString &key : std::as_const(toolbarItems)) {
        if (key != QLatin1String("|") && editor->value(key + QStringLiteral("Tooltip")).isEmpty())
            problems << key + QStringLiteral(": button without tool tip");
    }
    // Mnemonics are unique within each menu and in the menu bar.
    QSet<QChar> bar;
    for (const QString &menu : words(editor->value(QStringLiteral("menubar")))) {
        const QString title = editor->value(menu + QStringLiteral("Label"));
        // The mnemonic is the character after the first '&', compared in upper case, so "&File"
        // and "&find" clash.
        const qsizetype amp = title.indexOf(u'&');
        // A title with no '&', or with '&' as its last character, is reported just like one whose
        // letter is already taken in the bar.
        if (amp >= 0 && amp + 1 < title.size() && !bar.contains(title[amp + 1].toUpper()))
            bar.insert(title[amp + 1].toUpper());
        else
            problems << menu + QStringLiteral(": title mnemonic missing or taken");
        QSet<QChar> used;
        for (const QString &key : words(editor->value(menu))) {
            const QString label = editor->value(key + QStringLiteral("Label"));
            const qsizetype a = label.indexOf(u'&');
            // An item label without a mnemonic is allowed and skipped; only clashes inside one
            // menu are reported.
            if (a < 0 || a + 1 >= label.size())
                continue;
            const QChar m = label[a + 1].toUpper();
            if (used.contains(m))
                problems << key + QStringLiteral(": mnemonic taken in its menu");
            used.insert(m);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestResourceTables::itemKeysAndCommands()
{
    // Items the program looks up by key.
    QSet<QString> menuKeys(menuItems.cbegin(), menuItems.cend());
    const QSet<QString> toolKeys(toolbarItems.cbegin(), toolbarItems.cend());
    QStringList missing;
    for (const char *k : {"new", "newWizard", "open", "save", "saveas", "print", "importTag", "openval", "val",
                          "treeToDoc", "editSubDoc", "undo", "redo", "copy", "cut", "paste", "insertElement",
                          "insertPCDATA", "insertCDATA", "insertComment", "insertPI", "deleteElement",
                          "editAttribute", "expandTree", "collapseTree", "moveUp", "moveDown", "declareElement",
                          "elementlist", "resultWindow", "dtdTree"})
        if (!menuKeys.contains(QString::fromLatin1(k)))
            missing << QString::fromLatin1(k);
    for (const char *k : {"newWizard", "save", "print", "openval", "val", "treeToDoc", "copy", "cut", "paste",
                          "stopValidate"})
        if (!toolKeys.contains(QString::fromLatin1(k)))
            missing << QStringLiteral("toolbar:") + QString::fromLatin1(k);
    // ...and whatever the program's sources look up.
    const QRegularExpression lookup(QStringLiteral(
        "get(?:MenuItem|CheckMenuItem)\\(\\s*(?:QStringLiteral\\(|QString\\(|QLatin1String\\(|u)?\"([^\"]+)\""));
    for (const QString &k : literalsInSources(lookup))
        if (!menuKeys.contains(k))
            missing << k;
    const QRegularExpression button(QStringLiteral(
        "getToolbarButton\\(\\s*(?:QStringLiteral\\(|QString\\(|QLatin1String\\(|u)?\"([^\"]+)\""));
    for (const QString &k : literalsInSources(button))
        if (!toolKeys.contains(k))
            missing << QStringLiteral("toolbar:") + k;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));

    // The three window switches are check items.
    for (const char *k : {"elementlist", "resultWindow", "dtdTree"})
        QVERIFY(editor->value(QString::fromLatin1(k) + QStringLiteral("Label")).startsWith(u'@'));

    // Every named command of the program is reachable from the menu bar.
    QSet<QString> commands;
    for (const QString &key : std::as_const(menuItems))
        commands.insert(editor->value(key + QStringLiteral("Action"), key));
    QStringList unreachable;
    for (const char *c : {"exit", "garbage collection", "Undo", "Redo", "copy", "cut", "paste", "new", "newWizard",
                          "open", "save", "saveas", "importTag", "reloadDTD", "print", "dtdTree", "elementlist",
                          "resultWindow", "position", "redraw", "findDialog", "findElement", "findMiscElement",
                          "findAttribute", "findString", "replace", "val", "stopValidate", "openval", "editSubDoc",
                          "generateDTD", "treeToDoc", "about", "usehelp", "insertElement", "editAttribute",
                          "insertPCDATA", "insertCDATA", "insertComment", "insertPI", "deleteElement", "expandTree",
                          "collapseTree", "declareElement", "moveUp", "moveDown"})
        if (!commands.contains(QString::fromLatin1(c)))
            unreachable << QString::fromLatin1(c);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u' ')));
}

void TestResourceTables::popupPositions()
{
    // The pop-up menu's items are addressed by position.
    const QList<std::pair<int, const char *>> places{
        {0, "insertElement"}, {1, "-"}, {2, "insertPCDATA"}, {3, "insertCDATA"}, {4, "insertComment"},
        {5, "insertPI"}, {6, "-"}, {7, "deleteElement"}, {8, "editAttribute"}, {9, "-"}, {10, "expandTree"},
        {11, "collapseTree"}, {12, "-"}, {13, "editSubDoc"}};
    for (const auto &[pos, key] : places)
        QCOMPARE(popupItems.value(pos), QString::fromLatin1(key));
}

void TestResourceTables::accelerators()
{
    // Two or three characters in the table's notation, each used once.
    static const QRegularExpression shape(QStringLiteral("^(?:[\\^@]([A-Z0-9/^v]|[Ff][1-9])|[Ff][1-9]|\\$[DU])$"));
    QHash<QString, QString> owner;
    QStringList problems;
    for (const QString &key : std::as_const(menuItems)) {
        const QString hk = editor->value(key + QStringLiteral("Hotkey"));
        // A null value means the item has no Hotkey entry at all. An empty entry is not skipped
        // and then fails the shape check.
        if (hk.isNull())
            continue;
        if (!shape.match(hk).hasMatch())
            problems << key + QStringLiteral(": ") + hk;
        if (owner.contains(hk))
            problems << key + QStringLiteral(" and ") + owner.value(hk) + QStringLiteral(": ") + hk;
        // Each hotkey records the last item that used it, so a third user of the same key is
        // reported against the second.
        owner.insert(hk, key);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QCOMPARE(editor->value(QStringLiteral("saveHotkey")), QStringLiteral("^S"));
}

void TestResourceTables::imagesAndSound()
{
    const SystemClassLoader &loader = OrvexResource::getLoader();
    QSet<QString> names{"images/orvex.gif", "images/findDialog.gif", "images/dtdtreeDialog.gif",
                        "images/loading.gif", "images/AboutOrvex!.gif", "images/wizardBanner.jpg",
                        "images/divider.gif", "images/insertImage.gif", "images/editAttribute.gif",
                        "images/validating.gif", "images/stopValidating.gif", "images/element.gif",
                        "images/element_invalid.gif", "images/pcdata.gif", "images/cdata.gif", "images/comment.gif",
                        "images/pi.gif", "images/entity.gif", "images/move_down.gif", "images/move_up.gif",
                        "images/expand.gif", "images/editSubDoc.gif", "images/del.gif", "images/ins.gif",
                        "images/new_element.gif", "images/edit.gif", "images/equal.gif", "images/validated.gif",
                        "images/warn.gif", "images/dtd_sequence.gif", "images/dtd_or.gif", "images/dtd_more.gif",
                        "images/dtd_leaf.gif", "images/dtd_empty.gif"};
    // Each tool bar button needs an image named after its ToolImage value, or after its key when
    // that is absent, plus "_bar.gif". A "save" button without saveToolImage, for example, needs
    // images/save_bar.gif.
    for (const QString &key : std::as_const(toolbarItems))
        if (key != QLatin1String("|"))
            names.insert(QStringLiteral("images/") + editor->value(key + QStringLiteral("ToolImage"), key)
                         + QStringLiteral("_bar.gif"));
    // Image paths written as literals in the sources are checked as well.
    names += literalsInSources(QRegularExpression(QStringLiteral("\"(images/[^\"]+\\.(?:gif|jpg|png))\"")));

    QStringList missing;
    for (const QString &name : std::as_const(names)) {
        const QString path = loader.findResource(name);
        // An image counts as missing when no file is found or when the file does not decode.
        if (path.isEmpty() || QImage(path).isNull())
            missing << name;
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    QCOMPARE(QImage(loader.findResource(QStringLiteral("images/loading.gif"))).size(), QSize(400, 265));

    // The error sound: a Sun AU file with a sane header and its samples.
    QFile au(loader.findResource(QStringLiteral("sounds/error.au")));
    QVERIFY(au.open(QIODevice::ReadOnly));
    const QByteArray bytes = au.readAll();
    QVERIFY(bytes.startsWith(".snd"));
    // Reads a 32-bit big-endian field of the AU header at the given byte offset.
    const auto be32 = [&](int at) {
        return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 | quint32(uchar(bytes[at + 2])) << 8
               | quint32(uchar(bytes[at + 3]));
    };
    // The header's data offset at byte 4 plus the data size at byte 8 must equal the file length,
    // so the samples are all present and nothing follows them.
    QCOMPARE(be32(4) + be32(8), quint32(bytes.size()));
    // Byte 16 holds the sample rate and byte 20 the channel count: at least 8000 samples per
    // second, in mono.
    QVERIFY(be32(16) >= 8000 && be32(20) == 1);
    QVERIFY(!loader.findResource(QStringLiteral("help/index.html")).isEmpty());
}

void TestResourceTables::everyLanguageHasEveryKey()
{
    // A language's tables are files of their own, written in ASCII, with
    // the keys of the English tables and the same arguments in each text.
    QFETCH_GLOBAL(QString, lang);
    const SystemClassLoader &loader = OrvexResource::getLoader();
    static const QRegularExpression placeholder(QStringLiteral("\\{[0-3]\\}"));
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto m = placeholder.globalMatch(text); m.hasNext();)
            found << m.next().captured();
        found.sort();
        return found;
    };
    for (const QString &name : {OrvexResource::EDITOR_FILE, OrvexResource::ORVEX_FILE, OrvexResource::FIND_FILE}) {
        // Turns a dotted bundle name into the path of its base file; a name "x.y" would give
        // "x/y.properties".
        const QString plain = QString(name).replace(u'.', u'/') + QStringLiteral(".properties");
        // getBundle reads the language set last, so the language is switched between the English
        // load and the local load.
        OrvexResource::setLanguage(QStringLiteral("en"));
        const Properties english = OrvexResource::getBundle(name, QLocale::c());
        OrvexResource::setLanguage(lang);
        const Properties local = OrvexResource::getBundle(name, QLocale::c());
        if (lang != QLatin1String("en")) {
            // A translated table is a separate file, named after the base path with ".lang"
            // appended.
            QFile file(loader.findResource(plain + u'.' + lang));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(plain + u'.' + lang));
            const QByteArray bytes = file.readAll();
            // Every byte is below 0x80, so the file is pure ASCII and decodes the same under any
            // code page.
            QVERIFY2(std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }),
                     qPrintable(file.fileName()));
            // Read the same on a Korean desktop, where the files pass as CP949.
            QCOMPARE(OrvexResource::getBundle(name, QLocale(QLocale::Korean)).keys(), local.keys());
        }
        QStringList keys = english.keys();
        QStringList localKeys = local.keys();
        // Both key lists are sorted so that only the key sets are compared, not their order in
        // each file.
        keys.sort();
        localKeys.sort();
        QCOMPARE(localKeys, keys);
        QStringList problems;
        for (const QString &key : std::as_const(keys)) {
            // Placeholders are sorted before comparison, so a translation may reorder {0} and {1}
            // but may not add or drop any.
            if (placeholders(local.value(key)) != placeholders(english.value(key)))
                problems << key;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u' ')));
    }
    OrvexResource::setLanguage(lang);
    if (lang == QLatin1String("ko")) {
        // The menus really are in Korean.
        const QString file = editor->value(QStringLiteral("fileLabel"));
        QVERIFY2(std::any_of(file.cbegin(), file.cend(), [](QChar c) { return c.script() == QChar::Script_Hangul; }),
                 qPrintable(file));
    }
}

QTEST_MAIN(TestResourceTables)
#include "tst_resourcetables.moc"
