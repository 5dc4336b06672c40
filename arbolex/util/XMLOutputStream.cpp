/*
 * Serialises XML text through a buffer. Every write ends in writeRaw, which gathers text in
 * m_pending until DrainSize code units, and drain then encodes them with m_codec and writes the
 * bytes to the device. writeText and writeQuotedString share writeEscaped, which asks canEncode
 * whether each character survives the encoding. For an encoding that is not Unicode, canEncode
 * answers with a round trip through a second codec, m_probe, and caches the answer per character.
 * keepsContent caches what the DTD says per tag in m_declared, and setDTD empties that cache.
 * close drains the buffer, writes the encoder's last bytes, and then flushes.
 */
#include "arbolex/util/XMLOutputStream.h"

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"

#include <QFileDevice>
#include <QIODevice>

namespace arbolex {

namespace {
// Code units (32768); the constructor reserves 1024 more because one writeRaw can pass the limit
// before draining.
constexpr qsizetype DrainSize = 1 << 15;

bool isUnicodeEncoding(const QByteArray &name)
{
    const TextCodec::Kind kind = TextCodec::kindOf(name);
    // UTF-8, or any codec whose code unit is wider than a byte, holds every character up to
    // lastCharacterOf.
    return kind == TextCodec::Kind::Utf8 || TextCodec::unitSize(kind) > 1;
}

// The last character a Unicode encoding holds: UCS-2 ends at U+FFFF.
char32_t lastCharacterOf(const QByteArray &name)
{
    return EncodingTable::isUcs2(name) ? 0xFFFF : 0x10FFFF;
}
} // namespace

XMLOutputStream::XMLOutputStream(const QByteArray &encoding)
{
    // With no encoding, an unknown encoding or a Unicode one, no probe exists, so m_unicode is set
    // and characters go out as they are.
    if (!encoding.isEmpty() && !isUnicodeEncoding(encoding))
        m_probe = TextCodec::create(encoding);
    m_unicode = m_probe == nullptr;
    m_lastCharacter = lastCharacterOf(encoding);
}

XMLOutputStream::XMLOutputStream(QIODevice *out, const QByteArray &encoding) : m_device(out)
{
    m_codec = TextCodec::create(encoding);
    if (!m_codec)
        throw IOException(QStringLiteral("Unknown encoding: %1").arg(QString::fromLatin1(encoding)));
    m_unicode = isUnicodeEncoding(encoding);
    m_lastCharacter = lastCharacterOf(encoding);
    // A separate probe is needed because readsBack resets its codec; resetting m_codec would lose
    // a character split between two drains.
    if (!m_unicode)
        m_probe = TextCodec::create(encoding);
    m_pending.reserve(DrainSize + 1024);
}

XMLOutputStream::~XMLOutputStream()
{
    try {
        // Only the buffer is drained here, with no finishEncoding and no flush, so close() must
        // still be called.
        drain();
    } catch (...) {
        // A destructor cannot report it; close() and flush() do.
    }
}

void XMLOutputStream::setDTD(std::shared_ptr<DTD> dtd)
{
    m_dtd = std::move(dtd);
    // The cached marks belong to the tags of the previous DTD.
    m_declared.clear();
}

bool XMLOutputStream::keepsContent(const Element &e)
{
    const int n = e.numElements();
    // Any text-like child decides the answer before attributes or the DTD are looked at.
    for (int i = 0; i < n; ++i) {
        const int t = e.getChild(i)->getType();
        if (t == Element::PCDATA || t == Element::CDATA || t == Element::ENTITY || t == Element::ENTITYREF)
            return true;
    }
    static const QString space = QStringLiteral("xml:space");
    static const QString preserve = QStringLiteral("preserve");
    const Attributes *written = e.getAttributeList();
    const Attribute *own = written ? written->find(QStringView(space)) : nullptr;
    if (own && own->getValue() == preserve)
        return true;
    const Name *tag = e.getTagName();
    if (!m_dtd || !tag)
        return false;
    // What the declaration says, once per tag: text allowed (1), xml:space
    // preserved by default (2).
    auto it = m_declared.constFind(tag);
    if (it == m_declared.constEnd()) {
        int marks = 0;
        if (const ElementDecl *decl = m_dtd->findElementDecl(tag)) {
            if (decl->getContent().isTextAllowed())
                marks |= 1;
            const AttDef *def = decl->findAttDef(QStringView(space));
            if (def && (def->getDefault() == AttDef::DEFAULT || def->getDefault() == AttDef::FIXED)
                && def->getDefaultValue() == preserve)
                marks |= 2;
        }
        // A tag with no declaration is cached as 0, so the DTD is asked only once per tag.
        it = m_declared.insert(tag, marks);
    }
    // An xml:space written on the element stands instead of the default.
    return (*it & 1) || (!own && (*it & 2));
}

QByteArray XMLOutputStream::encoding() const
{
    return m_codec ? m_codec->name() : QByteArray();
}

void XMLOutputStream::setWriteByteOrderMark(bool on)
{
    if (m_codec)
        m_codec->setWriteByteOrderMark(on);
}

bool XMLOutputStream::hasEncodingError() const
{
    return m_codec && m_codec->hasEncodingError();
}

void XMLOutputStream::writeRaw(QStringView s)
{
    m_pending.append(s);
    if (m_pending.size() >= DrainSize)
        drain();
}

bool XMLOutputStream::canEncode(char32_t c)
{
    // For UCS-2, for example, U+10000 fails this test and becomes a reference.
    if (m_unicode)
        return c <= m_lastCharacter;
    // ASCII answers sit in a fixed array and all others in the hash; each character is probed at
    // most once.
    if (c < 0x80) {
        Asked &known = m_asciiEncodable[c];
        if (known == Asked::NOT_YET)
            known = readsBack(c) ? Asked::YES : Asked::NO;
        return known == Asked::YES;
    }
    auto it = m_encodable.constFind(c);
    if (it != m_encodable.constEnd())
        return *it;
    const bool ok = readsBack(c);
    m_encodable.insert(c, ok);
    return ok;
}

bool XMLOutputStream::readsBack(char32_t c)
{
    const QString text = QString::fromUcs4(&c, 1);
    m_probe->reset();
    QByteArray bytes = m_probe->encode(text);
    bytes += m_probe->finishEncoding();
    // An error while encoding rejects the character without decoding it.
    if (m_probe->hasEncodingError())
        return false;
    // A second reset makes the decode start from a fresh state, not from the encoder's.
    m_probe->reset();
    return m_probe->decodeAll(bytes) == text && !m_probe->hasDecodingError();
}

void XMLOutputStream::drain()
{
    // A stream with no device or no codec drops the buffered text.
    if (!m_device || !m_codec) {
        m_pending.clear();
        return;
    }
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = m_codec->encode(m_pending);
    m_pending.clear();
    // A write that takes fewer bytes than it was given counts as a failure.
    if (!bytes.isEmpty() && m_device->write(bytes) != bytes.size())
        throw IOException(QStringLiteral("Cannot write: %1").arg(m_device->errorString()));
}

void XMLOutputStream::flush()
{
    drain();
    // Only a QFileDevice is asked to flush; any other device gets the drained bytes only.
    if (auto *file = qobject_cast<QFileDevice *>(m_device); file && !file->flush())
        throw IOException(QStringLiteral("Cannot write: %1").arg(file->errorString()));
}

void XMLOutputStream::close()
{
    drain();
    if (m_device && m_codec) {
        // The encoder's closing bytes (for example, the end of a UTF-7 base64 run) must follow all
        // drained text.
        const QByteArray rest = m_codec->finishEncoding();
        if (!rest.isEmpty() && m_device->write(rest) != rest.size())
            throw IOException(QStringLiteral("Cannot write: %1").arg(m_device->errorString()));
    }
    flush();
}

void XMLOutputStream::write(int c)
{
    // Only the low 16 bits are kept: 0x1F600 becomes U+F600.
    const char16_t ch = char16_t(c & 0xFFFF);
    writeRaw(QStringView(&ch, 1));
}

void XMLOutputStream::writeChars(QStringView s)
{
    if (m_newLine == QLatin1String("\n")) {
        writeRaw(s);
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\n') {
            writeRaw(s.mid(start, i - start));
            writeRaw(m_newLine);
            start = i + 1;
        }
    }
    writeRaw(s.mid(start));
}

void XMLOutputStream::writeReference(char32_t c)
{
    // Upper-case hex: U+00E9 becomes "&#xE9;".
    writeRaw(QLatin1String("&#x") + QString::number(uint(c), 16).toUpper() + QLatin1Char(';'));
}

template <typename Escape>
void XMLOutputStream::writeEscaped(QStringView s, Escape escape)
{
    qsizetype start = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        // escape returns a null view for "no replacement". A character with no replacement that
        // the encoding can hold stays in the current slice, and each run of unchanged characters
        // is written as one slice from start.
        if (c < 0x80) {
            const QStringView rep = escape(s, i, c);
            if (rep.data() == nullptr && (m_unicode || canEncode(c)))
                continue;
            writeRaw(s.mid(start, i - start));
            if (rep.data() == nullptr)
                writeReference(c);
            else
                writeRaw(rep);
            start = i + 1;
            continue;
        }
        char32_t cp = c;
        qsizetype len = 1;
        // A valid pair is judged as one code point. A lone surrogate skips the canEncode test at
        // the next step and passes as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(c, s[i + 1].unicode());
            len = 2;
        }
        if (!QChar::isSurrogate(cp) && !canEncode(cp)) {
            writeRaw(s.mid(start, i - start));
            writeReference(cp);
            start = i + len;
        }
        // Skips the low half of a pair.
        i += len - 1;
    }
    writeRaw(s.mid(start));
}

void XMLOutputStream::writeText(QStringView s)
{
    // A ">" is escaped where it closes "]]". What was written before this
    // text is not looked at: a ">" that a "]" or "]]" of it could close is
    // escaped too (at the start, or after a "]" at the start).
    const QString &newLine = m_newLine;
    const bool plainNewLine = newLine == QLatin1String("\n");
    writeEscaped(s, [&](QStringView t, qsizetype i, char16_t c) -> QStringView {
        switch (c) {
        case u'&':
            return u"&amp;";
        case u'<':
            return u"&lt;";
        case u'>':
            // Escapes at i == 0, after "]" at i == 1, and after "]]" anywhere. In "a]]>", i is 3
            // and t[2] and t[1] are ']', so the '>' is escaped.
            if (i == 0 || (t[i - 1] == u']' && (i == 1 || t[i - 2] == u']')))
                return u"&gt;";
            return {};
        case u'\r':
            return u"&#13;";
        case u'\n':
            // With the plain line end, a line feed has no replacement; otherwise it becomes the
            // line-end text.
            return plainNewLine ? QStringView() : QStringView(newLine);
        default:
            return {};
        }
    });
}

void XMLOutputStream::writeQuotedString(QStringView s)
{
    // A value holding only double quotes is quoted with apostrophes. A value holding both kinds is
    // quoted with double quotes and its double quotes become "&quot;".
    const bool apostrophe = s.contains(u'"') && !s.contains(u'\'');
    const char16_t quote = apostrophe ? u'\'' : u'"';
    write(quote);
    writeEscaped(s, [&](QStringView, qsizetype, char16_t c) -> QStringView {
        switch (c) {
        case u'&':
            return u"&amp;";
        case u'<':
            return u"&lt;";
        case u'"':
            return apostrophe ? QStringView() : QStringView(u"&quot;");
        case u'\'':
            return apostrophe ? QStringView(u"&apos;") : QStringView();
        // Written as themselves, tab, line feed and carriage return would be turned into blanks
        // when an XML parser normalises the attribute value.
        case u'\t':
            return u"&#9;";
        case u'\n':
            return u"&#10;";
        case u'\r':
            return u"&#13;";
        default:
            return {};
        }
    });
    write(quote);
}

void XMLOutputStream::writeQualifiedName(const Name *name, const Atom *)
{
    if (name)
        writeChars(name->toString());
}

void XMLOutputStream::writeNewLine()
{
    if (m_style == PRETTY && m_lineBreaks && !m_preserve)
        writeRaw(m_newLine);
}

void XMLOutputStream::writeIndent()
{
    if (m_style == PRETTY && m_lineBreaks && !m_preserve) {
        for (int i = 0; i < m_indent; ++i)
            writeRaw(m_indentString);
    }
}

QString XMLOutputStream::commentText(const QString &t)
{
    // "a--b-" becomes "a- -b- ": a blank goes before each '-' that follows a '-', and a blank goes
    // after a final '-'.
    if (!t.contains(QLatin1String("--")) && !t.endsWith(QLatin1Char('-')))
        return t;
    QString o;
    o.reserve(t.size() + 8);
    for (QChar c : t) {
        if (c == u'-' && !o.isEmpty() && o.back() == u'-')
            o += QLatin1Char(' ');
        o += c;
    }
    if (o.endsWith(QLatin1Char('-')))
        o += QLatin1Char(' ');
    return o;
}

} // namespace arbolex
