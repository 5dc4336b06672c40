/*
 * Implements a compact line record. The characters live in a reference-counted TextBlock at
 * m_offset, stored one byte a character or as UTF-16, and may be followed by kept bytes with a
 * length prefix. The length, storage form and colouring end state share the 32 bits of m_bits.
 * Colour runs and tag live in a Deco: a header with three arrays behind it, in one allocation that
 * is made on demand and freed when no runs, tag or colour remain. Every change of the characters
 * goes through setText, which drops the old block reference and keeps the end-state bits; run
 * edits reuse the Deco when its column width and capacity allow.
 */
#include "editor/LineInfo.h"

#include "editor/TextBlock.h"

#include "arbolex/om/NodeHeap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

// Runs and tag of a line, in one allocation: this header, then room for
// capacity start columns, as many end columns (16 bits each while every
// column fits, else 32) and one byte of type per run; keyCt of them are used.
struct LineInfo::Deco
{
    int tagValue = 0;
    QRgb tagColor = 0;
    // Runs in use, never more than capacity; the 30 bits share one word with the two flags below.
    quint32 keyCt : 30;
    quint32 hasTagColor : 1;
    // Set when a column exceeds 65535; it fixes the element size of both column arrays for every
    // run.
    quint32 wideColumns : 1;
    // Slots in each array. The positions of the end and type arrays depend on it, so it is fixed
    // at create.
    qint32 capacity = 0;

    Deco() : keyCt(0), hasTagColor(0), wideColumns(0) {}

    // Per run this is 2+2+1 bytes narrow or 4+4+1 wide; e.g. 10 narrow runs take 16 + 50 = 66
    // bytes.
    static size_t bytesFor(int capacity, bool wide) { return sizeof(Deco) + size_t(capacity) * (wide ? 9 : 5); }

    static Deco *create(int count, bool wide, int capacity = 0)
    {
        // Capacity is raised to count, so count 0 with no capacity gives a header alone, which is
        // what a tag on an uncoloured line needs.
        capacity = std::max(count, capacity);
        void *memory = ::operator new(bytesFor(capacity, wide));
        // Placement construction runs the default member initialisers; the arrays behind the
        // header stay uninitialised until fill or set writes them.
        Deco *d = new (memory) Deco;
        d->keyCt = quint32(count);
        d->capacity = capacity;
        d->wideColumns = wide;
        return d;
    }
    static void destroy(Deco *d)
    {
        if (d) {
            d->~Deco();
            ::operator delete(static_cast<void *>(d));
        }
    }

    int count() const { return int(keyCt); }
    size_t unit() const { return wideColumns ? 4 : 2; }
    // The arrays begin right after the header: start columns at slot 0, end columns at slot
    // capacity, type bytes after both.
    char *arrays() { return reinterpret_cast<char *>(this + 1); }
    const char *arrays() const { return reinterpret_cast<const char *>(this + 1); }
    char *types() { return arrays() + size_t(capacity) * 2 * unit(); }
    const char *types() const { return arrays() + size_t(capacity) * 2 * unit(); }
    int start(int k) const
    {
        return wideColumns ? reinterpret_cast<const qint32 *>(arrays())[k] : reinterpret_cast<const quint16 *>(arrays())[k];
    }
    int end(int k) const
    {
        return wideColumns ? reinterpret_cast<const qint32 *>(arrays())[capacity + k]
                           : reinterpret_cast<const quint16 *>(arrays())[capacity + k];
    }
    int type(int k) const { return quint8(types()[k]); }
    void set(int k, int s, int e, quint8 t)
    {
        if (wideColumns) {
            reinterpret_cast<qint32 *>(arrays())[k] = s;
            reinterpret_cast<qint32 *>(arrays())[capacity + k] = e;
        } else {
            // Narrow storage truncates to 16 bits; setRuns and spliceRuns pick wideColumns by
            // checking every column against 65535 first.
            reinterpret_cast<quint16 *>(arrays())[k] = quint16(s);
            reinterpret_cast<quint16 *>(arrays())[capacity + k] = quint16(e);
        }
        types()[k] = char(t);
    }
    // Moves the runs from..count()-1 to start at index to (the room allowing).
    void moveRuns(int from, int to)
    {
        // Takes the length from count() as it stands, so callers must update keyCt after the move;
        // memmove lets source and target overlap in either direction.
        const int n = count() - from;
        if (n <= 0 || from == to)
            return;
        char *a = arrays();
        const size_t u = unit();
        std::memmove(a + size_t(to) * u, a + size_t(from) * u, size_t(n) * u);
        // The end columns sit capacity units further on, so the same move repeats there, then once
        // more for the type bytes.
        a += size_t(capacity) * u;
        std::memmove(a + size_t(to) * u, a + size_t(from) * u, size_t(n) * u);
        std::memmove(types() + to, types() + from, size_t(n));
    }
    // Adds shift to the columns of runs from..to-1.
    void shiftRuns(int from, int to, int shift)
    {
        if (shift == 0)
            return;
        if (wideColumns) {
            auto *c = reinterpret_cast<qint32 *>(arrays());
            for (int k = from; k < to; ++k) {
                c[k] += shift;
                c[capacity + k] += shift;
            }
        } else {
            auto *c = reinterpret_cast<quint16 *>(arrays());
            for (int k = from; k < to; ++k) {
                c[k] = quint16(c[k] + shift);
                c[capacity + k] = quint16(c[capacity + k] + shift);
            }
        }
    }
    // Lets setRuns skip all work when a rescan yields the runs already stored.
    bool sameRuns(int count, const int *starts, const int *ends, const quint8 *types) const
    {
        if (count != this->count())
            return false;
        for (int k = 0; k < count; ++k) {
            if (start(k) != starts[k] || end(k) != ends[k] || type(k) != types[k])
                return false;
        }
        return true;
    }
    void fill(const int *starts, const int *ends, const quint8 *kinds)
    {
        const int n = count();
        if (n == 0)
            return;
        char *a = arrays();
        if (wideColumns) {
            // Wide columns are already ints and are copied as they are; narrow ones are converted
            // one by one.
            std::memcpy(a, starts, size_t(n) * 4);
            std::memcpy(a + size_t(capacity) * 4, ends, size_t(n) * 4);
        } else {
            auto *s = reinterpret_cast<quint16 *>(a);
            for (int k = 0; k < n; ++k) {
                s[k] = quint16(starts[k]);
                s[capacity + k] = quint16(ends[k]);
            }
        }
        std::memcpy(types(), kinds, size_t(n));
    }
};

bool LineInfo::fitsLatin1(QStringView text)
{
    // In pieces without an early exit inside, which the compiler turns into
    // vector code; a long line still stops at the first piece that fails.
    constexpr qsizetype PIECE = 256;
    // Example: a piece holding U+00C4 ORs to at most 0xFF and passes, while one holding U+20AC
    // sets bits above 0xFF and the whole text fails.
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype at = 0; at < n; at += PIECE) {
        const qsizetype end = std::min(n, at + PIECE);
        char16_t high = 0;
        for (qsizetype i = at; i < end; ++i)
            high |= s[i];
        if (high > 0xFF)
            return false;
    }
    return true;
}

void *LineInfo::operator new(std::size_t size)
{
    // The sized delete hands the size back to NodeHeap::release, so no per-record header is
    // needed.
    return arbolex::NodeHeap::allocate(size);
}

void LineInfo::operator delete(void *p, std::size_t size) noexcept
{
    arbolex::NodeHeap::release(p, size);
}

LineInfo::LineInfo(QStringView text)
{
    setData(text);
}

LineInfo::LineInfo(TextBlock *block, quint32 offset, int length, bool wide)
{
    setText(block, offset, length, wide);
}

LineInfo::~LineInfo()
{
    // The block may also hold other lines' characters, so only this record's reference is dropped.
    if (m_block)
        m_block->deref();
    Deco::destroy(m_deco);
}

void LineInfo::setText(TextBlock *block, quint32 offset, int length, bool wide, bool kept)
{
    static_assert(sizeof(LineInfo) == 24, "a large document has millions of line records");
    // Text goes at the start of a block of its own or into one of at most a
    // mebibyte (see LineList): its offset always fits.
    Q_ASSERT(offset < (1u << 31));
    // The old block's reference is dropped first, so callers copying from it must finish before
    // calling here.
    if (m_block)
        m_block->deref();
    m_block = block;
    m_offset = offset;
    // Kept bytes need a block to live in, so a null block clears the flag.
    m_kept = kept && block;
    // Keeps the end state and scanned flag and replaces length and form; a length of at most
    // MAX_LENGTH always fits LENGTH_MASK.
    m_bits = (m_bits & (COMMENT_BIT | LITERAL_BIT | SCANNED_BIT)) | quint32(length) | (wide ? WIDE_BIT : 0u);
}

const char *LineInfo::bytes() const
{
    // Null for an empty line; data and text return early on length 0, so they never read through
    // it.
    return m_block ? m_block->data() + m_offset : nullptr;
}

QString LineInfo::data() const
{
    const int n = length();
    if (n == 0)
        return QString(QLatin1StringView("", qsizetype(0)));
    if (isLatin1())
        return QString::fromLatin1(bytes(), n);
    return QString(reinterpret_cast<const QChar *>(bytes()), n);
}

LineView LineInfo::text() const
{
    const int n = length();
    if (n == 0)
        return LineView();
    // LineView receives the stored form directly, so Latin-1 text is read without widening.
    if (isLatin1())
        return LineView(bytes(), n);
    return LineView(reinterpret_cast<const char16_t *>(bytes()), n);
}

QChar LineInfo::charAt(int i) const
{
    if (isLatin1())
        return QChar(uchar(bytes()[i]));
    return QChar(reinterpret_cast<const char16_t *>(bytes())[i]);
}

void LineInfo::setData(QStringView text)
{
    // Checked before anything changes, so a throw leaves the record as it was.
    if (text.size() > MAX_LENGTH)
        throw std::length_error("line too long");
    const int n = int(text.size());
    if (n == 0) {
        setText(nullptr, 0, 0, false);
        return;
    }
    // One character above 0xFF makes the whole line UTF-16, doubling its bytes.
    const bool latin1 = LineInfo::fitsLatin1(text);
    TextBlock *block = TextBlock::create(latin1 ? n : qsizetype(n) * 2);
    if (latin1) {
        char *out = block->data();
        for (int i = 0; i < n; ++i)
            out[i] = char(text[i].unicode());
    } else {
        std::memcpy(block->data(), text.utf16(), size_t(n) * 2);
    }
    // The kept argument defaults to false, so kept bytes are dropped while end state and runs
    // stay.
    setText(block, 0, n, !latin1);
}

void LineInfo::replace(int column, int removed, QStringView inserted)
{
    const int n = length();
    // The subtraction form avoids overflow in column + removed; e.g. n = 10, column 8, removed 3
    // throws, since 3 > 2.
    if (column < 0 || removed < 0 || column > n || removed > n - column)
        throw std::out_of_range("no such characters in the line");
    // Computed in 64 bits so that a huge inserted view cannot wrap.
    const qint64 grown = qint64(n) - removed + inserted.size();
    if (grown > MAX_LENGTH)
        throw std::length_error("line too long");
    const int size = int(grown);
    const int tail = n - column - removed;
    // A line already stored as UTF-16 stays so, even when the characters above 0xFF are the ones
    // removed.
    const bool wide = !isLatin1() || !fitsLatin1(inserted);
    const qsizetype unit = wide ? 2 : 1;
    const auto put = [&](char *out) {
        // inserted, at column of out (already laid out in the line's form)
        if (inserted.isEmpty())
            return;
        if (wide) {
            std::memcpy(out + qsizetype(column) * 2, inserted.utf16(), size_t(inserted.size()) * 2);
        } else {
            for (qsizetype i = 0; i < inserted.size(); ++i)
                out[column + i] = char(inserted[i].unicode());
        }
    };
    // Edits in place only when nothing else references the block, the form stays and the new size
    // fits the capacity past m_offset. E.g. replace(3, 2, "abc") on a 10-character Latin-1 line in
    // its own 26-byte block gives size 11, and the 5-character tail moves from column 5 to 6.
    if (m_block && !m_block->isShared() && wide == !isLatin1()
        && qsizetype(size) * unit <= m_block->capacity() - qsizetype(m_offset)) {
        char *out = m_block->data() + m_offset;
        // The tail moves first so that writing inserted cannot overwrite characters still waiting
        // to be moved.
        std::memmove(out + (qsizetype(column) + inserted.size()) * unit, out + qsizetype(column + removed) * unit,
                     size_t(tail) * size_t(unit));
        put(out);
        m_bits = (m_bits & ~LENGTH_MASK) | quint32(size);
        // The text no longer matches the kept bytes, and the tail may have been written over them.
        m_kept = false;
        return;
    }
    // An empty result frees the storage instead of allocating an empty block.
    if (size == 0) {
        setText(nullptr, 0, 0, false);
        return;
    }
    // Storage of the record's own, an eighth larger than the line.
    const qsizetype room = qsizetype(size) + std::max<qsizetype>(16, size / 8);
    TextBlock *block = TextBlock::create(std::min<qsizetype>(room, MAX_LENGTH) * unit);
    char *out = block->data();
    const char *in = bytes();
    const auto copy = [&](qsizetype to, qsizetype from, qsizetype count) {
        if (count <= 0)
            return;
        // Three cases: both sides narrow, both wide, or a Latin-1 line widened byte by byte into
        // UTF-16.
        if (!wide)
            std::memcpy(out + to, in + from, size_t(count));
        else if (!isLatin1())
            std::memcpy(out + to * 2, in + from * 2, size_t(count) * 2);
        else
            for (qsizetype i = 0; i < count; ++i)
                reinterpret_cast<char16_t *>(out)[to + i] = uchar(in[from + i]);
    };
    // Reads from the old block, whose reference setText releases only afterwards.
    copy(0, 0, column);
    put(out);
    copy(column + inserted.size(), column + removed, tail);
    setText(block, 0, size, wide);
}

qsizetype LineInfo::keptRoom(qsizetype count)
{
    qsizetype room = 1;
    // Takes one byte per seven bits of the count: 100 needs 1 byte and 200 needs 2, giving room
    // 101 and 202.
    for (quint64 n = quint64(count); n >= 0x80; n >>= 7)
        ++room;
    return room + count;
}

void LineInfo::putKept(char *at, QByteArrayView bytes)
{
    quint64 n = quint64(bytes.size());
    // Writes the lowest seven bits first, with the top bit marking that more follow; 200 becomes
    // 0xC8 then 0x01.
    for (; n >= 0x80; n >>= 7)
        *at++ = char(0x80 | (n & 0x7F));
    *at++ = char(n);
    if (!bytes.isEmpty())
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
}

QByteArrayView LineInfo::keptAt(const char *at)
{
    quint64 n = 0;
    int shift = 0;
    uchar c;
    // Reads until a byte without the top bit: 0xC8, 0x01 gives 72 + (1 << 7) = 200.
    do {
        c = uchar(*at++);
        n |= quint64(c & 0x7F) << shift;
        shift += 7;
    } while (c & 0x80);
    return QByteArrayView(at, qsizetype(n));
}

QByteArrayView LineInfo::keptBytes() const
{
    if (!m_kept)
        return QByteArrayView();
    // The length prefix sits right after the characters, textBytes() past the text start.
    return keptAt(bytes() + textBytes());
}

void LineInfo::setKeptBytes(QByteArrayView kept)
{
    // The characters and the bytes, together in storage of their own.
    const qsizetype text = textBytes();
    // Always a fresh block, so writing the bytes after the characters cannot clobber another line
    // that shares the old one.
    TextBlock *block = TextBlock::create(text + keptRoom(kept.size()));
    if (text > 0)
        std::memcpy(block->data(), bytes(), size_t(text));
    putKept(block->data() + text, kept);
    // The characters were copied above, before this call drops the old block's reference.
    setText(block, 0, length(), !isLatin1(), true);
}

int LineInfo::keyCt() const
{
    // A line without runs or tag has no Deco and reports no runs.
    return m_deco ? m_deco->count() : 0;
}

int LineInfo::keyStart(int k) const
{
    // No null check: valid k lies below keyCt(), which is 0 without a Deco.
    return m_deco->start(k);
}

int LineInfo::keyEnd(int k) const
{
    return m_deco->end(k);
}

int LineInfo::keyType(int k) const
{
    return m_deco->type(k);
}

void LineInfo::setDeco(Deco *deco)
{
    static_assert(sizeof(Deco) == 16, "a coloured line pays 16 bytes besides its runs");
    // Passing the current pointer does nothing, so reused storage is not freed under itself.
    if (deco != m_deco) {
        Deco::destroy(m_deco);
        m_deco = deco;
    }
}

void LineInfo::setRuns(bool inComment, bool inLiteral, int count, const int *starts, const int *ends, const quint8 *types)
{
    // Keeps length and form, marks the record scanned and stores the new end state, even when the
    // runs turn out unchanged.
    m_bits = (m_bits & (LENGTH_MASK | WIDE_BIT)) | SCANNED_BIT | (inComment ? COMMENT_BIT : 0u)
             | (inLiteral ? LITERAL_BIT : 0u);
    if (m_deco && m_deco->sameRuns(count, starts, ends, types))
        return;
    const int tag = tagValue();
    const bool hasColor = m_deco && m_deco->hasTagColor;
    const QRgb color = m_deco ? m_deco->tagColor : 0;
    // Nothing is left to keep, so the Deco goes and keyCt, tagValue and tagColor fall back to
    // their defaults.
    if (count == 0 && tag == 0 && !hasColor) {
        setDeco(nullptr);
        return;
    }
    bool wide = false;
    // Any column above 65535 makes both arrays 32-bit for every run.
    for (int k = 0; k < count && !wide; ++k)
        wide = ends[k] > 0xFFFF || starts[k] > 0xFFFF;
    // A line of many runs keeps its storage, with room to grow, from one
    // scan to the next.
    if (m_deco && count > MANY_RUNS && bool(m_deco->wideColumns) == wide && count <= m_deco->capacity
        && m_deco->capacity <= 2 * count) {
        m_deco->keyCt = quint32(count);
        m_deco->fill(starts, ends, types);
        return;
    }
    // Many runs get an eighth more room, so 2000 runs get capacity 2250. Tag and colour are copied
    // over before setDeco frees the old Deco.
    Deco *d = Deco::create(count, wide, count > MANY_RUNS ? count + count / 8 : count);
    d->tagValue = tag;
    d->tagColor = color;
    d->hasTagColor = hasColor;
    d->fill(starts, ends, types);
    setDeco(d);
}

void LineInfo::spliceRuns(int from, int to, int count, const int *starts, const int *ends, const quint8 *types,
                          int shift, bool inComment, bool inLiteral)
{
    const int old = keyCt();
    // from..to must lie within the present runs; the new count may be any non-negative number.
    if (from < 0 || to < from || to > old || count < 0)
        throw std::out_of_range("no such runs");
    const int total = old - (to - from) + count;
    bool wide = false;
    for (int k = 0; k < count && !wide; ++k)
        wide = ends[k] > 0xFFFF || starts[k] > 0xFFFF;
    // Ends ascend, so the last old run after the shift has the largest column kept behind, and
    // end(from - 1) the largest kept before.
    if (to < old)
        wide = wide || qint64(m_deco->end(old - 1)) + shift > 0xFFFF;
    if (from > 0)
        wide = wide || m_deco->end(from - 1) > 0xFFFF;
    m_bits = (m_bits & (LENGTH_MASK | WIDE_BIT)) | SCANNED_BIT | (inComment ? COMMENT_BIT : 0u)
             | (inLiteral ? LITERAL_BIT : 0u);
    // In-place splicing needs the same width and room for total; e.g. 10 runs with from 3, to 5
    // and 4 new ones give total 12.
    if (m_deco && bool(m_deco->wideColumns) == wide && total <= m_deco->capacity) {
        // In place: the runs behind move over (and on by shift columns),
        // the new ones go between.
        Deco *d = m_deco;
        // Continuing that example, runs 5..9 go to slots 7..11; moveRuns reads the old count of
        // 10, so keyCt changes only after it.
        d->moveRuns(to, from + count);
        d->keyCt = quint32(total);
        // Only the moved runs shift; the new ones already carry their final columns.
        d->shiftRuns(from + count, total, shift);
        for (int k = 0; k < count; ++k)
            d->set(from + k, starts[k], ends[k], types[k]);
        return;
    }
    const int tag = tagValue();
    const bool hasColor = m_deco && m_deco->hasTagColor;
    const QRgb color = m_deco ? m_deco->tagColor : 0;
    if (total == 0 && tag == 0 && !hasColor) {
        setDeco(nullptr);
        return;
    }
    // Room to grow: a line that is edited run by run is edited again.
    Deco *d = Deco::create(total, wide, total + total / 8 + 4);
    d->tagValue = tag;
    d->tagColor = color;
    d->hasTagColor = hasColor;
    // Copies from the old Deco, which stays alive until setDeco frees it below.
    for (int k = 0; k < from; ++k)
        d->set(k, m_deco->start(k), m_deco->end(k), quint8(m_deco->type(k)));
    for (int k = 0; k < count; ++k)
        d->set(from + k, starts[k], ends[k], types[k]);
    for (int k = to; k < old; ++k)
        d->set(from + count + (k - to), m_deco->start(k) + shift, m_deco->end(k) + shift, quint8(m_deco->type(k)));
    setDeco(d);
}

LineInfo::Deco *LineInfo::ensureDeco()
{
    // Creates a header without runs, to hold a tag or colour on an uncoloured line.
    if (!m_deco)
        m_deco = Deco::create(0, false);
    return m_deco;
}

int LineInfo::tagValue() const
{
    return m_deco ? m_deco->tagValue : 0;
}

void LineInfo::setTagValue(int value)
{
    // Untagging a line that has no Deco allocates nothing; an existing Deco stays until setRuns
    // finds no runs, tag or colour left.
    if (value == 0 && !m_deco)
        return;
    ensureDeco()->tagValue = value;
}

QColor LineInfo::tagColor() const
{
    return m_deco && m_deco->hasTagColor ? QColor::fromRgb(m_deco->tagColor) : QColor();
}

void LineInfo::setTagColor(const QColor &color)
{
    if (!color.isValid() && !m_deco)
        return;
    Deco *d = ensureDeco();
    // An invalid colour clears the flag, and tagColor then returns an invalid QColor.
    d->hasTagColor = color.isValid();
    d->tagColor = color.isValid() ? color.rgb() : 0;
}
