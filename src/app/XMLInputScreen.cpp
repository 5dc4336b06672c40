#include "app/XMLInputScreen.h"

#include "editor/LineSnapshot.h"
#include "editor/TextLineSource.h"

#include <algorithm>
#include <cstring>

XMLInputScreen::XMLInputScreen(const TextLineSource &lines, bool finalLineEnd)
    : m_lines(lines), m_snapshot(dynamic_cast<const LineSnapshot *>(&lines)), m_lineCount(lines.size()),
      m_finalLineEnd(finalLineEnd)
{
    // An empty text is read as nothing at all, not as one line break, so
    // that a parse reports it empty at its first line.
    if (m_lineCount == 1 && lines.getString(0).isEmpty())
        m_lineCount = 0;
}

const QString &XMLInputScreen::newLine()
{
    static const QString separator = QStringLiteral("\n");
    return separator;
}

bool XMLInputScreen::nextLine()
{
    if (m_line >= m_lineCount)
        return false;
    if (m_snapshot) {
        m_current = m_snapshot->view(m_line++);
    } else {
        m_copy = m_lines.getString(m_line++);
        m_current = LineView(reinterpret_cast<const char16_t *>(m_copy.utf16()), m_copy.size());
    }
    m_pos = 0;
    m_inSeparator = false;
    m_started = true;
    return true;
}

qsizetype XMLInputScreen::readData(char16_t *buf, qsizetype max)
{
    if (!m_started && !nextLine())
        return -1;
    qsizetype done = 0;
    while (done < max) {
        const qsizetype size = m_inSeparator ? newLine().size() : m_current.size();
        if (m_pos < size) {
            const qsizetype n = std::min(size - m_pos, max - done);
            if (m_inSeparator) {
                std::memcpy(buf + done, newLine().utf16() + m_pos, size_t(n) * sizeof(char16_t));
            } else if (m_current.isLatin1()) {
                const char *from = m_current.latin1() + m_pos;
                for (qsizetype i = 0; i < n; ++i)
                    buf[done + i] = char16_t(uchar(from[i]));
            } else {
                std::memcpy(buf + done, m_current.utf16() + m_pos, size_t(n) * sizeof(char16_t));
            }
            m_pos += n;
            done += n;
            continue;
        }
        // A separator after each line, after the last one only when the
        // text ends with a line end.
        if (!m_inSeparator && (m_line < m_lineCount || m_finalLineEnd)) {
            m_inSeparator = true;
            m_pos = 0;
        } else if (!nextLine()) {
            // Mark the end so that later calls answer -1 at once.
            m_current = LineView();
            m_copy.clear();
            m_inSeparator = true;
            m_pos = newLine().size();
            break;
        }
    }
    return done > 0 ? done : -1;
}
