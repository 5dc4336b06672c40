#pragma once

#include <QByteArray>
#include <QString>

// How a text is stored in its file, so that saving an unchanged text gives
// the bytes it was read from: encoding, byte-order mark, line-end style and
// whether the last line ends with a line end. New text is UTF-8 with "\n"
// after every line.
class TextFormat
{
public:
    QByteArray encoding = "UTF-8";
    bool byteOrderMark = false;
    QString lineEnd = QStringLiteral("\n");
    bool finalLineEnd = true;
    // The encoding that the text's XML declaration named when the text was
    // read in encoding (empty: none, or one not known here). While the
    // declaration still names it, the text is written in encoding, also
    // where a byte-order mark or the bytes disagreed with the declaration;
    // once the user changes the declaration, the new one decides.
    QByteArray declared;

    // Whether what is written of the text in encoding starts with a
    // byte-order mark: one stays where the text had one (a Unicode
    // encoding), plain UTF-16 needs one, and UTF-32 has one unless the
    // declaration names its byte order (UTF-32LE, UTF-32BE).
    bool writesByteOrderMark(const QByteArray &encoding) const;

    bool operator==(const TextFormat &o) const
    {
        return encoding == o.encoding && byteOrderMark == o.byteOrderMark && lineEnd == o.lineEnd
               && finalLineEnd == o.finalLineEnd && declared == o.declared;
    }
};
