/*
 * Plays the error sound and decodes AU data for it. play asks whichever player is current in an
 * atomic pointer. The default player posts the work to the GUI thread, where it loads the
 * resource, decodes it with decodeAu into 16-bit samples, and starts a QAudioSink. A sound started
 * while another plays stops the earlier sink. Any failure along the way ends the attempt silently.
 * setPlayer and ScopedPlayer swap the current player and hand back the previous one, so scoped
 * replacements nest.
 */
#include "gui/ErrorSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

#include "app/SystemClassLoader.h"
#include "base/GuiThread.h"

#include <atomic>

namespace {

// G.711 mu-law to 16-bit linear.
qint16 fromMuLaw(quint8 u)
{
    // Traced through: 0xFF gives t = 0x84, no shift, and 0x84 - 0x84 = 0. 0x00 is inverted to 0xFF
    // and gives t = 120 + 132 = 252, shifted by 7 to 32256; the sign bit is set, so the result is
    // 132 - 32256 = -32124.
    u = quint8(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return qint16((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// The program's own player: decodes the AU file and hands the samples to the
// default audio output, on the GUI thread. A new sound cuts the one before.
class SinkPlayer : public ErrorSound::Player
{
public:
    void play(const QString &resourceName) override
    {
        if (!QCoreApplication::instance())
            return;
        // Audio objects are made and driven on the GUI thread only; without an application
        // instance there is no loop to post to.
        GuiThread::post([resourceName] { playNow(resourceName); });
    }

private:
    static void playNow(const QString &resourceName)
    {
        // The QPointer turns null once its sink is deleted, so only a sink that is still alive
        // gets stopped.
        static QPointer<QAudioSink> current;
        const QString path = SystemClassLoader().findResource(resourceName);
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const std::optional<ErrorSound::Pcm> pcm = ErrorSound::decodeAu(file.readAll());
        if (!pcm)
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        QAudioFormat format;
        format.setSampleRate(pcm->sampleRate);
        format.setChannelCount(pcm->channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;
        if (current) {
            current->stop();
            current->deleteLater();
        }
        auto *sink = new QAudioSink(device, format, QCoreApplication::instance());
        // The buffer is a child of the sink, so it goes away when the sink deletes itself on
        // reaching idle or stopped.
        auto *buffer = new QBuffer(sink);
        buffer->setData(pcm->samples);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                sink->deleteLater();
        });
        current = sink;
        sink->start(buffer);
    }
};

SinkPlayer defaultPlayer;
std::atomic<ErrorSound::Player *> currentPlayer{&defaultPlayer};

} // namespace

ErrorSound::ScopedPlayer::ScopedPlayer(Player *player) : previous(setPlayer(player)) {}

ErrorSound::ScopedPlayer::~ScopedPlayer()
{
    setPlayer(previous);
}

void ErrorSound::play()
{
    player()->play(SOUND_FILE);
}

ErrorSound::Player *ErrorSound::player()
{
    return currentPlayer.load();
}

ErrorSound::Player *ErrorSound::setPlayer(Player *player)
{
    // A null player never gets stored, so player() always answers a valid player and a
    // ScopedPlayer always restores one.
    return currentPlayer.exchange(player ? player : &defaultPlayer);
}

std::optional<ErrorSound::Pcm> ErrorSound::decodeAu(const QByteArray &data)
{
    constexpr qsizetype HEADER = 24;
    // The AU header is six big-endian 32-bit words after the ".snd" magic; 24 bytes are needed
    // before any word is read.
    if (data.size() < HEADER || !data.startsWith(".snd"))
        return std::nullopt;
    const auto word = [&data](int at) { return qFromBigEndian<quint32>(data.constData() + at); };
    const quint32 offset = word(4);
    const quint32 declared = word(8);
    const quint32 encoding = word(12);
    const quint32 rate = word(16);
    const quint32 channels = word(20);
    // Checking offset against the data size keeps the payload size from going negative. Rate and
    // channel count are bounded before they reach the audio format.
    if (offset < HEADER || offset > quint32(data.size()) || rate < 1 || rate > 384000 || channels < 1 ||
        channels > 8)
        return std::nullopt;
    qsizetype size = data.size() - qsizetype(offset);
    // A declared size of 0xFFFFFFFF means unknown. Any other size only shortens the payload to
    // what is declared, never lengthens it.
    if (declared != 0xFFFFFFFFu && qsizetype(declared) < size)
        size = qsizetype(declared);
    const auto *in = reinterpret_cast<const uchar *>(data.constData() + offset);

    Pcm pcm;
    pcm.sampleRate = int(rate);
    pcm.channels = int(channels);
    qsizetype count;
    switch (encoding) {
    case 1: // 8-bit mu-law
    case 2: // 8-bit linear
        count = size;
        break;
    case 3: // 16-bit linear, big-endian
        count = size / 2;
        break;
    default:
        return std::nullopt;
    }
    // The count is cut to whole frames: 7 samples over 2 channels leave 6. For 16-bit data an odd
    // byte is dropped first, so 5 bytes give 2 samples.
    count -= count % qsizetype(channels);
    if (count <= 0)
        return std::nullopt;
    // Each output sample takes two bytes whatever the input width, so 8-bit input doubles in size.
    pcm.samples.resize(count * qsizetype(sizeof(qint16)));
    auto *out = reinterpret_cast<qint16 *>(pcm.samples.data());
    for (qsizetype i = 0; i < count; ++i) {
        if (encoding == 1)
            out[i] = fromMuLaw(in[i]);
        else if (encoding == 2)
            out[i] = qint16(qint8(in[i]) * 256);
        else
            out[i] = qFromBigEndian<qint16>(in + 2 * i);
    }
    return pcm;
}
