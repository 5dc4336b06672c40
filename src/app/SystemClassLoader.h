#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QIODevice;

// Finds the program's resources (message tables, images, sounds) in the
// folders of its search path: by default the folder that holds the program.
// A resource name is a relative path with "/" between its parts, such as
// "images/warn.gif"; absolute names and names that climb out of a folder
// ("..") name no resource.
class SystemClassLoader
{
public:
    // Searches the folder of the program.
    SystemClassLoader();
    // Searches the given folders, in order.
    explicit SystemClassLoader(QStringList searchPath);

    const QStringList &searchPath() const { return m_searchPath; }

    // The file of the resource, or an empty string when no folder holds it.
    QString findResource(const QString &name) const;
    // The location of the resource as a file URL, or an empty URL.
    QUrl getResource(const QString &name) const;
    // An open, read-only stream over the resource, or none.
    std::unique_ptr<QIODevice> getResourceAsStream(const QString &name) const;

    // True for a name that may name a resource (see above).
    static bool isResourceName(const QString &name);

private:
    QStringList m_searchPath;
};
