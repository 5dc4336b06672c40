#pragma once

// libxml2's own checker, xmllint, run on a file for tests to compare with.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline QString xmllintPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("xmllint"));
}

// Whether xmllint is installed.
inline bool haveXmllint()
{
    return !xmllintPath().isEmpty();
}

namespace xmllint_detail {

inline QString run(const QString &pathOrUrl, const QStringList &args, bool warningsFail)
{
    const QString xmllint = xmllintPath();
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint is not installed");
    QProcess p;
    p.start(xmllint, QStringList(args) << pathOrUrl);
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not end");
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return errors.isEmpty() ? QStringLiteral("xmllint failed") : errors;
    return warningsFail ? errors : QString();
}

} // namespace xmllint_detail

// What xmllint says of the file (a path or a file: URL) read with these
// arguments: empty when it passes and warns of nothing, else its messages or
// why it could not say. A warning counts: an external entity xmllint cannot
// load, for one, is only a warning.
inline QString xmllintErrors(const QString &pathOrUrl,
                             const QStringList &args = {QStringLiteral("--valid"), QStringLiteral("--noout"),
                                                        QStringLiteral("--nonet")})
{
    return xmllint_detail::run(pathOrUrl, args, true);
}

// As xmllintErrors, but only xmllint's exit status decides: empty when it
// accepts the file, warnings or not.
inline QString xmllintRejects(const QString &pathOrUrl,
                              const QStringList &args = {QStringLiteral("--valid"), QStringLiteral("--noout"),
                                                         QStringLiteral("--nonet")})
{
    return xmllint_detail::run(pathOrUrl, args, false);
}
