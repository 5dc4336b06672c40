#include "arbolex/om/ErrorMsg.h"

#include <cstring>

namespace arbolex {

QString ErrorMsg::toString() const
{
    // Written into one string with no passes of formatting: a parse may
    // report hundreds of thousands of problems, and each is shown and
    // written out in this form.
    if (m_line <= 0)
        return m_text;
    char16_t head[48];
    int n = 0;
    const auto put = [&](const char *s) {
        while (*s)
            head[n++] = char16_t(*s++);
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
            head[n++] = char16_t(digits[--k]);
    };
    put("Line ");
    number(m_line);
    if (m_column > 0) {
        put(", Column ");
        number(m_column);
    }
    put(": ");
    QString s(n + m_text.size(), Qt::Uninitialized);
    std::memcpy(s.data(), head, size_t(n) * sizeof(char16_t));
    std::memcpy(s.data() + n, m_text.constData(), size_t(m_text.size()) * sizeof(QChar));
    return s;
}

} // namespace arbolex
