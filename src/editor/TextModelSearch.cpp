// Search (find, findAgain) and brace matching. Both walk the text line by
// line from the caret and leave the caret on what they found: a search
// selects its match (a match never spans a line end), brace matching moves
// the caret to the partner.

#include "editor/TextModel.h"

#include "editor/EditorInternal.h"
#include "editor/LineInfo.h"
#include "editor/TextModelView.h"

#include <QStringMatcher>

#include <algorithm>

// ---------------------------------------------------------------- search

bool TextModel::find(const QString &text, int origin, bool caseSensitive, int direction)
{
    pattern = text;
    if (text.isEmpty())
        return false;
    const int savedLine = m_caret.line;
    const int savedColumn = m_caret.column;
    if (origin == 1) {
        m_caret.line = 0;
        m_caret.column = 0;
    }
    legalizeCursor();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringMatcher matcher(text, cs);
    QString wide; // a Latin-1 line widened for the matcher
    auto charsOf = [&wide](const LineView &s) -> QStringView {
        if (!s.isLatin1())
            return QStringView(s.utf16(), s.size());
        wide.resize(s.size());
        char16_t *out = reinterpret_cast<char16_t *>(wide.data());
        const char *in = s.latin1();
        for (qsizetype i = 0; i < s.size(); ++i)
            out[i] = uchar(in[i]);
        return QStringView(wide);
    };
    const bool forwards = direction == 1;
    const int n = getLineCount();
    const qsizetype length = text.size();
    int l = m_caret.line;
    for (int step = 0; step <= n; ++step) {
        const LineView line = getLineInfo(l)->text();
        qsizetype from;
        if (step == 0) {
            from = m_caret.column;
            // Step off a match just found (not when starting from the top).
            if (m_caret.eactive && origin != 1)
                from += forwards ? 1 : -1;
        } else {
            from = forwards ? 0 : line.size();
        }
        // A match starts and ends between characters, never between the two
        // halves of a pair (a kept byte searched for is not the second half
        // of a character that happens to have the same code unit).
        const auto whole = [&line, length](qsizetype at) {
            return !line.splitsPair(at) && !line.splitsPair(at + length);
        };
        qsizetype found = -1;
        if (forwards) {
            if (from >= 0 && from + length <= line.size()) {
                const QStringView chars = charsOf(line);
                found = matcher.indexIn(chars, from);
                while (found >= 0 && !whole(found))
                    found = matcher.indexIn(chars, found + 1);
            }
        } else {
            // The last match that begins at or before from. (A negative start
            // would count from the end of the line: there is no match then.)
            const qsizetype start = std::min(from, line.size() - length);
            if (start >= 0) {
                const QStringView chars = charsOf(line);
                if (matcher.indexIn(chars) >= 0) {
                    found = chars.lastIndexOf(QStringView(text), start, cs);
                    while (found >= 0 && !whole(found))
                        found = found > 0 ? chars.lastIndexOf(QStringView(text), found - 1, cs) : -1;
                }
            }
        }
        if (found >= 0) {
            m_caret.line = m_caret.eline = l;
            m_caret.column = int(found);
            m_caret.ecolumn = int(found + length);
            m_caret.eactive = true;
            setup_h();
            save_h();
            if (m_view)
                m_view->updateCopyActions(true);
            caretMoved();
            return true;
        }
        if (forwards) {
            if (++l >= n) {
                l = 0;
                printLine("Search wrapped");
            }
        } else if (--l < 0) {
            l = n - 1;
            printLine("Search wrapped");
        }
    }
    // Nothing found: the caret stays where it was.
    m_caret.line = savedLine;
    m_caret.column = savedColumn;
    return false;
}

bool TextModel::findAgain()
{
    if (pattern.isEmpty())
        return false;
    return find(QString(pattern));
}

// ---------------------------------------------------------------- brace matching

void TextModel::findMatchingBrace(int direction)
{
    legalizeCursor();
    const LineView here = getLineInfo(m_caret.line)->text();
    if (m_caret.column >= here.size())
        return;
    const char16_t c = here.at(m_caret.column).unicode();
    char16_t partner = c;
    bool forwards = direction == 1;
    bool bracket = true;
    switch (c) {
    case u'(': partner = u')'; forwards = true; break;
    case u')': partner = u'('; forwards = false; break;
    case u'[': partner = u']'; forwards = true; break;
    case u']': partner = u'['; forwards = false; break;
    case u'{': partner = u'}'; forwards = true; break;
    case u'}': partner = u'{'; forwards = false; break;
    default: bracket = false; break;
    }
    const int n = getLineCount();
    int l = m_caret.line;
    qsizetype col = m_caret.column;
    LineView text = here;
    int depth = 1;
    for (;;) {
        if (forwards) {
            ++col;
            while (col >= text.size()) {
                if (++l >= n)
                    return;
                text = getLineInfo(l)->text();
                col = 0;
            }
        } else {
            --col;
            while (col < 0) {
                if (--l < 0)
                    return;
                text = getLineInfo(l)->text();
                col = text.size() - 1;
            }
        }
        const char16_t ch = text.at(col).unicode();
        if (ch == partner) {
            if (--depth == 0) {
                setCaret(l, int(col));
                dropSelection();
                caretMoved();
                return;
            }
        } else if (bracket && ch == c) {
            ++depth;
        }
    }
}
