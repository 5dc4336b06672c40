/*
 * Builds the start-up failures from their text and reports them: report flushes standard output
 * before writing the failure's text on standard error, so the text follows any output already
 * written, and its status 1 is what exitProgram hands to std::exit.
 */
#include "app/StartupError.h"

#include <cstdio>
#include <cstdlib>

StartupError::StartupError(const QString &text) : std::runtime_error(text.toStdString()) {}

int StartupError::report(const std::exception &e)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    return 1;
}

void StartupError::exitProgram(const std::exception &e)
{
    std::exit(report(e));
}

MissingResourceException::MissingResourceException(const QString &text, const QString &className,
                                                   const QString &key)
    : StartupError(text), m_className(className), m_key(key)
{
}

ImageLoadError::ImageLoadError(const QString &resourceName)
    : StartupError(QStringLiteral("Cannot load image ") + resourceName), m_name(resourceName)
{
}
