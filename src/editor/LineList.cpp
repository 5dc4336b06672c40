/*
 * Packs the characters of many new lines into shared TextBlocks. place hands out aligned slices of
 * the block being filled and takes one reference per line, while the Fill holds one more of its
 * own. release drops that reference when the block is full, the list is moved from or destroyed,
 * or take hands the records on. Block sizes follow m_expected, which shrinks as blocks are made,
 * and long lines get blocks of their own. keepBytes writes a line's kept bytes behind its
 * characters, in place when that line was placed last, else by moving both.
 */
#include "editor/LineList.h"

#include "editor/LineInfo.h"
#include "editor/TextBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {
constexpr qsizetype MIN_BLOCK = 4096;
constexpr qsizetype MAX_BLOCK = qsizetype(1) << 20;
// Lines longer than this get a block of their own.
constexpr qsizetype OWN_BLOCK = MAX_BLOCK / 4;
} // namespace

// A negative estimate counts as none.
LineList::LineList(qsizetype expectedBytes) : m_expected(std::max<qsizetype>(0, expectedBytes)) {}

LineList::~LineList()
{
    release(m_text);
    release(m_moved);
}

// The moved-from list is left with empty Fills, so its destructor releases nothing this list now
// holds.
LineList::LineList(LineList &&other) noexcept
    : m_lines(std::move(other.m_lines)), m_text(std::exchange(other.m_text, Fill())),
      m_moved(std::exchange(other.m_moved, Fill())), m_expected(other.m_expected)
{
}

LineList &LineList::operator=(LineList &&other) noexcept
{
    if (this != &other) {
        release(m_text);
        release(m_moved);
        m_lines = std::move(other.m_lines);
        m_text = std::exchange(other.m_text, Fill());
        m_moved = std::exchange(other.m_moved, Fill());
        m_expected = other.m_expected;
    }
    return *this;
}

void LineList::release(Fill &fill)
{
    if (fill.block)
        fill.block->deref();
    fill = Fill();
}

char *LineList::place(Fill &fill, qsizetype bytes, qsizetype align, TextBlock **block, quint32 *offset)
{
    // The new block's creation reference goes to the record; the Fill is not touched.
    if (bytes >= OWN_BLOCK) {
        // A long line gets storage of its own, with room to be typed into.
        *block = TextBlock::create(bytes + bytes / 8);
        *offset = 0;
        return (*block)->data();
    }
    // Rounds used up to align: used 5 with align 2 gives 6, which keeps UTF-16 text on even
    // offsets.
    qsizetype at = (fill.used + align - 1) / align * align;
    if (!fill.block || at + bytes > fill.block->capacity()) {
        release(fill);
        // An estimate of 3 MiB gives a 1 MiB block and leaves 2 MiB; once none is left, blocks are
        // 4096 bytes, or the slice's size if larger.
        const qsizetype capacity = std::max(bytes, std::clamp(m_expected, MIN_BLOCK, MAX_BLOCK));
        m_expected = std::max<qsizetype>(0, m_expected - capacity);
        fill.block = TextBlock::create(capacity);
        at = 0;
    }
    fill.used = at + bytes;
    // One reference for the record besides the Fill's own; offsets stay below MAX_BLOCK, well
    // within 31 bits.
    fill.block->ref();
    *block = fill.block;
    *offset = quint32(at);
    return fill.block->data() + at;
}

void LineList::append(QStringView text)
{
    append(text, LineInfo::fitsLatin1(text));
}

void LineList::append(QStringView text, bool latin1)
{
    if (text.size() > LineInfo::MAX_LENGTH)
        throw std::length_error("line too long");
    const int n = int(text.size());
    if (n == 0) {
        m_lines.append(new LineInfo);
        return;
    }
    TextBlock *block = nullptr;
    quint32 offset = 0;
    if (latin1) {
        char *out = place(m_text, n, 1, &block, &offset);
        const char16_t *in = text.utf16();
        for (int i = 0; i < n; ++i)
            out[i] = char(in[i]);
    } else {
        char *out = place(m_text, qsizetype(n) * 2, 2, &block, &offset);
        std::memcpy(out, text.utf16(), size_t(n) * 2);
    }
    m_lines.append(new LineInfo(block, offset, n, !latin1));
}

void LineList::appendLatin1(const char *text, qsizetype length)
{
    if (length > LineInfo::MAX_LENGTH)
        throw std::length_error("line too long");
    if (length == 0) {
        m_lines.append(new LineInfo);
        return;
    }
    TextBlock *block = nullptr;
    quint32 offset = 0;
    char *out = place(m_text, length, 1, &block, &offset);
    std::memcpy(out, text, size_t(length));
    m_lines.append(new LineInfo(block, offset, int(length), false));
}

void LineList::keepBytes(int line, QByteArrayView bytes)
{
    if (line < 0 || line >= m_lines.size())
        throw std::out_of_range("no such line to keep bytes for");
    LineInfo *record = m_lines.at(line);
    const qsizetype text = record->textBytes();
    const qsizetype room = LineInfo::keptRoom(bytes.size());
    if (qint64(text) + room > qint64(std::numeric_limits<quint32>::max()))
        throw std::length_error("line too long");
    // The line just appended: its bytes follow its characters where they are.
    Fill &last = m_text;
    // This path needs the record to be the last one placed in m_text, nothing after its characters
    // and room left in the block.
    if (!record->m_kept && record->m_block && record->m_block == last.block
        && qsizetype(record->m_offset) + text == last.used && last.used + room <= last.block->capacity()) {
        LineInfo::putKept(last.block->data() + last.used, bytes);
        last.used += room;
        record->m_kept = true;
        return;
    }
    // Else characters and bytes go together to a new place (an empty line
    // has no characters to move: its bytes go with the new lines).
    TextBlock *block = nullptr;
    quint32 offset = 0;
    // An empty line has no characters to leave behind, so its bytes join m_text; a moved line goes
    // to m_moved and leaves its old slot unused.
    char *out = place(text == 0 ? m_text : m_moved, text + room, record->isLatin1() ? 1 : 2, &block, &offset);
    if (text > 0)
        std::memcpy(out, record->bytes(), size_t(text));
    LineInfo::putKept(out + text, bytes);
    // setText drops the record's reference to the block of its old slot.
    record->setText(block, offset, record->length(), !record->isLatin1(), true);
}

LineView LineList::text(int line) const
{
    return m_lines.at(line)->text();
}

LineVector LineList::take()
{
    // Records hold their own references, so their blocks outlive the Fills released here.
    release(m_text);
    release(m_moved);
    return std::move(m_lines);
}
