#include "editor/RunWriter.h"

#include "editor/LineSnapshot.h"
#include "editor/TextFormat.h"

#include "arbolex/util/TextCodec.h"

using arbolex::TextCodec;

namespace {

// A run is written once it holds about this many code units.
constexpr qsizetype RUN = 1 << 14;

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

QString RunWriter::text(int i) const
{
    return withEnd(i) ? m_lines.getString(i) + m_lineEnd : m_lines.getString(i);
}

QByteArray RunWriter::keptPiece(int i) const
{
    QByteArray bytes = m_lines.keptBytes(i).toByteArray();
    if (withEnd(i))
        bytes += m_lineEndBytes; // read as a line end in every state these encodings keep across one
    return bytes;
}

bool RunWriter::write(int i, bool, QByteArray &out)
{
    if (!keeps(i)) {
        if (m_runFirst < 0)
            m_runFirst = i;
        m_runLast = i;
        m_runSize += m_lines.view(i).size() + 1;
        return m_runSize < RUN || endRun(out);
    }
    if (!endRun(out))
        return false;
    const QByteArray bytes = keptPiece(i);
    const qint64 start = m_base + m_expected.size();
    const qint64 at = readBack(bytes, i, i);
    if (at < 0) {
        out += bytes;
        m_afterKept = true;
        return true;
    }
    if (at < start) {
        refuse(at);
        return false;
    }
    // The bytes relied on a state that what now stands before them does
    // not leave: the line is written from its text.
    m_fromText.insert(i);
    replay(i);
    m_runFirst = m_runLast = i;
    m_runSize = m_lines.view(i).size() + 1;
    return true;
}

QByteArray RunWriter::runBytes(const Run &run, bool *error)
{
    QString text;
    for (int j = run.first; j <= run.last; ++j)
        text += this->text(j);
    // From the first state, whatever the kept bytes before left.
    QByteArray bytes = run.afterKept ? m_backToStart : QByteArray();
    m_encoder->reset();
    bytes += m_encoder->encode(text);
    bytes += m_encoder->finishEncoding();
    *error = m_encoder->hasEncodingError();
    return bytes;
}

bool RunWriter::endRun(QByteArray &out)
{
    if (m_runFirst < 0)
        return true;
    const Run run{m_runFirst, m_runLast, m_afterKept};
    m_runFirst = m_runLast = -1;
    m_runSize = 0;
    bool error = false;
    const QByteArray bytes = runBytes(run, &error);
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
    const qint64 at = readBack(bytes, run.first, run.last);
    if (at >= 0) {
        refuse(at);
        return false;
    }
    out += bytes;
    m_runs.push_back(run);
    m_afterKept = false;
    return true;
}

qint64 RunWriter::readBack(const QByteArray &bytes, int first, int last)
{
    for (int j = first; j <= last; ++j) {
        m_starts.emplace_back(j, m_base + m_expected.size());
        m_expected += text(j);
    }
    return readBackText(m_reader->decode(bytes));
}

qint64 RunWriter::readBackText(QStringView got)
{
    // What was read must go on with the text expected.
    const qsizetype n = std::min(got.size(), m_expected.size());
    qsizetype same = 0;
    while (same < n && got[same] == m_expected[same])
        ++same;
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
    m_expected.clear();
    m_base = 0;
    m_starts.clear();
    m_afterKept = false;
    size_t run = 0;
    for (int j = 0; j < upTo;) {
        if (run < m_runs.size() && m_runs[run].first == j) {
            bool error = false;
            readBack(runBytes(m_runs[run], &error), m_runs[run].first, m_runs[run].last);
            m_afterKept = false;
            j = m_runs[run++].last + 1;
        } else {
            readBack(keptPiece(j), j, j);
            m_afterKept = true;
            ++j;
        }
    }
}

bool RunWriter::finish(QByteArray &out)
{
    if (!endRun(out))
        return false;
    qint64 at = readBackText(m_reader->finishDecoding());
    if (at < 0 && !m_expected.isEmpty())
        at = m_base; // the text goes on where the bytes end
    if (at >= 0) {
        refuse(at);
        return false;
    }
    return true;
}
