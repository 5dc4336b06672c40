#pragma once

// A text decoded as a file is read, in the pieces a test cuts it into.

#include <QByteArray>
#include <QList>
#include <QString>

#include "arbolex/util/TextCodec.h"

// What decoding gave, and what the codec says of it.
struct Decoded
{
    QString text;
    QList<qint64> lineEnds; // see TextCodec::takeLineEnds
    bool errors = false;
    bool kept = false;
    bool byteOrderMark = false;
    bool operator==(const Decoded &) const = default;
};

// bytes decoded from the start by codec (as it is set up: keeping bytes,
// noting line ends) in the pieces given by cuts (offsets, ascending).
inline Decoded decodeCut(arbolex::TextCodec &codec, const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    codec.reset();
    Decoded d;
    qsizetype from = 0;
    for (qsizetype k = 0; k <= cuts.size(); ++k) {
        const qsizetype to = k < cuts.size() ? cuts[k] : bytes.size();
        d.text += codec.decode(bytes.constData() + from, to - from);
        d.lineEnds += codec.takeLineEnds();
        from = to;
    }
    d.text += codec.finishDecoding();
    d.lineEnds += codec.takeLineEnds();
    d.errors = codec.hasDecodingError();
    d.kept = codec.hasKeptBytes();
    d.byteOrderMark = codec.hadByteOrderMark();
    return d;
}
