/*
 * Loads the program's message tables and formats their messages. Each table is read from a
 * resource path built from a dotted name, preferring a file with the current language code
 * appended. It is decoded as Latin-1 or, for a Korean locale, as CP949. The three loaded tables
 * sit in function-local slots that getResource and the getMessage overloads read, and before its
 * load function has run, a table is absent and every message from it is a null string. format
 * expands {n} placeholders with up to MAX_ARGS values, honouring quotes and a number style, and
 * returns the pattern unchanged when a placeholder is malformed or its value is missing.
 */
#include "app/OrvexResource.h"

#include "app/Debug.h"
#include "app/StartupError.h"
#include "app/SystemClassLoader.h"
#include "arbolex/util/TextCodec.h"
#include "base/Properties.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <optional>

const QString OrvexResource::PARSER_FILE = QStringLiteral("com.velmar.xml.parser.parser");
const QString OrvexResource::EDITOR_FILE = QStringLiteral("com.velmar.orvex.resource.editor");
const QString OrvexResource::ORVEX_FILE = QStringLiteral("com.velmar.orvex.resource.orvex");
const QString OrvexResource::FIND_FILE = QStringLiteral("com.velmar.orvex.resource.find");

namespace {

// The tables are written once on the start-up thread and only read afterwards.
std::optional<Properties> &table(int which)
{
    static std::optional<Properties> editor, orvex, find, none;
    switch (which) {
    case OrvexResource::EDITOR: return editor;
    case OrvexResource::ORVEX: return orvex;
    case OrvexResource::FIND: return find;
    // Any other id gets a shared slot that is emptied on every such lookup, so it never holds a
    // table.
    default: none.reset(); return none;
    }
}

QString &languageCode()
{
    // Stays "en" until setLanguage changes it.
    static QString lang = QStringLiteral("en");
    return lang;
}

// Decodes CP949 (Korean) bytes with the library's codec; a byte that starts
// no valid sequence becomes U+FFFD and decoding goes on after it.
QString decodeKorean(const QByteArray &bytes)
{
    const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(QByteArrayLiteral("CP949"));
    // Without the codec the bytes are read as Latin-1, the same as for any other locale.
    if (!codec)
        return QString::fromLatin1(bytes);
    return codec->decodeAll(bytes);
}

bool isNone(const QVariant &v)
{
    if (!v.isValid())
        return true;
    // An invalid variant or a null QString counts as a missing argument, and format then returns
    // the whole pattern.
    return v.metaType().id() == QMetaType::QString && v.toString().isNull();
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString formatNumber(const QVariant &v, bool integer, const QLocale &locale)
{
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = v.toDouble();
        if (integer)
            return locale.toString(qlonglong(qRound64(d)));
        // Up to three fraction digits, trailing zeros dropped.
        QString s = locale.toString(d, 'f', 3);
        const QString point = locale.decimalPoint();
        const qsizetype dot = s.lastIndexOf(point);
        if (dot >= 0) {
            qsizetype end = s.size();
            while (end > dot + point.size() && s[end - 1] == locale.zeroDigit().front())
                --end;
            if (end == dot + point.size())
                end = dot;
            s.truncate(end);
        }
        return s;
    }
    // Unsigned types go through toULongLong, so values above the signed range do not come out
    // negative.
    if (id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UInt || id == QMetaType::UShort)
        return locale.toString(v.toULongLong());
    return locale.toString(v.toLongLong());
}

} // namespace

void OrvexResource::setLanguage(const QString &code)
{
    languageCode() = code;
}

QString OrvexResource::language()
{
    return languageCode();
}

bool OrvexResource::isLanguageCode(const QString &code)
{
    // Accepts codes such as "en" or "pt-BR" and rejects empty codes, dots, slashes and spaces, so
    // a code can never reach outside the file name. getBundle then reads only the plain file.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(code).hasMatch();
}

const SystemClassLoader &OrvexResource::getLoader()
{
    static const SystemClassLoader loader;
    return loader;
}

void OrvexResource::loadEditorResources()
{
    table(EDITOR) = getBundle(EDITOR_FILE);
}

void OrvexResource::loadOrvexResources()
{
    table(ORVEX) = getBundle(ORVEX_FILE);
}

void OrvexResource::loadFindResource()
{
    table(FIND) = getBundle(FIND_FILE);
}

const Properties *OrvexResource::getResource(int which)
{
    // Ids other than the three tables give nullptr, and so does a known table whose load function
    // has not run.
    if (which != EDITOR && which != ORVEX && which != FIND)
        return nullptr;
    const std::optional<Properties> &t = table(which);
    return t ? &*t : nullptr;
}

Properties OrvexResource::getBundle(const QString &name)
{
    return getBundle(name, QLocale(), getLoader());
}

Properties OrvexResource::getBundle(const QString &name, const QLocale &locale)
{
    return getBundle(name, locale, getLoader());
}

Properties OrvexResource::getBundle(const QString &name, const QLocale &locale, const SystemClassLoader &loader)
{
    // Example: a name "a.b.c" with language "ko" tries "a/b/c.properties.ko" first, then
    // "a/b/c.properties".
    const QString path = QString(name).replace(u'.', u'/');
    const QString plain = path + QStringLiteral(".properties");
    QString lang = languageCode();
    // A null language is treated as "en".
    if (lang.isNull())
        lang = QStringLiteral("en");

    auto read = [&](const QString &file) -> std::optional<Properties> {
        std::unique_ptr<QIODevice> in = loader.getResourceAsStream(file);
        if (!in)
            return std::nullopt;
        const QByteArray bytes = in->readAll();
        // A short read counts as not found, so the next file is tried, or the exception is raised
        // if none is left.
        if (bytes.size() < in->size())
            return std::nullopt; // a read error part way
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Properties table;
        // The locale decides only the decoding; which file is read depends on the language code
        // alone.
        table.load(findInputStream(buffer, locale));
        return table;
    };

    std::optional<Properties> result;
    if (isLanguageCode(lang)) {
        const QString first = plain + u'.' + lang;
        if (Debug::OrvexResourceBundle()) {
            std::printf("property file name : %s\n", qPrintable(first));
            std::fflush(stdout);
        }
        result = read(first);
    }
    // Reached when the language file is absent, unreadable or skipped for a rejected code.
    if (!result)
        result = read(plain);
    if (!result)
        throw MissingResourceException(QStringLiteral("can't find resource for ") + plain + QStringLiteral(" or ") + plain,
                                       plain, QString(""));
    return std::move(*result);
}

QString OrvexResource::findInputStream(QIODevice &in, const QLocale &locale)
{
    if (!in.isOpen() && !in.open(QIODevice::ReadOnly))
        return QString();
    return decodePropertyBytes(in.readAll(), locale.language() == QLocale::Korean);
}

QString OrvexResource::decodePropertyBytes(const QByteArray &bytes, bool korean)
{
    return korean ? decodeKorean(bytes) : QString::fromLatin1(bytes);
}

QString OrvexResource::getResourceString(const Properties *table, const QString &key)
{
    return table ? table->value(key) : QString();
}

QString OrvexResource::getMessage(const Properties *table, const QString &key, const QVariant &a0,
                                  const QVariant &a1, const QVariant &a2, const QVariant &a3)
{
    const QString pattern = getResourceString(table, key);
    // A null pattern, from a missing table or a null string the table gives for the key, is
    // returned without formatting.
    if (pattern.isNull())
        return QString();
    return format(pattern, Args{a0, a1, a2, a3});
}

QString OrvexResource::getMessage(const QString &key)
{
    return getMessage(getResource(ORVEX), key, QVariant(), QVariant(), QVariant(), QVariant());
}

QString OrvexResource::getMessage(const QString &key, const QVariant &a0)
{
    return getMessage(getResource(ORVEX), key, a0, QVariant(), QVariant(), QVariant());
}

QString OrvexResource::getMessage(int which, const QString &key)
{
    return getMessage(getResource(which), key, QVariant(), QVariant(), QVariant(), QVariant());
}

QString OrvexResource::getMessage(int which, const QString &key, const QVariant &a0, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3)
{
    return getMessage(getResource(which), key, a0, a1, a2, a3);
}

QString OrvexResource::format(const QString &pattern, const Args &args, const QLocale &locale)
{
    QString out;
    out.reserve(pattern.size() + 16);
    bool quoted = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        // A doubled quote writes one quote in or out of a quoted span, so "it''s" gives "it's". A
        // single quote toggles quoting, so "'{0}'" gives "{0}" literally.
        if (c == u'\'') {
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                out += u'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (quoted || c != u'{') {
            out += c;
            continue;
        }
        const qsizetype close = pattern.indexOf(u'}', i + 1);
        // An unclosed brace leaves no placeholder to expand, so the whole pattern is returned.
        if (close < 0)
            return pattern;
        const QStringList parts = pattern.mid(i + 1, close - i - 1).split(u',');
        bool ok = false;
        const QString index = parts.value(0).trimmed();
        const int arg = index.toInt(&ok);
        // The index must be a plain number from 0 to MAX_ARGS - 1, with spaces allowed around it.
        // "{+1}", "{-0}", "{x}" and more than two commas all return the pattern.
        if (!ok || arg < 0 || arg >= MAX_ARGS || parts.size() > 3 || index.startsWith(u'+') || index.startsWith(u'-'))
            return pattern;
        const QString type = parts.value(1).trimmed();
        const QString style = parts.value(2).trimmed();
        // Only "number" is allowed as the type and only "integer" as the style. "{0,number}" with
        // 2.25 gives "2.25", and "{0,number,integer}" gives "2".
        if (parts.size() >= 2 && type != QLatin1String("number"))
            return pattern;
        if (parts.size() == 3 && style != QLatin1String("integer"))
            return pattern;
        const QVariant &value = args[size_t(arg)];
        if (isNone(value))
            return pattern;
        // A plain "{0}" prints any value, numbers through the locale and others with toString; a
        // number placeholder given text returns the pattern instead.
        if (isNumber(value))
            out += formatNumber(value, style == QLatin1String("integer"), locale);
        else if (parts.size() >= 2)
            return pattern; // a number placeholder given a text
        else
            out += value.toString();
        // Continues after the closing brace; the loop's increment then moves past it.
        i = close;
    }
    return out;
}
