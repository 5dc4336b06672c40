#include <QRegularExpression>
#include <QTest>

#include "arbolex/parser/LibxmlInput.h"
#include "arbolex/util/LineEnds.h"
#include "arbolex/util/SurrogatePairs.h"

using arbolex::LineEnds;

// A text is cut into lines at LF, CR and CR LF, whatever pieces it comes
// in: by LineEnds over UTF-16 and over UTF-8 bytes, and by the two that
// use it beside a parse, the lines and columns counted (LineCounter) and
// the text handed to the parser, its line ends made LF (Feeder).
class TestLineEnds : public QObject
{
    Q_OBJECT
private slots:
    void oneRuleWhereverTheTextIsCut_data();
    void oneRuleWhereverTheTextIsCut();
};

namespace {

// The lines of pieces as LineEnds cuts them, the text after the last line
// end the last of them.
template <class Ch, class Text>
QList<Text> linesOf(const QList<Text> &pieces)
{
    LineEnds ends;
    QList<Text> lines;
    Text line;
    for (const Text &piece : pieces) {
        const Ch *s = reinterpret_cast<const Ch *>(piece.constData());
        qsizetype start = 0;
        ends.scan(s, piece.size(), [&](qsizetype at, LineEnds::Kind kind) {
            line += piece.mid(start, at - start);
            if (LineEnds::endsLine(kind))
                lines << std::exchange(line, Text());
            start = at + LineEnds::length(kind);
        });
        line += piece.mid(start);
    }
    return lines << line;
}

// A feeder of the pieces given.
class PiecesFeeder : public arbolex::libxmlparse::Feeder
{
public:
    explicit PiecesFeeder(QList<QByteArray> pieces) : m_pieces(std::move(pieces)) {}

protected:
    int produce(QByteArray &out) override
    {
        if (!m_pieces.isEmpty())
            out = m_pieces.takeFirst();
        return m_pieces.isEmpty() ? 0 : 1;
    }

private:
    QList<QByteArray> m_pieces;
};

} // namespace

void TestLineEnds::oneRuleWhereverTheTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    // Lines around the lengths looked at together (8 units, 16 bytes).
    QString lengths;
    const char *ends[] = {"\n", "\r\n", "\r"};
    for (int length = 0; length < 40; ++length)
        lengths += QString(length, QChar(u'a' + length % 26)) + QLatin1String(ends[length % 3]);
    QTest::newRow("every line end, lines of 0 to 39") << lengths;
    QTest::newRow("runs of line ends") << QStringLiteral("\r\r\n\n\r\n\r\r\n\n\n\r");
    QTest::newRow("a CR last") << QStringLiteral("ab\r");
    QTest::newRow("beyond Latin-1") << QStringLiteral(u"\u6f22\r\u5b57\n\U0001F600\r\n\u00e9");
    // XML 1.0 ends no line at these, nor does libxml2 count one.
    QTest::newRow("NEL, U+2028, U+2029, VT and FF end no line")
        << QStringLiteral(u"a\u0085b\u2028c\u2029d\x0b\x0c" "e\nf\u0085\r\u2028\n");
}

// Cut in two at every place, an empty piece between the two: the lines a
// split at "\r\n|\r|\n" gives.
void TestLineEnds::oneRuleWhereverTheTextIsCut()
{
    QFETCH(QString, text);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> utf8Lines;
    for (const QString &line : lines)
        utf8Lines << line.toUtf8();
    const QByteArray lineFeeds = lines.join(u'\n').toUtf8();

    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        const QStringList pieces{text.first(cut), QString(), text.sliced(cut)};
        QCOMPARE(linesOf<char16_t>(pieces), lines);

        arbolex::libxmlparse::LineCounter counter;
        for (const QString &piece : pieces)
            counter.add(piece);
        QCOMPARE(counter.line, int(lines.size()));
        QCOMPARE(counter.column, int(arbolex::characterCount(lines.last())) + 1);
    }
    for (qsizetype cut = 0; cut <= utf8.size(); ++cut) {
        const QList<QByteArray> pieces{utf8.first(cut), QByteArray(), utf8.sliced(cut)};
        QCOMPARE(linesOf<char>(pieces), utf8Lines);
        PiecesFeeder feeder(pieces);
        QCOMPARE(feeder.readAll(), lineFeeds);
    }
}

QTEST_GUILESS_MAIN(TestLineEnds)
#include "tst_lineends.moc"
