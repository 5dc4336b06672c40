#include "editor/RunWriter.h"

#include "editor/LineSnapshot.h"
#include "editor/TextFormat.h"

#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XmlDeclaration.h"

using arbolex::TextCodec;
using arbolex::XmlDeclaration;

namespace {

// Lines are held back until they hold about this many code units or bytes.
constexpr qsizetype HELD = 1 << 16;

} // namespace

RunWriter::RunWriter(const QByteArray &encoding, const TextFormat &format, const LineSnapshot &lines,
                     TextFile::WriteResult &result)
    : m_lines(lines), m_refusal(result, encoding), m_encoding(encoding), m_lineEnd(format.lineEnd),
      m_lineEndBytes(format.lineEnd.toLatin1()), m_finalLineEnd(format.finalLineEnd),
      m_useKept(TextCodec::sameEncoding(encoding, format.encoding)), m_encoder(TextCodec::create(encoding)),
      m_reader(TextCodec::create(encoding))
{
    m_encoder->setKeepInvalidBytes(true);
    m_reader->setKeepInvalidBytes(true);
    m_backToStart = m_encoder->backToStart();
    m_designation = m_encoder->designation();
    if (!m_designation.isEmpty())
        findDeclarationEnd();
}

void RunWriter::findDeclarationEnd()
{
    // As the encoder finds it: over the text from its first unit, each
    // line followed by its line end.
    XmlDeclaration declaration;
    QList<qsizetype> starts;
    qsizetype fed = 0;
    for (int i = 0; i < m_lines.size() && !declaration.decided(); ++i) {
        starts << fed;
        QString line;
        appendText(i, line);
        // A line of millions of characters: only its start can hold it.
        for (qsizetype at = 0; at < line.size() && !declaration.decided(); at += 4096)
            declaration.feed(QStringView(line).sliced(at, std::min<qsizetype>(4096, line.size() - at)));
        fed += line.size();
    }
    const qsizetype end = declaration.length();
    m_declarationLine = 0;
    for (int i = 0; i < starts.size() && starts[i] <= end; ++i)
        m_declarationLine = i;
    m_declarationColumn = end - starts.value(m_declarationLine);
}

// Where in the run's text the designation goes, or -1.
qsizetype RunWriter::designationFor(const Run &run) const
{
    if (m_designation.isEmpty() || m_designated || run.last < m_declarationLine)
        return -1;
    // Kept lines right after the run that hold it write it.
    for (int j = run.last + 1; j < m_lines.size() && keeps(j); ++j)
        if (m_lines.keptBytes(j).indexOf(m_designation) >= 0)
            return -1;
    if (run.first > m_declarationLine)
        return 0;
    qsizetype at = 0;
    for (int j = run.first; j < m_declarationLine; ++j)
        at += m_lines.view(j).size() + (withEnd(j) ? m_lineEnd.size() : 0);
    return at + m_declarationColumn;
}

void RunWriter::noteWritten(QByteArrayView bytes)
{
    if (!m_designation.isEmpty() && !m_designated && bytes.indexOf(m_designation) >= 0)
        m_designated = true;
}

RunWriter::~RunWriter() = default;

bool RunWriter::keeps(int i) const
{
    return m_useKept && m_lines.hasKeptBytes(i) && !m_fromText.contains(i);
}

bool RunWriter::withEnd(int i) const
{
    return i + 1 < m_lines.size() || m_finalLineEnd;
}

void RunWriter::appendText(int i, QString &to) const
{
    const LineView v = m_lines.view(i);
    if (v.isLatin1())
        to += QLatin1StringView(v.latin1(), v.size());
    else
        to += QStringView(v.utf16(), v.size());
    if (withEnd(i))
        to += m_lineEnd;
}

void RunWriter::appendKept(int i, QByteArray &to) const
{
    to += m_lines.keptBytes(i);
    if (withEnd(i))
        to += m_lineEndBytes; // read as a line end in every state these encodings keep across one
}

bool RunWriter::write(int i, bool, QByteArray &out)
{
    return writeUpTo(i + 1, out);
}

bool RunWriter::writeUpTo(int end, QByteArray &out)
{
    while (m_next < end) {
        const int i = m_next;
        const bool kept = keeps(i);
        // What is held back goes once the next line is of the other kind.
        if (m_heldFirst >= 0 && kept != m_heldKept) {
            if (!(m_heldKept ? endKept(out) : endRun(out)))
                return false;
            continue; // a replay may have moved m_next back
        }
        if (m_heldFirst < 0) {
            m_heldFirst = i;
            m_heldKept = kept;
        }
        m_heldLast = i;
        if (kept) {
            appendKept(i, m_kept);
            m_heldSize = m_kept.size();
        } else {
            m_heldSize += m_lines.view(i).size() + 1;
        }
        ++m_next;
        if (m_heldSize >= HELD && !(m_heldKept ? endKept(out) : endRun(out)))
            return false;
    }
    return true;
}

void RunWriter::expect(int first, int last)
{
    for (int j = first; j <= last; ++j) {
        m_starts.emplace_back(j, m_base + m_expected.size());
        appendText(j, m_expected);
    }
}

bool RunWriter::endKept(QByteArray &out)
{
    const int first = m_heldFirst;
    const int last = m_heldLast;
    m_heldFirst = m_heldLast = -1;
    m_heldSize = 0;
    const qint64 start = m_base + m_expected.size();
    expect(first, last);
    const qint64 at = readBack(m_reader->decode(m_kept));
    if (at < 0) {
        noteWritten(m_kept);
        out += m_kept;
        m_kept.resize(0);
        m_afterKept = true;
        return true;
    }
    m_kept.resize(0);
    const int line = lineAt(at);
    if (at < start || line < first || m_fromText.contains(line)) {
        refuse(at);
        return false;
    }
    // The lines before it read back: they are written. Its bytes relied on
    // a state that what now stands before them does not leave: the line is
    // written from its text, and the lines after it are taken again.
    for (int j = first; j < line; ++j) {
        noteWritten(m_lines.keptBytes(j));
        appendKept(j, out);
    }
    m_fromText.insert(line);
    replay(line);
    m_next = line;
    return true;
}

QByteArray RunWriter::runBytes(const Run &run, bool *error)
{
    QString text;
    for (int j = run.first; j <= run.last; ++j)
        appendText(j, text);
    // From the first state, whatever the kept bytes before left.
    QByteArray bytes = run.back ? m_backToStart : QByteArray();
    m_encoder->reset();
    if (!m_designation.isEmpty())
        m_encoder->placeDesignation(run.designationAt);
    bytes += m_encoder->encode(text);
    bytes += m_encoder->finishEncoding();
    *error = m_encoder->hasEncodingError();
    return bytes;
}

bool RunWriter::endRun(QByteArray &out)
{
    Run run{m_heldFirst, m_heldLast, false};
    run.designationAt = designationFor(run);
    m_heldFirst = m_heldLast = -1;
    m_heldSize = 0;
    bool error = false;
    QByteArray bytes = runBytes(run, &error);
    if (error) {
        // the first line of the run that cannot be written
        for (int j = run.first; j <= run.last; ++j) {
            std::unique_ptr<TextCodec> probe = TextCodec::create(m_encoding);
            probe->setKeepInvalidBytes(true);
            probe->encode(m_lines.getString(j));
            probe->finishEncoding();
            if (probe->hasEncodingError() || j == run.last) {
                m_refusal.unrepresentable(m_lines.getString(j), j + 1);
                return false;
            }
        }
    }
    expect(run.first, run.last);
    qint64 at = readBack(m_reader->decode(bytes));
    if (at >= 0 && m_afterKept && !m_backToStart.isEmpty()) {
        // The kept bytes before it left another state: the run goes back
        // to the first one before it.
        replay(run.first);
        run.back = true;
        bytes = runBytes(run, &error);
        expect(run.first, run.last);
        at = readBack(m_reader->decode(bytes));
    }
    if (at >= 0) {
        refuse(at);
        return false;
    }
    out += bytes;
    m_designated = m_designated || run.designationAt >= 0;
    m_runs.push_back(run);
    m_afterKept = false;
    return true;
}

qint64 RunWriter::readBack(QStringView got)
{
    // What was read must go on with the text expected.
    const qsizetype same = SaveRefusal::firstDifference(got, m_expected);
    if (same < got.size())
        return m_base + same;
    m_expected.remove(0, got.size());
    m_base += got.size();
    while (m_starts.size() > 1 && m_starts[1].second <= m_base)
        m_starts.pop_front();
    return -1;
}

int RunWriter::lineAt(qint64 at) const
{
    int line = m_starts.empty() ? m_lines.size() - 1 : m_starts.front().first;
    for (const auto &[j, start] : m_starts)
        if (start <= at)
            line = j;
    return line;
}

void RunWriter::refuse(qint64 at)
{
    const int line = lineAt(at);
    qint64 start = 0;
    for (const auto &[j, s] : m_starts)
        if (j == line)
            start = s;
    m_refusal.readsBackOther(m_lines.getString(line), line + 1, qsizetype(at - start));
}

void RunWriter::replay(int upTo)
{
    // The reader is brought to where it stood before line upTo by reading
    // again what was written before it.
    m_reader->reset();
    m_expected.resize(0);
    m_base = 0;
    m_starts.clear();
    m_afterKept = false;
    m_designated = false;
    size_t run = 0;
    QByteArray bytes;
    for (int j = 0; j < upTo;) {
        if (run < m_runs.size() && m_runs[run].first == j) {
            bool error = false;
            bytes = runBytes(m_runs[run], &error);
            expect(j, m_runs[run].last);
            m_afterKept = false;
            m_designated = m_designated || m_runs[run].designationAt >= 0;
            j = m_runs[run++].last + 1;
        } else {
            // kept lines up to the next run
            bytes.resize(0);
            const int first = j;
            while (j < upTo && !(run < m_runs.size() && m_runs[run].first == j) && bytes.size() < HELD)
                appendKept(j++, bytes);
            expect(first, j - 1);
            noteWritten(bytes);
            m_afterKept = true;
        }
        readBack(m_reader->decode(bytes));
    }
}

bool RunWriter::finish(QByteArray &out)
{
    for (;;) {
        if (!writeUpTo(m_lines.size(), out))
            return false;
        if (m_heldFirst < 0)
            break;
        if (!(m_heldKept ? endKept(out) : endRun(out)))
            return false;
    }
    qint64 at = readBack(m_reader->finishDecoding());
    if (at < 0 && !m_expected.isEmpty())
        at = m_base; // the text goes on where the bytes end
    if (at >= 0) {
        refuse(at);
        return false;
    }
    return true;
}
