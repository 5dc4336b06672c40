/*
 * Builds the application's fonts from a family name, a bold flag and a pixel size. A SharedFont
 * makes its font once, on first use, under std::call_once, so several threads may ask for it at
 * the same time. loadFont asks each listed shared font in turn, so they are all built up front.
 */
#include "base/OrvexFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

const QFont &SharedFont::font() const
{
    std::call_once(m_once, [this] { m_font = OrvexFont::makeFont(QString::fromLatin1(m_family), m_bold, m_pixelSize); });
    return *m_font;
}

QFont OrvexFont::makeFont(const QString &family, bool bold, int pixelSize)
{
    // "Courier" and "Monospaced" ask for a fixed-pitch font; "Dialog" is also a logical name, but
    // not fixed.
    const bool fixed = family.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0
                       || family.compare(QLatin1String("Monospaced"), Qt::CaseInsensitive) == 0;
    const bool logical = fixed || family.compare(QLatin1String("Dialog"), Qt::CaseInsensitive) == 0;
    QFont f;
    // "Dialog" leaves the name empty so the system's general font is chosen; "Monospaced" keeps
    // its name and falls back to the system fixed font only when no such family is installed.
    QString name = logical && !fixed ? QString() : family;
    // The font database is consulted only when a QGuiApplication exists; otherwise "Dialog" gets
    // no family at all, only the style hint.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (name.isEmpty() || !QFontDatabase::hasFamily(name))
            name = QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
    }
    if (!name.isEmpty())
        f.setFamilies({name});
    // The style hint steers Qt's fallback when the chosen family is missing.
    f.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
    f.setFixedPitch(fixed);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(false);
    return f;
}

void OrvexFont::loadFont()
{
    for (const SharedFont *f : {&tabFont, &menuFont, &smallFont, &attrTableHeaderFont, &statusFont, &textFont,
                                &pcdataFont, &dtdTextFont, &elementFont, &elementBoldFont, &otherElementFont,
                                &entityFont, &dtdTreeFont, &dtdBoldFont, &listErrorFont, &cmPCDATAFont, &headerFont,
                                &printFont, &footerFont, &warningMessageFont})
        f->font();
}
