/*
 * Exercises the editor's line store with Qt Test. A LineList collects lines, either appended one
 * by one or cut from text by LineSplitter's feed and finish calls, and is moved into a LineMan
 * with setLines. The store is then edited and read back through getString, its LineInfo records
 * and frozen LineSnapshots. Most tests edit a plain QStringList the same way and compare, so any
 * slip in splitting, chunk handling or shared storage shows up as a differing line. TextModel is
 * used where tags, anchors and setText are under test.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "editor/LineInfo.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/TextModel.h"

#include <stdexcept>

namespace {
// Reads every line through the TextLineSource interface, so one helper reads both a LineMan and a
// LineSnapshot.
QStringList linesOf(const TextLineSource &s)
{
    QStringList out;
    for (int i = 0; i < s.size(); ++i)
        out << s.getString(i);
    return out;
}

LineList listOf(const QStringList &texts)
{
    LineList list;
    for (const QString &t : texts)
        list.append(t);
    return list;
}

// Records each structural event as a short string in the order it arrives, so one QStringList
// comparison checks both the events and their sequence; '+' and '-' carry the first line and the
// count.
class CountingListener : public LineMan::Listener
{
public:
    void linesInserted(int first, int count) override { events << QStringLiteral("+%1,%2").arg(first).arg(count); }
    void linesRemoved(int first, int count) override { events << QStringLiteral("-%1,%2").arg(first).arg(count); }
    void linesReplaced() override { events << QStringLiteral("*"); }
    QStringList events;
};
} // namespace

class TestLineStore : public QObject
{
    Q_OBJECT
private slots:
    void newStoreHoldsOneEmptyLine();
    void indexErrors();
    void insertAndRemoveSingleLines();
    void emptiedStoreShowsOneLineThatTheNextAddReplaces();
    void recordKeepsTagAndRunsWhenTextChanges();
    void swapMovesTags();
    void tagsCountFrom123();
    void charactersSurviveStorage_data();
    void charactersSurviveStorage();
    void splitAtEveryLineEnd_data();
    void splitAtEveryLineEnd();
    void rangeOperationsMatchAPlainList();
    void listenersHearStructuralChanges();
    void snapshotIsFrozenAndReadableElsewhere();
    void editsWhereTheCharactersStand();
    void snapshotIntoPreparedRoom();
    void keptBytesStayWithTheirRecord_data();
    void keptBytesStayWithTheirRecord();
};

void TestLineStore::newStoreHoldsOneEmptyLine()
{
    LineMan store;
    QCOMPARE(store.size(), 1);
    QCOMPARE(store.getString(0), QString());
    QVERIFY(!store.getString(0).isNull()); // an existing line is never null
    TextModel model;
    QCOMPARE(model.getLineCount(), 1);
    QCOMPARE(model.getLine(0), QString(""));
}

void TestLineStore::indexErrors()
{
    LineMan store;
    store.addElement(u"a");
    // Reading past either end gives a null string instead of throwing, while each of the calls
    // below that mutates or hands out a record throws.
    QVERIFY(store.getString(-1).isNull());
    QVERIFY(store.getString(store.size()).isNull());
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.getLineInfo(store.size()));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.getLineInfo(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.removeElementAt(store.size()));
    // With two lines, index 2 is one past the end: setString needs an existing line, but
    // insertElementAt accepts 2 as an append and only fails at 3.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setString(u"x", 2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.insertElementAt(u"x", 3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.swapLines(0, 5));
    QCOMPARE(linesOf(store), QStringList({"", "a"})); // nothing changed by the failures
}

void TestLineStore::insertAndRemoveSingleLines()
{
    LineMan store;
    store.setString(u"b", 0);
    store.insertElementAt(u"a", 0);
    store.insertElementAt(u"c", store.size()); // index = size appends
    store.addElement(u"d");
    QCOMPARE(linesOf(store), QStringList({"a", "b", "c", "d"}));
    store.removeElementAt(1);
    QCOMPARE(linesOf(store), QStringList({"a", "c", "d"}));
    store.removeElementAt(0);
    store.removeElementAt(0);
    store.removeElementAt(0); // the last line: the store keeps one empty line
    QCOMPARE(linesOf(store), QStringList({""}));
}

void TestLineStore::emptiedStoreShowsOneLineThatTheNextAddReplaces()
{
    LineMan store;
    store.setLines(listOf({"x", "y"}));
    // Emptying the store leaves its one empty line, and the first addElement afterwards replaces
    // that line instead of appending after it, so 'first' lands at index 0.
    store.removeAllElements();
    QCOMPARE(linesOf(store), QStringList({""}));
    store.addElement(u"first");
    store.addElement(u"second");
    QCOMPARE(linesOf(store), QStringList({"first", "second"}));
    // After freshVectors the store again holds only its placeholder line, which the insert at 0
    // replaces.
    store.freshVectors(100, 100);
    store.insertElementAt(u"only", 0);
    QCOMPARE(linesOf(store), QStringList({"only"}));
    // An empty list given to setLines still leaves one empty line.
    store.setLines(LineList());
    QCOMPARE(linesOf(store), QStringList({""}));
}

void TestLineStore::recordKeepsTagAndRunsWhenTextChanges()
{
    LineMan store;
    store.setLines(listOf({"<a>text", "b"}));
    // The pointer is held across setString to show that changing the text keeps the same LineInfo.
    LineInfo *record = store.getLineInfo(0);
    const int starts[] = {1, 3};
    const int ends[] = {2, 7};
    const quint8 types[] = {5, 2};
    // Two runs, ending at columns 2 and 7, with types 5 and 2; the first flag is what inComment
    // reports afterwards.
    record->setRuns(true, false, 2, starts, ends, types);
    record->setTagValue(123);
    store.setString(u"changed text", 0);
    QCOMPARE(store.getLineInfo(0), record);
    QCOMPARE(record->data(), QString("changed text"));
    QCOMPARE(record->tagValue(), 123);
    QCOMPARE(record->keyCt(), 2); // stale until the colouring scans the line again
    QCOMPARE(record->keyEnd(1), 7);
    QCOMPARE(record->keyType(0), 5);
    QVERIFY(record->inComment());
    QVERIFY(!record->tagColor().isValid());
    record->setTagColor(QColor(10, 20, 30));
    // A scan with zero runs and null arrays clears the runs but leaves the tag value and colour in
    // place.
    record->setRuns(false, false, 0, nullptr, nullptr, nullptr);
    QCOMPARE(record->tagValue(), 123); // a new scan keeps the tag
    QCOMPARE(record->tagColor(), QColor(10, 20, 30));
    QCOMPARE(record->keyCt(), 0);
    const int wideStarts[] = {0};
    const int wideEnds[] = {70000}; // columns past 16 bits
    const quint8 wideTypes[] = {2};
    record->setRuns(true, false, 1, wideStarts, wideEnds, wideTypes);
    // An end of 70000 comes back whole, so run columns are not held in 16 bits.
    QCOMPARE(record->keyEnd(0), 70000);
}

void TestLineStore::swapMovesTags()
{
    TextModel model;
    model.setText(QStringLiteral("zero\none\ntwo"));
    const TagLine first = model.tagLine(0);
    const TagLine last = model.tagLine(2);
    // Swapping lines moves each line's record with its tag value, so a tag follows the text it
    // marked.
    model.swap_lines(0, 2);
    QCOMPARE(model.getLineInfo(2)->tagValue(), first.tagValue);
    QCOMPARE(model.getLineInfo(0)->tagValue(), last.tagValue);
    QCOMPARE(model.getLine(0), QString("two"));
}

void TestLineStore::tagsCountFrom123()
{
    TextModel model;
    model.setText(QStringLiteral("a\nb"));
    const TagLine t1 = model.tagLine(1);
    QCOMPARE(t1.tagValue, 123);
    QCOMPARE(t1.lastLine, 1);
    const TagLine t2 = model.tagLine(1);
    QCOMPARE(t2.tagValue, 124);
    QCOMPARE(model.getLineInfo(1)->tagValue(), 124); // the handle with 123 matches no line now
    QCOMPARE(model.getLineInfo(0)->tagValue(), 0);
    // Tagging changes neither the dirty flag nor the undo history.
    QVERIFY(!model.isDirty());
    QVERIFY(!model.canUndo());
    model.caret().line = 0;
    model.anchorDrop();
    QCOMPARE(model.getCurrentAnchor(), 0);
    QCOMPARE(model.getAnchors().at(0).tagValue, 125);
}

void TestLineStore::charactersSurviveStorage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("<a href=\"x\">plain</a>");
    QTest::newRow("latin-1") << QString::fromUtf8("Crème brûlée \xc3\xbf");
    QTest::newRow("beyond latin-1") << QString::fromUtf8("漢字 and € and 😀");
    QTest::newRow("empty") << QString();
    QTest::newRow("nul and controls") << QString(QChar(0)) + QStringLiteral("\x01\t");
    // A long Latin-1 line, and a long line whose only character past Latin-1 comes last, check
    // that the whole line decides between one byte and two per character.
    QTest::newRow("latin-1 over many hundred characters") << QString(700, QChar(0xE9));
    QTest::newRow("beyond latin-1 after many hundred characters") << QString(700, u'a') + QChar(0x4E00);
}

void TestLineStore::charactersSurviveStorage()
{
    QFETCH(QString, text);
    LineMan store;
    store.setString(text, 0);
    QCOMPARE(store.getString(0), text);
    LineList list;
    list.append(text);
    list.append(text + text);
    store.insertLines(1, std::move(list));
    QCOMPARE(store.getString(2), text + text);
    const LineInfo *li = store.getLineInfo(1);
    QCOMPARE(li->length(), int(text.size()));
    // Each character is read back through charAt, as well as through text() and a snapshot, so
    // every read path is compared with the input.
    for (int i = 0; i < li->length(); ++i)
        QCOMPARE(li->charAt(i), text.at(i));
    QCOMPARE(li->text().toString(), text);
    QCOMPARE(store.snapshot().getString(1), text);
}

void TestLineStore::splitAtEveryLineEnd_data()
{
    // Lines around the length that the search for line ends passes over in
    // one step, with every kind of line end and control characters that are
    // none.
    QTest::addColumn<QString>("text");
    QString mixed;
    const char *ends[] = {"\n", "\r\n", "\r"};
    // Line lengths run from 0 to 99 and the line end cycles through LF, CRLF and CR; length 4, for
    // example, gives four 'e' and CRLF, since 4 % 26 picks 'e' and 4 % 3 picks CRLF.
    for (int length = 0; length < 100; ++length)
        mixed += QString(length, QChar(u'a' + length % 26)) + QLatin1String(ends[length % 3]);
    QTest::newRow("lengths 0 to 99, every line end") << mixed;
    QTest::newRow("tabs and controls between the line ends")
        << (QString(40, u'\t') + u'\n' + QString(70, u'x') + QChar(1) + QString(33, u'y') + QStringLiteral("\r\n"))
               .repeated(5);
    QTest::newRow("a line end in the last characters") << QString(64, u'z') + QStringLiteral("\r\nq");
    // Every line end here closes an empty line, with CR LF counted as one end, until the final
    // line 'a' and its CR.
    QTest::newRow("runs of line ends") << QStringLiteral("\r\r\n\n\r\n\r\r\n\n\n\ra\r");
    // XML 1.0 ends no line at these.
    QTest::newRow("NEL and U+2028 end no line") << QStringLiteral(u"a\u0085b\u2028c\r\u0085\n\u2028\r\n");
    QTest::newRow("beyond latin-1") << (QString(45, QChar(0x4E00)) + u'\r' + QString(31, QChar(0x20AC)) + u'\n').repeated(3);
    // A line is stored in one byte a character only when none is past
    // Latin-1, wherever the one that is stands among the characters looked
    // at together.
    QString oneWide;
    for (int length = 1; length < 40; ++length) {
        for (int at = 0; at < length; ++at) {
            QString line(length, QChar(0xE9));
            // One character in each line lies past Latin-1, U+0100 at odd places and U+FF21 at
            // even ones; for length 3 and place 1 the line is é, U+0100, é, ended by CRLF and
            // followed by the line 'b'.
            line[at] = QChar(at % 2 ? 0x0100 : 0xFF21);
            oneWide += line + QLatin1String(ends[at % 3]) + QString(at % 7, u'b') + u'\n';
        }
    }
    QTest::newRow("one character past latin-1 at every place") << oneWide;
}

void TestLineStore::splitAtEveryLineEnd()
{
    QFETCH(QString, text);
    // CRLF comes first among the alternatives so that a CR LF pair splits the text once rather
    // than as a CR and then an LF.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList expected = text.split(lineEnd);
    // A text that ends with a line end leaves a trailing empty piece that is no line of its own,
    // so it is dropped; an empty text still keeps its one empty line.
    if (expected.size() > 1 && expected.last().isEmpty())
        expected.removeLast();
    TextModel model;
    model.setText(text);
    QCOMPARE(linesOf(model.getLineMan().snapshot()), expected);
    // Fed in two pieces, the same lines, wherever the cut falls (a short
    // text is cut at every place).
    QList<qsizetype> cuts{1, text.size() / 3, text.size() - 1};
    // Texts under 100 characters are cut at every place from 0 to their size, so a CR ending the
    // first piece and an LF starting the second must still join into one line end.
    if (text.size() < 100) {
        cuts.clear();
        for (qsizetype cut = 0; cut <= text.size(); ++cut)
            cuts << cut;
    }
    for (const qsizetype cut : std::as_const(cuts)) {
        LineList list;
        LineSplitter splitter(list);
        splitter.feed(QStringView(text).left(cut));
        splitter.feed(QStringView(text).mid(cut));
        splitter.finish();
        LineMan store;
        store.setLines(std::move(list));
        QCOMPARE(linesOf(store.snapshot()), expected);
    }
}

void TestLineStore::rangeOperationsMatchAPlainList()
{
    // Many inserts and removals of ranges small and large, checked against a
    // plain list, so that chunks split and merge on the way.
    QRandomGenerator rng(4711);
    LineMan store;
    // The reference starts with the one empty line that a new store holds.
    QStringList reference{QString()};
    int serial = 0;
    for (int round = 0; round < 400; ++round) {
        const int op = rng.bounded(10);
        if (op < 5) {
            const int at = rng.bounded(reference.size() + 1);
            // One insert in four adds up to 5000 lines at once, and the others add up to 30.
            const int count = rng.bounded(4) == 0 ? rng.bounded(5000) + 1 : rng.bounded(30) + 1;
            QStringList texts;
            for (int k = 0; k < count; ++k)
                texts << QString::number(serial++);
            store.insertLines(at, listOf(texts));
            reference = reference.mid(0, at) + texts + reference.mid(at);
        } else if (op < 9 && reference.size() > 1) {
            const int at = rng.bounded(reference.size());
            // The count never passes the lines from at to the end, and a coin toss caps it at 3000
            // or 20.
            const int count = 1 + rng.bounded(std::min<qsizetype>(reference.size() - at, rng.bounded(2) ? 3000 : 20));
            // Removing every line is skipped, because the store would keep one empty line while
            // the reference would become empty.
            if (count == reference.size())
                continue;
            store.removeLines(at, count);
            reference.remove(at, count);
        } else {
            const int a = rng.bounded(reference.size());
            const int b = rng.bounded(reference.size());
            store.swapLines(a, b);
            reference.swapItemsAt(a, b);
        }
        QCOMPARE(store.size(), reference.size());
        const int probe = rng.bounded(reference.size());
        QCOMPARE(store.getString(probe), reference.at(probe));
        // The whole content is compared every 25 rounds, and a single random line is compared in
        // every round.
        if (round % 25 == 0)
            QCOMPARE(linesOf(store), reference);
    }
    QCOMPARE(linesOf(store), reference);
    QCOMPARE(linesOf(store.snapshot()), reference);
}

void TestLineStore::listenersHearStructuralChanges()
{
    LineMan store;
    CountingListener l;
    store.addListener(&l);
    // On a new one-line store, inserting three lines at 1 reports +1,3 and removing two from 2
    // reports -2,2; setLines reports only a whole replacement, and nothing is heard after
    // removeListener.
    store.insertLines(1, listOf({"a", "b", "c"}));
    store.removeLines(2, 2);
    store.setString(u"x", 0); // text only: no event
    store.setLines(listOf({"q"}));
    store.insertElementAt(u"r", 0);
    store.removeListener(&l);
    store.addElement(u"unheard");
    QCOMPARE(l.events, QStringList({"+1,3", "-2,2", "*", "+0,1"}));
}

void TestLineStore::snapshotIsFrozenAndReadableElsewhere()
{
    TextModel model;
    QStringList original;
    for (int i = 0; i < 5000; ++i)
        original << QStringLiteral("line %1 é").arg(i);
    model.setText(original.join(u'\n'));
    // The snapshot carries the generation the store had when it was taken.
    const LineSnapshot snap = model.snapshot();
    const quint64 generation = model.getLineMan().generation();
    QCOMPARE(snap.generation(), generation);

    // The text moves on while a worker reads the snapshot.
    QStringList seen;
    // The worker reads the snapshot while the main thread inserts, deletes and finally replaces
    // the whole text; seen is read only after wait returns.
    QThread *worker = QThread::create([&] { seen = linesOf(snap); });
    worker->start();
    for (int i = 0; i < 200; ++i)
        model.insert_char(i, 0, u'#');
    model.delete_section(10, 0, 4000, 0, true);
    model.setText(QStringLiteral("replaced"));
    worker->wait();
    delete worker;
    QCOMPARE(seen, original);
    QCOMPARE(linesOf(snap), original);
    // Edits advance the store's generation and leave the snapshot's value behind.
    QVERIFY(model.getLineMan().generation() > generation);
}

void TestLineStore::editsWhereTheCharactersStand()
{
    // Lines built together share storage; editing one (in place, once it
    // holds its characters alone) leaves its neighbours and every snapshot
    // taken before as they were.
    LineMan store;
    store.setLines(listOf({"first line", "second", QString(3000, u'm')}));
    QStringList reference = linesOf(store);
    QList<LineSnapshot> snapshots;
    QList<QStringList> seen;
    QRandomGenerator rng(11);
    const QString pieces[] = {QStringLiteral("x"), QStringLiteral("\u00e9"), QStringLiteral("\u6f22"), QString(),
                              QString(900, u'z')};
    for (int step = 0; step < 300; ++step) {
        const int line = rng.bounded(3);
        const int length = int(reference[line].size());
        // The column runs from 0 to the line's length, and at most 3 characters are removed, never
        // past the end.
        const int column = rng.bounded(length + 1);
        const int removed = rng.bounded(std::min(length - column, 3) + 1);
        // The 900-character piece can be picked only on every 50th step, so lines grow in bursts
        // rather than at every step.
        const QString inserted = pieces[rng.bounded(step % 50 == 0 ? 5 : 4)];
        store.replaceText(line, column, removed, inserted);
        reference[line].replace(column, removed, inserted);
        QCOMPARE(store.getString(line), reference[line]);
        // Every 30 steps a snapshot is kept together with a copy of the reference, so the end of
        // the test can check that later edits left it unchanged.
        if (step % 30 == 0) {
            snapshots << store.snapshot();
            seen << reference;
        }
    }
    QCOMPARE(linesOf(store), reference);
    for (qsizetype i = 0; i < snapshots.size(); ++i)
        QCOMPARE(linesOf(snapshots[i]), seen[i]);
    // The record stays the line's, with its tag.
    LineInfo *li = store.getLineInfo(1);
    li->setTagValue(5);
    store.replaceText(1, 0, 0, u"tagged ");
    QCOMPARE(store.getLineInfo(1), li);
    QCOMPARE(li->tagValue(), 5);
    // Removing one character at the line's length reaches past its end and throws, and so does a
    // column past the length even when nothing is removed.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replaceText(1, li->length(), 1, u"x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replaceText(1, li->length() + 1, 0, u"x"));
}

void TestLineStore::snapshotIntoPreparedRoom()
{
    LineMan store;
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("line %1").arg(i);
    store.setLines(listOf(texts));
    // Room for fewer lines than there are, and for more.
    for (int room : {10, 3000, 100000}) {
        // withRoom prepares a snapshot with space for the given count of lines, and the result
        // holds all 3000 lines whether that space is short, exact or ample.
        const LineSnapshot snap = store.snapshot(LineSnapshot::withRoom(room));
        QCOMPARE(linesOf(snap), texts);
        QCOMPARE(snap.generation(), store.generation());
    }
    // Room that someone else holds too is left alone.
    const LineSnapshot room = LineSnapshot::withRoom(5000);
    LineSnapshot copy = room;
    // A copy of the prepared room is passed in, so its storage is shared; the original still has
    // size 0 afterwards, and the snapshot is complete anyway.
    const LineSnapshot snap = store.snapshot(std::move(copy));
    QCOMPARE(linesOf(snap), texts);
    QCOMPARE(room.size(), 0);
}

void TestLineStore::keptBytesStayWithTheirRecord_data()
{
    QTest::addColumn<int>("lag"); // lines appended after a line before its bytes are given (-1: all, backwards)
    QTest::newRow("as each line is appended") << 0;
    QTest::newRow("two lines later") << 2;
    QTest::newRow("after the last line, backwards") << -1;
}

// A file's lines with the bytes they keep: short and long lines, one byte
// and two a character, empty lines, lines that keep nothing and one that
// keeps no bytes at all. The bytes stay with their record through the
// store's changes until its text changes, which hands them over; snapshots
// keep what they saw.
void TestLineStore::keptBytesStayWithTheirRecord()
{
    QFETCH(int, lag);
    const QStringList texts = {QStringLiteral("<a>x</a>"), QStringLiteral("<a>\u6f22</a>"), QString(),
                               QString(300000, u'l'), QStringLiteral("plain"), QString(150000, u'\u6f22'),
                               QString(), QStringLiteral("<b/>")};
    const QList<QByteArray> kept = {"<a>\x1b$B\x34\x41\x1b(B</a>", "<a>\xfa\x5c</a>", "\x1b(J",
                                    QByteArray(300000, 'L') + "\x80", QByteArray(), QByteArray(450000, '\xe4'),
                                    QByteArray(""), "<b/>\x1b(B"};
    const auto keeps = [&](int i) { return !kept[i].isNull(); };
    LineList list(1000);
    QList<int> waiting;
    for (int i = 0; i < texts.size(); ++i) {
        list.append(texts[i]);
        if (keeps(i))
            waiting << i;
        while (lag >= 0 && !waiting.isEmpty() && waiting.front() <= i - lag) {
            list.keepBytes(waiting.front(), kept[waiting.front()]);
            waiting.removeFirst();
        }
    }
    // The waiting lines get their bytes in order from last to first.
    for (auto it = waiting.crbegin(); it != waiting.crend(); ++it)
        list.keepBytes(*it, kept[*it]);
    // There is no line at index texts.size(), so keepBytes throws.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.keepBytes(int(texts.size()), "x"));
    LineMan store;
    store.setLines(std::move(list));
    QCOMPARE(linesOf(store), texts);
    const LineSnapshot before = store.snapshot();
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(store.getLineInfo(i)->hasKeptBytes(), keeps(i));
        QCOMPARE(store.getLineInfo(i)->keptBytes(), QByteArrayView(kept[i]));
        QCOMPARE(before.hasKeptBytes(i), keeps(i));
        QCOMPARE(before.keptBytes(i), QByteArrayView(kept[i]));
    }

    // Moved and neighbours removed: the bytes go along; changed or
    // removed: they are handed over with the line's index.
    KeptLines dropped;
    store.swapLines(0, 1);
    store.setString(u"<a>y</a>", 1, &dropped);
    store.replaceText(0, 0, 0, u" ", &dropped);
    store.removeLines(2, 2, &dropped);
    QCOMPARE(linesOf(store), QStringList({QStringLiteral(" <a>\u6f22</a>"), QStringLiteral("<a>y</a>"),
                                          QStringLiteral("plain"), QString(150000, u'\u6f22'), QString(),
                                          QStringLiteral("<b/>")}));
    // dropped holds one entry for each line whose bytes were handed over, in the order of the
    // changes.
    QCOMPARE(dropped.size(), 4);
    const QList<int> droppedLines = {1, 0, 2, 3};
    const QList<QByteArray> droppedBytes = {kept[0], kept[1], kept[2], kept[3]};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(dropped[k].line, droppedLines[k]);
        QCOMPARE(dropped[k].bytes, droppedBytes[k]);
    }
    const LineSnapshot after = store.snapshot();
    // The two changed lines keep nothing now, and 'plain' never kept anything, so the first three
    // entries are null.
    const QList<QByteArray> now = {QByteArray(), QByteArray(), QByteArray(), kept[5], kept[6], kept[7]};
    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(after.hasKeptBytes(i), !now[i].isNull());
        QCOMPARE(after.keptBytes(i), QByteArrayView(now[i]));
    }
    // The text back as it was, the bytes come back to it.
    store.setString(texts[0], 1);
    store.restoreKeptBytes({{1, kept[0]}});
    QCOMPARE(store.getLineInfo(1)->keptBytes(), QByteArrayView(kept[0]));
    QCOMPARE(store.getString(1), texts[0]);
    // What the first snapshot saw stays.
    for (int i = 0; i < texts.size(); ++i) {
        // The snapshot taken before the changes still reads the original texts and bytes.
        QCOMPARE(before.getString(i), texts[i]);
        QCOMPARE(before.keptBytes(i), QByteArrayView(kept[i]));
    }
}

QTEST_GUILESS_MAIN(TestLineStore)
#include "tst_linestore.moc"
