#include "app/XMLInputScreen.h"

#include "editor/TextLineSource.h"

#include <algorithm>
#include <cstring>

XMLInputScreen::XMLInputScreen(const TextLineSource &lines) : m_lines(lines), m_lineCount(lines.size())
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
    m_current = m_lines.getString(m_line++);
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
        const QString &piece = m_inSeparator ? newLine() : m_current;
        if (m_pos < piece.size()) {
            const qsizetype n = std::min(piece.size() - m_pos, max - done);
            std::memcpy(buf + done, piece.utf16() + m_pos, size_t(n) * sizeof(char16_t));
            m_pos += n;
            done += n;
            continue;
        }
        if (!m_inSeparator) {
            m_inSeparator = true;
            m_pos = 0;
        } else if (!nextLine()) {
            // Mark the end so that later calls answer -1 at once.
            m_current.clear();
            m_inSeparator = true;
            m_pos = newLine().size();
            break;
        }
    }
    return done > 0 ? done : -1;
}
