#pragma once

#include <QString>

#include <stdexcept>

// A failure that keeps the program from starting: a message table or a
// required image that cannot be found. Start-up catches it, writes its text
// on standard error and ends the program with status 1.
class StartupError : public std::runtime_error
{
public:
    explicit StartupError(const QString &text);

    QString text() const { return QString::fromUtf8(what()); }

    // Writes the failure's text and a line end on standard error and returns
    // the exit status, 1.
    static int report(const std::exception &e);
    // report(), then ends the process with status 1.
    [[noreturn]] static void exitProgram(const std::exception &e);
};

// A message table none of whose property files could be read.
class MissingResourceException : public StartupError
{
public:
    MissingResourceException(const QString &text, const QString &className, const QString &key);

    // The name of the missing table's file and the key looked for ("").
    QString getClassName() const { return m_className; }
    QString getKey() const { return m_key; }

private:
    QString m_className;
    QString m_key;
};

// An image that cannot be found or read.
class ImageLoadError : public StartupError
{
public:
    explicit ImageLoadError(const QString &resourceName);

    QString resourceName() const { return m_name; }

private:
    QString m_name;
};
