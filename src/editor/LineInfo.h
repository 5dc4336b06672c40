#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QStringView>

#include <cstddef>

#include "editor/LineView.h"

class TextBlock;

// One line of the source editor's text: its characters (without a line end),
// the colour runs and end state that the colouring stores for it, and an
// optional tag, and the bytes the line was read from when its text would
// not write them back. A record keeps its identity while its text changes:
// setData replaces only the characters, so tag, runs and end state stay;
// the kept bytes go with the first change of the text.
//
// The record is kept small because a large document has millions of them:
// a line whose characters all fit Latin-1 is stored one byte a character,
// other lines as UTF-16; runs and tag live in a separate allocation that
// plain, uncoloured lines do without.
class LineInfo
{
public:
    // Longest line a record holds, in characters.
    static constexpr int MAX_LENGTH = (1 << 28) - 1;
    // True when every character fits one byte, so the text is stored compactly.
    static bool fitsLatin1(QStringView text);

    LineInfo() = default;
    explicit LineInfo(QStringView text);
    ~LineInfo();
    // Records come from a block heap: a text of millions of lines makes
    // them one after the other, and frees them at once (from any thread).
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;
    LineInfo(const LineInfo &) = delete;
    LineInfo &operator=(const LineInfo &) = delete;

    // The line's text (a copy).
    QString data() const;
    // Read access without a copy; valid until the text of this record changes.
    LineView text() const;
    int length() const { return int(m_bits & LENGTH_MASK); }
    bool isEmpty() const { return length() == 0; }
    // The character at i (0 <= i < length()).
    QChar charAt(int i) const;
    // True when the text is stored one byte a character.
    bool isLatin1() const { return !(m_bits & WIDE_BIT); }

    // Replaces the text; tag, runs and end state stay as they are, kept
    // bytes are dropped.
    void setData(QStringView text);
    // Replaces removed characters from column on by inserted (0 <= column,
    // column + removed <= length()); tag, runs and end state stay. The
    // characters are changed in place when this record alone holds them,
    // else they move to storage of the record's own with room to grow, so
    // that typing on a line of millions of characters moves, but never
    // copies, them. Kept bytes are dropped.
    void replace(int column, int removed, QStringView inserted);

    // The bytes the line was read from, kept because its text would not
    // write them back (an encoding with two byte sequences for one
    // character, or one whose bytes depend on the bytes before them). They
    // belong to this record while its text stays as it was read: any change
    // of the text drops them. keptBytes is valid until the text changes.
    bool hasKeptBytes() const { return m_kept; }
    QByteArrayView keptBytes() const;
    // Gives the record bytes to keep for its present text (undo gives back
    // what an edit dropped).
    void setKeptBytes(QByteArrayView bytes);

    // Colouring results (see Hilite): the scanner's state at the end of the
    // line and the runs, in tab-expanded columns, ascending, not overlapping.
    bool inComment() const { return m_bits & COMMENT_BIT; }
    bool inLiteral() const { return m_bits & LITERAL_BIT; }
    // False until the colouring first stores runs for the record.
    bool isScanned() const { return m_bits & SCANNED_BIT; }
    int keyCt() const;
    int keyStart(int k) const;
    int keyEnd(int k) const;
    int keyType(int k) const;
    // Stores a fresh set of runs and the end state.
    void setRuns(bool inComment, bool inLiteral, int count, const int *starts, const int *ends, const quint8 *types);
    // Replaces the runs from to to (exclusive) by count new ones, moves the
    // runs after them by shift columns and stores the end state.
    void spliceRuns(int from, int to, int count, const int *starts, const int *ends, const quint8 *types, int shift,
                    bool inComment, bool inLiteral);

    // The line's tag; 0 = untagged.
    int tagValue() const;
    void setTagValue(int value);
    // Background colour of a tagged line; invalid = none.
    QColor tagColor() const;
    void setTagColor(const QColor &color);

    // Every column counts for brace matching.
    bool isFreeStanding(int column) const
    {
        Q_UNUSED(column);
        return true;
    }

private:
    friend class LineList;
    friend class LineSnapshot;
    struct Deco;

    // Runs of a line beyond which its storage keeps room to grow.
    static constexpr int MANY_RUNS = 1024;
    static constexpr quint32 LENGTH_MASK = (1u << 28) - 1;
    static constexpr quint32 WIDE_BIT = 1u << 28;
    static constexpr quint32 SCANNED_BIT = 1u << 29;
    static constexpr quint32 COMMENT_BIT = 1u << 30;
    static constexpr quint32 LITERAL_BIT = 1u << 31;

    // Takes over one reference to block.
    LineInfo(TextBlock *block, quint32 offset, int length, bool wide);
    // Points the record at new characters (taking over one reference to
    // block); kept says whether kept bytes follow them.
    void setText(TextBlock *block, quint32 offset, int length, bool wide, bool kept = false);
    const char *bytes() const;
    // The storage of the characters in bytes.
    qsizetype textBytes() const { return qsizetype(length()) * (isLatin1() ? 1 : 2); }

    // Kept bytes follow the line's characters in its block: their count,
    // seven bits to a byte from the lowest (the top bit set on every byte
    // but the last), then the bytes. A line of fewer than 128 bytes pays one
    // byte beyond its bytes.
    static qsizetype keptRoom(qsizetype count);
    static void putKept(char *at, QByteArrayView bytes);
    static QByteArrayView keptAt(const char *at);
    Deco *ensureDeco();
    void setDeco(Deco *deco);

    TextBlock *m_block = nullptr; // null for an empty line without kept bytes
    quint32 m_offset : 31 = 0;    // byte offset of the text in the block
    quint32 m_kept : 1 = 0;       // kept bytes follow the text
    quint32 m_bits = 0;           // length, wide and scanned flags, end state
    Deco *m_deco = nullptr;       // runs and tag; null when there are none
};
