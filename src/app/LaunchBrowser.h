#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Opens a page in the desktop's web browser. The program hands the URL to
// the desktop; a test replaces that step with its own launcher.
class LaunchBrowser
{
public:
    // Opens a URL; false when it could not.
    using Launcher = std::function<bool(const QUrl &)>;

    explicit LaunchBrowser(const QString &url) : urlHelp(url) {}

    // Opens urlHelp; false when it is not a URL or the desktop cannot open it.
    bool run() const;

    // Opens the help page at path (backslashes count as slashes), found
    // below the working directory or else beside the program; false when
    // neither holds it or the browser cannot be started.
    static bool launchHelp(const QString &path);
    // The help page's file: below dirs[0], else below dirs[1] ...; empty
    // when none holds it.
    static QString findHelp(const QString &path, const QStringList &dirs);

    // Opens the maker's home page; backslashes in url become slashes.
    static bool launchOrvexHomepage(const QString &url);

    // Replaces how URLs are opened (nullptr: the desktop's own way).
    static void setLauncher(Launcher launcher);

    // Installs a launcher for its lifetime.
    class ScopedLauncher
    {
    public:
        explicit ScopedLauncher(Launcher launcher);
        ~ScopedLauncher();
        ScopedLauncher(const ScopedLauncher &) = delete;
        ScopedLauncher &operator=(const ScopedLauncher &) = delete;

    private:
        Launcher m_previous;
    };

    QString urlHelp;
};
