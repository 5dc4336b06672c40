/*
 * Carries the generic part of the colouring: colours and their complements, keyword lookup, run
 * collection and the bookkeeping of how far runs are current. As the store reports lines inserted,
 * removed or replaced, highestEver is shifted or reset and any recorded edit is forgotten.
 * lineEdited records one edit in m_edit, and update consumes it. update rescans the changed lines,
 * then the lines below until one ends in its stored state. extendScan scans past highestEver,
 * starting from the stored end state of the last current line.
 */
#include "editor/Hilite.h"

#include "editor/LineInfo.h"

#include <algorithm>

namespace {
// How far past the changed lines a rescan may go to find the old state
// again when the view shows nothing further down.
constexpr int LOOK_AHEAD = 100;
} // namespace

// A tab size of zero or less becomes 4; the scanner registers with the store only when one is
// given, and the destructor unregisters it likewise.
Hilite::Hilite(LineMan *lines, int tabSize, bool inactive)
    : lines(lines), tabSize(tabSize > 0 ? tabSize : 4), inactive(inactive)
{
    setColors(QColor(0, 0, 0), QColor(0, 144, 0), QColor(0, 0, 176), QColor(128, 0, 176), QColor(160, 0, 0),
              QColor(160, 0, 0));
    if (lines)
        lines->addListener(this);
}

Hilite::~Hilite()
{
    if (lines)
        lines->removeListener(this);
}

QColor Hilite::complement(const QColor &c)
{
    // For example (0, 144, 0) gives (255, 111, 255); the result is opaque.
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

void Hilite::setColors(const QColor &text, const QColor &comment, const QColor &keyword, const QColor &keyword2,
                       const QColor &quote, const QColor &tag)
{
    textColor = text;
    commentColor = comment;
    keywordColor = keyword;
    keyword2Color = keyword2;
    quoteColor = quote;
    tagColor = tag;
    textXColor = complement(text);
    commentXColor = complement(comment);
    keywordXColor = complement(keyword);
    keyword2XColor = complement(keyword2);
    quoteXColor = complement(quote);
    tagXColor = complement(tag);
}

QColor Hilite::colorOf(int type, bool inverse) const
{
    switch (type) {
    case KEYWORD: return inverse ? keywordXColor : keywordColor;
    case COMMENT: return inverse ? commentXColor : commentColor;
    case QUOTE: return inverse ? quoteXColor : quoteColor;
    case KEYWORD2: return inverse ? keyword2XColor : keyword2Color;
    case TAG: return inverse ? tagXColor : tagColor;
    default: return inverse ? textXColor : textColor;
    }
}

void Hilite::keysChanged()
{
    // Must run after keys or keys2 change: matchKeys rejects a word whose length bit is clear, so
    // a stale mask hides new keywords. Keywords of 64 or more characters set no bit and never
    // match.
    m_keyLengths = 0;
    for (const QStringList *table : {&keys, &keys2}) {
        for (const QString &k : *table) {
            if (k.size() < 64)
                m_keyLengths |= quint64(1) << k.size();
        }
    }
}

void Hilite::setTabSize(int size)
{
    if (size < 1)
        size = 4;
    if (size != tabSize) {
        tabSize = size;
        // Setting the same size keeps the current runs.
        highestEver = -1;
    }
}

void Hilite::restoreState(int n)
{
    if (n < 0) {
        inComment = initialComment;
        inLiteral = initialLiteral;
        return;
    }
    // n must be a line of the store; its record holds the end state of its last scan.
    const LineInfo *li = lines->getLineInfo(n);
    inComment = li->inComment();
    inLiteral = li->inLiteral();
}

void Hilite::scanLine(int n)
{
    Q_UNUSED(n);
}

void Hilite::rescanLine(int n, const Edit &edit)
{
    Q_UNUSED(edit);
    scanLine(n);
}

void Hilite::lineEdited(int n, int column, int removed, int inserted)
{
    // A second edit before the next update marks the record -2, so the line is scanned whole;
    // update resets it to -1.
    if (m_edit.line == -1)
        m_edit = Edit{n, column, removed, inserted};
    else
        m_edit.line = -2;
}

// Changes to the line count and scans outside update also make a recorded edit unusable.
void Hilite::forgetEdit()
{
    // The runs no longer stand for the text before the edit.
    if (m_edit.line != -1)
        m_edit.line = -2;
}

void Hilite::scan(int n)
{
    if (inactive)
        return;
    highestEver = -1;
    forgetEdit();
    restoreState(-1);
    const int last = std::min(n, lines->size() - 1);
    for (int i = 0; i <= last; ++i)
        scanLine(i);
    // With an empty store last is -1, so highestEver stays -1.
    highestEver = std::max(-1, last);
}

void Hilite::extendScan(int n)
{
    if (inactive)
        return;
    n = std::min(n, lines->size() - 1);
    highestEver = std::min(highestEver, lines->size() - 1);
    if (n <= highestEver)
        return;
    forgetEdit();
    // restoreState(-1) gives the initial state when no line is current.
    restoreState(highestEver);
    for (int i = highestEver + 1; i <= n; ++i)
        scanLine(i);
    highestEver = n;
}

int Hilite::update(int first, int last, int highest)
{
    // The edit is taken and cleared even when inactive, so it never reaches a later update.
    const Edit edit = m_edit;
    m_edit = Edit{};
    if (inactive)
        return last;
    const int size = lines->size();
    highestEver = std::min(highestEver, size - 1);
    first = std::max(first, 0);
    last = std::min(last, size - 1);
    int scanned = last;
    // Changes starting below the current range are left to extendScan.
    if (first <= last && first <= highestEver + 1) {
        // An edited line whose runs were current is rescanned around the edit.
        const int edited = edit.line >= first && edit.line <= std::min(last, highestEver) ? edit.line : -1;
        // A line changed where its characters stand, that ends as it did,
        // leaves the lines below as they were scanned.
        const bool alone = edited >= 0 && first == last;
        // The old end state is read before the rescan overwrites it.
        const bool endComment = alone && lines->getLineInfo(edited)->inComment();
        const bool endLiteral = alone && lines->getLineInfo(edited)->inLiteral();
        restoreState(first - 1);
        for (int i = first; i <= last; ++i) {
            if (i == edited)
                rescanLine(i, edit);
            else
                scanLine(i);
        }
        const int oldHighest = highestEver;
        if (last >= highestEver) {
            highestEver = last;
        } else if (alone && inComment == endComment && inLiteral == endLiteral) {
            // Nothing below to rescan.
        } else {
            // Lines below were current for the old end state of the last
            // changed line: rescan until a line ends as it did before.
            const int bound = std::max(highest, last + LOOK_AHEAD);
            // Example: last 10 and highest 40 give bound 110; if no line up to 110 ends as before,
            // highestEver becomes 110 and later lines wait for extendScan. Each old state is read
            // before scanLine replaces it.
            for (int i = last + 1; i <= oldHighest; ++i) {
                const LineInfo *li = lines->getLineInfo(i);
                const bool known = li->isScanned(); // a line just inserted has no old state
                const bool oldComment = li->inComment();
                const bool oldLiteral = li->inLiteral();
                scanLine(i);
                scanned = i;
                if (known && inComment == oldComment && inLiteral == oldLiteral)
                    break;
                if (i >= bound) {
                    highestEver = i; // the rest is scanned when it comes into view
                    break;
                }
            }
        }
    }
    // Lines further down that were never current are left to extendScan.
    const int before = highestEver;
    extendScan(highest);
    if (highestEver > before)
        scanned = std::max(scanned, highestEver);
    // Without any scan this is last, e.g. when first lies past the current range.
    return scanned;
}

void Hilite::lineRemoved(int n)
{
    linesRemoved(n, 1);
}

void Hilite::linesInserted(int first, int count)
{
    forgetEdit();
    // Insertion inside the current range pushes it down: highestEver 20 with 3 lines inserted at 5
    // gives 23.
    if (first <= highestEver)
        highestEver += count;
}

void Hilite::linesRemoved(int first, int count)
{
    forgetEdit();
    // Only removed current lines count: highestEver 20 with 5 lines removed from 18 loses 18 to 20
    // and becomes 17.
    if (first <= highestEver)
        highestEver -= std::min(count, highestEver - first + 1);
}

void Hilite::linesReplaced()
{
    forgetEdit();
    highestEver = -1;
}

void Hilite::addRun(int start, int end, quint8 type)
{
    // The tables grow to at least 100 entries or double, and never shrink; keyCt is not reset
    // here.
    if (size_t(keyCt) >= keyStarts.size()) {
        const size_t grown = std::max<size_t>(100, keyStarts.size() * 2);
        keyStarts.resize(grown);
        keyEnds.resize(grown);
        keyTypes.resize(grown);
    }
    keyStarts[size_t(keyCt)] = start;
    keyEnds[size_t(keyCt)] = end;
    keyTypes[size_t(keyCt)] = type;
    ++keyCt;
}

void Hilite::storeRuns(LineInfo *line)
{
    line->setRuns(inComment, inLiteral, keyCt, keyStarts.data(), keyEnds.data(), keyTypes.data());
}

int Hilite::fillBuffer(int n)
{
    const LineView text = lines->getLineInfo(n)->text();
    buffer.clear();
    qsizetype col = 0; // in characters: the second half of a pair takes no column
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            // With tabSize 4, "ab\tc" gets two blanks and a buffer of 5 code units.
            const qsizetype blanks = tabSize - col % tabSize;
            buffer.append(QString(blanks, u' '));
            col += blanks;
        } else {
            buffer.append(c);
            col += !text.splitsPair(i);
        }
    }
    return int(buffer.size());
}

int Hilite::matchOneKey(int k, QStringView word, const QStringList &table) const
{
    const QString &key = table.at(k);
    const qsizetype n = std::min(key.size(), word.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t w = word[i].unicode();
        // Only the word's ASCII lower-case letters are raised; the key is compared as it stands.
        if (raise && w >= u'a' && w <= u'z')
            w = char16_t(w - u'a' + u'A');
        const char16_t c = key[i].unicode();
        if (c != w)
            return c > w ? -1 : 1;
    }
    if (key.size() == word.size())
        return 0;
    return key.size() > word.size() ? -1 : 1;
}

bool Hilite::matchKeys(QStringView word, const QStringList &table) const
{
    const int n = int(table.size());
    if (n == 0)
        return false;
    // No keyword has this length: nothing can be equal.
    if (word.size() >= 64 || !(m_keyLengths & (quint64(1) << word.size())))
        return false;
    // Probe and halve over the table, sorted by character code.
    int index = 0;
    // index starts at 0 and moves by n/2, n/4 and so on, in the direction the last comparison
    // gives, then by up to four single steps. For 8 keys it first moves by 4, 2 and 1. An index
    // outside the table ends the search with false.
    int last = 0;
    for (int step = n >> 1; step != 0; step >>= 1) {
        index += last == -1 ? -step : step;
        if (index < 0 || index >= n)
            return false;
        last = matchOneKey(index, word, table);
        if (last == 0)
            return true;
    }
    for (int t = 0; t < 4; ++t) {
        index += last == -1 ? -1 : 1;
        if (index < 0 || index >= n)
            return false;
        last = matchOneKey(index, word, table);
        if (last == 0)
            return true;
    }
    return false;
}
