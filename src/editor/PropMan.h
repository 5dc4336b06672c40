#pragma once

#include <QString>

#include <memory>

class Properties;

// The source editor's settings: a table of keys and values with built-in
// defaults, overlaid once by the settings file "Quillet.ini" in the working
// directory. The file is read, never written.
class PropMan
{
public:
    static const QString FONT_NAME;  // "QUILLET.font.name", default "Arial"
    static const QString FONT_STYLE; // "QUILLET.font.style", default "0"
    static const QString FONT_SIZE;  // "QUILLET.font.size", default "12"
    static const QString TAB_SIZE;   // "QUILLET.tab.size", default "4"
    static const QString HILITE;     // "QUILLET.hilite", default "true"

    // Tab sizes the editor accepts; others are taken as 4.
    static constexpr int MIN_TAB_SIZE = 1;
    static constexpr int MAX_TAB_SIZE = 100;

    // fileName: the settings file, relative to the working directory.
    explicit PropMan(const QString &fileName = QStringLiteral("Quillet.ini"));
    ~PropMan();

    // Loads on the first call (defaults, then the file) and returns the table.
    Properties &getProperties();
    // The value stored under key; a null string when absent.
    QString getProperty(const QString &key);
    // Stores a value in memory only.
    void put(const QString &key, const QString &value);
    // The tab size: the setting read as a decimal number; a value that is
    // missing, not a number or outside 1..100 is taken as 4, and "4" is then
    // stored in the table.
    int getTabSize();

    const QString &fileName() const { return prop_name; }

private:
    void setDefaults();

    QString prop_name;
    std::unique_ptr<Properties> properties;
};
