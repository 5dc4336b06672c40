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

    bool operator==(const TextFormat &o) const
    {
        return encoding == o.encoding && byteOrderMark == o.byteOrderMark && lineEnd == o.lineEnd
               && finalLineEnd == o.finalLineEnd;
    }
};
