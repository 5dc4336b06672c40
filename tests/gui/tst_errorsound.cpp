// The error sound: decoding AU files, the replaceable player, and playing
// on a machine without an audio device.

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <thread>

#include "gui/ErrorSound.h"

namespace {

// au builds an AU file in memory: the ".snd" magic, then five big-endian 32-bit fields at bytes 4,
// 8, 12, 16 and 20 (offset, size, encoding, rate, channels), then zeros up to offset so the data
// begins exactly there; au(32, ...) leaves 8 zero bytes between the 24-byte header and the data.
QByteArray au(quint32 offset, quint32 size, quint32 encoding, quint32 rate, quint32 channels, const QByteArray &data)
{
    QByteArray out(24, '\0');
    memcpy(out.data(), ".snd", 4);
    for (auto [at, v] : {std::pair{4, offset}, {8, size}, {12, encoding}, {16, rate}, {20, channels}})
        qToBigEndian<quint32>(v, out.data() + at);
    out.resize(int(offset), '\0');
    return out + data;
}

// Reads the decoded buffer as native 16-bit values; the integer division ignores an odd trailing
// byte.
QList<int> samples(const ErrorSound::Pcm &pcm)
{
    QList<int> out;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.samples.constData());
    for (qsizetype i = 0; i < pcm.samples.size() / 2; ++i)
        out << s[i];
    return out;
}

// count is atomic because play is called on another thread in replaceablePlayer; last is read only
// after that thread has been joined.
class CountingPlayer : public ErrorSound::Player
{
public:
    void play(const QString &name) override
    {
        ++count;
        last = name;
    }
    std::atomic<int> count{0};
    QString last;
};

} // namespace

class TestErrorSound : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void programSound();
    void replaceablePlayer();
    void playsWithoutDevice();
};

void TestErrorSound::decode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("values");
    // Read as big-endian 16-bit words, 0x0102 is 258, 0xFFFE is -2 and 0x8000 is -32768, the
    // values the 16-bit rows expect.
    const QByteArray be16 = QByteArray::fromHex("0102fffe8000");
    QTest::newRow("16-bit linear") << au(24, 6, 3, 8000, 1, be16) << true << 8000 << 1 << QList<int>{258, -2, -32768};
    // 8-bit samples are widened by 256: 0x7F gives 127 * 256 = 32512, 0x00 gives 0 and 0x80 (-128)
    // gives -32768.
    QTest::newRow("8-bit linear") << au(24, 3, 2, 8000, 1, QByteArray::fromHex("7f0080")) << true << 8000 << 1
                                  << QList<int>{32512, 0, -32768};
    // Under G.711 mu-law, 0xFF and 0x7F both decode to 0 and 0x00 decodes to -32124.
    QTest::newRow("mu-law") << au(24, 3, 1, 8000, 1, QByteArray::fromHex("ff7f00")) << true << 8000 << 1
                            << QList<int>{0, 0, -32124};
    // Offset 32 puts the data 8 bytes past the header; 0x0010 is 16.
    QTest::newRow("data after a longer header") << au(32, 2, 3, 11025, 1, QByteArray::fromHex("0010")) << true
                                                << 11025 << 1 << QList<int>{16};
    QTest::newRow("size unknown: to the end") << au(24, 0xFFFFFFFF, 3, 8000, 1, be16) << true << 8000 << 1
                                              << QList<int>{258, -2, -32768};
    // The declared size of 2 bytes keeps only the first of the three samples present.
    QTest::newRow("declared size shorter than the data") << au(24, 2, 3, 8000, 1, be16) << true << 8000 << 1
                                                         << QList<int>{258};
    // Two channels take 4 bytes per frame, so of 6 bytes only the first frame (258, -2) is kept.
    QTest::newRow("stereo, a lone last sample dropped") << au(24, 6, 3, 8000, 2, be16) << true << 8000 << 2
                                                        << QList<int>{258, -2};
    QTest::newRow("not an AU file") << QByteArray("RIFF....WAVEfmt ....................") << false << 0 << 0
                                    << QList<int>();
    QTest::newRow("header cut short") << au(24, 6, 3, 8000, 1, be16).left(20) << false << 0 << 0 << QList<int>();
    // Bytes 4..7 become 0x00000100, an offset of 256 in a 30-byte file.
    QTest::newRow("data offset beyond the file") << au(24, 6, 3, 8000, 1, be16).replace(4, 4, "\0\0\1\0") << false
                                                 << 0 << 0 << QList<int>();
    QTest::newRow("floating-point samples") << au(24, 4, 6, 8000, 1, QByteArray(4, '\0')) << false << 0 << 0
                                            << QList<int>();
    QTest::newRow("no channels") << au(24, 2, 3, 8000, 0, QByteArray(2, '\0')) << false << 0 << 0 << QList<int>();
    // A zero size with no data is refused, so success needs at least one sample.
    QTest::newRow("no samples") << au(24, 0, 3, 8000, 1, QByteArray()) << false << 0 << 0 << QList<int>();
}

void TestErrorSound::decode()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QList<int>, values);
    const auto pcm = ErrorSound::decodeAu(file);
    QCOMPARE(pcm.has_value(), ok);
    if (!ok)
        return;
    QCOMPARE(pcm->sampleRate, rate);
    QCOMPARE(pcm->channels, channels);
    QCOMPARE(samples(*pcm), values);
}

void TestErrorSound::programSound()
{
    // ORVEX_SOURCE_DIR is pasted as a string literal in front of "/resources/".
    QFile f(QStringLiteral(ORVEX_SOURCE_DIR "/resources/") + ErrorSound::SOUND_FILE);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto pcm = ErrorSound::decodeAu(f.readAll());
    QVERIFY(pcm);
    QCOMPARE(pcm->sampleRate, 22050);
    QCOMPARE(pcm->channels, 1);
    // The decoded bytes equal the bytes after a 24-byte header only when the shipped file's
    // samples are already 16 bits wide and start at byte 24.
    QCOMPARE(pcm->samples.size(), f.size() - 24);
}

void TestErrorSound::replaceablePlayer()
{
    // Kept so the test can check that the program's player is back once the scope ends.
    ErrorSound::Player *own = ErrorSound::player();
    {
        CountingPlayer counter;
        ErrorSound::ScopedPlayer scope(&counter);
        // play on another thread still reaches the scoped player; joining first makes count and
        // last final before they are compared.
        std::thread([] { ErrorSound::play(); }).join();
        QCOMPARE(counter.count.load(), 1);
        QCOMPARE(counter.last, ErrorSound::SOUND_FILE);
    }
    // ScopedPlayer puts the previous player back when it is destroyed.
    QCOMPARE(ErrorSound::player(), own);
    // setPlayer returns the player it replaces, and a null argument leaves the current player in
    // place, as the next check shows.
    QCOMPARE(ErrorSound::setPlayer(nullptr), own);
    QCOMPARE(ErrorSound::player(), own);
}

void TestErrorSound::playsWithoutDevice()
{
    // The program's own player, here without an audio device: it returns at
    // once, from any thread, and nothing fails later on the GUI thread.
    ErrorSound::play();
    std::thread([] { ErrorSound::play(); }).join();
    // Waiting and then processing events runs anything the plays queued to this thread, so a later
    // failure would show up inside this test.
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestErrorSound)
#include "tst_errorsound.moc"
