#include "arbolex/parser/LiteralScan.h"

#include <libxml/parser.h>

#include <cstring>

namespace arbolex {

namespace {

bool isBlank(xmlChar c)
{
    return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}

} // namespace

const xmlChar *LiteralScan::before(xmlParserInputPtr in, const xmlChar *p, const xmlChar **end)
{
    if (!in || !in->base || !p || p <= in->base)
        return nullptr;
    while (p > in->base && isBlank(p[-1]))
        --p;
    if (p == in->base)
        return nullptr;
    const xmlChar quote = p[-1];
    if (quote != '"' && quote != '\'')
        return nullptr;
    const xmlChar *const close = p - 1;
    const void *open = memrchr(in->base, quote, size_t(close - in->base));
    if (!open)
        return nullptr;
    *end = close;
    return static_cast<const xmlChar *>(open) + 1;
}

const xmlChar *LiteralScan::justRead(xmlParserInputPtr in, const xmlChar **end)
{
    if (!in || !in->cur || in->cur <= in->base || (in->cur[-1] != '"' && in->cur[-1] != '\''))
        return nullptr;
    return before(in, in->cur, end);
}

bool LiteralScan::referenceAt(const xmlChar *p, const xmlChar *end, QByteArray &name, const xmlChar **next)
{
    const auto *semi = static_cast<const xmlChar *>(memchr(p, ';', size_t(end - p)));
    if (!semi)
        return false;
    name = QByteArray(reinterpret_cast<const char *>(p + 1), semi - p - 1);
    *next = semi + 1;
    return true;
}

} // namespace arbolex
