/*
 * Generates the benchmark catalogue with `Writer`. `run` derives the number of books and a
 * per-line byte target from the options, then writes the header, the books and the closing tag.
 * Text goes into `m_buffer`, which is written to the device after it passes 1 MiB and at the end.
 * All random choices come from one generator seeded from the options, so the same options give the
 * same bytes. `largeXml` writes into a `QBuffer`, and `largeXmlFile` keeps one file per set of
 * options in the temporary directory.
 */
#include "support/LargeXml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// One byte per character, so `strlen` equals the characters written.
const char *const ASCII_WORDS[] = {
    "alpha", "binding", "chapter", "draft", "edition", "folio", "garden", "harbour", "index", "journal",
    "kernel", "ledger", "margin", "notes", "octavo", "preface", "quarto", "reader", "section", "table",
    "umbra", "volume", "window", "xylem", "yearbook", "zenith", "atlas", "breviary", "codex", "digest",
    "epilogue", "fable", "glossary", "history", "idyll", "justice", "keystone", "legend", "memoir", "novel",
    "opus", "parable", "quest", "romance", "saga", "treatise", "utopia", "verse", "words", "yarn",
};
// Multi-byte UTF-8; `words` counts their length in bytes with `strlen`, so a few of them fill a
// run's budget quickly.
const char *const OTHER_WORDS[] = {
    "crème", "brûlée", "naïve", "Straße", "smørrebrød", "Ærø", "façade", "über", "mañana", "café",
    "漢字", "한국어", "日本語", "Ελληνικά", "кириллица", "“quoted”", "—", "€",
};
const char *const LANGS[] = {"en", "fr", "de", "ko", "ja"};

// The lines of one book element: open, title, author, price, note and close.
constexpr int LINES_PER_BOOK = 6;

class Writer
{
public:
    Writer(QIODevice &out, const LargeXmlOptions &o) : m_out(out), m_rng(o.seed), m_options(o) {}

    qint64 run()
    {
        header();
        // With the DTD, the header is the XML declaration, twelve DOCTYPE lines and `<catalog>`,
        // which makes 14 lines; without it, 2. The extra 1 is `</catalog>`.
        const qint64 headerLines = m_options.internalDtd ? 14 : 2;
        // With the defaults (2,000,000 lines, DTD on): (2,000,000 − 14 − 1) / 6 = 333,330 books.
        // At least one book is written, however few lines are asked for.
        const qint64 books = std::max<qint64>(1, (m_options.lines - headerLines - 1) / LINES_PER_BOOK);
        // With the defaults: 100,000,000 / 2,000,000 = 50 bytes a line. Twenty is the floor, and a
        // zero line count is treated as one.
        const qint64 perLine = std::max<qint64>(20, m_options.bytes / std::max<qint64>(1, m_options.lines));
        // Once a flush has failed, no further books are generated.
        for (qint64 b = 1; b <= books && m_ok; ++b)
            book(b, perLine);
        put("</catalog>\n");
        flush();
        return m_ok ? m_written : -1;
    }

private:
    void put(const char *s) { m_buffer.append(s); }
    void put(const QByteArray &s) { m_buffer.append(s); }
    void flush()
    {
        // A short write marks the run failed; `run` then returns -1, although `m_written` still
        // grows.
        if (m_out.write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_written += m_buffer.size();
        m_buffer.clear();
    }

    // Words up to about `length` bytes.
    void words(qint64 length, bool other)
    {
        qint64 used = 0;
        bool first = true;
        // Stops at the first word that reaches `length`, so a run overshoots by at most one word.
        // A length of zero or less writes nothing.
        while (used < length) {
            // Only a run allowed non-ASCII text may take an `OTHER_WORDS` word, and then each word
            // has a 1-in-4 chance of being one.
            const char *w = other && m_rng.bounded(4) == 0
                                ? OTHER_WORDS[m_rng.bounded(int(std::size(OTHER_WORDS)))]
                                : ASCII_WORDS[m_rng.bounded(int(std::size(ASCII_WORDS)))];
            if (!first) {
                put(" ");
                ++used;
            }
            put(w);
            used += qint64(strlen(w));
            first = false;
        }
    }

    // Decided once per text run, with a chance of `nonAsciiPercent` in 100.
    bool nonAscii() { return int(m_rng.bounded(100)) < m_options.nonAsciiPercent; }

    void header()
    {
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        if (m_options.internalDtd) {
            put("<!DOCTYPE catalog [\n"
                "<!ELEMENT catalog (book)*>\n"
                "<!ELEMENT book (title, author+, price, note?)>\n"
                "<!ATTLIST book id ID #REQUIRED lang CDATA #IMPLIED>\n"
                "<!ELEMENT title (#PCDATA)>\n"
                "<!ELEMENT author (#PCDATA)>\n"
                "<!ELEMENT price (#PCDATA)>\n"
                "<!ATTLIST price currency CDATA #REQUIRED>\n"
                "<!ELEMENT note (#PCDATA | em)*>\n"
                "<!ELEMENT em (#PCDATA)>\n"
                "<!-- generated for benchmarks -->\n"
                "]>\n");
        }
        put("<catalog>\n");
    }

    void book(qint64 n, qint64 perLine)
    {
        // Six lines of about perLine bytes: the markup takes about 160, the
        // text the rest (less what the last word of each run overshoots),
        // shared between title, author and note.
        const qint64 text = std::max<qint64>(30, perLine * LINES_PER_BOOK - 171);
        // With 50 bytes a line: text = 6 × 50 − 171 = 129, spread = 32, and the budget is 129 − 16
        // + (0..31), that is 113 to 144. This varies book lengths around the average.
        const qint64 spread = text / 4;
        const qint64 budget = text - spread / 2 + qint64(m_rng.bounded(int(std::max<qint64>(1, spread))));
        put("  <book id=\"b");
        put(QByteArray::number(n));
        put("\" lang=\"");
        put(LANGS[m_rng.bounded(int(std::size(LANGS)))]);
        put("\">\n    <title>");
        // Title, author and note get 25, 15 and 60 percent of the budget.
        words(budget * 25 / 100, nonAscii());
        put("</title>\n    <author>");
        words(budget * 15 / 100, nonAscii());
        put("</author>\n    <price currency=\"EUR\">");
        // A price from 0.00 to 99.99, always with two decimals.
        put(QByteArray::number(m_rng.bounded(10000) / 100.0, 'f', 2));
        put("</price>\n    <note>");
        // The note is split into a third, a sixth inside `<em>` and a half, so it has mixed
        // content as the DTD allows.
        const qint64 note = budget * 60 / 100;
        words(note / 3, nonAscii());
        put(" <em>");
        // The emphasised words are always ASCII.
        words(note / 6, false);
        // The ampersand is written as an entity, so the text stays well-formed.
        put("</em> &amp; ");
        words(note / 2, nonAscii());
        put("</note>\n  </book>\n");
        // The buffer is flushed past 1 MiB, so memory stays bounded however large the document is.
        if (m_buffer.size() > (1 << 20))
            flush();
    }

    QIODevice &m_out;
    QRandomGenerator m_rng;
    LargeXmlOptions m_options;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_ok = true;
};

} // namespace

qint64 writeLargeXml(QIODevice &out, const LargeXmlOptions &options)
{
    return Writer(out, options).run();
}

QByteArray largeXml(const LargeXmlOptions &options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeLargeXml(buffer, options);
    return bytes;
}

QString largeXmlFile(const LargeXmlOptions &options)
{
    // The name carries all five options, so documents made with different options never share a
    // file.
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("orvex-large-%1-%2-%3-%4-%5.xml")
                                           .arg(options.lines)
                                           .arg(options.bytes)
                                           .arg(options.seed)
                                           .arg(options.internalDtd ? 1 : 0)
                                           .arg(options.nonAsciiPercent));
    // A non-empty file of that name is reused; a missing file has size 0 and is generated.
    if (QFileInfo(path).size() > 0)
        return path;
    // The file is written under a `.part` name and renamed only when complete, so an interrupted
    // run never leaves a partial document under the final name.
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const qint64 written = writeLargeXml(file, options);
    file.close();
    // A write error or a failed rename removes the partial file and gives an empty path.
    if (written < 0 || !QFile::rename(part, path)) {
        QFile::remove(part);
        return QString();
    }
    return path;
}

const QString &defaultLargeXmlFile()
{
    // A function-local static is initialised once, so the file is made at most once per run; an
    // empty result is kept and not retried.
    static const QString path = [] {
        const QString p = largeXmlFile(LargeXmlOptions());
        if (p.isEmpty())
            std::fprintf(stderr, "cannot write the benchmark document\n");
        return p;
    }();
    return path;
}
