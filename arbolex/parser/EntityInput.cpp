/*
 * Feeds libxml2 a loader-read text through I/O callbacks, so libxml2 reads it piece by piece. A
 * PieceReader owns the bytes and the rule's text and is owned by the libxml2 buffer, which deletes
 * it through the close callback. textOf recognises loader inputs by that callback, and handed maps
 * a pointer in libxml2's buffer back to an offset in the whole text.
 */
#include "arbolex/parser/EntityInput.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cstring>

namespace arbolex {

namespace {

struct PieceReader
{
    QByteArray data;
    qsizetype pos = 0;
    LoadRule::Text text;

    static int read(void *context, char *buffer, int len)
    {
        auto *r = static_cast<PieceReader *>(context);
        const qsizetype n = std::min<qsizetype>(len, r->data.size() - r->pos);
        // Returns 0 once all bytes are given, which libxml2 takes as end of input.
        if (n <= 0)
            return 0;
        std::memcpy(buffer, r->data.constData() + r->pos, size_t(n));
        r->pos += n;
        return int(n);
    }
    static int close(void *context)
    {
        delete static_cast<PieceReader *>(context);
        return 0;
    }
};

} // namespace

xmlParserInputPtr EntityInput::create(xmlParserCtxtPtr ctxt, const QByteArray &data, const QString &name,
                                      const LoadRule::Text &text)
{
    auto *reader = new PieceReader{data, 0, text};
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(PieceReader::read, PieceReader::close, reader, XML_CHAR_ENCODING_NONE);
    if (!buf) {
        // No buffer took ownership yet, so the reader is deleted here.
        delete reader;
        return nullptr;
    }
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    if (!in) {
        // Freeing the buffer runs the close callback, which deletes the reader.
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // A copy in libxml2's allocator, as the input's filename.
    in->filename = reinterpret_cast<char *>(xmlStrdup(BAD_CAST name.toUtf8().constData()));
    return in;
}

const LoadRule::Text *EntityInput::textOf(xmlParserInputPtr in)
{
    // libxml2 swaps the read callback for one of its own once the input
    // has given all its bytes; the close callback stays.
    if (!in || !in->buf || in->buf->closecallback != PieceReader::close)
        return nullptr;
    return &static_cast<const PieceReader *>(in->buf->context)->text;
}

const QByteArray *EntityInput::handed(xmlParserInputPtr in, const xmlChar *p, qsizetype *at)
{
    if (!textOf(in) || !in->base || !p || p < in->base || p > in->end)
        return nullptr;
    const QByteArray &data = static_cast<const PieceReader *>(in->buf->context)->data;
    // what libxml2 dropped, and what it still holds up to p
    const qsizetype held = p - in->base;
    // Written as a subtraction so consumed plus held cannot overflow; e.g. data of 5000 bytes,
    // held 100, allows consumed up to 4900.
    if (held > data.size() || in->consumed > static_cast<unsigned long>(data.size() - held))
        return nullptr;
    // E.g. consumed 4096 and p 100 bytes past base give offset 4196.
    const qsizetype offset = qsizetype(in->consumed) + held;
    // Bytes that differ mean libxml2's buffer holds converted text, so offsets in it do not map
    // onto data.
    if (std::memcmp(data.constData() + in->consumed, in->base, size_t(held)) != 0)
        return nullptr;
    *at = offset;
    return &data;
}

} // namespace arbolex
