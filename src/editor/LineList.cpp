#include "editor/LineList.h"

#include "editor/LineInfo.h"
#include "editor/TextBlock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
constexpr qsizetype MIN_BLOCK = 4096;
constexpr qsizetype MAX_BLOCK = qsizetype(1) << 20;
// Lines longer than this get a block of their own.
constexpr qsizetype OWN_BLOCK = MAX_BLOCK / 4;
} // namespace

LineList::LineList(qsizetype expectedBytes) : m_expected(std::max<qsizetype>(0, expectedBytes)) {}

LineList::~LineList()
{
    releaseBlock();
}

LineList::LineList(LineList &&other) noexcept
    : m_lines(std::move(other.m_lines)), m_block(other.m_block), m_used(other.m_used), m_expected(other.m_expected)
{
    other.m_block = nullptr;
    other.m_used = 0;
}

LineList &LineList::operator=(LineList &&other) noexcept
{
    if (this != &other) {
        releaseBlock();
        m_lines = std::move(other.m_lines);
        m_block = other.m_block;
        m_used = other.m_used;
        m_expected = other.m_expected;
        other.m_block = nullptr;
        other.m_used = 0;
    }
    return *this;
}

void LineList::releaseBlock()
{
    if (m_block)
        m_block->deref();
    m_block = nullptr;
    m_used = 0;
}

char *LineList::place(qsizetype bytes, qsizetype align, TextBlock **block, quint32 *offset)
{
    if (bytes >= OWN_BLOCK) {
        // A long line gets storage of its own, with room to be typed into.
        *block = TextBlock::create(bytes + bytes / 8);
        *offset = 0;
        return (*block)->data();
    }
    qsizetype at = (m_used + align - 1) / align * align;
    if (!m_block || at + bytes > m_block->capacity()) {
        releaseBlock();
        const qsizetype capacity = std::max(bytes, std::clamp(m_expected, MIN_BLOCK, MAX_BLOCK));
        m_expected = std::max<qsizetype>(0, m_expected - capacity);
        m_block = TextBlock::create(capacity);
        at = 0;
    }
    m_used = at + bytes;
    m_block->ref();
    *block = m_block;
    *offset = quint32(at);
    return m_block->data() + at;
}

void LineList::append(QStringView text)
{
    if (text.size() > LineInfo::MAX_LENGTH)
        throw std::length_error("line too long");
    const int n = int(text.size());
    if (n == 0) {
        m_lines.append(new LineInfo);
        return;
    }
    const bool latin1 = LineInfo::fitsLatin1(text);
    TextBlock *block = nullptr;
    quint32 offset = 0;
    if (latin1) {
        char *out = place(n, 1, &block, &offset);
        const char16_t *in = text.utf16();
        for (int i = 0; i < n; ++i)
            out[i] = char(in[i]);
    } else {
        char *out = place(qsizetype(n) * 2, 2, &block, &offset);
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
    char *out = place(length, 1, &block, &offset);
    std::memcpy(out, text, size_t(length));
    m_lines.append(new LineInfo(block, offset, int(length), false));
}

LineVector LineList::take()
{
    releaseBlock();
    return std::move(m_lines);
}
