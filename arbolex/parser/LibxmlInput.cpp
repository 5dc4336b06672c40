// The feeders of LibxmlInput.h and what they share: telling which input is
// read as it is, decoding the rest to UTF-8 for the parser, and stopping
// before bytes that cannot be decoded. normalizeInput reads a whole input
// through an EntityFeeder; holdsStartTag looks at the head of one.

#include "arbolex/parser/LibxmlInput.h"

#include "arbolex/util/ShownText.h"
#include "arbolex/util/SurrogatePairs.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/TextInputStream.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QFileInfo>

#include <utility>

namespace arbolex {
namespace libxmlparse {

namespace {

constexpr int CHUNK = 64 * 1024;

// Input in this encoding goes to the parser as it is: UTF-8 (under either
// of its names), and input whose declaration names no legal encoding, which
// the parser then refuses.
bool readAsIs(const QByteArray &encoding)
{
    return !TextCodec::isEncodingName(encoding) || TextCodec::kindOf(encoding) == TextCodec::Kind::Utf8;
}

// What is wrong with the encoding declaration at the start of text: a name
// unknown here (the parser is not asked: it knows names this program cannot
// read or write), or another encoding than readAs, the one the input is in
// (a file's bytes, or the encoding a text is saved in; empty: not known).
// Empty when nothing is.
QString declarationFault(QStringView text, const QByteArray &readAs)
{
    const QByteArray declared = XmlDeclaration::of(text).encoding();
    if (declared.isEmpty() || !TextCodec::isEncodingName(declared))
        return {};
    if (TextCodec::kindOf(declared) == TextCodec::Kind::Unknown)
        return QStringLiteral("Unsupported encoding %1").arg(shownText(QString::fromLatin1(declared)));
    if (!readAs.isEmpty() && !TextCodec::declarationAgrees(declared, readAs))
        return QStringLiteral("The input is in %1 but its encoding declaration names %2")
            .arg(QString::fromLatin1(readAs), shownText(QString::fromLatin1(declared)));
    return {};
}

// The XML declaration at the start of input handed over as it is (after a
// UTF-8 byte-order mark), as text: a declaration is ASCII.
QString declarationText(const QByteArray &raw)
{
    const qsizetype from = raw.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return XmlDeclaration::of(QByteArrayView(raw).sliced(from)).text();
}

// What the parser reads in place of bytes that could not be decoded: a byte
// that is never UTF-8, and room behind it (the parser takes an invalid byte
// at the very end of its buffer for a character cut off by the buffer).
constexpr char FAULT_BYTES[] = "\xFF        ";

// Whether the units hold a surrogate (a loop the compiler turns into
// vector code).
bool holdsSurrogates(const char16_t *s, qsizetype n)
{
    unsigned surrogates = 0;
    for (qsizetype i = 0; i < n; ++i)
        surrogates |= unsigned(s[i]) - 0xD800u < 0x800u;
    return surrogates != 0;
}

// Where text that codec decoded holds the first bytes it could not decode:
// the first byte it kept (TextCodec::firstKeptByte) or, where it kept none,
// the first U+FFFD it put in their place (one the text itself holds before
// it in the same piece takes the report there); the end of the text when
// the codec found some but the text does not show where. -1 when it found
// none.
qsizetype firstFault(QStringView text, const TextCodec &codec)
{
    if (!codec.hasKeptBytes() && !codec.hasDecodingError())
        return -1;
    qsizetype at = codec.hasKeptBytes() ? TextCodec::firstKeptByte(text) : -1;
    if (at < 0)
        at = text.size();
    if (codec.hasDecodingError()) {
        const qsizetype replaced = text.first(at).indexOf(QChar(0xFFFD));
        if (replaced >= 0)
            at = replaced;
    }
    return at;
}

// UTF-8 for the parser. A lone surrogate is not UTF-8 and is not made into
// a replacement: one that keeps a byte 0x80 to 0xFF (TextCodec::keptByteAt)
// goes over as that byte, any other as its three-byte form (a byte below
// 0x80 would be a character). The parser refuses both where they stand.
QByteArray parserBytes(const char16_t *s, qsizetype n)
{
    if (!holdsSurrogates(s, n))
        return QStringView(s, n).toUtf8();
    const QStringView text(s, n);
    QByteArray out;
    out.reserve(n * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if ((c & 0xF800) != 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        out += QStringView(s + start, i - start).toUtf8();
        if (const int kept = TextCodec::keptByteAt(text, i); kept >= 0x80) {
            out += char(kept);
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        start = i + 1;
    }
    out += QStringView(s + start, n - start).toUtf8();
    return out;
}

QByteArray parserBytes(const QString &text)
{
    return parserBytes(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// What the parser reads of decoded text whose first bytes that could not be
// decoded stand at at: the text before them and the fault in their place.
// Notes where they stand, in lines that counted the text before this.
QByteArray cutAtFault(QStringView text, qsizetype at, LineCounter &lines, DecodingFault &fault,
                      const QByteArray &encoding)
{
    text = text.first(at);
    lines.add(text);
    fault.encoding = encoding;
    fault.line = lines.line;
    fault.column = lines.column;
    return parserBytes(text.utf16(), text.size()) + FAULT_BYTES;
}

// What the parser reads after an encoding declaration at fault: a tag whose
// name starts with a byte that is never UTF-8, which the parser reports as
// input that is not UTF-8, in its place (the report is then told in the
// fault's words).
constexpr char DECLARATION_FAULT[] = "<\xFF        ";

// Cuts text after its XML declaration (the encoding name rewritten to
// UTF-8) and notes the fault there.
QByteArray cutAfterDeclaration(QString text, LineCounter &lines, DecodingFault &fault, const QByteArray &encoding,
                               const QString &message)
{
    text = FileFeeder::rewriteDeclaration(text);
    const XmlDeclaration declaration = XmlDeclaration::of(text);
    if (declaration.closed())
        text.truncate(declaration.length());
    lines.add(text);
    fault.encoding = encoding;
    fault.line = lines.line;
    fault.column = lines.column;
    fault.message = message;
    return parserBytes(text) + DECLARATION_FAULT;
}

// When the encoding declaration at the start of text is at fault (see
// declarationFault), what the parser reads instead: a UTF-8 byte-order mark
// where the input has one, the input up to the end of the declaration, and
// the fault. False when the declaration is not at fault.
bool declarationAtFault(QStringView text, bool utf8Mark, const QByteArray &readAs, LineCounter &lines,
                        DecodingFault &fault, QByteArray &out)
{
    const QString why = declarationFault(text, readAs);
    if (why.isEmpty())
        return false;
    const QByteArray declared = XmlDeclaration::of(text).encoding();
    out = utf8Mark ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    out += cutAfterDeclaration(text.toString(), lines, fault, readAs.isEmpty() ? declared : readAs, why);
    return true;
}

// Input that is not read (TextCodec::refusal: EBCDIC in no code page known
// here): what the parser reads instead is its XML declaration, read as
// EBCDIC, and the fault after it. False when the input is read.
bool refusedAtStart(QByteArrayView raw, LineCounter &lines, DecodingFault &fault, QByteArray &out)
{
    const QString why = TextCodec::refusal(raw);
    if (why.isEmpty())
        return false;
    out = cutAfterDeclaration(XmlDeclaration::of(raw).text(), lines, fault, "EBCDIC", why);
    return true;
}

// A decoded entity as the parser is handed it: its text declaration names
// UTF-8, the encoding it is in now (a document's own declaration stays, as
// the parser ignores the encoding it names). A name that is no encoding name at all
// stays, for the parser to refuse as it does in the file.
QString declarationForParser(const QString &text)
{
    return TextCodec::isEncodingName(XmlDeclaration::of(text).encoding()) ? FileFeeder::rewriteDeclaration(text) : text;
}

} // namespace

void LineCounter::add(QStringView text)
{
    const char16_t *s = text.utf16();
    qsizetype after = -1; // where the text after its last line end starts
    ends.scan(s, text.size(), [&](qsizetype at, LineEnds::Kind kind) {
        line += LineEnds::endsLine(kind);
        after = at + LineEnds::length(kind);
    });
    column = after < 0 ? column + int(characterCount(text)) : 1 + int(characterCount(text.sliced(after)));
}

void Feeder::noteDeclaration(QStringView start)
{
    const XmlDeclaration declaration = XmlDeclaration::of(start);
    if (declaration.closed())
        m_declaration = declaration.text();
}

bool Feeder::nextPiece()
{
    m_piece.clear();
    m_pos = 0;
    QByteArray next;
    const int r = produce(next);
    if (r < 0)
        return false;
    if (r == 0)
        m_ended = true;
    toLineFeeds(next);
    if (m_folder)
        next = m_folder->fold(next, m_ended);
    if (!next.isEmpty() && !m_started) {
        m_started = true;
        if (m_decoded)
            keepLeadingFeff(next);
    }
    if (m_recording)
        m_recorded += next;
    m_piece = std::move(next);
    return true;
}

QByteArray Feeder::readAll()
{
    QByteArray all = m_piece.sliced(m_pos);
    m_piece = QByteArray();
    m_pos = 0;
    while (!m_ended) {
        if (!nextPiece())
            return {};
        if (all.isEmpty())
            all = std::move(m_piece);
        else
            all += m_piece;
        m_piece = QByteArray();
        m_pos = 0;
    }
    return all;
}

void Feeder::toLineFeeds(QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    if (m_lineEnds.lineFeedsOnly(bytes.constData(), n))
        return;
    char *d = bytes.data();
    qsizetype out = 0;  // the bytes handed on so far
    qsizetype from = 0; // the first byte not yet handed on or dropped
    m_lineEnds.scan(d, n, [&](qsizetype at, LineEnds::Kind kind) {
        if (kind == LineEnds::Kind::Lf)
            return; // handed on as it is
        memmove(d + out, d + from, size_t(at - from));
        out += at - from;
        if (LineEnds::endsLine(kind))
            d[out++] = '\n';
        from = at + LineEnds::length(kind);
    });
    memmove(d + out, d + from, size_t(n - from));
    bytes.truncate(out + n - from);
}

EntityFeeder::EntityFeeder(QByteArray raw) : m_raw(std::move(raw))
{
    const QByteArray enc = TextCodec::detect(m_raw);
    if (!readAsIs(enc))
        m_codec = TextCodec::create(enc);
    m_decoded = m_codec != nullptr;
    // as a file is read: bytes that cannot be decoded are found where they
    // stand, not at the first U+FFFD the text itself may hold
    if (m_codec)
        m_codec->setKeepInvalidBytes(true);
}

EntityFeeder::~EntityFeeder() = default;

int EntityFeeder::produce(QByteArray &out)
{
    const QByteArray raw = std::exchange(m_raw, QByteArray());
    LineCounter lines;
    if (refusedAtStart(raw, lines, m_fault, out)) {
        // nothing of it is decoded
    } else if (m_codec) {
        QString text = m_codec->decodeAll(raw);
        if (!declarationAtFault(text, false, m_codec->name(), lines, m_fault, out)) {
            text = declarationForParser(text);
            if (const qsizetype at = firstFault(text, *m_codec); at >= 0)
                out = cutAtFault(text, at, lines, m_fault, m_codec->name());
            else
                out = parserBytes(text);
        }
    } else if (!declarationAtFault(declarationText(raw), raw.startsWith("\xEF\xBB\xBF"), "UTF-8", lines, m_fault,
                                   out)) {
        out = raw;
    }
    return 0;
}

FileFeeder::FileFeeder(const QString &path) : m_file(path) {}

FileFeeder::~FileFeeder() = default;

bool FileFeeder::open(QString *error)
{
    if (!QFileInfo(m_file.fileName()).isFile() || !m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1").arg(m_file.fileName());
        return false;
    }
    // The encoding is decided on the head: a byte-order mark, or the XML
    // declaration up to its end, however long.
    m_head = m_file.read(CHUNK);
    XmlDeclaration declaration;
    QByteArray more = m_head;
    while (!declaration.feed(more)) {
        more = m_file.read(CHUNK);
        if (more.isEmpty())
            break;
        m_head += more;
    }
    const QByteArray enc = TextCodec::detect(m_head);
    if (!readAsIs(enc)) {
        m_codec = TextCodec::create(enc);
        m_decoded = m_codec != nullptr;
        // as the editor reads the file: the fault is then found as it is
        // found in the editor's text
        if (m_codec)
            m_codec->setKeepInvalidBytes(true);
    }
    return true;
}

int FileFeeder::produce(QByteArray &out)
{
    QByteArray raw;
    if (!m_head.isNull()) {
        raw = std::move(m_head);
        m_head = QByteArray();
    } else {
        raw = m_file.read(CHUNK);
    }
    if (raw.isEmpty() && m_file.error() != QFileDevice::NoError)
        return -1;
    const bool end = raw.isEmpty();
    const bool first = !m_seenDecl;
    m_seenDecl = true;
    if (first && refusedAtStart(raw, m_lines, m_fault, out))
        return 0;
    if (m_codec) {
        QString text = m_codec->decode(raw);
        if (end)
            text += m_codec->finishDecoding();
        if (first) {
            if (declarationAtFault(text, false, m_codec->name(), m_lines, m_fault, out))
                return 0;
            // The declaration stays as written, as in the text of Validate:
            // the parser is told to ignore the encoding it names, and
            // columns after it are where the view shows them.
            noteDeclaration(text);
        }
        if (const qsizetype at = firstFault(text, *m_codec); at >= 0) {
            out = cutAtFault(text, at, m_lines, m_fault, m_codec->name());
            return 0;
        }
        m_lines.add(text);
        out = parserBytes(text);
    } else {
        // The input is read as UTF-8, by its byte-order mark or for want of
        // another encoding.
        if (first) {
            const QString declaration = declarationText(raw);
            if (declarationAtFault(declaration, raw.startsWith("\xEF\xBB\xBF"), "UTF-8", m_lines, m_fault, out))
                return 0;
            noteDeclaration(declaration);
        }
        out = std::move(raw);
    }
    return end ? 0 : 1;
}

QString FileFeeder::rewriteDeclaration(const QString &text)
{
    const XmlDeclaration declaration = XmlDeclaration::of(text);
    if (!declaration.closed() || declaration.encodingStart() < 0)
        return text;
    const qsizetype start = declaration.encodingStart();
    const qsizetype length = declaration.encodingEnd() - start;
    QString repl = QStringLiteral("encoding=\"UTF-8\"");
    if (repl.size() < length)
        repl += QString(length - repl.size(), QLatin1Char(' '));
    QString out = text;
    out.replace(start, length, repl);
    return out;
}

TextFeeder::TextFeeder(TextInputStream *in) : m_in(in)
{
    m_decoded = true;
    const QByteArray encoding = in->encoding();
    if (readAsIs(encoding))
        return;
    if (const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding))
        m_keptFrom = codec->name();
}

int TextFeeder::produce(QByteArray &out)
{
    if (takePrefix(out))
        return 1;
    char16_t buf[CHUNK / 2];
    qsizetype off = 0;
    if (m_highSurrogate) {
        buf[0] = m_highSurrogate;
        m_highSurrogate = 0;
        off = 1;
    }
    const qsizetype n = m_in->read(buf + off, qsizetype(sizeof buf / sizeof buf[0]) - off);
    if (n < 0) {
        out = parserBytes(buf, off);
        return 0;
    }
    QStringView text(buf, off + n);
    QString head;
    if (!m_started) {
        // The declaration is judged whole, however long it is, as a file's
        // is read to its end before anything of the file is decoded.
        XmlDeclaration declaration;
        if (!declaration.feed(text)) {
            head = text.toString();
            for (qsizetype more; (more = m_in->read(buf, qsizetype(sizeof buf / sizeof buf[0]))) > 0;) {
                head.append(QStringView(buf, more));
                if (declaration.feed(QStringView(buf, more)))
                    break;
            }
            text = head;
        }
    }
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        m_highSurrogate = text.back().unicode();
        text.chop(1);
    }
    if (!m_started) {
        // The text is in the encoding it is saved in: a declaration that
        // names another (the one a file was read with, while its mark or
        // bytes contradict it), or one unknown here, is a fault, as in the
        // file.
        m_started = true;
        if (declarationAtFault(text, false, m_in->encoding(), m_lines, m_fault, out))
            return 0;
        noteDeclaration(text);
    }
    if (!m_keptFrom.isEmpty()) {
        // Bytes the file's encoding could not decode, kept in the text: the
        // parse ends there, as the file's does.
        if (const qsizetype at = TextCodec::firstKeptByte(text); at >= 0) {
            out = cutAtFault(text, at, m_lines, m_fault, m_keptFrom);
            return 0;
        }
        m_lines.add(text);
    }
    out = parserBytes(text.utf16(), text.size());
    return 1;
}

} // namespace libxmlparse

QByteArray normalizeInput(const QByteArray &raw, bool ignoreCase, bool *decoded, DecodingFault *fault)
{
    using namespace libxmlparse;
    EntityFeeder in(raw);
    NameFolder folder;
    if (ignoreCase)
        in.setFolder(&folder);
    in.stopRecording();
    QByteArray out = in.readAll();
    if (fault && in.fault().line > 0)
        *fault = in.fault();
    if (decoded)
        *decoded = in.decoded();
    return out;
}

bool holdsStartTag(const QByteArray &text)
{
    const qsizetype n = text.size();
    auto at = [&](qsizetype i, const char *what) { return text.mid(i, qsizetype(strlen(what))) == what; };
    auto skipPast = [&](qsizetype from, const char *end) {
        const qsizetype found = text.indexOf(end, from);
        return found < 0 ? n : found + qsizetype(strlen(end));
    };
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != '<') {
            ++i;
        } else if (at(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (at(i, "<?")) {
            i = skipPast(i + 2, "?>");
        } else if (at(i, "<![")) {
            i += 3; // a conditional section holds declarations, a CDATA section text
        } else if (at(i, "<!")) {
            // a markup declaration, up to its '>' outside literals
            for (i += 2; i < n && text[i] != '>'; ++i) {
                if (text[i] == '"' || text[i] == '\'') {
                    const qsizetype close = text.indexOf(text[i], i + 1);
                    i = close < 0 ? n - 1 : close;
                }
            }
            ++i;
        } else {
            // a name starts a tag: a letter, '_', ':' or any non-ASCII character
            const uchar d = i + 1 < n ? uchar(text[i + 1]) : 0;
            if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z') || d == '_' || d == ':' || d >= 0x80)
                return true;
            ++i;
        }
    }
    return false;
}

} // namespace arbolex
