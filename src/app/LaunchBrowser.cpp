/*
 * Opens URLs through one process-wide launcher, or the desktop's own way when none is set.
 * launchHelp finds a help file under the working directory or the program's directory and turns it
 * into a file URL. ScopedLauncher swaps the launcher for its lifetime and puts the old one back.
 */
#include "app/LaunchBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

LaunchBrowser::Launcher &currentLauncher()
{
    static LaunchBrowser::Launcher launcher;
    return launcher;
}

} // namespace

bool LaunchBrowser::run() const
{
    const QUrl url(urlHelp, QUrl::StrictMode);
    // A URL without a scheme is refused: "help/index.html" parses but has no scheme, so help pages
    // are first turned into file URLs.
    if (urlHelp.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return false;
    if (const Launcher &launcher = currentLauncher())
        return launcher(url);
    return QDesktopServices::openUrl(url);
}

QString LaunchBrowser::findHelp(const QString &path, const QStringList &dirs)
{
    const QString page = QString(path).replace(u'\\', u'/');
    if (page.trimmed().isEmpty())
        return QString();
    for (const QString &dir : dirs) {
        if (dir.isEmpty())
            continue;
        // Dirs are tried in order and the first existing file wins; the result is absolute and
        // cleaned.
        const QFileInfo file(QDir(dir).filePath(page));
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return QString();
}

bool LaunchBrowser::launchHelp(const QString &path)
{
    const QString file = findHelp(path, {QDir::currentPath(), QCoreApplication::applicationDirPath()});
    if (file.isEmpty())
        return false;
    return LaunchBrowser(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)).run();
}

bool LaunchBrowser::launchOrvexHomepage(const QString &url)
{
    QString u = url;
    return LaunchBrowser(u.replace(u'\\', u'/')).run();
}

void LaunchBrowser::setLauncher(Launcher launcher)
{
    currentLauncher() = std::move(launcher);
}

LaunchBrowser::ScopedLauncher::ScopedLauncher(Launcher launcher) : m_previous(currentLauncher())
{
    currentLauncher() = std::move(launcher);
}

LaunchBrowser::ScopedLauncher::~ScopedLauncher()
{
    currentLauncher() = std::move(m_previous);
}
