/*
 * Turns UTF-16 text into UTF-7 bytes in one pass over its code units. Characters writtenAsItself
 * go out as single bytes, '+' as "+-", a lone surrogate as '?', and every other code unit (both
 * halves of a valid pair included) into a base64 run through putUnit. The two lambdas share
 * inBase64, bits and nbits: putUnit opens a run and writes whole six-bit digits, and endRun pads
 * what is left with zero bits and closes the run. For example, U+00E9 alone gives "+AOk-": putUnit
 * writes 'A' and 'O' and keeps 4 bits (9), and endRun writes digit 36, 'k', then '-' for the end
 * of the text.
 */
#include "arbolex/util/Utf7Encoder.h"

#include <QChar>

#include <cstring>

namespace arbolex {

namespace {

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isBase64(char16_t c)
{
    // The test c != 0 keeps the NUL out, since strchr would otherwise match the string's own
    // terminator.
    return c < 0x80 && c != 0 && std::strchr(BASE64, char(c)) != nullptr;
}

} // namespace

bool Utf7Encoder::writtenAsItself(char16_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && c < 0x80 && std::strchr(" \t\r\n'(),-./:?!\"#$%&*;<=>@[]^_`{|}", char(c)) != nullptr;
}

bool Utf7Encoder::isUtf7(const QByteArray &systemName)
{
    const QByteArray upper = systemName.trimmed().toUpper();
    return upper == "UTF-7" || upper == "UTF7";
}

QByteArray Utf7Encoder::encode(QStringView text, bool *unrepresentable)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    bool inBase64 = false;
    quint32 bits = 0; // the bits not yet written, nbits of them
    int nbits = 0;
    // Ends a base64 run before next (0: the end of the text).
    const auto endRun = [&](char16_t next) {
        if (!inBase64)
            return;
        if (nbits > 0)
            out += BASE64[(bits << (6 - nbits)) & 0x3F]; // padded with zero bits
        bits = 0;
        nbits = 0;
        inBase64 = false;
        // Without the '-', a following base64 letter or '-' would be read as part of the run; the
        // end of the text (0) gets one too.
        if (next == 0 || next == u'-' || isBase64(next))
            out += '-';
    };
    const auto putUnit = [&](char16_t unit) {
        if (!inBase64) {
            out += '+';
            inBase64 = true;
        }
        bits = (bits << 16) | unit;
        nbits += 16;
        while (nbits >= 6) {
            nbits -= 6;
            out += BASE64[(bits >> nbits) & 0x3F];
        }
        // Only the bits not yet written are kept, at most 5, so bits never grows past 21 bits.
        bits &= (1u << nbits) - 1;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (writtenAsItself(c)) {
            endRun(c);
            out += char(c);
        } else if (c == u'+') {
            endRun(c);
            out += "+-";
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            putUnit(c);
            putUnit(text[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            // '?' is no base64 digit, so the run ends without a '-'.
            endRun(u'?');
            out += '?';
            if (unrepresentable)
                *unrepresentable = true;
        } else {
            putUnit(c);
        }
    }
    endRun(0);
    return out;
}

} // namespace arbolex
