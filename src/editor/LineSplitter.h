#pragma once

#include "arbolex/util/LineEnds.h"

#include <QString>
#include <QStringView>

class LineList;

// Cuts text into lines as it arrives in pieces, at the line ends of
// arbolex::LineEnds (LF, CR, a CR LF pair, also when the pair is split
// between two pieces); empty lines stay lines; a line end at the very end
// adds no empty line. Remembers the first line-end style met and whether
// the text ended with a line end.
class LineSplitter
{
public:
    explicit LineSplitter(LineList &out) : m_out(out) {}

    void feed(QStringView text);
    // Latin-1 (or ASCII) characters, one byte each.
    void feedLatin1(const char *text, qsizetype length);
    // Ends the input: the text after the last line end becomes the last line.
    void finish();

    // "\n", "\r\n" or "\r": the first line end met ("\n" when there was none).
    QString lineEnd() const;
    // True when the text's last character was a line end.
    bool endedWithLineEnd() const { return m_endedWithLineEnd; }

private:
    enum Style { NONE, LF, CRLF, CR };
    template <class Ch>
    void feedChars(const Ch *s, qsizetype n);
    void emitLine(const uchar *s, qsizetype n);
    void emitLine(const char16_t *s, qsizetype n);
    void keep(const uchar *s, qsizetype n) { m_pending.append(QLatin1StringView(reinterpret_cast<const char *>(s), n)); }
    void keep(const char16_t *s, qsizetype n) { m_pending.append(reinterpret_cast<const QChar *>(s), n); }
    void setStyle(Style s)
    {
        if (m_style == NONE)
            m_style = s;
    }

    LineList &m_out;
    QString m_pending;       // the start of a line that continues in the next piece
    arbolex::LineEnds m_ends;
    bool m_endedWithLineEnd = false;
    Style m_style = NONE;
};
