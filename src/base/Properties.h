#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QIODevice;

// A table of key = value texts read from a properties file: comment lines
// ("#" or "!"), "=", ":" or blanks between key and value, lines continued by
// a trailing backslash, and the escapes \t \n \r \f \uXXXX. Later keys
// replace earlier ones; the order in which keys first appeared is kept.
class Properties
{
public:
    // Parses text that is already decoded. Returns the number of entries read.
    int load(const QString &text);
    // Reads the device as ISO-8859-1 bytes (the classic encoding of
    // properties files; non-Latin text uses \uXXXX escapes). False when the
    // device cannot be read.
    bool load(QIODevice &device);
    // Reads a file; false when it does not exist or cannot be read.
    bool loadFile(const QString &path);

    bool contains(const QString &key) const { return m_values.contains(key); }
    // The value of key, or a null QString when the key is absent.
    QString value(const QString &key) const { return m_values.value(key); }
    QString value(const QString &key, const QString &fallback) const { return m_values.value(key, fallback); }
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);
    const QStringList &keys() const { return m_keys; }
    int size() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.isEmpty(); }
    void clear();

private:
    QHash<QString, QString> m_values;
    QStringList m_keys;
};
