#include "editor/HiliteXML.h"

#include "editor/LineInfo.h"

#include "arbolex/util/SurrogatePairs.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

// Letters and digits of the first 256 characters.
const std::array<bool, 256> LATIN1_WORD = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = QChar(c).isLetter() || QChar(c).isDigit();
    return t;
}();

inline bool isWordChar(char16_t c)
{
    if (c < 256)
        return LATIN1_WORD[c];
    return QChar(c).isLetter() || QChar(c).isDigit();
}

inline int clampColumn(qint64 col)
{
    return col > INT_MAX ? INT_MAX : int(col);
}

} // namespace

HiliteXML::HiliteXML(LineMan *lines, int tabSize, bool inactive) : Hilite(lines, tabSize, inactive)
{
    setColors(QColor(192, 0, 0), QColor(0, 0, 0), QColor(255, 0, 255), keyword2Color, QColor(128, 128, 128),
              QColor(0, 0, 255));
    raise = true;
    initialComment = true; // the first line starts in character data
    keys = {QStringLiteral("ENTITY"), QStringLiteral("NOTATIONS"), QStringLiteral("XML")};
    keysChanged();
}

template <class Ch, class Stop>
bool HiliteXML::scanChars(const Ch *s, qsizetype n, qsizetype from, State &st, Stop &&stop)
{
    // Columns are counted with tabs expanded. A tab acts as the blanks it
    // stands for: it ends a word and nothing else. Tab stops count
    // characters: the second half of a pair takes no column there.
    bool data = st.data;
    bool quote = st.quote;
    bool inWord = st.inWord;
    qint64 wordStart = st.wordStart;
    qsizetype wordIndex = st.wordIndex;
    qint64 dataStart = st.dataStart;
    qint64 col = st.col;
    qint64 seconds = st.seconds;
    char16_t prev = st.prev;
    char16_t word[64];
    for (qsizetype i = from; i <= n; ++i) {
        char16_t c = i < n ? char16_t(s[i]) : 0;
        qint64 width = 1;
        if (c == u'\t') {
            width = tabSize - (col - seconds) % tabSize;
            c = u' ';
        }
        if constexpr (sizeof(Ch) > 1)
            seconds += arbolex::endsPair(prev, c);
        if (data) {
            if (c == u'<' && prev != u'\\') {
                if (col > dataStart)
                    addRun(clampColumn(dataStart), clampColumn(col), COMMENT);
                data = false;
                inWord = false;
            }
        } else {
            if ((c == u'"' || c == u'\'') && prev != u'\\') {
                quote = !quote;
                inWord = false;
            }
            if (!quote) {
                if (c == 0 || !isWordChar(c)) {
                    if (inWord) {
                        const qsizetype len = i - wordIndex;
                        bool keyword = false;
                        if (len < 64) {
                            for (qsizetype k = 0; k < len; ++k)
                                word[k] = char16_t(s[wordIndex + k]);
                            keyword = matchKeys(QStringView(word, len));
                        }
                        addRun(clampColumn(wordStart), clampColumn(col), keyword ? KEYWORD : TAG);
                        inWord = false;
                    }
                    if (c == u'>' && prev != u'\\') {
                        dataStart = col + 1;
                        data = true;
                        if (stop(i + 1, true))
                            return true;
                    }
                } else if (!inWord) {
                    if (stop(i, false))
                        return true;
                    inWord = true;
                    wordStart = col;
                    wordIndex = i;
                }
            }
        }
        prev = c;
        col += width;
    }
    const qint64 length = col - 1; // the expanded length (the end marker took one column)
    if (data && length > dataStart)
        addRun(clampColumn(dataStart), clampColumn(length), COMMENT);
    inComment = data;
    return false;
}

template <class Ch>
void HiliteXML::scanAll(const Ch *s, qsizetype n)
{
    State st;
    st.data = inComment;
    scanChars(s, n, 0, st, [](qsizetype, bool) { return false; });
}

void HiliteXML::scanLine(int n)
{
    LineInfo *li = lines->getLineInfo(n);
    keyCt = 0;
    const LineView text = li->text();
    if (text.isLatin1())
        scanAll(reinterpret_cast<const uchar *>(text.latin1()), text.size());
    else
        scanAll(text.utf16(), text.size());
    storeRuns(li);
}

void HiliteXML::rescanLine(int n, const Edit &edit)
{
    LineInfo *li = lines->getLineInfo(n);
    const LineView text = li->text();
    const int count = li->keyCt();
    const bool tabs = text.isLatin1() ? std::memchr(text.latin1(), '\t', size_t(text.size())) != nullptr
                                      : QStringView(text.utf16(), text.size()).contains(u'\t');
    // Without tabs a column is a character index, and the runs behind the
    // edit only move by the number of characters it added.
    if (text.size() < RESCAN_LENGTH || count == 0 || !li->isScanned() || tabs) {
        scanLine(n);
        return;
    }
    const qint64 shift = qint64(edit.inserted) - edit.removed;
    const qint64 changedEnd = qint64(edit.column) + edit.inserted; // the first character after the edit

    // Start again at the last run that starts at or before the edit: the
    // scan stood there in a state the text before it decides, known from
    // the run's kind (in character data, or in markup at a word, outside
    // quotes).
    int from = 0;
    for (int high = count; from < high;) {
        const int mid = from + (high - from) / 2;
        if (li->keyStart(mid) <= edit.column)
            from = mid + 1;
        else
            high = mid;
    }
    --from; // the run to start at; -1: the start of the line
    State st;
    qsizetype at = 0;
    if (from < 0) {
        st.data = inComment;
        from = 0;
    } else {
        at = li->keyStart(from);
        st.data = li->keyType(from) == COMMENT;
        st.dataStart = at;
        st.col = at;
        st.prev = at > 0 ? text.at(at - 1).unicode() : 0;
    }
    // The scan is back in step with the old runs where a run of the same
    // kind started at the same place of the text behind the edit.
    int to = count;
    const auto inStep = [&](qsizetype i, bool data) {
        if (i <= changedEnd)
            return false;
        const qint64 old = i - shift;
        int k = from;
        for (int high = count; k < high;) {
            const int mid = k + (high - k) / 2;
            if (li->keyStart(mid) < old)
                k = mid + 1;
            else
                high = mid;
        }
        if (k < count && li->keyStart(k) == old && (li->keyType(k) == COMMENT) == data) {
            to = k;
            return true;
        }
        return false;
    };
    keyCt = 0;
    const bool endComment = li->inComment();
    const bool resumed = text.isLatin1()
                             ? scanChars(reinterpret_cast<const uchar *>(text.latin1()), text.size(), at, st, inStep)
                             : scanChars(text.utf16(), text.size(), at, st, inStep);
    if (resumed)
        inComment = endComment;
    li->spliceRuns(from, to, keyCt, keyStarts.data(), keyEnds.data(), keyTypes.data(), int(shift), inComment,
                   inLiteral);
}
