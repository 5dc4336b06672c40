// The shared icons, fonts, borders and debug switches.

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextLayout>

#include <cstdio>
#include <unistd.h>

#include "app/Debug.h"
#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/StartupError.h"
#include "app/SystemClassLoader.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"

namespace {

// Fixed pitch by measure (QFontInfo misreports some monospace fonts).
bool monospaced(const QFont &f)
{
    const QFontMetrics fm(f);
    // Eight narrow and eight wide letters have equal advances only when every glyph has the same
    // width.
    return fm.horizontalAdvance(QStringLiteral("iiiiiiii")) == fm.horizontalAdvance(QStringLiteral("MMMMMMMM"));
}

// Collects what is written on standard output while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Standard output is flushed before fd 1 is redirected, so text buffered earlier does not
        // land in the capture file. The saved duplicate lets text() put fd 1 back.
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(1);
        dup2(m_file.handle(), 1);
    }
    QByteArray text()
    {
        // Flushes before restoring so that output still buffered by stdio goes to the file, not to
        // the real terminal.
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        // Marks the capture as ended so the destructor does not restore fd 1 a second time.
        m_saved = -1;
        m_file.seek(0);
        return m_file.readAll();
    }
    ~StdoutCapture()
    {
        // The redirection is undone even when text() was never called.
        if (m_saved >= 0)
            text();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A copy of the shipped images without some of them.
QString imagesWithout(const QTemporaryDir &dir, const QStringList &left_out)
{
    // The copy goes into an images subfolder because loaders resolve names like "images/warn.gif"
    // relative to the returned root.
    QDir().mkpath(dir.path() + QStringLiteral("/images"));
    // The folder of the shipped images is found through one known image, and every file in it
    // except those in left_out is copied.
    const QString src = QFileInfo(OrvexResource::getLoader().findResource(QStringLiteral("images/warn.gif"))).absolutePath();
    for (const QString &name : QDir(src).entryList(QDir::Files))
        if (!left_out.contains(name))
            QFile::copy(src + u'/' + name, dir.path() + QStringLiteral("/images/") + name);
    return dir.path();
}

} // namespace

class TestRegistries : public QObject
{
    Q_OBJECT
private slots:
    void fontBeforeAnyStartUp();
    void fonts_data();
    void fonts();
    void koreanTextRenders();
    void iconsLoadOnce();
    void missingNodeImageSkipsRestOfGroup();
    void missingRequiredImageRaises();
    void debugSwitches();
    void borderInsets_data();
    void borderInsets();
    void borderPainting();
    void borderOnWidget();
    // Unloads the icons after each slot, so every slot starts with none loaded; iconsLoadOnce
    // relies on this when it expects a null warnIcon.
    void cleanup() { OrvexIcon::unloadIcon(); }
};

void TestRegistries::fontBeforeAnyStartUp()
{
    // printFont is read here before loadFont has run anywhere in the process, so it must build
    // itself on first use.
    const QFont &f = OrvexFont::printFont;
    QCOMPARE(f.pixelSize(), 12);
    QVERIFY(!f.bold() && !f.italic());
    QVERIFY(monospaced(f));
    QCOMPARE(&OrvexFont::printFont.font(), &f); // made once
}

void TestRegistries::fonts_data()
{
    QTest::addColumn<const SharedFont *>("font");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("size");
    QTest::newRow("menuFont") << &OrvexFont::menuFont << false << false << 12;
    QTest::newRow("tabFont") << &OrvexFont::tabFont << false << false << 11;
    QTest::newRow("textFont") << &OrvexFont::textFont << true << false << 12;
    QTest::newRow("elementBoldFont") << &OrvexFont::elementBoldFont << false << true << 11;
    QTest::newRow("entityFont") << &OrvexFont::entityFont << true << true << 11;
    QTest::newRow("headerFont") << &OrvexFont::headerFont << false << true << 10;
    QTest::newRow("footerFont") << &OrvexFont::footerFont << false << true << 10;
    QTest::newRow("listErrorFont") << &OrvexFont::listErrorFont << true << false << 11;
    QTest::newRow("warningMessageFont") << &OrvexFont::warningMessageFont << false << false << 12;
}

void TestRegistries::fonts()
{
    QFETCH(const SharedFont *, font);
    QFETCH(bool, fixed);
    QFETCH(bool, bold);
    QFETCH(int, size);
    const QFont &f = *font;
    QCOMPARE(f.pixelSize(), size);
    QCOMPARE(f.bold(), bold);
    QCOMPARE(monospaced(f), fixed);
    // QFontInfo reports the font actually resolved, so this checks that the system matched the
    // requested pixel size and not only that it was stored.
    QCOMPARE(QFontInfo(f).pixelSize(), size);
    QVERIFY(!QFontInfo(f).family().isEmpty());
    // After loadFont, font() still returns the same QFont object, so loading does not replace
    // fonts that were already built.
    OrvexFont::loadFont();
    QCOMPARE(&font->font(), &f);
    // "Dialog" is the sans font too.
    QVERIFY(!monospaced(OrvexFont::makeFont(QStringLiteral("Dialog"), false, 11)));
}

void TestRegistries::koreanTextRenders()
{
    // Hangul has no glyphs in the Latin fonts; the desktop's CJK font takes over.
    for (const SharedFont *sf : {&OrvexFont::warningMessageFont, &OrvexFont::textFont, &OrvexFont::elementFont}) {
        // Lays out the whole string as one line so that glyphRuns covers every character.
        QTextLayout layout(QString::fromUtf8("한국어 입력하세요"), *sf);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns())
            for (quint32 g : run.glyphIndexes()) {
                // Glyph index 0 is a font's missing-glyph box. The failure message names the
                // family that produced that run.
                QVERIFY2(g != 0, qPrintable(run.rawFont().familyName()));
                ++glyphs;
            }
        // The text has eight Hangul syllables plus one space, so at least eight glyphs are
        // expected.
        QVERIFY(glyphs >= 8);
    }
}

void TestRegistries::iconsLoadOnce()
{
    QVERIFY(OrvexIcon::warnIcon.isNull());
    OrvexIcon::loadIcon();
    QVERIFY(OrvexIcon::bCreateIcon);
    for (const QIcon *icon : {&OrvexIcon::findIcon, &OrvexIcon::entityIcon, &OrvexIcon::editElement,
                              &OrvexIcon::moveDown, &OrvexIcon::warnIcon, &OrvexIcon::dtdEmptyIcon})
        QVERIFY(!icon->isNull());
    // The warning icon is 32 by 32 pixels, while the smaller icons such as equalIcon are 16 by 16.
    QCOMPARE(OrvexIcon::pixmap(OrvexIcon::warnIcon).size(), QSize(32, 32));
    QCOMPARE(OrvexIcon::pixmap(OrvexIcon::equalIcon).size(), QSize(16, 16));
    // An unchanged cacheKey shows that the second loadIcon left the icon already loaded in place
    // and did not rebuild it.
    const qint64 key = OrvexIcon::elementIcon.cacheKey();
    OrvexIcon::loadIcon(SystemClassLoader(QStringList{QStringLiteral("/nonexistent")})); // does nothing
    QCOMPARE(OrvexIcon::elementIcon.cacheKey(), key);
    QVERIFY(OrvexIcon::getImage(QStringLiteral("images/loading.gif")).size() == QSize(400, 265));
    // getImage returns a null image for a name it cannot find instead of throwing.
    QVERIFY(OrvexIcon::getImage(QStringLiteral("images/none.gif")).isNull());
}

void TestRegistries::missingNodeImageSkipsRestOfGroup()
{
    QTemporaryDir dir;
    // Only pcdata.gif and del.gif are removed, so each of the two affected icon groups fails at
    // one known image.
    const SystemClassLoader loader(QStringList{imagesWithout(dir, {QStringLiteral("pcdata.gif"), QStringLiteral("del.gif")})});
    StdoutCapture out;
    // Loading fails partway, and the messages loadIcon prints are captured from standard output.
    OrvexIcon::loadIcon(loader);
    const QByteArray lines = out.text();
    // Missing node images are not fatal: bCreateIcon stays set, the icons outside the two broken
    // groups load, and the failing image and the ones after it in its group stay null.
    QVERIFY(OrvexIcon::bCreateIcon);
    for (const QIcon *icon : {&OrvexIcon::findIcon, &OrvexIcon::validatingIcon, &OrvexIcon::elementIcon,
                              &OrvexIcon::invalidIcon, &OrvexIcon::moveDown, &OrvexIcon::editSubDoc,
                              &OrvexIcon::equalIcon, &OrvexIcon::validatedIcon})
        QVERIFY(!icon->isNull());
    for (const QIcon *icon : {&OrvexIcon::pcdataIcon, &OrvexIcon::cdataIcon, &OrvexIcon::commentIcon,
                              &OrvexIcon::piIcon, &OrvexIcon::entityIcon, &OrvexIcon::delElement,
                              &OrvexIcon::insElement, &OrvexIcon::editElement})
        QVERIFY(icon->isNull());
    // Each group prints one line naming its owner and the first image it could not load.
    QCOMPARE(lines, QByteArray("TOCTree-Couldn't load images: Cannot load image images/pcdata.gif\n"
                               "ElementDialog - Couldn't load images: Cannot load image images/del.gif\n"));
}

void TestRegistries::missingRequiredImageRaises()
{
    QTemporaryDir dir;
    // Only warn.gif is removed; its absence is expected to abort startup.
    const SystemClassLoader loader(QStringList{imagesWithout(dir, {QStringLiteral("warn.gif")})});
    try {
        OrvexIcon::loadIcon(loader);
        QFAIL("no error raised");
    } catch (const StartupError &e) {
        QCOMPARE(e.text(), QStringLiteral("Cannot load image images/warn.gif"));
    }
    // After the failure bCreateIcon is clear and warnIcon is null, while equalIcon stays loaded.
    QVERIFY(!OrvexIcon::bCreateIcon);
    QVERIFY(!OrvexIcon::equalIcon.isNull());
    QVERIFY(OrvexIcon::warnIcon.isNull());
    // A file that is not an image counts as missing.
    QFile bad(dir.path() + QStringLiteral("/images/warn.gif"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    QVERIFY_THROWS_EXCEPTION(ImageLoadError, OrvexIcon::loadIcon(loader));
}

void TestRegistries::debugSwitches()
{
    // These are the default states while the master switch Debug::debug is true: three switches on
    // and three off.
    QVERIFY(Debug::ElementDialog());
    QVERIFY(!Debug::TOCTreeCellLabelUI());
    QVERIFY(!Debug::TOCTree());
    QVERIFY(!Debug::TOCTreeCellRenderer());
    QVERIFY(Debug::TOCTreeCellToolTipUI());
    QVERIFY(Debug::OrvexResourceBundle());
    // Clearing the master switch must turn every individual switch off.
    Debug::debug = false;
    const bool any = Debug::ElementDialog() || Debug::TOCTreeCellToolTipUI() || Debug::OrvexResourceBundle()
                     || Debug::TOCTree() || Debug::TOCTreeCellRenderer() || Debug::TOCTreeCellLabelUI();
    // The master switch is restored before the check, so a failure here does not leave it off for
    // later slots.
    Debug::debug = true;
    QVERIFY(!any);
}

void TestRegistries::borderInsets_data()
{
    QTest::addColumn<const Border *>("border");
    QTest::addColumn<QMargins>("insets"); // left, top, right, bottom
    QTest::newRow("emptyBorder") << &OrvexBorder::emptyBorder << QMargins(0, 0, 0, 0);
    QTest::newRow("paddedBorder") << &OrvexBorder::paddedBorder << QMargins(2, 2, 2, 2);
    QTest::newRow("toolBarBorder") << &OrvexBorder::toolBarBorder << QMargins(3, 3, 1, 1);
    QTest::newRow("statusBorder") << &OrvexBorder::statusBorder << QMargins(0, 2, 0, 0);
    QTest::newRow("workAreaBorder") << &OrvexBorder::workAreaBorder << QMargins(0, 5, 0, 0);
    QTest::newRow("etchedBorder") << &OrvexBorder::etchedBorder << QMargins(2, 2, 2, 2);
    QTest::newRow("lightLoweredBorder") << &OrvexBorder::lightLoweredBorder << QMargins(2, 2, 2, 2);
    QTest::newRow("bevelBorder") << &OrvexBorder::bevelBorder << QMargins(2, 2, 2, 2);
    QTest::newRow("compoundBorder") << &OrvexBorder::compoundBorder << QMargins(4, 4, 4, 4);
    // The expected insets are the sum of workAreaBorder (0, 5, 0, 0) and two pixels on each side.
    QTest::newRow("workAreaCompoundBorder") << &OrvexBorder::workAreaCompoundBorder << QMargins(2, 7, 2, 2);
    QTest::newRow("paddedBorder2") << &OrvexBorder::paddedBorder2 << QMargins(5, 5, 5, 5);
    QTest::newRow("paddedBorder5") << &OrvexBorder::paddedBorder5 << QMargins(5, 0, 5, 5);
}

void TestRegistries::borderInsets()
{
    QFETCH(const Border *, border);
    QFETCH(QMargins, insets);
    QCOMPARE(border->insets(), insets);
}

void TestRegistries::borderPainting()
{
    QPalette pal;
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    const QColor fill(1, 2, 3);
    auto draw = [&](const Border &b) {
        // Each border is painted on a fresh 20 by 12 image filled with an unusual color, so
        // unpainted pixels can be told apart from painted ones.
        QImage img(20, 12, QImage::Format_RGB32);
        img.fill(fill);
        QPainter p(&img);
        b.paint(p, img.rect(), pal);
        return img;
    };
    // Lowered bevel: shadow at the top left, light at the bottom right.
    QImage img = draw(OrvexBorder::bevelBorder);
    QCOMPARE(img.pixelColor(0, 5), QColor(100, 100, 100));  // outer left: control shadow
    QCOMPARE(img.pixelColor(5, 1), QColor(0, 0, 0));        // inner top: black
    QCOMPARE(img.pixelColor(19, 5), QColor(250, 250, 250)); // outer right: light highlight
    QCOMPARE(img.pixelColor(5, 10), QColor(200, 200, 200)); // inner bottom: control
    QCOMPARE(img.pixelColor(10, 6), fill);                  // the inside stays
    // Compound: two pixels of padding, then the bevel.
    img = draw(OrvexBorder::compoundBorder);
    // Columns 0 and 1 are the padding and keep the fill. The bevel starts at column 2 and ends at
    // column 17, which is 19 minus 2.
    QCOMPARE(img.pixelColor(1, 5), fill);
    QCOMPARE(img.pixelColor(2, 5), QColor(100, 100, 100));
    QCOMPARE(img.pixelColor(17, 5), QColor(250, 250, 250));
    // Etched, lowered: a shadow frame with a light line inside it and outside at the bottom right.
    img = draw(OrvexBorder::etchedBorder);
    QCOMPARE(img.pixelColor(0, 0), QColor(100, 100, 100));
    QCOMPARE(img.pixelColor(1, 1), QColor(250, 250, 250));
    QCOMPARE(img.pixelColor(19, 11), QColor(250, 250, 250));
    // emptyBorder paints nothing, not even in the corner pixel.
    QCOMPARE(draw(OrvexBorder::emptyBorder).pixelColor(0, 0), fill);
}

void TestRegistries::borderOnWidget()
{
    QLabel label(QStringLiteral("Line 1"));
    QPalette pal = label.palette();
    // A distinct Dark color makes the border's shadow recognizable in the grabbed image.
    pal.setColor(QPalette::Dark, QColor(90, 10, 10));
    label.setPalette(pal);
    label.resize(70, 19);
    // install both sets the label's contents margins and draws the border using the widget's own
    // palette.
    OrvexBorder::lightLoweredBorder.install(&label);
    QCOMPARE(label.contentsMargins(), QMargins(2, 2, 2, 2));
    QImage shot = label.grab().toImage();
    QCOMPARE(shot.pixelColor(0, 10), QColor(90, 10, 10));
    OrvexBorder::emptyBorder.install(&label); // replaces it
    QCOMPARE(label.contentsMargins(), QMargins(0, 0, 0, 0));
    shot = label.grab().toImage();
    // After the replacement the left edge no longer shows the shadow color of the earlier border.
    QVERIFY(shot.pixelColor(0, 10) != QColor(90, 10, 10));
}

QTEST_MAIN(TestRegistries)
#include "tst_registries.moc"
