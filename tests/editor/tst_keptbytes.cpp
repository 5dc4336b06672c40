#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <iconv.h>
#include <vector>

#include "editor/ModelLines.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "support/FileBytes.h"

#include "arbolex/util/EncodingTable.h"

using arbolex::EncodingTable;

// A line keeps the bytes it was read from while its text stays as it was
// read, whatever is done to the lines around it, and undo gives them back:
// in files whose lines hold one text in different bytes, every line that is
// not edited is saved as its own bytes, and every save reads back as the
// text.
class TestKeptBytes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linesKeepTheirOwnBytes_data();
    void linesKeepTheirOwnBytes();
    void randomEditsKeepEachLinesBytes_data();
    void randomEditsKeepEachLinesBytes();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray declared(const QByteArray &encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
}

// A line as it should be: its text, and whether it still holds the text it
// was read from, untouched (then it must be saved as the bytes it was read
// from).
struct Expected
{
    QString text;
    QByteArray bytes;
    bool own = false;
};

QStringList textsOf(const QList<Expected> &lines)
{
    QStringList out;
    for (const Expected &e : lines)
        out << e.text;
    return out;
}

Expected edited(const QString &text)
{
    return {text, QByteArray(), false};
}

// Edits a text model through its own editing functions and follows, beside
// it, what each line should be: an edit to a line makes it an edited line,
// a line whose text stays whole stays what it was, new lines are edited
// lines; undo and redo go back to what was before and after.
class Editing
{
public:
    Editing(TextModel &model, QList<Expected> lines) : m(model), m_lines(std::move(lines)) {}

    // Lines above this one are left alone (the declaration decides the encoding).
    void fixLinesAbove(int line) { m_fixed = line; }
    const QList<Expected> &lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    int length(int l) const { return int(m_lines[l].text.size()); }
    // What was done, for a failure's message.
    QStringList log;
    // Set when the model did not do what the lines beside it expect.
    QString fault;
    // Edits made, saves checked, and lines checked there that were saved
    // as the bytes they were read from.
    int edits = 0;
    int saves = 0;
    int ownLines = 0;

    void deleteLine(int l)
    {
        step(QStringLiteral("delete line %1").arg(l), [&] { m.delete_line(l); }, [&](QList<Expected> &x) {
            if (x.size() > 1)
                x.removeAt(l);
            else if (!x[0].text.isEmpty())
                x[0] = edited(QString());
        });
    }

    void swap(int a, int b)
    {
        step(QStringLiteral("swap %1 %2").arg(a).arg(b), [&] { m.swap_lines(a, b); },
             [&](QList<Expected> &x) { x.swapItemsAt(a, b); });
    }

    // The lines' text put in at (l, c), as a paste does.
    void insert(int l, int c, const QString &text)
    {
        step(QStringLiteral("insert %1,%2 \"%3\"").arg(l).arg(c).arg(text),
             [&] { m.insert_section(l, c, text, true); }, [&](QList<Expected> &x) { insertInto(x, l, c, text); });
    }

    // The copy of a line above it, as the line-clone command makes it.
    void duplicate(int l)
    {
        const QString text = m_lines[l].text;
        step(QStringLiteral("duplicate %1").arg(l), [&] { m.insert_line(l, text); },
             [&](QList<Expected> &x) { x.insert(l, edited(text)); });
    }

    void cut(int l, int c, int el, int ec)
    {
        step(QStringLiteral("cut %1,%2-%3,%4").arg(l).arg(c).arg(el).arg(ec),
             [&] { m.delete_section(l, c, el, ec, true); }, [&](QList<Expected> &x) { cutFrom(x, l, c, el, ec); });
    }

    // Whole lines cut and pasted before another line.
    void move(int l, int n, int to)
    {
        QString text;
        for (int k = l; k < l + n; ++k)
            text += m_lines[k].text + u'\n';
        cut(l, 0, l + n, 0);
        if (!fault.isEmpty())
            return;
        insert(to, 0, text);
    }

    void split(int l, int c)
    {
        step(QStringLiteral("split %1,%2").arg(l).arg(c), [&] { m.split_line(l, c); }, [&](QList<Expected> &x) {
            const QString text = x[l].text;
            if (c == text.size()) {
                x.insert(l + 1, edited(QString()));
            } else if (c == 0) {
                x.insert(l, edited(QString()));
            } else {
                x[l] = edited(text.left(c));
                x.insert(l + 1, edited(text.mid(c)));
            }
        });
    }

    void join(int l)
    {
        step(QStringLiteral("join %1").arg(l), [&] { m.join_line(l, length(l)); }, [&](QList<Expected> &x) {
            if (x[l + 1].text.isEmpty()) {
                x.removeAt(l + 1);
            } else if (x[l].text.isEmpty()) {
                x.removeAt(l);
            } else {
                x[l] = edited(x[l].text + x[l + 1].text);
                x.removeAt(l + 1);
            }
        });
    }

    // Typed character by character: one run of edits, one undo step.
    void type(int l, int c, const QString &chars)
    {
        for (qsizetype k = 0; k < chars.size() && fault.isEmpty(); ++k) {
            step(QStringLiteral("type %1,%2 '%3'").arg(l).arg(c + k).arg(chars[k]),
                 [&] { m.insert_char(l, int(c + k), chars[k]); },
                 [&](QList<Expected> &x) { x[l] = edited(x[l].text.insert(c + k, chars[k])); });
        }
    }

    void erase(int l, int c)
    {
        step(QStringLiteral("erase %1,%2").arg(l).arg(c), [&] { m.delete_char(l, c); },
             [&](QList<Expected> &x) { x[l] = edited(x[l].text.remove(c, 1)); });
    }

    // The next match of pattern from (l, c) replaced, as the replace
    // command does: the search selects it, the paste replaces the selection.
    void replace(int l, int c, const QString &pattern, const QString &replacement)
    {
        m.setPos(TextPosition(l, c));
        if (!m.find(pattern, 0, true, 1) || !m.caret().hactive)
            return;
        const TextModel::Caret k = m.caret();
        if (k.hline < m_fixed)
            return;
        log << QStringLiteral("replace \"%1\" at %2,%3").arg(pattern).arg(k.hline).arg(k.hcolumn);
        step(QStringLiteral("  cut"), [&] { m.copy(true, true); },
             [&](QList<Expected> &x) { cutFrom(x, k.hline, k.hcolumn, k.heline, k.hecolumn); });
        if (!fault.isEmpty())
            return;
        step(QStringLiteral("  paste \"%1\"").arg(replacement), [&] { m.paste(replacement); },
             [&](QList<Expected> &x) { insertInto(x, k.hline, k.hcolumn, replacement); });
    }

    void undo()
    {
        log << QStringLiteral("undo");
        ++edits;
        const bool can = m.canUndo();
        m.undo();
        if (can) {
            m_redo.push_back(std::exchange(m_lines, m_undo.back()));
            m_undo.pop_back();
        }
        compare();
    }

    void redo()
    {
        log << QStringLiteral("redo");
        ++edits;
        const bool can = m.canRedo();
        m.redo();
        if (can) {
            m_undo.push_back(std::exchange(m_lines, m_redo.back()));
            m_redo.pop_back();
        }
        compare();
    }

    // Saves to path: empty when every line not edited was written as the
    // bytes it was read from, every line ends with "\n" and the file reads
    // back as the text; else what went wrong.
    QString saveAndCheck(const QString &path)
    {
        const TextFile::WriteResult w = m.write(path);
        if (!w.ok)
            return QStringLiteral("save refused: ") + w.error;
        const QList<QByteArray> saved = readAll(path).split('\n');
        if (saved.size() != m_lines.size() + 1 || !saved.back().isEmpty())
            return QStringLiteral("saved %1 lines for %2").arg(saved.size() - 1).arg(m_lines.size());
        ++saves;
        for (int i = 0; i < count(); ++i) {
            if (!m_lines[i].own)
                continue;
            if (saved[i] != m_lines[i].bytes)
                return QStringLiteral("line %1, not edited, read from %2, saved as %3")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(m_lines[i].bytes.toHex(' ')), QString::fromLatin1(saved[i].toHex(' ')));
            ++ownLines;
        }
        TextModel back;
        if (!back.read(path).ok)
            return QStringLiteral("the saved file cannot be read");
        if (linesOf(back) != textsOf(m_lines))
            return QStringLiteral("the saved file reads back as other text");
        return QString();
    }

private:
    template <class Op, class Change>
    void step(const QString &what, Op op, Change change)
    {
        log << what;
        ++edits;
        const QList<Expected> before = m_lines;
        const int undos = m.undoCount();
        op();
        change(m_lines);
        if (m.undoCount() == undos + 1)
            m_undo.push_back(before);
        else if (m.undoCount() != undos)
            fault = QStringLiteral("the journal grew by %1").arg(m.undoCount() - undos);
        if (m.redoCount() == 0)
            m_redo.clear();
        compare();
    }

    void compare()
    {
        if (fault.isEmpty() && linesOf(m) != textsOf(m_lines))
            fault = QStringLiteral("the text is not the expected text");
        if (fault.isEmpty() && (size_t(m.undoCount()) != m_undo.size() || size_t(m.redoCount()) != m_redo.size()))
            fault = QStringLiteral("the journal is out of step");
    }

    // Text put in at (l, c): a line whose text stays whole stays as it was.
    static void insertInto(QList<Expected> &x, int l, int c, const QString &text)
    {
        const QStringList parts = text.split(u'\n');
        const QString current = x[l].text;
        if (parts.size() == 1) {
            if (!text.isEmpty())
                x[l] = edited(current.left(c) + text + current.mid(c));
            return;
        }
        QList<Expected> added;
        if (c == 0 && parts.back().isEmpty()) {
            for (qsizetype k = 0; k + 1 < parts.size(); ++k)
                added << edited(parts[k]);
            x.insert(l, added.size(), Expected());
            std::copy(added.begin(), added.end(), x.begin() + l);
            return;
        }
        if (c == current.size() && parts.front().isEmpty()) {
            for (qsizetype k = 1; k < parts.size(); ++k)
                added << edited(parts[k]);
            x.insert(l + 1, added.size(), Expected());
            std::copy(added.begin(), added.end(), x.begin() + l + 1);
            return;
        }
        for (qsizetype k = 1; k + 1 < parts.size(); ++k)
            added << edited(parts[k]);
        added << edited(parts.back() + current.mid(c));
        x[l] = edited(current.left(c) + parts.front());
        x.insert(l + 1, added.size(), Expected());
        std::copy(added.begin(), added.end(), x.begin() + l + 1);
    }

    // The text from (l, c) to (el, ec) cut: a line whose text stays whole
    // stays as it was.
    static void cutFrom(QList<Expected> &x, int l, int c, int el, int ec)
    {
        if (el == l) {
            if (ec > c)
                x[l] = edited(x[l].text.left(c) + x[l].text.mid(ec));
            return;
        }
        if (c == 0 && ec == 0) {
            x.remove(l, el - l);
        } else if (c == x[l].text.size() && ec == x[el].text.size()) {
            x.remove(l + 1, el - l);
        } else {
            x[l] = edited(x[l].text.left(c) + x[el].text.mid(ec));
            x.remove(l + 1, el - l);
        }
    }

    TextModel &m;
    QList<Expected> m_lines;
    std::vector<QList<Expected>> m_undo;
    std::vector<QList<Expected>> m_redo;
    int m_fixed = 0;
};

// Reads the file into m; the lines as read, each with the bytes of its line
// in the file (which ends with "\n").
QList<Expected> readLines(TextModel &m, const QString &path, const QByteArray &bytes)
{
    if (!m.read(path).ok)
        return {};
    const QList<QByteArray> raw = bytes.split('\n');
    const QStringList texts = linesOf(m);
    QList<Expected> lines;
    if (raw.size() != texts.size() + 1)
        return {};
    for (int i = 0; i < texts.size(); ++i)
        lines << Expected{texts[i], raw[i], true};
    return lines;
}

// ---- the byte forms of one text, found with the system's converter

// Byte sequences of one encoding that read as one character.
struct SameText
{
    QString text;
    QList<QByteArray> forms;
};

class Converter
{
public:
    explicit Converter(const QByteArray &name)
        : m_cd(iconv_open("UTF-16LE", EncodingTable::systemName(name).constData()))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return m_cd != iconv_t(-1); }

    // The one UTF-16 unit the bytes read as; 0 when they read as nothing
    // or as more, -1 when they are not whole characters.
    int decode(const char *bytes, size_t n)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char16_t out[16];
        char *in = const_cast<char *>(bytes);
        char *o = reinterpret_cast<char *>(out);
        size_t inLeft = n, outLeft = sizeof out;
        if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == size_t(-1) || inLeft != 0
            || iconv(m_cd, nullptr, nullptr, &o, &outLeft) == size_t(-1))
            return -1;
        return sizeof out - outLeft == 2 ? out[0] : 0;
    }

private:
    iconv_t m_cd;
};

// What the bytes 0-255 read as, and the byte pairs led by those that are no
// character on their own (all of them, or every fourth): names that read
// these alike are taken for one encoding.
struct Reading
{
    QHash<char16_t, QList<QByteArray>> forms; // characters read from more than one form
    size_t digest = 0;
};

Reading readForms(Converter &converter, bool pairs, bool sample)
{
    Reading r;
    bool single[256];
    const auto seen = [&r](int c, const char *bytes, qsizetype n) {
        r.digest = r.digest * 31 + size_t(c + 2);
        if (c > 0)
            r.forms[char16_t(c)] << QByteArray(bytes, n);
    };
    for (int a = 0; a < 256; ++a) {
        const char byte = char(a);
        const int c = converter.decode(&byte, 1);
        single[a] = c >= 0;
        seen(c, &byte, 1);
    }
    for (int a = 0x80; pairs && a < 256; ++a) {
        if (single[a])
            continue; // a pair after a character is two characters
        for (int b = sample ? 1 : 0; b < 256; b += sample ? 4 : 1) {
            const char two[2] = {char(a), char(b)};
            seen(converter.decode(two, 2), two, 2);
        }
    }
    return r;
}

// The characters that two or more bytes, or byte pairs, of an encoding read
// as (controls and forms holding a line end left out), or nothing when the
// encoding reads as one already seen.
QList<SameText> sameTexts(const QByteArray &name, QSet<size_t> &seen)
{
    Converter converter(name);
    if (!converter.ok())
        return {};
    const bool pairs = EncodingTable::kindOf(name) == EncodingTable::Kind::MultiByte;
    // Aliases are many: a sample of the pairs tells them apart first.
    const Reading sample = readForms(converter, pairs, true);
    if (seen.contains(sample.digest))
        return {};
    seen.insert(sample.digest);
    const Reading all = pairs ? readForms(converter, true, false) : sample;
    QList<SameText> out;
    for (auto it = all.forms.cbegin(); it != all.forms.cend(); ++it) {
        const char16_t c = it.key();
        if (it->size() < 2 || c < 0x20 || (c >= 0x7F && c < 0xA0) || QChar::isSurrogate(c))
            continue;
        QList<QByteArray> forms;
        for (const QByteArray &f : *it)
            if (!f.contains('\n') && !f.contains('\r'))
                forms << f;
        if (forms.size() >= 2)
            out << SameText{QString(QChar(c)), forms};
    }
    std::sort(out.begin(), out.end(), [](const SameText &a, const SameText &b) { return a.text < b.text; });
    return out;
}

// The byte encodings that the system's converter lists and the table of
// names knows, one name each.
QList<QByteArray> byteEncodings()
{
    QProcess iconvList;
    iconvList.start(QStringLiteral("iconv"), {QStringLiteral("-l")});
    QList<QByteArray> names;
    if (!iconvList.waitForFinished(30000))
        return names;
    for (QByteArray name : iconvList.readAllStandardOutput().replace(',', '\n').split('\n')) {
        name = name.trimmed();
        if (name.endsWith("//"))
            name.chop(2);
        const EncodingTable::Kind kind = EncodingTable::kindOf(name);
        if (kind == EncodingTable::Kind::SingleByte || kind == EncodingTable::Kind::MultiByte)
            names << name;
    }
    return names;
}

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("ORVEX_KEPTBYTES_SEED").toUInt(&ok);
    return ok ? seed : 20240611u;
}

int roundsFromEnvironment()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("ORVEX_KEPTBYTES_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : 3;
}

} // namespace

Q_DECLARE_METATYPE(SameText)

void TestKeptBytes::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

namespace {

// Edits of the file declaration, one, other, one, <b/> (lines 0 to 4).
struct Script
{
    const char *name;
    std::function<void(Editing &)> run;
};

const QList<Script> &scripts()
{
    static const QList<Script> all = {
        {"no edit", [](Editing &) {}},
        {"line 2 deleted", [](Editing &e) { e.deleteLine(1); }},
        {"lines 2 and 3 swapped", [](Editing &e) { e.swap(1, 2); }},
        {"a line of the same text pasted above", [](Editing &e) { e.insert(1, 0, e.lines()[1].text + u'\n'); }},
        {"a line of the same text typed above",
         [](Editing &e) {
             e.split(0, e.length(0));
             e.type(1, 0, e.lines()[2].text);
         }},
        {"line 2 duplicated", [](Editing &e) { e.duplicate(1); }},
        {"another line of that text edited", [](Editing &e) { e.type(3, 3, QStringLiteral("x")); }},
        {"lines 2 and 3 cut and pasted below", [](Editing &e) { e.move(1, 2, 2); }},
        {"line 2 deleted, undone", [](Editing &e) {
             e.deleteLine(1);
             e.undo();
         }},
        {"line 2 deleted, undone, redone",
         [](Editing &e) {
             e.deleteLine(1);
             e.undo();
             e.redo();
         }},
        {"line 2 edited, undone",
         [](Editing &e) {
             e.type(1, 3, QStringLiteral("xy"));
             e.undo();
         }},
        {"lines 2 and 3 joined, undone, redone, undone",
         [](Editing &e) {
             e.join(1);
             e.undo();
             e.redo();
             e.undo();
         }},
        {"line 2 split, undone",
         [](Editing &e) {
             e.split(1, 3);
             e.undo();
         }},
    };
    return all;
}

} // namespace

void TestKeptBytes::linesKeepTheirOwnBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("one");   // two byte forms of one text
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<int>("script");
    const struct
    {
        const char *encoding;
        QByteArray one, other;
    } forms[] = {
        {"Big5", "\xa2\xcc", "\xa4\x51"},
        {"CP932", "\xed\x40", "\xfa\x5c"},
        {"EUC-TW", "\x8e\xa1\xfa\xa1", "\xfa\xa1"},
        // A byte above 0x7F that reads as an ASCII character.
        {"ARMSCII-8", ")", "\xa4"},
        {"CP1133", "k", "\xdf"},
        {"ISIRI-3342", ")", "\xa8"},
    };
    for (const auto &f : forms) {
        for (int s = 0; s < scripts().size(); ++s) {
            QTest::addRow("%s, %s", f.encoding, scripts()[s].name) << QByteArray(f.encoding) << f.one << f.other << s;
        }
    }
}

// The file: the declaration, then <a>one</a>, <a>other</a>, <a>one</a>, <b/>
// (one and other: two byte forms of one character). After each edit, every
// line not edited is saved as the bytes it was read from.
void TestKeptBytes::linesKeepTheirOwnBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    QFETCH(int, script);
    const QByteArray bytes = declared(encoding) + "<a>" + one + "</a>\n<a>" + other + "</a>\n<a>" + one + "</a>\n<b/>\n";
    const QString path = m_dir.filePath(QStringLiteral("forms.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    QList<Expected> lines = readLines(m, path, bytes);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1].text, lines[2].text); // one text, two byte forms
    Editing editing(m, lines);
    scripts()[script].run(editing);
    QVERIFY2(editing.fault.isEmpty(), qPrintable(editing.fault + u'\n' + editing.log.join(u'\n')));
    const QString failure = editing.saveAndCheck(path);
    QVERIFY2(failure.isEmpty(), qPrintable(failure + u'\n' + editing.log.join(u'\n')));
}

void TestKeptBytes::randomEditsKeepEachLinesBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QList<SameText>>("same");
    QSet<size_t> seen;
    int rows = 0;
    for (const QByteArray &name : byteEncodings()) {
        const QList<SameText> same = sameTexts(name, seen);
        if (same.isEmpty())
            continue;
        QTest::newRow(name.constData()) << name << same;
        ++rows;
    }
    QVERIFY2(rows >= 5, "the system's converter has encodings with two byte forms of one character");
}

// Random edits through the text model's own editing functions, over
// generated files whose lines share texts but not bytes.
void TestKeptBytes::randomEditsKeepEachLinesBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QList<SameText>, same);
    const quint32 base = seedFromEnvironment() ^ quint32(qHash(encoding));
    const int rounds = roundsFromEnvironment();
    const QString path = m_dir.filePath(QStringLiteral("random.xml"));
    int edits = 0, saves = 0, ownLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const quint32 seed = base + quint32(round);
        QRandomGenerator rng(seed);
        const auto pick = [&rng](int n) { return n <= 0 ? 0 : int(rng.bounded(n)); };
        // A few texts of characters with more than one byte form; each line
        // holds one of them, each character in a form of its own choosing.
        const int kinds = std::min<int>(int(same.size()), 3);
        const int first = pick(int(same.size()) - kinds + 1);
        QList<QList<int>> texts; // characters of each text (indices into same)
        for (int t = 0; t < 3; ++t) {
            QList<int> chars;
            for (int k = 0, n = 1 + pick(3); k < n; ++k)
                chars << first + pick(kinds);
            texts << chars;
        }
        QByteArray bytes = declared(encoding);
        for (int l = 0, n = 3 + pick(10); l < n; ++l) {
            const int kind = pick(8);
            if (kind == 0) {
                bytes += "\n"; // an empty line
                continue;
            }
            if (kind == 1) {
                bytes += "<b/>\n";
                continue;
            }
            bytes += "<a>";
            for (int c : texts[pick(3)])
                bytes += same[c].forms[pick(int(same[c].forms.size()))];
            bytes += "</a>\n";
        }
        QVERIFY(writeAll(path, bytes));
        TextModel m;
        const QList<Expected> lines = readLines(m, path, bytes);
        const QByteArray context = "encoding " + encoding + ", seed " + QByteArray::number(seed)
                                   + " (ORVEX_KEPTBYTES_SEED=" + QByteArray::number(seedFromEnvironment())
                                   + " repeats the run)\nfile: " + bytes.toHex(' ') + "\n";
        QVERIFY2(!lines.isEmpty(), context.constData());
        Editing e(m, lines);
        e.fixLinesAbove(1);
        const auto check = [&]() -> bool {
            if (e.fault.isEmpty()) {
                const QString failure = e.saveAndCheck(path);
                if (failure.isEmpty())
                    return true;
                e.fault = failure;
            }
            return false;
        };
        QVERIFY2(check(), (context + e.fault.toUtf8()).constData());
        // Text to put in: a line's text, a character of two forms, markup.
        const auto someText = [&]() -> QString {
            switch (pick(3)) {
            case 0: return e.lines()[pick(e.count())].text;
            case 1: return same[first + pick(kinds)].text;
            default: return QStringLiteral("<c/>");
            }
        };
        // Every edit is below the declaration, which stays as it is.
        const auto below = [&](int n) { return 1 + pick(n - 1); };
        for (int op = 0; op < 40 && e.fault.isEmpty(); ++op) {
            if (e.count() < 2) {
                e.insert(0, e.length(0), QStringLiteral("\n<b/>"));
                continue;
            }
            const int l = below(e.count());
            const int c = pick(e.length(l) + 1);
            switch (pick(13)) {
            case 0: e.deleteLine(l); break;
            case 1: e.insert(l, 0, someText() + u'\n'); break;
            case 2: {
                const int n = 1 + pick(std::min(3, e.count() - l));
                if (l + n < e.count())
                    e.move(l, n, below(e.count() - n));
                break;
            }
            case 3: e.swap(l, below(e.count())); break;
            case 4: e.duplicate(l); break;
            case 5: {
                // a paste anywhere, of one line or several
                QString text = someText();
                if (pick(2))
                    text += u'\n' + someText();
                if (pick(2))
                    text = u'\n' + text;
                e.insert(l, c, text);
                break;
            }
            case 6: e.replace(l, c, same[first + pick(kinds)].text, someText()); break;
            case 7:
                if (l + 1 < e.count())
                    e.join(l);
                break;
            case 8: {
                // split at either end as often as inside
                const int at = pick(3) == 0 ? 0 : pick(2) ? e.length(l) : c;
                e.split(l, at);
                break;
            }
            case 9:
                if (pick(2) || e.length(l) == 0)
                    e.type(l, c, someText().left(2));
                else
                    e.erase(l, std::min(c, e.length(l) - 1));
                break;
            case 10: {
                const int el = std::min(e.count() - 1, l + pick(3));
                const int ec = el == l ? c + pick(e.length(l) - c + 1) : pick(e.length(el) + 1);
                e.cut(l, pick(2) ? c : 0, el, el == l ? ec : (pick(2) ? ec : 0));
                break;
            }
            default:
                for (int k = 0, n = 1 + pick(3); k < n; ++k) {
                    if (pick(3))
                        e.undo();
                    else
                        e.redo();
                }
                break;
            }
            if (pick(4) == 0 && !check())
                break;
        }
        QVERIFY2(check(), (context + e.fault.toUtf8() + "\n" + e.log.join(u'\n').toUtf8()).constData());
        edits += e.edits;
        saves += e.saves;
        ownLines += e.ownLines;
    }
    qInfo("%s: %d edit sequences, %d edits, %d saves checked, %d unedited lines found saved as their own bytes",
          encoding.constData(), rounds, edits, saves, ownLines);
}

QTEST_GUILESS_MAIN(TestKeptBytes)
#include "tst_keptbytes.moc"
