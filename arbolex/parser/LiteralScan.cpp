/*
 * Reads back, behind libxml2's cursor, the quoted literal that ends at a given place and checks
 * whether it equals some text or closes an entity declaration. Each public method first finds the
 * closing quote in the input's buffer and searches backwards from it. When the buffer no longer
 * reaches back far enough, it repeats the search in the text EntityInput::handed returns for that
 * input, at the offset of the same quote. A declaration is read right to left: system literal,
 * optional public literal with PUBLIC or else SYSTEM, the name, an optional '%', then "<!ENTITY".
 */
#include "arbolex/parser/LiteralScan.h"

#include "arbolex/parser/EntityInput.h"

#include <libxml/parser.h>

#include <cstring>

namespace arbolex {

namespace {

bool isBlank(xmlChar c)
{
    // The four white-space bytes of XML.
    return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}

// The closing quote of the literal that ends at p in the buffer of in
// (blanks before p skipped), or nullptr.
const xmlChar *closingQuote(xmlParserInputPtr in, const xmlChar *p)
{
    // p must lie in (base, end], so that p[-1] can be read.
    if (!in || !in->base || !p || p <= in->base || p > in->end)
        return nullptr;
    while (p > in->base && isBlank(p[-1]))
        --p;
    if (p == in->base || (p[-1] != '"' && p[-1] != '\''))
        return nullptr;
    return p - 1;
}

// The entity declaration whose system literal ends at close (its closing
// quote) within [from, close].
LiteralScan::Declaration declarationIn(const xmlChar *from, const xmlChar *close, QByteArray &name,
                                       QByteArray &publicId, QByteArray &systemId)
{
    constexpr auto NONE = LiteralScan::NO_DECLARATION;
    const xmlChar *p = close;
    // Moves p back over white space and is true when it passed at least one blank, since the
    // declaration needs white space between its parts.
    const auto blanks = [&] {
        const xmlChar *q = p;
        while (p > from && isBlank(p[-1]))
            --p;
        return p < q;
    };
    // p[-1] is the closing quote. The nearest earlier quote of the same kind opens the literal;
    // the text between them is stored and p moves to the opening quote.
    const auto literal = [&](QByteArray &text) {
        const xmlChar quote = p[-1];
        const void *open = memrchr(from, quote, size_t(p - 1 - from));
        if (!open)
            return false;
        const auto *start = static_cast<const xmlChar *>(open);
        text = QByteArray(reinterpret_cast<const char *>(start + 1), p - 1 - (start + 1));
        p = start;
        return true;
    };
    // Matches w ending at p and moves p before it.
    const auto word = [&](const char *w) {
        const size_t n = std::strlen(w);
        if (size_t(p - from) < n || std::memcmp(p - n, w, n) != 0)
            return false;
        p -= n;
        return true;
    };
    // Starting one past the closing quote puts it at p[-1] for literal.
    p = close + 1;
    if (!literal(systemId) || !blanks() || p == from)
        return NONE;
    publicId.clear();
    // A quote before the system literal means a public literal and PUBLIC. For `<!ENTITY % e
    // PUBLIC "p" "e.dtd"` this reads "e.dtd", "p", PUBLIC, the name "e", then "%" and "<!ENTITY",
    // giving PARAMETER_ENTITY.
    if (p[-1] == '"' || p[-1] == '\'') {
        if (!literal(publicId) || !blanks() || !word("PUBLIC"))
            return NONE;
    } else if (!word("SYSTEM")) {
        return NONE;
    }
    if (!blanks())
        return NONE;
    const xmlChar *const nameEnd = p;
    // The name runs back to a blank, '%', '<' or quote.
    while (p > from && !isBlank(p[-1]) && p[-1] != '%' && p[-1] != '<' && p[-1] != '"' && p[-1] != '\'')
        --p;
    name = QByteArray(reinterpret_cast<const char *>(p), nameEnd - p);
    if (name.isEmpty() || !blanks())
        return NONE;
    // "<!ENTITY" right before the name's blanks is a general entity; a '%' needs blanks on both
    // sides ("<!ENTITY%" is not matched).
    if (word("<!ENTITY"))
        return LiteralScan::GENERAL_ENTITY;
    return word("%") && blanks() && word("<!ENTITY") ? LiteralScan::PARAMETER_ENTITY : NONE;
}

} // namespace

LiteralScan::Declaration LiteralScan::entityDeclarationBefore(xmlParserInputPtr in, const xmlChar *p,
                                                              QByteArray &name, QByteArray &publicId,
                                                              QByteArray &systemId)
{
    const xmlChar *const close = closingQuote(in, p);
    if (!close)
        return NO_DECLARATION;
    if (const Declaration d = declarationIn(in->base, close, name, publicId, systemId); d != NO_DECLARATION)
        return d;
    // libxml2 may have dropped the start of the declaration from its buffer
    qsizetype at = 0;
    // at receives the offset of the same closing quote within the handed text.
    const QByteArray *handed = EntityInput::handed(in, close, &at);
    if (!handed)
        return NO_DECLARATION;
    const auto *whole = reinterpret_cast<const xmlChar *>(handed->constData());
    return declarationIn(whole, whole + at, name, publicId, systemId);
}

const xmlChar *LiteralScan::before(xmlParserInputPtr in, const xmlChar *p, const xmlChar **end)
{
    const xmlChar *const close = closingQuote(in, p);
    if (!close)
        return nullptr;
    const xmlChar quote = *close;
    // The opening quote is searched for only between base and the closing quote.
    if (const void *open = memrchr(in->base, quote, size_t(close - in->base))) {
        *end = close;
        return static_cast<const xmlChar *>(open) + 1;
    }
    // Its start is no longer in the buffer (or there is none): the text the
    // loader handed over holds it.
    qsizetype at = 0;
    const QByteArray *handed = EntityInput::handed(in, close, &at);
    if (!handed)
        return nullptr;
    const auto *whole = reinterpret_cast<const xmlChar *>(handed->constData());
    const void *open = memrchr(whole, quote, size_t(at));
    if (!open)
        return nullptr;
    *end = whole + at;
    return static_cast<const xmlChar *>(open) + 1;
}

const xmlChar *LiteralScan::justRead(xmlParserInputPtr in, const xmlChar **end)
{
    // The cursor must stand right after a quote.
    if (!in || !in->cur || in->cur <= in->base || (in->cur[-1] != '"' && in->cur[-1] != '\''))
        return nullptr;
    return before(in, in->cur, end);
}

bool LiteralScan::holds(xmlParserInputPtr in, const xmlChar *p, const xmlChar *text, int length)
{
    const xmlChar *end = nullptr;
    // Lengths are compared first, so memcmp never reads past either literal.
    if (const xmlChar *open = before(in, p, &end))
        return end - open == length && std::memcmp(open, text, size_t(length)) == 0;
    // The start is gone from the buffer, and the input is not the loader's.
    const xmlChar *const close = closingQuote(in, p);
    // consumed of 0 means nothing has been dropped, and an input with loader text would have been
    // found by before, so neither case is read back here.
    if (!close || in->consumed == 0 || EntityInput::textOf(in))
        return false;
    const qsizetype left = close - in->base;
    // left bytes lie between base and the quote. They must be fewer than length, hold no quote of
    // that kind, and equal the tail of text: for length 10 and left 4, text[6..10) is compared.
    return left < length && std::memchr(in->base, *close, size_t(left)) == nullptr &&
           std::memcmp(in->base, text + (length - left), size_t(left)) == 0;
}

bool LiteralScan::referenceAt(const xmlChar *p, const xmlChar *end, QByteArray &name, const xmlChar **next)
{
    // The name is the bytes between p and the first ';' and may be empty; p itself is not checked
    // to be a '%'.
    const auto *semi = static_cast<const xmlChar *>(memchr(p, ';', size_t(end - p)));
    if (!semi)
        return false;
    name = QByteArray(reinterpret_cast<const char *>(p + 1), semi - p - 1);
    *next = semi + 1;
    return true;
}

} // namespace arbolex
