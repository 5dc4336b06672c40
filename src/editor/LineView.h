#pragma once

#include "arbolex/util/SurrogatePairs.h"

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <algorithm>

// Read access to the characters of one stored line without copying them:
// Latin-1 bytes or UTF-16 units, as the line is stored. Valid while the line
// (or the snapshot it came from) is not changed.
class LineView
{
public:
    LineView() = default;
    LineView(const char *latin1, qsizetype size) : m_data(latin1), m_size(size), m_wide(false) {}
    LineView(const char16_t *utf16, qsizetype size) : m_data(utf16), m_size(size), m_wide(true) {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool isLatin1() const { return !m_wide; }
    const char *latin1() const { return static_cast<const char *>(m_data); }
    const char16_t *utf16() const { return static_cast<const char16_t *>(m_data); }
    QChar at(qsizetype i) const { return m_wide ? QChar(utf16()[i]) : QChar(uchar(latin1()[i])); }
    // True when i falls between the two halves of a character of two code
    // units (a surrogate pair), where no caret or edit may stand.
    bool splitsPair(qsizetype i) const
    {
        return m_wide && i > 0 && i < m_size && arbolex::endsPair(utf16()[i - 1], utf16()[i]);
    }
    // The boundary at i, or the nearest one before (or after) it when i
    // splits a character.
    qsizetype characterStart(qsizetype i) const { return splitsPair(i) ? i - 1 : i; }
    qsizetype characterEnd(qsizetype i) const { return splitsPair(i) ? i + 1 : i; }
    // The boundary one character after (before) the one at i; the end
    // (the start) of the line stays where it is.
    qsizetype nextBoundary(qsizetype i) const { return i >= m_size ? m_size : characterEnd(i + 1); }
    qsizetype previousBoundary(qsizetype i) const
    {
        i = std::min(i, m_size);
        return i <= 0 ? 0 : characterStart(i - 1);
    }
    // Columns as the user counts them: the characters before i, a pair of
    // code units counting one (i splitting a pair counts its first half).
    qsizetype charactersBefore(qsizetype i) const
    {
        i = std::clamp<qsizetype>(i, 0, m_size);
        return i - pairsIn(0, i);
    }
    // The pairs of code units whose second half lies in [from, to).
    qsizetype pairsIn(qsizetype from, qsizetype to) const
    {
        return m_wide ? arbolex::pairEnds(utf16(), from, to) : 0;
    }
    // The boundary after the first n characters; the end of the line when
    // it holds fewer.
    qsizetype boundaryAfterCharacters(qsizetype n) const
    {
        if (n <= 0)
            return 0;
        if (!m_wide)
            return std::min(n, m_size);
        qsizetype i = 0;
        for (; n > 0 && i < m_size; --n)
            i = nextBoundary(i);
        return i;
    }
    QString toString() const
    {
        return m_wide ? QString(reinterpret_cast<const QChar *>(m_data), m_size) : QString::fromLatin1(latin1(), m_size);
    }

    // Calls f with a QLatin1StringView or a QStringView of the characters.
    template <class F>
    decltype(auto) visit(F &&f) const
    {
        if (m_wide)
            return f(QStringView(utf16(), m_size));
        return f(QLatin1StringView(latin1(), m_size));
    }

private:
    const void *m_data = "";
    qsizetype m_size = 0;
    bool m_wide = false;
};
