#include <QTest>

#include "arbolex/util/TextCodec.h"
#include "editor/LineBytesReader.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"

#include <memory>

using arbolex::TextCodec;

// A file in an encoding whose bytes depend on the bytes before them is read
// in pieces, and each line keeps the bytes it was read from: its own,
// wherever the pieces are cut.
class TestLineBytesReader : public QObject
{
    Q_OBJECT
private slots:
    void everyLineKeepsItsOwnBytes_data();
    void everyLineKeepsItsOwnBytes();
};

void TestLineBytesReader::everyLineKeepsItsOwnBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QList<QByteArray>>("lines"); // the bytes of each, then its line end
    // A lone CR ends its line, and an LF that ends the next line is a line
    // end of its own, also where it starts the next piece.
    QTest::newRow("ISO-2022-JP, every line end")
        << QByteArray("ISO-2022-JP")
        << QList<QByteArray>{"<a>\r", "<b/>\n", "\x1b$B\x24\x22\x1b(B</a>\r\n", "<c/>\r", "\r", "</a>"};
    QTest::newRow("UTF-7, every line end")
        << QByteArray("UTF-7") << QList<QByteArray>{"<a>\r", "+AOk-\n", "<b/>\r\n", "\r", "+AOk-"};
}

void TestLineBytesReader::everyLineKeepsItsOwnBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QList<QByteArray>, lines);
    const QByteArray bytes = lines.join();
    const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    QVERIFY(codec && codec->kind() == TextCodec::Kind::Stateful);
    codec->setKeepInvalidBytes(true);
    codec->setTrackLineEnds(true);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        codec->reset();
        LineList list;
        LineSplitter splitter(list);
        LineBytesReader reader(codec->name(), true, splitter, list);
        for (const QByteArrayView piece : {QByteArrayView(bytes).first(cut), QByteArrayView(bytes).sliced(cut)}) {
            const QString text = codec->decode(piece.data(), piece.size());
            reader.feed(piece, text, codec->takeLineEnds());
        }
        const QString rest = codec->finishDecoding();
        reader.feed(QByteArrayView(), rest, codec->takeLineEnds());
        splitter.finish();
        reader.finish();
        LineMan store;
        store.setLines(std::move(list));
        const LineSnapshot read = store.snapshot();
        QCOMPARE(read.size(), lines.size());
        for (int i = 0; i < read.size(); ++i) {
            QByteArray own = lines[i];
            while (own.endsWith('\n') || own.endsWith('\r'))
                own.chop(1);
            // (an empty line may keep no bytes at all)
            const bool kept = read.hasKeptBytes(i) ? read.keptBytes(i) == own : own.isEmpty();
            QVERIFY2(kept,
                     qPrintable(QStringLiteral("cut at %1, line %2 keeps %3").arg(cut).arg(i).arg(
                         QString::fromLatin1(read.hasKeptBytes(i) ? read.keptBytes(i).toByteArray().toHex(' ') : "none"))));
        }
    }
}

QTEST_GUILESS_MAIN(TestLineBytesReader)
#include "tst_linebytesreader.moc"
