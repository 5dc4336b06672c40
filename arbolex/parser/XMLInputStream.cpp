/*
 * Turns a URL or a device into decoded UTF-16 text for the parser. The URL constructor fetches
 * http into an in-memory buffer or opens a local file, and keeps that device in m_owned; the
 * device constructor only borrows. readData serves characters from m_text and calls fill when they
 * run out; fill reads 64 KiB at a time. The codec is chosen in start from the first chunk only. At
 * the end of input the codec is flushed once.
 */
#include "arbolex/parser/XMLInputStream.h"

#include "arbolex/parser/HttpFetch.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/UriText.h"

#include <QBuffer>
#include <QFile>

namespace arbolex {

XMLInputStream::XMLInputStream(const QUrl &url, bool korean) : m_korean(korean)
{
    if (isHttpUrl(url)) {
        QByteArray data;
        QString why;
        if (!HttpFetch::fetch(url, data, &why))
            throw IOException(why);
        auto *b = new QBuffer;
        b->setData(data);
        b->open(QIODevice::ReadOnly);
        m_owned.reset(b);
    } else {
        QString path;
        QString why;
        if (!localPathOf(url, path, &why))
            throw IOException(why);
        auto *f = new QFile(path);
        m_owned.reset(f);
        if (!f->open(QIODevice::ReadOnly))
            throw IOException(QStringLiteral("Cannot read %1").arg(path));
    }
    // Both branches end with m_device pointing at the owned device, so readData treats URL streams
    // and borrowed devices alike.
    m_device = m_owned.get();
}

XMLInputStream::XMLInputStream(QIODevice *device, bool korean) : m_device(device), m_korean(korean) {}

XMLInputStream::~XMLInputStream() = default;

QByteArray XMLInputStream::encoding() const
{
    // Before the first read there is no codec yet, so this reports the default (CP949 in Korean
    // mode, else UTF-8), which detection may still change.
    return m_codec ? m_codec->name() : QByteArray(m_korean ? "CP949" : "UTF-8");
}

void XMLInputStream::start(const QByteArray &head)
{
    m_started = true;
    QByteArray enc = m_korean ? QByteArray("CP949") : TextCodec::detect(head);
    m_codec = TextCodec::create(enc);
    // An encoding name the codec factory does not know falls back to UTF-8 rather than failing the
    // read.
    if (!m_codec)
        m_codec = TextCodec::create("UTF-8");
}

bool XMLInputStream::fill()
{
    if (m_ended || !m_device)
        return false;
    const QByteArray bytes = m_device->read(64 * 1024);
    if (!m_started)
        start(bytes);
    // Drops the characters already served, so m_text holds only unread text and does not grow over
    // the whole input.
    m_text = m_text.mid(m_pos);
    m_pos = 0;
    // An empty read marks the end: finishDecoding gives whatever the codec still held, and fill
    // returns true once more so that text is served before the next call returns false.
    if (bytes.isEmpty()) {
        m_ended = true;
        m_text += m_codec->finishDecoding();
    } else {
        m_text += m_codec->decode(bytes);
    }
    return true;
}

qsizetype XMLInputStream::readData(char16_t *buf, qsizetype max)
{
    // This is a loop because a chunk may decode to no characters yet; -1 comes only after the end
    // was reached and every character was served.
    while (m_pos >= m_text.size()) {
        if (!fill())
            return -1;
    }
    const qsizetype n = std::min(max, m_text.size() - m_pos);
    memcpy(buf, m_text.constData() + m_pos, size_t(n) * sizeof(char16_t));
    m_pos += n;
    return n;
}

} // namespace arbolex
