#include "app/LaunchBrowser.h"

#include <QDesktopServices>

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
    if (urlHelp.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return false;
    if (const Launcher &launcher = currentLauncher())
        return launcher(url);
    return QDesktopServices::openUrl(url);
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
