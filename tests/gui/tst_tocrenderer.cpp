// The structure tree's rows: measuring labels as lines, cutting, icon and
// font by node kind, tool tips, drawing at most 17 lines and the dotted row,
// the placeholder, and the selection frame and fill.

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/OrvexIcon.h"
#include "arbolex/util/Name.h"
#include "base/OrvexFont.h"
#include "gui/ElementTreeNode.h"
#include "gui/TOCTreeCellLabelUI.h"
#include "gui/TOCTreeCellRenderer.h"

using namespace arbolex;

namespace {

// One factory serves every test in this file; make() always passes a null parent, so each element
// it returns is detached.
ElementViewFactory factory;

ElementRef make(int type, const QString &tag, const QString &text = QString())
{
    return factory.createElement2(nullptr, type, Name::create(tag), text, 0, 0);
}

QString lines(int count, bool finalBreak)
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l.join(u'\n') + (finalBreak ? QStringLiteral("\n") : QString());
}

// Records the text a painter draws and the baseline it draws it on.
class RecordingEngine : public QPaintEngine
{
public:
    // All features are claimed so QPainter hands text items to this engine instead of converting
    // them to paths.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    // Consecutive runs drawn on the same rounded baseline are merged, so texts holds one entry per
    // drawn line and baselines the matching y values. An empty line draws nothing and so leaves no
    // entry.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // Runs drawn on one baseline belong to one line.
        const int y = qRound(p.y());
        if (!baselines.isEmpty() && baselines.last() == y) {
            texts.last() += item.text();
        } else {
            baselines << y;
            texts << item.text();
        }
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    QList<int> baselines;
};

// A 2000 by 2000 device at 96 dpi whose paint engine is the recorder. Painting the renderer onto
// it yields the drawn text and baselines without any pixels.
class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            // Every metric not listed falls through to 1; the scaled device pixel ratio is
            // returned as Qt's scale factor, so the ratio is 1.
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }
    // The engine is mutable because paintEngine() is const but must hand out a non-const engine.
    mutable RecordingEngine engine;
};

} // namespace

class TestTOCRenderer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void measuring_data();
    void measuring();
    void cutting();
    void iconGap();
    void lookByKind_data();
    void lookByKind();
    void toolTips_data();
    void toolTips();
    void drawnLines_data();
    void drawnLines();
    void selection_data();
    void selection();
    void sharedPainter();
    void measuredAgainWhenTheLabelChanges();
};

void TestTOCRenderer::initTestCase()
{
    // The icons are loaded once before any test compares pixmaps with OrvexIcon.
    OrvexIcon::loadIcon();
}

void TestTOCRenderer::measuring_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("widest"); // the line whose width counts
    QTest::newRow("three lines") << "a\nbb\nccc" << 3 << "ccc";
    QTest::newRow("three lines and a final break") << "a\nbb\nccc\n" << 3 << "ccc";
    QTest::newRow("an empty line keeps its row") << "a\n\nccc" << 3 << "ccc";
    QTest::newRow("empty lines add no width") << "\n\nx\n" << 3 << "x";
    // Up to 17 lines, every line counts toward the height.
    QTest::newRow("17 lines") << lines(17, false) << 17 << "line 16";
    QTest::newRow("18 lines") << lines(18, false) << 18 << "line 17";
    // Thirty lines still measure as 18 rows, and only lines among those 18 are considered for the
    // width.
    QTest::newRow("30 lines: sized for 18") << lines(30, false) << 18 << "line 17";
    // A single line keeps its trailing blank, and the blank's advance is part of the measured
    // width.
    QTest::newRow("one line") << "para " << 1 << "para ";
}

void TestTOCRenderer::measuring()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(QString, widest);
    const QFontMetrics fm(OrvexFont::otherElementFont);
    QRect iconR, textR;
    // The layout uses a null pixmap, an area far larger than any label and a gap of 4, so nothing
    // is cut and the icon plays no part.
    const QString shown = TOCTreeCellRenderer::layoutCompoundLabel(
        fm, text, QPixmap(), TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER,
        TOCTreeCellRenderer::RIGHT, QRect(0, 0, 32767, 32767), iconR, textR, 4);
    QCOMPARE(shown, text);
    // Example: "a\nbb\nccc" gives a text rectangle three font lines tall and as wide as the
    // advance of "ccc" plus 5. A final break adds no row, and an empty inner line still takes one.
    QCOMPARE(textR.height(), rows * fm.height());
    QCOMPARE(textR.width(), fm.horizontalAdvance(widest) + 5);
    QCOMPARE(textR.x(), 0);

    // The placeholder stands for no text, at its own width.
    const QString prompt = TOCTreeCellRenderer::layoutCompoundLabel(
        fm, QString(0, QChar()), QPixmap(), TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::LEFT,
        TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::RIGHT, QRect(0, 0, 32767, 32767), iconR, textR, 4);
    // QString(0, QChar()) is empty but not null; layoutCompoundLabel turns it into PLACEHOLDER.
    QCOMPARE(prompt, TOCTreeCellRenderer::PLACEHOLDER);
    // The placeholder's rectangle is one line high and exactly its own advance wide, with none of
    // the 5 pixels that real text gets.
    QCOMPARE(textR.size(), QSize(fm.horizontalAdvance(TOCTreeCellRenderer::PLACEHOLDER), fm.height()));
}

void TestTOCRenderer::cutting()
{
    const QFontMetrics fm(OrvexFont::elementFont);
    const QString text = QStringLiteral("a rather long label\nand more");
    QRect iconR, textR;
    // The available width is one pixel more than "a rather...", so the longest prefix that still
    // fits together with "..." is "a rather"; the second line is dropped entirely.
    const int avail = fm.horizontalAdvance(QStringLiteral("a rather...")) + 1;
    const QString shown = TOCTreeCellRenderer::layoutCompoundLabel(
        fm, text, QPixmap(), TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER,
        TOCTreeCellRenderer::RIGHT, QRect(0, 0, avail, 100), iconR, textR, 4);
    QCOMPARE(shown, QStringLiteral("a rather..."));
    // A cut label's rectangle is exactly the width of what is shown, with nothing added.
    QCOMPARE(textR.width(), fm.horizontalAdvance(shown));
    // No room even for the dots.
    const QString none = TOCTreeCellRenderer::layoutCompoundLabel(
        fm, text, QPixmap(), TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER,
        TOCTreeCellRenderer::RIGHT, QRect(0, 0, 2, 100), iconR, textR, 4);
    // With two pixels there is room for no character at all, yet the dots are still returned on
    // their own.
    QCOMPARE(none, QStringLiteral("..."));
    // The prefix runs over line breaks, which take no room.
    const QString twoLines = TOCTreeCellRenderer::layoutCompoundLabel(
        fm, QStringLiteral("ab\ncdefghijklmnopqrstuvwxyz"), QPixmap(), TOCTreeCellRenderer::CENTER,
        TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER, TOCTreeCellRenderer::RIGHT,
        QRect(0, 0, fm.horizontalAdvance(QStringLiteral("abcd...")), 100), iconR, textR, 4);
    // The width is that of "abcd...", and the '\n' after "ab" costs nothing. So "cd" still fits on
    // the second line before the dots, and the break is kept in the result.
    QCOMPARE(twoLines, QStringLiteral("ab\ncd..."));
}

void TestTOCRenderer::iconGap()
{
    const QFontMetrics fm(OrvexFont::elementFont);
    const QPixmap icon = OrvexIcon::pixmap(OrvexIcon::elementIcon);
    // The gaps asserted below assume the element icon is 16 by 16.
    QCOMPARE(icon.size(), QSize(16, 16));
    QRect iconR, textR;
    TOCTreeCellRenderer::layoutCompoundLabel(fm, QStringLiteral("a\nb\nc"), icon, TOCTreeCellRenderer::CENTER,
                                             TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER,
                                             TOCTreeCellRenderer::RIGHT, QRect(0, 0, 500, 100), iconR, textR, 4);
    // Text starts at the icon's width plus the gap: 16 + 4 = 20.
    QCOMPARE(textR.x(), 16 + 4);
    // Icon and text are centred on each other, the pair in the view.
    QVERIFY(qAbs(iconR.center().y() - textR.center().y()) <= 1);
    // The area is 100 pixels high, so the centred pair has its middle at about y = 50.
    QVERIFY(qAbs(textR.center().y() - 50) <= 1);
    // Without text there is no gap.
    TOCTreeCellRenderer::layoutCompoundLabel(fm, QString(0, QChar()), icon, TOCTreeCellRenderer::CENTER,
                                             TOCTreeCellRenderer::LEFT, TOCTreeCellRenderer::CENTER,
                                             TOCTreeCellRenderer::RIGHT, QRect(0, 0, 500, 100), iconR, textR, 4);
    // Empty text starts right at the icon's edge at x = 16, with no gap added.
    QCOMPARE(textR.x(), 16);
}

void TestTOCRenderer::lookByKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("attribute");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("font");
    QTest::newRow("element") << 0 << true << false << "element" << "element";
    // A single attribute is enough to make an element's label bold.
    QTest::newRow("element with an attribute: bold") << 0 << true << true << "element" << "bold";
    // An element that failed validation gets the invalid icon but keeps the normal element font.
    QTest::newRow("element that failed validation") << 0 << false << false << "invalid" << "element";
    QTest::newRow("text") << 1 << true << false << "pcdata" << "other";
    QTest::newRow("comment") << 2 << true << false << "comment" << "other";
    QTest::newRow("processing instruction") << 5 << true << false << "pi" << "other";
    QTest::newRow("CDATA") << 6 << true << false << "cdata" << "other";
    QTest::newRow("entity") << 11 << true << false << "entity" << "entity";
    QTest::newRow("entity reference") << 7 << true << false << "entity" << "entity";
    // The document kind sets no look of its own, so the renderer keeps what it was given last.
    // Here that is the comment look set at the start of lookByKind.
    QTest::newRow("document: keeps the last row's look") << 3 << true << false << "comment" << "other";
}

void TestTOCRenderer::lookByKind()
{
    QFETCH(int, type);
    QFETCH(bool, valid);
    QFETCH(bool, attribute);
    QFETCH(QString, icon);
    QFETCH(QString, font);
    const QHash<QString, QIcon> icons{{"element", OrvexIcon::elementIcon}, {"invalid", OrvexIcon::invalidIcon},
                                      {"pcdata", OrvexIcon::pcdataIcon},   {"comment", OrvexIcon::commentIcon},
                                      {"pi", OrvexIcon::piIcon},           {"cdata", OrvexIcon::cdataIcon},
                                      {"entity", OrvexIcon::entityIcon}};
    const QHash<QString, QFont> fonts{{"element", OrvexFont::elementFont},
                                      {"bold", OrvexFont::elementBoldFont},
                                      {"other", OrvexFont::otherElementFont},
                                      {"entity", OrvexFont::entityFont}};
    TOCTreeCellRenderer renderer;
    // The renderer first gets a comment's look, so any kind that sets nothing shows the comment
    // icon and the other-element font.
    renderer.setElementIcon(make(Element::COMMENT, QStringLiteral("#COMMENT"), QStringLiteral("c")).get());
    const ElementRef e = make(type, QStringLiteral("n"), QStringLiteral("t"));
    // The valid flag is set directly on the ElementView, without running any validation.
    static_cast<ElementView *>(e.get())->valid = valid;
    if (attribute)
        e->setAttribute(QStringLiteral("id"), QStringLiteral("x"));
    const ElementTreeNodeRef node(new ElementTreeNode(nullptr, e.get()));
    // The node is passed unselected, and the renderer reads the node's element to choose icon and
    // font.
    renderer.getTreeCellRendererComponent(nullptr, node.get(), false, false, true, 0, false);
    // Icons are compared as images, because two QPixmaps made from the same QIcon need not share
    // data.
    QCOMPARE(renderer.icon.toImage(), OrvexIcon::pixmap(icons.value(icon)).toImage());
    QCOMPARE(renderer.font, fonts.value(font));
    // The foreground is black for every kind and every validity.
    QCOMPARE(renderer.foreground, QColor(Qt::black));
    // After validation passes again, the element looks valid.
    if (!valid) {
        static_cast<ElementView *>(e.get())->valid = true;
        // The look is worked out again on each call: once the flag is valid again, the same node
        // shows the element icon.
        renderer.getTreeCellRendererComponent(nullptr, node.get(), false, false, true, 0, false);
        QCOMPARE(renderer.icon.toImage(), OrvexIcon::pixmap(OrvexIcon::elementIcon).toImage());
    }
}

void TestTOCRenderer::toolTips_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip"); // "<none>" for none
    // Attributes appear as name="value" in the order they were set, separated by " , "; a prefixed
    // name is kept whole.
    QTest::newRow("two attributes") << 0 << QStringList{"a", "1", "b", "2"} << "" << "a=\"1\" , b=\"2\"";
    QTest::newRow("prefixed name") << 0 << QStringList{"xlink:href", "u"} << "" << "xlink:href=\"u\"";
    QTest::newRow("no attribute") << 0 << QStringList() << "" << "<none>";
    // For a processing instruction or an entity, the tip is the node's text as it stands. A text
    // node, or an element with no attributes, gets a null tip.
    QTest::newRow("processing instruction") << 5 << QStringList() << "href=\"a.css\"" << "href=\"a.css\"";
    QTest::newRow("entity") << 11 << QStringList() << "&#169;" << "&#169;";
    QTest::newRow("text") << 1 << QStringList() << "words" << "<none>";
}

void TestTOCRenderer::toolTips()
{
    QFETCH(int, type);
    QFETCH(QStringList, attributes);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    const ElementRef e = make(type, QStringLiteral("n"), text);
    // Attributes are read in name and value pairs; an odd last item would be ignored.
    for (qsizetype i = 0; i + 1 < attributes.size(); i += 2)
        e->setAttribute(attributes.at(i), attributes.at(i + 1));
    const QString got = TOCTreeCellRenderer::getToolTipText(e.get());
    if (tip == QLatin1String("<none>"))
        QVERIFY(got.isNull());
    else
        QCOMPARE(got, tip);
}

void TestTOCRenderer::drawnLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("drawn"); // lines of text drawn
    QTest::addColumn<bool>("dots");
    // Past 17 lines only the first 17 are drawn, followed by a row of DOTS; exactly 17 lines draw
    // all of them without dots.
    QTest::newRow("a comment of 20 lines") << lines(20, false) << 17 << true;
    QTest::newRow("18 lines") << lines(18, false) << 17 << true;
    QTest::newRow("17 lines") << lines(17, false) << 17 << false;
    QTest::newRow("empty lines keep their rows") << "a\n\nb" << 3 << false;
    QTest::newRow("one line") << "words " << 1 << false;
}

void TestTOCRenderer::drawnLines()
{
    QFETCH(QString, text);
    QFETCH(int, drawn);
    QFETCH(bool, dots);
    TOCTreeCellRenderer renderer;
    // A comment node is used because its label can run over many lines.
    const ElementRef comment = make(Element::COMMENT, QStringLiteral("#COMMENT"), text);
    const ElementTreeNodeRef node(new ElementTreeNode(nullptr, comment.get()));
    renderer.getTreeCellRendererComponent(nullptr, node.get(), false, false, true, 0, false);
    const QSize size = renderer.getPreferredSize();
    const QFontMetrics fm(renderer.font);
    // With dots the row is 18 lines tall (17 text lines plus the dots row), otherwise one line per
    // drawn line, and never less than 16. Example: 18 lines give 18 * fm.height(), and "words "
    // gives max(16, fm.height()).
    QCOMPARE(size.height(), qMax(16, (dots ? 18 : drawn) * fm.height())); // the icon is 16 high

    RecordingDevice device;
    {
        QPainter g(&device);
        // Painting onto the recording device gives the drawn lines and their baselines, with no
        // pixels involved.
        renderer.paint(&g, size.width(), size.height(), Qt::white);
    }
    const RecordingEngine &e = device.engine;
    // The blank that the label ends with is added to the last line before splitting. For example,
    // "a\n\nb" expects "a" and "b ", with the empty middle line removed since it draws nothing.
    const QStringList textLines = (text + u' ').split(u'\n');
    QStringList expected = textLines.mid(0, drawn);
    expected.removeAll(QString()); // an empty line draws nothing but takes its row
    if (dots)
        expected << TOCTreeCellRenderer::DOTS;
    // The baselines are checked next: 17 lines span 16 line heights from first to last, and the
    // dots row adds one more line height below the 17th.
    QCOMPARE(e.texts, expected);
    // One line height apart, empty lines counted.
    QCOMPARE(e.baselines.last() - e.baselines.first(), (dots ? drawn : drawn - 1) * fm.height());
}

void TestTOCRenderer::selection_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

void TestTOCRenderer::selection()
{
    QFETCH(bool, selected);
    TOCTreeCellRenderer renderer;
    const ElementRef e = make(Element::ELEMENT, QStringLiteral("chapter"));
    const ElementTreeNodeRef node(new ElementTreeNode(nullptr, e.get()));
    renderer.getTreeCellRendererComponent(nullptr, node.get(), selected, false, true, 0, false);
    const QSize size = renderer.getPreferredSize();
    // The image is four pixels wider than the row and pre-filled white, so anything drawn past the
    // row's right edge, or not drawn at all, shows as white.
    QImage image(size.width() + 4, size.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter g(&image);
        renderer.paint(&g, size.width(), size.height(), Qt::white);
    }
    // o is where the text starts, after the 16-pixel icon and the gap. The frame is sampled three
    // pixels left of it and the fill one pixel left of it, so the selection frame begins inside
    // the gap.
    const int o = 16 + renderer.iconTextGap;
    const int mid = size.height() / 2;
    const QColor frame = image.pixelColor(o - 3, mid);
    const QColor inside = image.pixelColor(o - 1, mid);
    const QColor bottomInside = image.pixelColor(size.width() - 3, size.height() - 3);
    if (selected) {
        QCOMPARE(frame, QColor(Qt::black));
        // When selected, the top edge above the text is black, and the fill reaches down to near
        // the bottom-right corner.
        QCOMPARE(image.pixelColor(o + 2, 0), QColor(Qt::black));
        QCOMPARE(inside, TOCTreeCellRenderer::selectedBackground);
        QCOMPARE(bottomInside, TOCTreeCellRenderer::selectedBackground);
    } else {
        // When not selected, neither frame nor fill is drawn, and the background shows through.
        QCOMPARE(frame, QColor(Qt::white));
        QCOMPARE(inside, QColor(Qt::white));
    }
    // The icon is drawn on the background, never under the selection.
    QImage icon(16, 16, QImage::Format_RGB32);
    // The expected icon is drawn on white, the same background the row was painted on.
    icon.fill(Qt::white);
    {
        QPainter g(&icon);
        g.drawPixmap(0, 0, OrvexIcon::pixmap(OrvexIcon::elementIcon));
    }
    // The icon is vertically centred at (height - 16) / 2 and must match pixel for pixel, so no
    // selection colour may lie under it.
    QCOMPARE(image.copy(0, (size.height() - 16) / 2, 16, 16), icon);
    // A pixel inside the icon column must not be selection fill in either row of this test.
    QVERIFY(image.pixelColor(2, mid) != TOCTreeCellRenderer::selectedBackground);
}

void TestTOCRenderer::sharedPainter()
{
    // createUI returns the one shared tocTreeCellLabelUI with or without a widget, and every
    // renderer uses that same UI.
    QCOMPARE(TOCTreeCellLabelUI::createUI(), TOCTreeCellLabelUI::tocTreeCellLabelUI);
    QWidget w;
    QCOMPARE(TOCTreeCellLabelUI::createUI(&w), TOCTreeCellLabelUI::tocTreeCellLabelUI);
    TOCTreeCellRenderer a, b;
    QCOMPARE(a.getUI(), b.getUI());

    // A null text draws nothing; an empty one the placeholder.
    TOCTreeCellRenderer r;
    RecordingDevice none;
    {
        QPainter g(&none);
        // A null text must draw nothing, unlike the empty but non-null text below.
        r.text = QString();
        r.paint(&g, 100, 20, Qt::white);
    }
    QVERIFY(none.engine.texts.isEmpty());
    RecordingDevice empty;
    {
        QPainter g(&empty);
        // The empty but non-null text draws exactly one item, the placeholder.
        r.text = QString(0, QChar());
        r.paint(&g, 100, 20, Qt::white);
    }
    QCOMPARE(empty.engine.texts, QStringList{TOCTreeCellRenderer::PLACEHOLDER});
}

void TestTOCRenderer::measuredAgainWhenTheLabelChanges()
{
    // One renderer measures row after row: each change of what a label
    // shows gives the size a fresh renderer measures.
    TOCTreeCellRenderer reused;
    const ElementRef e = make(Element::ELEMENT, QStringLiteral("chapter"));
    const ElementTreeNodeRef node(new ElementTreeNode(nullptr, e.get()));
    reused.getTreeCellRendererComponent(nullptr, node.get(), false, false, true, 0, false);
    // Builds a new renderer with the same five properties and measures it. Any size the reused
    // renderer cached must therefore match a measurement from scratch.
    const auto fresh = [&reused] {
        TOCTreeCellRenderer r;
        r.text = reused.text;
        r.icon = reused.icon;
        r.font = reused.font;
        r.iconTextGap = reused.iconTextGap;
        r.horizontalTextPosition = reused.horizontalTextPosition;
        return r.getPreferredSize();
    };
    QList<QSize> seen;
    const auto check = [&] {
        QCOMPARE(reused.getPreferredSize(), fresh());
        seen << reused.getPreferredSize();
    };
    // Each check compares against a fresh renderer and records the size, so the loop at the end
    // can tell whether each step really changed it.
    check();
    reused.text = QStringLiteral("chapter\nand a second, longer line");
    check();
    reused.font.setBold(true);
    check();
    // pixelSize() is -1 for a font sized in points, so 30 pixels is used then; otherwise the size
    // is doubled.
    reused.font.setPixelSize(reused.font.pixelSize() > 0 ? reused.font.pixelSize() * 2 : 30);
    check();
    reused.iconTextGap = 12;
    check();
    // A null pixmap removes the icon from the row's width and height.
    reused.icon = QPixmap();
    check();
    // The side of the icon need not change the size: last, not compared.
    reused.horizontalTextPosition = TOCTreeCellRenderer::LEFT;
    check();
    // The loop stops before the last entry. Every earlier step must change the size, so each
    // comparison above tested a real remeasurement rather than an unchanged value.
    for (qsizetype i = 1; i < seen.size() - 1; ++i)
        QVERIFY2(seen.at(i) != seen.at(i - 1), qPrintable(QString::number(i)));
}

QTEST_MAIN(TestTOCRenderer)
#include "tst_tocrenderer.moc"
