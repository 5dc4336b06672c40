#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

#include <array>

class Properties;
class QIODevice;
class SystemClassLoader;

// The message tables: every text the user reads, looked up by key and
// formatted with up to four arguments {0} to {3}. Tables are property files
// beside the program, one set per language, read once at start-up (editor,
// main and search tables; the parser table is never read). Static members
// only.
class OrvexResource
{
public:
    OrvexResource() = delete;

    // Table numbers.
    static constexpr int PARSER = 1;
    static constexpr int EDITOR = 2;
    static constexpr int ORVEX = 3;
    static constexpr int FIND = 4;
    // The number of message arguments.
    static constexpr int MAX_ARGS = 4;

    // Base names of the tables.
    static const QString PARSER_FILE;
    static const QString EDITOR_FILE;
    static const QString ORVEX_FILE;
    static const QString FIND_FILE;

    using Args = std::array<QVariant, MAX_ARGS>;

    // The language of the tables, "en" unless start-up sets the one given on
    // the command line. A code that is not only letters, digits, "_" and "-"
    // names no file: only the tables without a language suffix are read.
    static void setLanguage(const QString &code);
    static QString language();
    static bool isLanguageCode(const QString &code);

    // Read and keep the editor, main and search tables. Each raises
    // MissingResourceException when neither of the table's files can be read.
    static void loadEditorResources();
    static void loadOrvexResources();
    static void loadFindResource();

    // The table of that number: 2 editor, 3 main, 4 search; none (nullptr)
    // while it is not read, for the parser table (1) and for other numbers.
    static const Properties *getResource(int which);

    // Reads one table: first base name with "." turned into "/" +
    // ".properties." + language, then the same without the language suffix.
    // Raises MissingResourceException when neither can be read.
    static Properties getBundle(const QString &name);
    static Properties getBundle(const QString &name, const QLocale &locale);
    static Properties getBundle(const QString &name, const QLocale &locale, const SystemClassLoader &loader);

    // Reads a property file's bytes as text: as Korean (CP949) text when the
    // locale's language is Korean, otherwise as ISO-8859-1.
    static QString findInputStream(QIODevice &in, const QLocale &locale);
    static QString decodePropertyBytes(const QByteArray &bytes, bool korean);

    // The loader through which the property files are found.
    static const SystemClassLoader &getLoader();

    // The text of key in table, or a null string when it is missing.
    static QString getResourceString(const Properties *table, const QString &key);

    // The text of key formatted with the arguments; null when key is missing.
    static QString getMessage(const Properties *table, const QString &key, const QVariant &a0,
                              const QVariant &a1, const QVariant &a2, const QVariant &a3);
    // The same in the main table.
    static QString getMessage(const QString &key);
    static QString getMessage(const QString &key, const QVariant &a0);
    // The same in the table of that number.
    static QString getMessage(int which, const QString &key);
    static QString getMessage(int which, const QString &key, const QVariant &a0, const QVariant &a1,
                              const QVariant &a2, const QVariant &a3);

    // Message formatting: {0} to {3} are the arguments (texts as they are,
    // numbers in the locale's format with digit grouping; "{n,number}" and
    // "{n,number,integer}" are accepted too); a single quote starts and ends
    // literal text and two give one. When a placeholder's argument is none
    // (an invalid variant or a null string), or the pattern is malformed, the
    // pattern comes back as it is.
    static QString format(const QString &pattern, const Args &args, const QLocale &locale = QLocale());
};
