#include "editor/Ruler.h"

#include "editor/DirectionMarks.h"
#include "editor/LineInfo.h"
#include "editor/LineMan.h"

#include "arbolex/util/SurrogatePairs.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Lines whose measures are kept at most (a page of rows and then some).
constexpr int MAX_ENTRIES = 256;
// A block may grow by this many characters to keep a character whole.
constexpr int BLOCK_SLACK = 32;

int rounded(double w)
{
    return int(std::lround(w));
}
} // namespace

Ruler::Ruler(LineMan *lines) : m_lines(lines)
{
    if (m_lines)
        m_lines->addListener(this);
}

Ruler::~Ruler()
{
    if (m_lines)
        m_lines->removeListener(this);
}

void Ruler::linesInserted(int, int)
{
    invalidate();
}

void Ruler::linesRemoved(int, int)
{
    invalidate();
}

void Ruler::linesReplaced()
{
    invalidate();
}

void Ruler::setFontMetrics(const QFontMetricsF &metrics)
{
    std::lock_guard lock(m_mutex);
    if (m_metrics && *m_metrics == metrics)
        return;
    m_metrics = std::make_unique<QFontMetricsF>(metrics);
    QFontMetricsF *fm = m_metrics.get();
    m_width = [fm](const QString &text, int length) {
        // The view draws direction controls as marks: the width is that of
        // what it draws.
        for (QChar c : text) {
            if (DirectionMarks::isDirectionControl(c.unicode()))
                return fm->horizontalAdvance(DirectionMarks::marked(text), length);
        }
        return fm->horizontalAdvance(text, length);
    };
    checkAdvances(metrics);
    m_entries.clear();
}

void Ruler::checkAdvances(const QFontMetricsF &fm)
{
    m_advance.fill(0);
    QString all;
    for (int c = 0x20; c < 0x100; ++c) {
        if ((c > 0x7E && c < 0xA0) || c == 0xAD) // controls and the soft hyphen
            continue;
        if (!fm.inFont(QChar(c)))
            continue;
        const qreal a = fm.horizontalAdvance(QChar(c)) * 64;
        const qint64 whole = qRound64(a);
        if (whole <= 0 || whole > (1 << 20) || std::abs(a - double(whole)) > 1e-6)
            continue;
        m_advance[size_t(c)] = qint32(whole);
        all += QChar(c);
    }
    m_asciiAdvance = m_advance[u' '];
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (m_advance[size_t(c)] != m_asciiAdvance)
            m_asciiAdvance = 0;
    }
    // The advances add up to the width of a text only when the font sets
    // these characters side by side unchanged (no kerning, no ligatures):
    // check on texts that would show it, else measure every block.
    QString reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    const QString pairs = QStringLiteral("AVATAWAYToTaTeTyLTLVLYPAFAVaWaYafifjflffiffl r. y, Wo\u00c0V\u00e9t");
    for (const QString &s : {all, reversed, pairs}) {
        qint64 sum = 0;
        bool known = true;
        for (QChar c : s) {
            known = known && c.unicode() < 256 && m_advance[c.unicode()] > 0;
            sum += c.unicode() < 256 ? m_advance[c.unicode()] : 0;
        }
        if (known && std::abs(fm.horizontalAdvance(s) * 64 - double(sum)) > 0.5) {
            m_advance.fill(0);
            m_asciiAdvance = 0;
            return;
        }
    }
}

void Ruler::setWidthFunction(WidthFunction width)
{
    std::lock_guard lock(m_mutex);
    m_metrics.reset();
    m_width = std::move(width);
    m_advance.fill(0);
    m_asciiAdvance = 0;
    m_entries.clear();
}

bool Ruler::hasMetrics() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_width);
}

void Ruler::setTabSize(int size)
{
    if (size < 1)
        size = 4;
    std::lock_guard lock(m_mutex);
    if (size != m_tabSize) {
        m_tabSize = size;
        m_entries.clear();
    }
}

int Ruler::getTabSize() const
{
    std::lock_guard lock(m_mutex);
    return m_tabSize;
}

void Ruler::invalidate(int first, int last)
{
    std::lock_guard lock(m_mutex);
    if (last - first < 64) {
        for (int line = first; line <= last; ++line)
            m_entries.remove(line);
        return;
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key() >= first && it.key() <= last)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void Ruler::invalidate()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void Ruler::textChanged(int line, int column)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(line);
    if (it == m_entries.end())
        return;
    Entry &e = *it;
    const LineInfo *li = m_lines && line < m_lines->size() ? m_lines->getLineInfo(line) : nullptr;
    const LineView text = li ? li->text() : LineView();
    if (!e.isLong || !isLong(text.size())) {
        m_entries.erase(it);
        return;
    }
    // A block stays when every character it holds, and the one after it
    // (which decided where it ends), lie before the change.
    while (!e.blocks.empty() && e.blocks.back().end >= column)
        e.blocks.pop_back();
    if (e.current >= int(e.blocks.size()))
        e.current = -1;
    e.record = li;
    e.data = text.latin1();
    e.size = text.size();
}

QString Ruler::detabbed(QStringView s, int tabSize)
{
    if (!s.contains(u'\t'))
        return s.toString();
    if (tabSize < 1)
        tabSize = 4;
    QString out;
    out.reserve(s.size() + 16);
    qsizetype seconds = 0; // second halves of pairs so far: they take no column
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\t') {
            out.append(QString(tabSize - (out.size() - seconds) % tabSize, u' '));
        } else {
            if (i > 0 && arbolex::endsPair(s[i - 1].unicode(), c.unicode()))
                ++seconds;
            out.append(c);
        }
    }
    return out;
}

Ruler::Entry &Ruler::entryFor(int line, LineView *text)
{
    const LineInfo *li = nullptr;
    if (m_lines && line >= 0 && line < m_lines->size()) {
        try {
            li = m_lines->getLineInfo(line);
        } catch (const std::out_of_range &) {
            li = nullptr;
        }
    }
    *text = li ? li->text() : LineView();
    auto it = m_entries.find(line);
    if (it != m_entries.end()) {
        // A line measured in whole keeps its measures until it is said to
        // have changed; a long one is read in place, so it must be the same text.
        if (!it->isLong || (it->record == li && it->data == text->latin1() && it->size == text->size()))
            return *it;
        m_entries.erase(it);
    }
    if (m_entries.size() >= MAX_ENTRIES)
        m_entries.clear();
    Entry &e = m_entries[line];
    e.record = li;
    e.data = text->latin1();
    e.size = text->size();
    e.isLong = isLong(text->size());
    if (!e.isLong)
        fillShort(e, *text);
    else
        e.blocks.reserve(size_t(text->size() / BLOCK) + 1); // one allocation, not a copy at every doubling
    return e;
}

void Ruler::expandInto(Entry &e, const LineView &text, int start, int end, int column, int pairs)
{
    e.after.clear();
    e.columns.clear();
    e.widths.clear();
    e.hasTabs = false;
    for (int i = start; i < end && !e.hasTabs; ++i)
        e.hasTabs = text.at(i) == u'\t';
    if (!e.hasTabs) {
        e.after = text.isLatin1() ? QString::fromLatin1(text.latin1() + start, end - start)
                                  : QString(reinterpret_cast<const QChar *>(text.utf16() + start), end - start);
        return;
    }
    e.columns.reserve(size_t(end - start) + 1);
    e.after.reserve(end - start + 16);
    // Tab stops count characters: the second half of a pair takes no column.
    qsizetype seconds = pairs;
    for (int i = start; i < end; ++i) {
        e.columns.push_back(int(e.after.size()));
        const QChar c = text.at(i);
        if (c == u'\t') {
            e.after.append(QString(m_tabSize - int((column + e.after.size() - seconds) % m_tabSize), u' '));
        } else {
            if (text.splitsPair(i))
                ++seconds;
            e.after.append(c);
        }
    }
    e.columns.push_back(int(e.after.size()));
}

void Ruler::fillShort(Entry &e, const LineView &text)
{
    e.before = text.toString();
    expandInto(e, text, 0, int(text.size()), 0, 0);
}

double Ruler::prefix(Entry &e, int expandedLength)
{
    if (expandedLength <= 0)
        return 0;
    auto it = e.widths.constFind(expandedLength);
    if (it != e.widths.constEnd())
        return *it;
    const double w = m_width(e.after, expandedLength);
    e.widths.insert(expandedLength, w);
    return w;
}

// ---------------------------------------------------------------- long lines

bool Ruler::fastWidth(const LineView &text, int start, int end, double *width) const
{
    if (!m_metrics || m_advance[u' '] == 0)
        return false;
    qint64 sum = 0;
    if (text.isLatin1()) {
        const auto *s = reinterpret_cast<const uchar *>(text.latin1());
        if (m_asciiAdvance > 0) {
            // Printable ASCII alone, all as wide as each other (a fixed-pitch font).
            uchar outside = 0;
            for (int i = start; i < end; ++i)
                outside |= uchar(uchar(s[i] - 0x20) > 0x5E);
            if (!outside) {
                *width = double(qint64(m_asciiAdvance) * (end - start)) / 64;
                return true;
            }
        }
        for (int i = start; i < end; ++i) {
            const qint32 a = m_advance[s[i]];
            if (a == 0)
                return false;
            sum += a;
        }
    } else {
        const char16_t *s = text.utf16();
        for (int i = start; i < end; ++i) {
            const qint32 a = s[i] < 256 ? m_advance[s[i]] : 0;
            if (a == 0)
                return false;
            sum += a;
        }
    }
    *width = double(sum) / 64;
    return true;
}

void Ruler::addBlock(Entry &e, const LineView &text)
{
    Block b;
    if (!e.blocks.empty()) {
        const Block &p = e.blocks.back();
        b.start = p.end;
        b.column = p.column + p.columns;
        b.x = p.x + p.width;
        b.pairs = p.pairs + int(text.pairsIn(p.start, p.end));
    }
    const int size = int(text.size());
    b.end = std::min(size, b.start + BLOCK);
    for (int k = 0; b.end < size && k < BLOCK_SLACK; ++k, ++b.end) {
        if (!text.splitsPair(b.end) && !text.at(b.end).isMark())
            break;
    }
    // Text in characters of known advance adds up (a tab has none); the rest
    // is measured as the view lays it out.
    if (fastWidth(text, b.start, b.end, &b.width)) {
        b.columns = b.end - b.start;
    } else {
        expandInto(e, text, b.start, b.end, b.column, b.pairs);
        b.columns = int(e.after.size());
        b.width = m_width(e.after, b.columns);
        e.current = int(e.blocks.size());
    }
    e.blocks.push_back(b);
}

void Ruler::ensureBlocksTo(Entry &e, const LineView &text, int column)
{
    while (e.blocks.empty() || (e.blocks.back().end <= column && e.blocks.back().end < text.size()))
        addBlock(e, text);
}

void Ruler::ensureBlocksToX(Entry &e, const LineView &text, double x)
{
    while (e.blocks.empty() || (e.blocks.back().x + e.blocks.back().width < x && e.blocks.back().end < text.size()))
        addBlock(e, text);
}

int Ruler::blockOf(const Entry &e, int column) const
{
    const auto it = std::upper_bound(e.blocks.begin(), e.blocks.end(), column,
                                     [](int c, const Block &b) { return c < b.start; });
    return std::max(0, int(it - e.blocks.begin()) - 1);
}

void Ruler::loadBlock(Entry &e, const LineView &text, int b)
{
    if (e.current == b)
        return;
    const Block &block = e.blocks[size_t(b)];
    expandInto(e, text, block.start, block.end, block.column, block.pairs);
    e.current = b;
}

double Ruler::widthAt(Entry &e, const LineView &text, int b, int column)
{
    const Block &block = e.blocks[size_t(b)];
    if (column <= block.start)
        return block.x;
    if (column >= block.end)
        return block.x + block.width;
    loadBlock(e, text, b);
    const int local = column - block.start;
    return block.x + prefix(e, e.hasTabs ? e.columns[size_t(local)] : local);
}

double Ruler::lineWidth(Entry &e, const LineView &text)
{
    ensureBlocksTo(e, text, int(text.size()));
    return e.blocks.back().x + e.blocks.back().width;
}

// ---------------------------------------------------------------- questions

int Ruler::length(int line, int column)
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return -1;
    if (column <= 0)
        return 0;
    LineView text;
    Entry &e = entryFor(line, &text);
    if (!e.isLong) {
        const int expanded = column >= e.before.size() ? int(e.after.size())
                                                      : (e.hasTabs ? e.columns[size_t(column)] : column);
        return rounded(prefix(e, expanded));
    }
    if (column >= text.size())
        return rounded(lineWidth(e, text));
    ensureBlocksTo(e, text, column);
    return rounded(widthAt(e, text, blockOf(e, column), column));
}

TextPosition Ruler::position(int line, int x)
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return TextPosition(0, 0, 0);
    LineView text;
    Entry &e = entryFor(line, &text);
    if (x <= 0)
        return TextPosition(line, 0, 0);

    // The first boundary at or right of x, between columns low and high
    // (prefix widths never shrink as the prefix grows), and the one before it.
    int low = 0;
    int high = 0;
    std::function<int(int)> at;
    if (!e.isLong) {
        const int size = int(e.before.size());
        at = [&e, size, this](int c) {
            return rounded(prefix(e, c >= size ? int(e.after.size()) : (e.hasTabs ? e.columns[size_t(c)] : c)));
        };
        // Widen the range from the start of the line until it holds x, then halve it.
        high = std::min(size, 64);
        while (high < size && at(high) < x) {
            low = high + 1;
            high = int(std::min<qint64>(size, qint64(high) * 2));
        }
    } else {
        ensureBlocksToX(e, text, x);
        // The first block whose right edge reaches x.
        const auto it = std::partition_point(e.blocks.begin(), e.blocks.end(),
                                             [x](const Block &b) { return rounded(b.x + b.width) < x; });
        if (it == e.blocks.end()) {
            const Block &last = e.blocks.back();
            return TextPosition(line, last.end, rounded(last.x + last.width));
        }
        const int b = int(it - e.blocks.begin());
        at = [&e, &text, b, this](int c) { return rounded(widthAt(e, text, b, c)); };
        low = it->start;
        high = it->end;
    }
    if (at(high) < x)
        return TextPosition(line, high, at(high));
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (at(mid) >= x)
            high = mid;
        else
            low = mid + 1;
    }
    // The width up to any column of the line (a long line's may lie outside block b).
    const auto measure = [&](int c) {
        if (!e.isLong)
            return at(c);
        ensureBlocksTo(e, text, c);
        return rounded(widthAt(e, text, blockOf(e, c), c));
    };
    // The nearer of the boundaries left and right of x, the left one on a tie.
    const auto nearer = [line, x](int leftColumn, int left, int rightColumn, int right) {
        return x - left <= right - x ? TextPosition(line, leftColumn, left) : TextPosition(line, rightColumn, right);
    };
    const int right = at(low);
    TextPosition found(line, low, right);
    if (low > 0 && right > x)
        found = nearer(low - 1, measure(low - 1), low, right);
    // A boundary between the two halves of a character is none: take the
    // nearer of that character's two sides.
    if (text.splitsPair(found.column))
        found = nearer(found.column - 1, measure(found.column - 1), found.column + 1, measure(found.column + 1));
    return found;
}

std::vector<Ruler::Block> Ruler::blocksIn(int line, int left, int right, std::vector<QString> *texts)
{
    std::lock_guard lock(m_mutex);
    std::vector<Block> found;
    if (!m_width)
        return found;
    LineView text;
    Entry &e = entryFor(line, &text);
    if (!e.isLong)
        return found;
    ensureBlocksToX(e, text, right);
    auto it = std::partition_point(e.blocks.begin(), e.blocks.end(),
                                   [left](const Block &b) { return b.x + b.width <= left; });
    for (; it != e.blocks.end() && it->x < right; ++it) {
        found.push_back(*it);
        if (texts) {
            loadBlock(e, text, int(it - e.blocks.begin()));
            texts->push_back(e.after);
        }
    }
    return found;
}

int Ruler::width(const QString &expanded, int length) const
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return -1;
    if (length <= 0)
        return 0;
    return rounded(m_width(expanded, std::min(length, int(expanded.size()))));
}
