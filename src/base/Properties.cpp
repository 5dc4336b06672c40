/*
 * Parses properties text into the table and reads it from a device or a file. loadFile opens the
 * file, and load(QIODevice&) decodes the device's bytes as Latin-1 and hands the text to
 * load(const QString&). That parser splits physical lines, joins continued ones, splits each
 * logical line into key and value, unescapes both and passes them to setValue. Loading adds to
 * what the table already holds. setValue and remove keep m_values and the first-appearance order
 * in m_keys in step.
 */
#include "base/Properties.h"

#include <QFile>
#include <QIODevice>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\f'; }

// Removes escapes from a key or value.
QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        // A lone backslash at the very end is dropped; any other unescaped character is copied.
        if (c != u'\\' || i + 1 >= s.size()) {
            if (c != u'\\')
                out += c;
            continue;
        }
        c = s[++i];
        switch (c.unicode()) {
        case 't': out += u'\t'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 'f': out += u'\f'; break;
        case 'u': {
            char16_t code = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < s.size()) {
                const char16_t h = s[i + 1].unicode();
                const int d = (h >= u'0' && h <= u'9') ? h - u'0'
                              : (h >= u'a' && h <= u'f') ? h - u'a' + 10
                              : (h >= u'A' && h <= u'F') ? h - u'A' + 10
                                                         : -1;
                if (d < 0)
                    break;
                code = char16_t(code * 16 + d);
                ++digits;
                ++i;
            }
            if (digits == 4)
                out += QChar(code);
            else
                out += QStringLiteral("\\u") + s.mid(i - digits + 1, digits).toString(); // malformed: keep as written
            break;
        }
        default: out += c; break;
        }
    }
    return out;
}

// True when the line ends in an odd number of backslashes (a continuation).
bool continues(QStringView line)
{
    qsizetype n = 0;
    for (qsizetype i = line.size() - 1; i >= 0 && line[i] == u'\\'; --i)
        ++n;
    // Only an odd count continues: two trailing backslashes are one escaped backslash.
    return n % 2 == 1;
}

} // namespace

void Properties::setValue(const QString &key, const QString &value)
{
    // A repeated key keeps its first place in m_keys; only its value changes.
    if (!m_values.contains(key))
        m_keys.append(key);
    m_values.insert(key, value);
}

void Properties::remove(const QString &key)
{
    if (m_values.remove(key))
        m_keys.removeOne(key);
}

void Properties::clear()
{
    m_values.clear();
    m_keys.clear();
}

int Properties::load(const QString &text)
{
    int count = 0;
    const QStringView all(text);
    qsizetype pos = 0;
    QString logical;
    // The <= gives an empty text, or one ending in a line end, one more pass on an empty last
    // line, where atEnd ends the loop.
    while (pos <= all.size()) {
        // Next physical line (LF, CR or CRLF).
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        QStringView line = all.mid(pos, end - pos);
        const bool atEnd = end >= all.size();
        pos = end + 1;
        if (!atEnd && all[end] == u'\r' && pos < all.size() && all[pos] == u'\n')
            ++pos;

        qsizetype lead = 0;
        while (lead < line.size() && isBlank(line[lead]))
            ++lead;
        line = line.mid(lead);
        // Blank and comment lines are skipped only at the start of a logical line; a continued
        // line beginning with "#" belongs to the value.
        if (logical.isEmpty()) {
            if (line.isEmpty() || line[0] == u'#' || line[0] == u'!') {
                if (atEnd)
                    break;
                continue;
            }
        }
        // The backslash is dropped and the next line, stripped of leading blanks, is appended; on
        // the last line the entry simply ends there.
        if (continues(line) && !atEnd) {
            logical += line.left(line.size() - 1);
            continue;
        }
        logical += continues(line) ? line.left(line.size() - 1) : line;

        // Split the logical line into key and value.
        const QStringView l(logical);
        qsizetype k = 0;
        while (k < l.size()) {
            const QChar c = l[k];
            if (c == u'\\') {
                // An escaped character never ends the key; k may step one past the end, hence the
                // qMin.
                k += 2;
                continue;
            }
            if (c == u'=' || c == u':' || isBlank(c))
                break;
            ++k;
        }
        const qsizetype keyEnd = qMin(k, l.size());
        // Blanks, at most one "=" or ":" and more blanks are skipped: "a = b" and "a:b" give key
        // "a", "a b = c" gives value "b = c".
        qsizetype v = keyEnd;
        while (v < l.size() && isBlank(l[v]))
            ++v;
        if (v < l.size() && (l[v] == u'=' || l[v] == u':'))
            ++v;
        while (v < l.size() && isBlank(l[v]))
            ++v;
        setValue(unescape(l.left(keyEnd)), unescape(l.mid(v)));
        ++count;
        logical.clear();
        if (atEnd)
            break;
    }
    return count;
}

bool Properties::load(QIODevice &device)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = device.readAll();
    // True whenever the device opened, even when no entry was read.
    load(QString::fromLatin1(bytes));
    return true;
}

bool Properties::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return load(file);
}
