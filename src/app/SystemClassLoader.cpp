/*
 * Resolves resource names against an ordered list of folders. findResource first checks the name's
 * form, then returns the absolute path of the first regular file of that name. getResource and
 * getResourceAsStream build on that path, giving a file URL or an opened read-only QFile.
 */
#include "app/SystemClassLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

SystemClassLoader::SystemClassLoader()
{
    // Without an application object there is no program folder to ask for, so the current folder
    // is searched instead.
    if (QCoreApplication::instance())
        m_searchPath.append(QCoreApplication::applicationDirPath());
    else
        m_searchPath.append(QDir::currentPath());
}

SystemClassLoader::SystemClassLoader(QStringList searchPath) : m_searchPath(std::move(searchPath)) {}

bool SystemClassLoader::isResourceName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(u'/');
    for (const QString &part : parts) {
        // Empty parts reject doubled, leading or trailing slashes ("a//b", "a/"), and a "." or
        // ".." part anywhere rejects the whole name.
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

QString SystemClassLoader::findResource(const QString &name) const
{
    if (!isResourceName(name))
        return QString();
    for (const QString &dir : m_searchPath) {
        const QFileInfo info(QDir(dir), name);
        // Only a regular file counts: a folder of that name is passed over and the next search
        // folder is tried.
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return QString();
}

QUrl SystemClassLoader::getResource(const QString &name) const
{
    const QString path = findResource(name);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

std::unique_ptr<QIODevice> SystemClassLoader::getResourceAsStream(const QString &name) const
{
    const QString path = findResource(name);
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // A file that is found but cannot be opened gives none, just like a missing one.
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}
