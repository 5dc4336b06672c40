#pragma once

#include "arbolex/om/ErrorMsg.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace arbolex {

// Base of the exceptions that end a parse.
class XMLException : public std::runtime_error
{
public:
    explicit XMLException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The input is not well-formed (or could not be read); the errors are in the
// document's (or parser's) error list, the first fatal one is the message.
class ParseException : public XMLException
{
public:
    explicit ParseException(const QString &message) : XMLException(message) {}
};

// Stop on first error was on and a problem was found: exactly that problem.
class StopOnErrorException : public XMLException
{
public:
    explicit StopOnErrorException(const ErrorMsg &error) : XMLException(error.toString()), m_error(error) {}
    const ErrorMsg &getErrorMsg() const { return m_error; }

private:
    ErrorMsg m_error;
};

// The parse was ended by a stop request; nothing of it was published.
class ParseStoppedException : public XMLException
{
public:
    ParseStoppedException() : XMLException(QStringLiteral("The parse was stopped.")) {}
};

// The document's DTD could not be used.
class DTDErrorException : public XMLException
{
public:
    enum Kind {
        NOT_FOUND = 1,   // the DTD cannot be read
        HAS_ERRORS = 2,  // the DTD has errors: getErrors lists them
        SAVE_FIRST = 3,  // an unnamed document names a relative DTD
    };
    DTDErrorException(int kind, const QString &message, const QList<ErrorMsg> &errors = {},
                      const QStringList &texts = {})
        : XMLException(message), m_kind(kind), m_errors(errors), m_texts(texts)
    {
    }
    int getKind() const { return m_kind; }
    // The DTD's problems with their places in the DTD file (kind 2); the
    // one that says which DTD cannot be read and why, at its place in the
    // document, which the document's errors hold too (kind 1).
    const QList<ErrorMsg> &getErrors() const { return m_errors; }
    // One line per problem: file, place and text (kind 2).
    const QStringList &getMessages() const { return m_texts; }

private:
    int m_kind;
    QList<ErrorMsg> m_errors;
    QStringList m_texts;
};

} // namespace arbolex
