/*
 * Fills in the result of a refused save (m_r): the line, a 1-based character column, the byte or
 * character found there, and an error message. Each refusal first places itself on the line
 * through refuseAt and then writes its own message. unrepresentable finds the character by
 * encoding each one alone, and names a superset encoding when that one can hold it.
 * firstDifference is the comparison RunWriter's readBack uses to find where the read text parts
 * from the expected one.
 */
#include "editor/SaveRefusal.h"

#include "editor/LineView.h"

#include "arbolex/util/TextCodec.h"

#include <algorithm>
#include <memory>

using arbolex::TextCodec;

void SaveRefusal::refuseAt(QStringView line, int lineNo, qsizetype at)
{
    // A position at or past the end of the line moves to the line's last kept byte when it has
    // one, else to its last code unit.
    if (at >= line.size()) {
        at = line.size() - 1;
        for (qsizetype k = line.size() - 1; k >= 0; --k)
            if (TextCodec::keptByteAt(line, k) >= 0) {
                at = k;
                break;
            }
    }
    // An empty line leaves -1 here; it becomes 0, and then no byte or character is recorded below.
    at = std::max<qsizetype>(at, 0);
    const LineView view(line.utf16(), line.size());
    // A position inside a character moves back to its start, so the column counts characters:
    // after one surrogate pair and one letter, code unit 3 is column 3.
    at = view.characterStart(at);
    m_r.badLine = lineNo;
    m_r.badColumn = int(view.charactersBefore(at)) + 1;
    if (at < line.size()) {
        // A kept byte is reported as that byte, not as a character.
        if (TextCodec::keptByteAt(line, at) >= 0)
            m_r.badByte = TextCodec::keptByteAt(line, at);
        else if (at + 1 < line.size() && line[at].isHighSurrogate() && line[at + 1].isLowSurrogate())
            m_r.badCharacter = QChar::surrogateToUcs4(line[at], line[at + 1]);
        else
            m_r.badCharacter = line[at].unicode();
    }
}

void SaveRefusal::readsBackOther(QStringView line, int lineNo, qsizetype at)
{
    refuseAt(line, lineNo, at);
    m_r.readsBackOther = true;
    m_r.error = QStringLiteral("Line %1, column %2 would read back as other text in %3")
                    .arg(m_r.badLine)
                    .arg(m_r.badColumn)
                    .arg(QString::fromLatin1(m_encoding));
}

void SaveRefusal::unrepresentable(QStringView line, int lineNo)
{
    qsizetype at = 0;
    for (; at < line.size(); ++at) {
        // A high surrogate with a unit after it is probed together with that unit, as one
        // character.
        const qsizetype len = line[at].isHighSurrogate() && at + 1 < line.size() ? 2 : 1;
        // A fresh codec for each character, so no state left by earlier characters changes the
        // result.
        std::unique_ptr<TextCodec> probe = TextCodec::create(m_encoding);
        probe->setKeepInvalidBytes(true);
        probe->encode(line.sliced(at, len));
        probe->finishEncoding();
        if (probe->hasEncodingError())
            break;
        if (at + len == line.size())
            break; // none alone: the last one, with what stands before it
        // Together with ++at, this steps past the whole character.
        at += len - 1;
    }
    refuseAt(line, lineNo, at);
    m_r.error = QStringLiteral("Line %1, column %2 holds a character that %3 cannot represent")
                    .arg(m_r.badLine)
                    .arg(m_r.badColumn)
                    .arg(QString::fromLatin1(m_encoding));
    // Read here through a superset (EUC-KR as CP949, UCS-2 as UTF-16): the
    // text may have come in as that superset, which then is the way out.
    const QByteArray readAs = arbolex::EncodingTable::superset(m_encoding);
    // Nothing to suggest when no character was recorded (0) or the encoding has no superset.
    if (m_r.badCharacter == 0 || readAs.isEmpty())
        return;
    const std::unique_ptr<TextCodec> wider = TextCodec::create(readAs);
    if (!wider)
        return;
    const char32_t c = m_r.badCharacter;
    wider->encode(QString::fromUcs4(&c, 1));
    wider->finishEncoding();
    if (!wider->hasEncodingError()) {
        m_r.superset = readAs;
        m_r.error += QStringLiteral(" (%1 can)").arg(QString::fromLatin1(readAs));
    }
}

void SaveRefusal::readInAnother(QStringView line, int lineNo, qsizetype at, const QByteArray &readAs)
{
    refuseAt(line, lineNo, at);
    m_r.readsBackOther = true;
    // The message depends on whether readAs names the save's own encoding or another one.
    m_r.error = TextCodec::sameEncoding(readAs, m_encoding)
                    ? QStringLiteral("Written in %1, the start of the text would read back as other text")
                          .arg(QString::fromLatin1(m_encoding))
                    : QStringLiteral("Written in %1, the text would be read as %2")
                          .arg(QString::fromLatin1(m_encoding), QString::fromLatin1(readAs));
}

qsizetype SaveRefusal::firstDifference(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    // The length of the common prefix: "abc" against "abd" gives 2, and a string that is a prefix
    // of the other gives its own length.
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}
