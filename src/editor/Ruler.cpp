#include "editor/Ruler.h"

#include "editor/LineMan.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

Ruler::Ruler(const LineMan *lines) : m_lines(lines) {}

Ruler::~Ruler() = default;

void Ruler::setFontMetrics(const QFontMetricsF &metrics)
{
    std::lock_guard lock(m_mutex);
    if (m_metrics && *m_metrics == metrics)
        return;
    m_metrics = std::make_unique<QFontMetricsF>(metrics);
    QFontMetricsF *fm = m_metrics.get();
    m_width = [fm](const QString &text, int length) {
        // The prefix as it lies in the line (see LONG_LINE): measuring with
        // a length still analyses all of the string it is given, so a long
        // line is cut a little after the prefix.
        const qsizetype size = text.size();
        const qsizetype extent = size <= LONG_LINE ? size : std::min<qsizetype>(size, qsizetype(length) + CONTEXT);
        if (extent == size)
            return fm->horizontalAdvance(text, length);
        return fm->horizontalAdvance(QString::fromRawData(text.constData(), extent), length);
    };
    lineLast = -1;
}

void Ruler::setWidthFunction(WidthFunction width)
{
    std::lock_guard lock(m_mutex);
    m_metrics.reset();
    m_width = std::move(width);
    lineLast = -1;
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
        lineLast = -1;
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
    if (lineLast >= first && lineLast <= last)
        lineLast = -1;
}

void Ruler::invalidate()
{
    std::lock_guard lock(m_mutex);
    lineLast = -1;
}

QString Ruler::detabbed(QStringView s, int tabSize)
{
    if (!s.contains(u'\t'))
        return s.toString();
    if (tabSize < 1)
        tabSize = 4;
    QString out;
    out.reserve(s.size() + 16);
    for (QChar c : s) {
        if (c == u'\t')
            out.append(QString(tabSize - out.size() % tabSize, u' '));
        else
            out.append(c);
    }
    return out;
}

void Ruler::fillBuffers(int line)
{
    before = m_lines->getString(line);
    hasTabs = before.contains(u'\t');
    m_columns.clear();
    if (hasTabs) {
        after.clear();
        m_columns.reserve(size_t(before.size()) + 1);
        for (QChar c : before) {
            m_columns.push_back(int(after.size()));
            if (c == u'\t')
                after.append(QString(m_tabSize - after.size() % m_tabSize, u' '));
            else
                after.append(c);
        }
        m_columns.push_back(int(after.size()));
    } else {
        after = before;
    }
    m_widths.clear();
    lineLast = line;
}

int Ruler::expandedColumn(int column) const
{
    if (column >= before.size())
        return int(after.size());
    return hasTabs ? m_columns[size_t(column)] : column;
}

int Ruler::prefixWidth(int expandedLength)
{
    if (expandedLength <= 0)
        return 0;
    auto it = m_widths.constFind(expandedLength);
    if (it != m_widths.constEnd())
        return *it;
    const int w = int(std::lround(m_width(after, expandedLength)));
    m_widths.insert(expandedLength, w);
    return w;
}

int Ruler::length(int line, int column)
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return -1;
    if (column <= 0)
        return 0;
    if (line != lineLast)
        fillBuffers(line);
    return prefixWidth(expandedColumn(column));
}

TextPosition Ruler::position(int line, int x)
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return TextPosition(0, 0, 0);
    if (line != lineLast)
        fillBuffers(line);
    if (x <= 0)
        return TextPosition(line, 0, 0);
    // The first boundary at or right of x: widen the range from the start of
    // the line until it holds x (prefix widths never shrink as the prefix
    // grows), then halve it.
    const int size = int(before.size());
    int low = 0;
    int high = std::min(size, 64);
    while (high < size && boundaryWidth(high) < x) {
        low = high + 1;
        high = int(std::min<qint64>(size, qint64(high) * 2));
    }
    if (boundaryWidth(high) < x)
        return TextPosition(line, high, boundaryWidth(high));
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (boundaryWidth(mid) >= x)
            high = mid;
        else
            low = mid + 1;
    }
    const int right = boundaryWidth(low);
    if (low > 0) {
        const int left = boundaryWidth(low - 1);
        if (x - left <= right - x)
            return TextPosition(line, low - 1, left);
    }
    return TextPosition(line, low, right);
}

int Ruler::width(const QString &expanded, int length) const
{
    std::lock_guard lock(m_mutex);
    if (!m_width)
        return -1;
    if (length <= 0)
        return 0;
    return int(std::lround(m_width(expanded, std::min(length, int(expanded.size())))));
}
