#include "arbolex/om/ErrorMsg.h"

#include <cstring>

namespace arbolex {

namespace {

// "Line L, Column C: " (or "Line L: ") into head, which holds 48 units;
// returns their number.
template <typename Unit>
int writeHead(Unit *head, int line, int column)
{
    int n = 0;
    const auto put = [&](const char *s) {
        while (*s)
            head[n++] = Unit(*s++);
    };
    const auto number = [&](int v) {
        char digits[12];
        int k = 0;
        unsigned u = unsigned(v);
        do {
            digits[k++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        while (k)
            head[n++] = Unit(digits[--k]);
    };
    put("Line ");
    number(line);
    if (column > 0) {
        put(", Column ");
        number(column);
    }
    put(": ");
    return n;
}

} // namespace

QString ErrorMsg::toString() const
{
    // Written into one string with no passes of formatting: a parse may
    // report hundreds of thousands of problems, and each is shown and
    // written out in this form.
    if (m_line <= 0)
        return m_text;
    char16_t head[48];
    const int n = writeHead(head, m_line, m_column);
    QString s(n + m_text.size(), Qt::Uninitialized);
    std::memcpy(s.data(), head, size_t(n) * sizeof(char16_t));
    std::memcpy(s.data() + n, m_text.constData(), size_t(m_text.size()) * sizeof(QChar));
    return s;
}

void ErrorMsg::appendUtf8Line(QByteArray &out) const
{
    if (m_line > 0) {
        char head[48];
        out.append(head, writeHead(head, m_line, m_column));
    }
    // Texts are nearly always ASCII: those are copied byte for byte, the
    // rest converted as toUtf8() does.
    const char16_t *u = reinterpret_cast<const char16_t *>(m_text.utf16());
    const qsizetype size = m_text.size();
    const qsizetype at = out.size();
    out.resize(at + size);
    char *dst = out.data() + at;
    char16_t all = 0;
    for (qsizetype i = 0; i < size; ++i) {
        all |= u[i];
        dst[i] = char(u[i]);
    }
    if (all >= 0x80) {
        out.truncate(at);
        out.append(QStringView(m_text).toUtf8());
    }
    out.append('\n');
}

void ErrorMsg::appendUtf8Lines(const QList<ErrorMsg> &errors, QByteArray &out)
{
    // Sized once for the lot as if every text were ASCII (nearly always
    // so); a text that is not adds the room it lacks.
    qsizetype at = out.size();
    qsizetype room = at;
    for (const ErrorMsg &e : errors)
        room += 48 + e.m_text.size() + 1;
    out.resize(room);
    char *base = out.data();
    for (const ErrorMsg &e : errors) {
        if (e.m_line > 0)
            at += writeHead(base + at, e.m_line, e.m_column);
        const char16_t *u = reinterpret_cast<const char16_t *>(e.m_text.constData());
        const qsizetype size = e.m_text.size();
        char *dst = base + at;
        char16_t all = 0;
        for (qsizetype i = 0; i < size; ++i) {
            all |= u[i];
            dst[i] = char(u[i]);
        }
        if (all < 0x80) {
            at += size;
        } else {
            const QByteArray utf8 = QStringView(e.m_text).toUtf8();
            if (utf8.size() > size) {
                room += utf8.size() - size;
                out.resize(room);
                base = out.data();
            }
            std::memcpy(base + at, utf8.constData(), size_t(utf8.size()));
            at += utf8.size();
        }
        base[at++] = '\n';
    }
    out.truncate(at);
}

} // namespace arbolex
