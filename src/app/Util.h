#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QTextDocument;
class QWidget;

namespace arbolex {
class DTD;
class Name;
class XMLOutputStream;
} // namespace arbolex

// Helpers that many windows share: file names and URLs, relative paths, the
// short forms of the message box, splitting lists, centring dialogs, the look
// of the user interface and the background memory clean-up. No state.
class Util
{
public:
    Util() = delete;

    // The URL of name: name itself when it is a complete URL of a known scheme
    // (file, http, https, ftp), otherwise the file dir + "/" + name. Never
    // ends the program: when no URL can be made it writes
    // "Cannot create url for: " + name on standard output and returns an
    // empty URL. File names are turned into URLs with QUrl::fromLocalFile, so
    // ":", "#", "?" and "%" in a name stay part of the path.
    static QUrl createURL(const QString &dir, const QString &name);
    // The URL of a file by its canonical path (for a file that does not exist
    // yet, by its folder's canonical path); empty for an empty path.
    static QUrl file2URL(const QString &file);
    // The part before the last sep (up to and including it when it is the
    // only one); null without sep or when the only sep ends the path.
    static QString getParent(const QString &path, QChar sep);
    // The part after the last sep, or the whole path.
    static QString getName(const QString &path, QChar sep);
    // The file name of a URL (its last path segment, decoded), or null when
    // the path is empty or ends with "/".
    static QString getFile(const QUrl &url);
    // path written relative to the folder of the file base: "x.dtd",
    // "../c/x.dtd", "dtd/x.dtd". Paths with a drive letter ("C:\a\doc.xml")
    // compare their parts without regard to case, and a path on another drive
    // comes back whole, with "/" separators.
    static QString makeBasePath(const QString &base, const QString &path);

    // Short forms of the message box (see MessageDialog); each waits until
    // the box is closed and may be called from any thread.
    static void showMessageBox(QWidget *owner, const QString &message);
    static void showMessageBox(QWidget *owner, const QString &message, const QString &title);
    static void showMessageBox(QWidget *owner, const QString &message, const QString &title, int kind);
    static QString showInputMessageBox(QWidget *owner, const QString &message, const QString &title);
    static int showConfirmDialog(QWidget *owner, const QString &message, const QString &title, int kind);
    static int showAskWarningMessage(QWidget *owner, const QString &message, const QString &title);

    // Removes the whole text of a text document.
    static void clearEditor(QTextDocument *doc);
    // The words of text, split at blanks, tabs, line feeds and carriage returns.
    static QStringList tokenize(const QString &text);

    // Writes the skeleton of an element of type name as its declaration in
    // dtd allows: the start tag, the elements its content model requires
    // (each with its own skeleton, required attributes empty or with the
    // first allowed value), a new line and the end tag with a line feed; then
    // flushes out. Recursive content models end: an element being written
    // already is written empty inside itself. Raises std::invalid_argument
    // when there is no DTD or it does not declare name, IOException from the
    // stream.
    static void templateDTD(const arbolex::DTD *dtd, arbolex::Name *name, arbolex::XMLOutputStream &out);

    // Places the dialog at the centre of its screen.
    static void centerDialog(QWidget *dialog);
    static QPoint centerPosition(const QSize &screen, const QSize &dialog);

    // The look of the user interface: all three select the desktop's own
    // style (they bracket the building of some components). A failure writes
    // "Error loading L&F: " and the reason on standard error and keeps the
    // current style. These five are LookAndFeel's (base/LookAndFeel.h),
    // which the layers below the application call directly.
    static void toWindowsLookAndFeel();
    static void toMetalLookAndFeel();
    static void toDefaultLookAndFeel();
    // Selects the named style; false (after the line above) when it cannot.
    static bool setLookAndFeel(const QString &styleName);
    // The desktop's own style, as the application started with it.
    static QString nativeStyleName();

    // Asks the background thread that hands memory no longer in use back to
    // the system for a trim, and returns at once (GarbageCollection).
    static void gc();
};
