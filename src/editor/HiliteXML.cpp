#include "editor/HiliteXML.h"

#include "editor/LineInfo.h"

#include <array>
#include <climits>

namespace {

// Letters and digits of the first 256 characters.
const std::array<bool, 256> &latin1Word()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = QChar(c).isLetter() || QChar(c).isDigit();
        return t;
    }();
    return table;
}

inline bool isWordChar(char16_t c)
{
    if (c < 256)
        return latin1Word()[c];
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

template <class Ch>
void HiliteXML::scanChars(const Ch *s, qsizetype n)
{
    // Columns are counted with tabs expanded. A tab acts as the blanks it
    // stands for: it ends a word and nothing else.
    bool data = inComment;
    bool quote = false;
    bool inWord = false;
    qint64 wordStart = 0;
    qsizetype wordIndex = 0;
    qint64 dataStart = 0;
    qint64 col = 0;
    char16_t prev = 0;
    char16_t word[64];
    for (qsizetype i = 0; i <= n; ++i) {
        char16_t c = i < n ? char16_t(s[i]) : 0;
        qint64 width = 1;
        if (c == u'\t') {
            width = tabSize - col % tabSize;
            c = u' ';
        }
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
                    }
                } else if (!inWord) {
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
}

void HiliteXML::scanLine(int n)
{
    LineInfo *li = lines->getLineInfo(n);
    keyCt = 0;
    const LineView text = li->text();
    if (text.isLatin1())
        scanChars(reinterpret_cast<const uchar *>(text.latin1()), text.size());
    else
        scanChars(text.utf16(), text.size());
    storeRuns(li);
}
