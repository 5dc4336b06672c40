/*
 * Keeps the editor settings in a table made on first use: built-in defaults, then the file's
 * entries over them, with a note on stdout saying which were used. getProperty and put both go
 * through getProperties, so either call loads the table first. getTabSize checks the stored tab
 * size and repairs it.
 */
#include "editor/PropMan.h"

#include "base/Properties.h"

#include <cstdio>

const QString PropMan::FONT_NAME = QStringLiteral("QUILLET.font.name");
const QString PropMan::FONT_STYLE = QStringLiteral("QUILLET.font.style");
const QString PropMan::FONT_SIZE = QStringLiteral("QUILLET.font.size");
const QString PropMan::TAB_SIZE = QStringLiteral("QUILLET.tab.size");
const QString PropMan::HILITE = QStringLiteral("QUILLET.hilite");

// Nothing is read here; the file is read on the first getProperties call.
PropMan::PropMan(const QString &fileName) : prop_name(fileName) {}

PropMan::~PropMan() = default;

void PropMan::setDefaults()
{
    properties->setValue(FONT_NAME, QStringLiteral("Arial"));
    properties->setValue(FONT_STYLE, QStringLiteral("0"));
    properties->setValue(FONT_SIZE, QStringLiteral("12"));
    properties->setValue(TAB_SIZE, QStringLiteral("4"));
    properties->setValue(HILITE, QStringLiteral("true"));
}

Properties &PropMan::getProperties()
{
    if (!properties) {
        properties = std::make_unique<Properties>();
        setDefaults();
        // Entries of the file replace the defaults of the same keys.
        if (properties->loadFile(prop_name))
            std::fputs("Using custom properties.\n", stdout);
        else
            std::fputs("Using default properties.\n", stdout);
        std::fflush(stdout);
    }
    return *properties;
}

QString PropMan::getProperty(const QString &key)
{
    return getProperties().value(key);
}

void PropMan::put(const QString &key, const QString &value)
{
    getProperties().setValue(key, value);
}

int PropMan::getTabSize()
{
    bool ok = false;
    // For example, " 8 " trims to 8 and is returned, while "0", "abc" or "200" fall through to 4.
    const int size = getProperty(TAB_SIZE).trimmed().toInt(&ok, 10);
    if (ok && size >= MIN_TAB_SIZE && size <= MAX_TAB_SIZE)
        return size;
    // Storing "4" makes later reads of TAB_SIZE agree with the value returned; the file is left
    // unchanged.
    put(TAB_SIZE, QStringLiteral("4"));
    return 4;
}
