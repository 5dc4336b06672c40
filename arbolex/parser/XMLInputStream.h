#pragma once

#include "arbolex/util/TextInputStream.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

class QIODevice;

namespace arbolex {

class TextCodec;

// The library's text reader over a URL (a local file, or http) or a byte
// stream. It decodes the bytes in the encoding a byte-order mark or an XML
// declaration names (UTF-8 otherwise); in Korean mode it decodes CP949 (the
// extended Korean codes included). Bytes that cannot be decoded become
// U+FFFD; reading never raises for them.
class XMLInputStream : public TextInputStream
{
public:
    // Raises IOException when the URL cannot be read.
    explicit XMLInputStream(const QUrl &url, bool korean = false);
    // Reads from device (which must stay open while the stream is read).
    explicit XMLInputStream(QIODevice *device, bool korean = false);
    ~XMLInputStream() override;

    bool isKorean() const { return m_korean; }
    // The encoding being decoded.
    QByteArray encoding() const;

protected:
    qsizetype readData(char16_t *buf, qsizetype max) override;

private:
    void start(const QByteArray &head);
    bool fill();

    std::unique_ptr<QIODevice> m_owned;
    QIODevice *m_device = nullptr;
    std::unique_ptr<TextCodec> m_codec;
    QString m_text;
    qsizetype m_pos = 0;
    bool m_korean;
    bool m_started = false;
    bool m_ended = false;
};

} // namespace arbolex
