#pragma once

#include <QFont>

#include <mutex>
#include <optional>

// A shared font, made the first time it is used. It reads as a QFont:
// widget->setFont(OrvexFont::menuFont). Sizes are in pixels. "Courier" falls
// back to the system's fixed-pitch font, "Arial" and "Dialog" to its sans
// font, when the desktop has no font of that name.
class SharedFont
{
public:
    constexpr SharedFont(const char *family, bool bold, int pixelSize)
        : m_family(family), m_bold(bold), m_pixelSize(pixelSize)
    {
    }
    SharedFont(const SharedFont &) = delete;
    SharedFont &operator=(const SharedFont &) = delete;

    const QFont &font() const;
    operator const QFont &() const { return font(); }

    const char *family() const { return m_family; }
    bool isBold() const { return m_bold; }
    int pixelSize() const { return m_pixelSize; }

private:
    const char *m_family;
    bool m_bold;
    int m_pixelSize;
    mutable std::once_flag m_once;
    mutable std::optional<QFont> m_font;
};

// The fonts every window shares.
class OrvexFont
{
public:
    OrvexFont() = delete;

    static inline const SharedFont tabFont{"Arial", false, 11};
    static inline const SharedFont menuFont{"Arial", false, 12};
    static inline const SharedFont smallFont{"Arial", false, 11};
    static inline const SharedFont attrTableHeaderFont{"Arial", false, 11};
    static inline const SharedFont statusFont{"Arial", false, 12};
    static inline const SharedFont textFont{"Courier", false, 12};
    static inline const SharedFont pcdataFont{"Courier", false, 12};
    static inline const SharedFont dtdTextFont{"Courier", false, 12};
    static inline const SharedFont elementFont{"Arial", false, 11};
    static inline const SharedFont elementBoldFont{"Arial", true, 11};
    static inline const SharedFont otherElementFont{"Courier", false, 11};
    static inline const SharedFont entityFont{"Courier", true, 11};
    static inline const SharedFont dtdTreeFont{"Arial", false, 11};
    static inline const SharedFont dtdBoldFont{"Arial", true, 11};
    static inline const SharedFont listErrorFont{"Courier", false, 11};
    static inline const SharedFont cmPCDATAFont{"Arial", false, 11};
    static inline const SharedFont headerFont{"Arial", true, 10};
    static inline const SharedFont printFont{"Courier", false, 12};
    static inline const SharedFont footerFont{"Arial", true, 10};
    static inline const SharedFont warningMessageFont{"Arial", false, 12};

    // Makes every font now.
    static void loadFont();

    // The font for a logical family name, style and pixel size, with the
    // fall-backs above. "Dialog" is the sans font.
    static QFont makeFont(const QString &family, bool bold, int pixelSize);
};
