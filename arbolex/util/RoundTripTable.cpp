#include "arbolex/util/RoundTripTable.h"

#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/TextCodec.h"

#include <QHash>
#include <QString>

#include <cstring>
#include <memory>
#include <mutex>

namespace arbolex {

const RoundTripTable *RoundTripTable::of(const QByteArray &name)
{
    const EncodingTable::Kind kind = EncodingTable::kindOf(name);
    if (kind != EncodingTable::Kind::SingleByte && kind != EncodingTable::Kind::MultiByte)
        return nullptr;
    static std::mutex lock;
    static QHash<QByteArray, std::shared_ptr<RoundTripTable>> made;
    // read and written alike (EUC-KR is read as CP949 but written otherwise)
    const QByteArray key = EncodingTable::systemName(name).toUpper() + '/' + EncodingTable::standardName(name).toUpper();
    std::lock_guard<std::mutex> guard(lock);
    auto found = made.constFind(key);
    if (found == made.constEnd())
        found = made.insert(key, std::shared_ptr<RoundTripTable>(build(name)));
    return found->get();
}

RoundTripTable *RoundTripTable::build(const QByteArray &name)
{
    std::unique_ptr<TextCodec> decoder = TextCodec::create(name);
    std::unique_ptr<TextCodec> encoder = TextCodec::create(name);
    if (!decoder || !encoder)
        return nullptr;
    decoder->setKeepInvalidBytes(true);
    encoder->setKeepInvalidBytes(true);
    // Where the name's standard reader is stricter than ours (EUC-KR), a
    // character reads back only when it reads back there too.
    std::unique_ptr<TextCodec> standard = TextCodec::createStandardReader(name);
    // What a read makes of bytes standing alone: the text given before the
    // end, and the text the end gives (a character cut off, a character
    // held back).
    QString beforeEnd;
    const auto read = [&](QByteArrayView bytes) {
        decoder->reset();
        decoder->markStarted();
        beforeEnd = decoder->decode(bytes.data(), bytes.size());
        return beforeEnd + decoder->finishDecoding();
    };
    const auto writesBack = [&](const QString &text, QByteArrayView bytes) {
        encoder->reset();
        QByteArray written = encoder->encode(text);
        written += encoder->finishEncoding();
        return !encoder->hasEncodingError() && written == bytes;
    };
    const auto keeps = [](uchar byte) { return QString(QChar(char16_t(0xDC00 + byte))); };

    std::unique_ptr<RoundTripTable> table(new RoundTripTable);
    table->m_safe.assign(65536, 0);
    const auto markSafe = [&](const QString &text, QByteArrayView bytes) {
        if (text.size() != 1 || text[0].isSurrogate())
            return;
        if (standard) {
            standard->reset();
            standard->markStarted();
            QString back = standard->decode(bytes.data(), bytes.size());
            back += standard->finishDecoding();
            if (back != text || standard->hasDecodingError())
                return;
        }
        table->m_safe[text[0].unicode()] = 1;
    };

    QString alone[256];
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString text = read(QByteArrayView(&byte, 1));
        alone[b] = text;
        Kind kind = Other;
        if (beforeEnd.isEmpty()) {
            // Nothing until the end: the start of a longer sequence (cut
            // off, it is kept), or a character held back to be joined to
            // what follows, which this table cannot follow.
            if (text == keeps(uchar(b)))
                kind = Lead;
            else if (!text.isEmpty() && text[0] != QChar(0xFFFD))
                return nullptr;
        } else if (text == keeps(uchar(b))) {
            kind = Kept;
        } else if (writesBack(text, QByteArrayView(&byte, 1))) {
            kind = Same;
            markSafe(text, QByteArrayView(&byte, 1));
        }
        table->m_single[b] = kind;
    }

    bool anyLead = false;
    for (int b = 0; b < 256; ++b)
        anyLead = anyLead || table->m_single[b] == Lead;
    if (anyLead)
        table->m_pairs.assign(65536, Other);
    for (int b = 0; b < 256; ++b) {
        if (table->m_single[b] != Lead)
            continue;
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {char(b), char(t)};
            const QString text = read(QByteArrayView(pair, 2));
            Kind kind = Other;
            if (beforeEnd.isEmpty()) {
                // the start of a sequence of three bytes or more
            } else if (text == keeps(uchar(b)) + alone[t]) {
                kind = Split;
            } else if (writesBack(text, QByteArrayView(pair, 2))) {
                kind = Same;
                markSafe(text, QByteArrayView(pair, 2));
            }
            table->m_pairs[size_t(b) * 256 + size_t(t)] = kind;
        }
    }
    table->m_asciiSame = true;
    for (int b = 0; b < 0x80; ++b)
        table->m_asciiSame = table->m_asciiSame && table->m_single[b] == Same;
    for (int b = 0; b < 256; ++b) {
        bool suspect = table->m_single[b] == Other;
        if (table->m_single[b] == Lead)
            for (int t = 0; t < 256 && !suspect; ++t)
                suspect = table->m_pairs[size_t(b) * 256 + size_t(t)] == Other;
        table->m_suspect[b] = suspect;
    }
    return table.release();
}

bool RoundTripTable::bytesReadBack(QByteArrayView bytes) const
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    // Most bytes stand in no sequence that may not read back, wherever the
    // characters start: those need no closer look.
    unsigned suspect = 0;
    for (qsizetype k = 0; k < n; ++k)
        suspect |= m_suspect[p[k]];
    if (!suspect)
        return true;
    qsizetype i = 0;
    while (i < n) {
        if (m_asciiSame) {
            // eight bytes below 0x80 at a time
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
        }
        const uchar b = p[i];
        switch (m_single[b]) {
        case Same:
        case Kept:
            ++i;
            break;
        case Lead:
            if (i + 1 >= n) {
                ++i; // cut off by the line end or the end of the file: kept
                break;
            }
            switch (m_pairs[size_t(b) * 256 + p[i + 1]]) {
            case Same:
                i += 2;
                break;
            case Split:
                ++i;
                break;
            default:
                return false;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

bool RoundTripTable::textReadsBack(QStringView text) const
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    const std::uint8_t *safe = m_safe.data();
    // No early way out: a loop the compiler unrolls, in blocks.
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64) {
        unsigned all = 1;
        for (qsizetype k = 0; k < 64; ++k)
            all &= safe[s[i + k]];
        if (!all)
            return false;
    }
    unsigned all = 1;
    for (; i < n; ++i)
        all &= safe[s[i]];
    return all;
}

} // namespace arbolex
