// Building names and finding places for LibxmlPosition.h: the scan back
// from the parser's position to the marker a node starts with.

#include "arbolex/parser/LibxmlPosition.h"

#include "arbolex/util/Name.h"

#include <algorithm>
#include <cstring>

namespace arbolex {
namespace libxmlparse {

namespace {

int utf8Chars(const xmlChar *from, const xmlChar *to)
{
    int n = 0;
    for (const xmlChar *p = from; p < to; ++p)
        if ((*p & 0xC0) != 0x80 && *p != '\r')
            ++n;
    return n;
}

int newlines(const xmlChar *from, const xmlChar *to)
{
    int n = 0;
    for (const xmlChar *p = from; p < to; ++p)
        if (*p == '\n' || (*p == '\r' && (p + 1 >= to || p[1] != '\n')))
            ++n;
    return n;
}

} // namespace

Name *makeName(const xmlChar *local, const xmlChar *prefix)
{
    if (prefix)
        return Name::create(str(local), str(prefix));
    return Name::create(str(local));
}

bool scanBack(xmlParserCtxtPtr ctxt, const char *marker, Pos &pos)
{
    xmlParserInputPtr in = ctxt->input;
    if (!in || !in->base || !in->cur)
        return false;
    const size_t mlen = strlen(marker);
    const xmlChar *base = in->base;
    const xmlChar *cur = in->cur;
    if (size_t(cur - base) < mlen)
        return false;
    // offsets from base: the marker starts at i, looked for down to lowest
    const ptrdiff_t lowest = std::max<ptrdiff_t>(0, (cur - base) - (1 << 20));
    const xmlChar *p = nullptr;
    for (ptrdiff_t end = (cur - base) - ptrdiff_t(mlen) + 1; end > lowest;) {
        const void *hit = memrchr(base + lowest, marker[0], size_t(end - lowest));
        if (!hit)
            return false;
        const auto *h = static_cast<const xmlChar *>(hit);
        if (mlen == 1 || memcmp(h + 1, marker + 1, mlen - 1) == 0) {
            p = h;
            break;
        }
        end = h - base;
    }
    if (!p)
        return false;
    // Usually the marker stands on the current line: count the characters
    // back to it in one pass.
    int chars = 0;
    bool sameLine = true;
    const xmlChar *q = p;
    // eight plain bytes (ASCII, no line end) at a time
    constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const auto hasByte = [](quint64 w, quint64 b) { return ((w ^ b) - ones) & ~(w ^ b) & highs; };
    while (cur - q >= 8) {
        quint64 w;
        memcpy(&w, q, 8);
        if ((w & highs) || hasByte(w, 0x0A0A0A0A0A0A0A0Aull) || hasByte(w, 0x0D0D0D0D0D0D0D0Dull))
            break;
        chars += 8;
        q += 8;
    }
    for (; q < cur; ++q) {
        const xmlChar c = *q;
        if (c == '\n' || c == '\r') {
            sameLine = false;
            break;
        }
        chars += (c & 0xC0) != 0x80;
    }
    if (sameLine) {
        pos.line = in->line;
        pos.col = in->col - chars;
        return true;
    }
    const int nl = newlines(p, cur);
    pos.line = in->line - nl;
    q = p;
    while (q > base && q[-1] != '\n' && q[-1] != '\r')
        --q;
    if (q > base || in->consumed == 0)
        pos.col = utf8Chars(q, p) + 1;
    else
        pos.col = 0;
    return true;
}

} // namespace libxmlparse
} // namespace arbolex
