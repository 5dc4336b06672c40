/*
 * Most of the code converts between file paths, URLs and paths relative to a document. The rest
 * either forwards unchanged to MessageDialog, LookAndFeel and GarbageCollection, or wraps small Qt
 * text and screen operations. createURL and makeBasePath share the drive-letter test hasDrive, so
 * Windows-style paths are treated as absolute on any platform.
 */
#include "app/Util.h"

#include "app/GarbageCollection.h"

#include "base/LookAndFeel.h"
#include "gui/MessageDialog.h"

#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XMLOutputStream.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace {

// "C:\..." or "C:/...": a path with a drive letter.
bool hasDrive(const QString &path)
{
    // A letter, a colon, then a backslash or slash: "C:\a" and "c:/a" match, while the
    // drive-relative "C:a" does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return re.match(path).hasMatch();
}

// A complete URL written as one: "http://", "https://", "ftp://" or "file:/".
// A file name never holds "/", so none is taken for a URL.
bool isUrlText(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^(?:(?:https?|ftp)://[^/]|file:/)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace

QUrl Util::createURL(const QString &dir, const QString &name)
{
    // Text that looks like a URL but fails strict parsing falls through and is treated as a file
    // name.
    if (isUrlText(name)) {
        const QUrl url(name, QUrl::StrictMode);
        if (url.isValid())
            return url;
    }
    QString path;
    // An absolute or drive-letter name ignores dir; with an empty dir the name is used as it
    // stands and resolved against the current folder below.
    if (dir.isEmpty() || QDir::isAbsolutePath(name) || hasDrive(name))
        path = name;
    else
        path = dir + u'/' + name;
    QUrl url;
    if (!path.isEmpty()) {
        // A drive path gets a leading "/" and forward slashes, so "C:\a\b.xml" becomes
        // "/C:/a/b.xml" before fromLocalFile; any other relative path is resolved against the
        // current folder.
        if (hasDrive(path))
            path = u'/' + QString(path).replace(u'\\', u'/');
        else if (!QDir::isAbsolutePath(path))
            path = QDir::current().absoluteFilePath(path);
        url = QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    // Only an empty path gets here, which happens when both dir and name are empty.
    if (!url.isValid() || url.isEmpty()) {
        std::printf("Cannot create url for: %s\n", qPrintable(name));
        std::fflush(stdout);
        return QUrl();
    }
    return url;
}

QUrl Util::file2URL(const QString &file)
{
    if (file.isEmpty())
        return QUrl();
    const QFileInfo info(file);
    // canonicalFilePath resolves links and ".." steps, and it is empty when the file does not
    // exist.
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        // Not there yet (a file about to be saved): its folder's canonical path.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        // When even the folder does not exist, the cleaned absolute path is used as it stands.
        path = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
    }
    return QUrl::fromLocalFile(path);
}

QString Util::getParent(const QString &path, QChar sep)
{
    const qsizetype last = path.lastIndexOf(sep);
    if (last < 0)
        return QString();
    // With a single separator the parent keeps it, so "/a" gives "/" and "C:\a" with '\\' gives
    // "C:\", while "/" alone gives null. With more separators the last one is dropped: "/a/b"
    // gives "/a" and "a/b/" gives "a/b".
    if (path.indexOf(sep) == last) {
        if (last == path.size() - 1)
            return QString();
        return path.left(last + 1);
    }
    return path.left(last);
}

QString Util::getName(const QString &path, QChar sep)
{
    const qsizetype last = path.lastIndexOf(sep);
    // A trailing separator gives an empty name.
    return last < 0 ? path : path.mid(last + 1);
}

QString Util::getFile(const QUrl &url)
{
    std::printf("File Separator : /\n");
    std::printf("Line Separator : \n(1)\n");
    std::fflush(stdout);
    // FullyDecoded turns escapes such as "%20" back into characters in the returned name.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path.endsWith(u'/'))
        return QString();
    return getName(path, u'/');
}

QString Util::makeBasePath(const QString &base, const QString &path)
{
    // Drive-letter paths are compared by hand, part by part and without regard to case, so they
    // behave the same on every platform; all other paths go to QDir at the end.
    if (hasDrive(base) || hasDrive(path)) {
        const QString b = QString(base).replace(u'\\', u'/');
        const QString p = QString(path).replace(u'\\', u'/');
        if (!hasDrive(base) || !hasDrive(path))
            return p; // one of them has no drive: nothing is shared
        // B and P count every part, including the drive and base's file name. i counts matched
        // parts from 1, so the loop compares at most the B-1 parts that are base's drive and
        // folders.
        const int B = int(b.count(u'/')) + 1;
        const int P = int(p.count(u'/')) + 1;
        const QStringList bs = b.split(u'/', Qt::SkipEmptyParts);
        const QStringList ps = p.split(u'/', Qt::SkipEmptyParts);
        int i = 1;
        qsizetype bi = 0, pi = 0;
        QString firstDiff;
        bool differs = false;
        while (i < qMin(B, P)) {
            const QString sb = bs.value(bi++);
            const QString sp = ps.value(pi++);
            if (sb.compare(sp, Qt::CaseInsensitive) == 0) {
                ++i;
                continue;
            }
            if (i == 1)
                return p; // another drive
            firstDiff = sp;
            differs = true;
            break;
        }
        std::printf("diff = %d, xn = %d\n", i, B);
        std::fflush(stdout);
        QString result;
        // If i is below B, base has folders that path does not share. The result is one ".." per
        // such folder, then the first differing part and the rest of path. Example: for base
        // "C:\a\b\doc.xml" (B=4) and path "C:\a\c\x.dtd", "C:" and "a" match and i=3. "b" differs
        // from "c", so the result is ".." + "/c" + "/x.dtd" = "../c/x.dtd".
        if (i < B) {
            result = QStringLiteral("../").repeated(B - i);
            result.chop(1);
            if (differs)
                result += u'/' + firstDiff;
            for (; pi < ps.size(); ++pi)
                result += u'/' + ps[pi];
        } else {
            // Every folder of base matched, so the result is the rest of path without its leading
            // "/": base "C:\a\doc.xml" and path "C:\a\dtd\x.dtd" give "dtd/x.dtd".
            for (; pi < ps.size(); ++pi)
                result += u'/' + ps[pi];
            result.remove(0, 1);
        }
        return result;
    }
    // Other paths are made relative to the folder that holds base, using ".." steps where path
    // lies outside it.
    const QString folder = QFileInfo(base).path();
    return QDir(folder).relativeFilePath(path);
}

void Util::showMessageBox(QWidget *owner, const QString &message)
{
    // The shortest form uses the title "Warning!" and kind 0; the two-text form keeps kind 0.
    MessageDialog::showMessageDialog(owner, message, QStringLiteral("Warning!"), 0);
}

void Util::showMessageBox(QWidget *owner, const QString &message, const QString &title)
{
    MessageDialog::showMessageDialog(owner, message, title, 0);
}

void Util::showMessageBox(QWidget *owner, const QString &message, const QString &title, int kind)
{
    MessageDialog::showMessageDialog(owner, message, title, kind);
}

QString Util::showInputMessageBox(QWidget *owner, const QString &message, const QString &title)
{
    return MessageDialog::showInputMessageDialog(owner, message, title);
}

int Util::showConfirmDialog(QWidget *owner, const QString &message, const QString &title, int kind)
{
    return MessageDialog::showConfirmDialog(owner, message, title, kind);
}

int Util::showAskWarningMessage(QWidget *owner, const QString &message, const QString &title)
{
    return MessageDialog::showAskWarningMessage(owner, message, title);
}

void Util::clearEditor(QTextDocument *doc)
{
    if (!doc)
        return;
    // The text is removed through a cursor over the whole document, so the same document object
    // stays in place with no text left.
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

QStringList Util::tokenize(const QString &text)
{
    // A run of separators counts as one, and leading or trailing separators give no empty words: "
    // a\tb\n" gives "a" and "b".
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n\\r]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QPoint Util::centerPosition(const QSize &screen, const QSize &dialog)
{
    // Halves are taken in integers: a 1920x1080 screen and a 400x300 dialog give (760, 390), and a
    // dialog larger than the screen gets negative coordinates.
    return QPoint(screen.width() / 2 - dialog.width() / 2, screen.height() / 2 - dialog.height() / 2);
}

void Util::centerDialog(QWidget *dialog)
{
    if (!dialog)
        return;
    // The dialog's own screen is preferred, then the primary one; with no screen at all the dialog
    // stays where it is.
    const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect g = screen->geometry();
    // Adding the screen's top-left keeps the dialog on its own screen when several screens share
    // one coordinate space.
    dialog->move(g.topLeft() + centerPosition(g.size(), dialog->size()));
}

QString Util::nativeStyleName()
{
    return LookAndFeel::nativeStyleName();
}

bool Util::setLookAndFeel(const QString &styleName)
{
    return LookAndFeel::setLookAndFeel(styleName);
}

void Util::toWindowsLookAndFeel()
{
    LookAndFeel::toWindowsLookAndFeel();
}

void Util::toMetalLookAndFeel()
{
    LookAndFeel::toMetalLookAndFeel();
}

void Util::toDefaultLookAndFeel()
{
    LookAndFeel::toDefaultLookAndFeel();
}

void Util::gc()
{
    GarbageCollection::shared().request();
}

void Util::templateDTD(const arbolex::DTD *dtd, arbolex::Name *name, arbolex::XMLOutputStream &out)
{
    // A null DTD, a null name or an undeclared element raises before anything is written to out.
    if (!dtd || !name || !dtd->findElementDecl(name))
        throw std::invalid_argument("The DTD does not declare the element");
    arbolex::ContentModel::writeTemplateElement(*dtd, name, out);
    out.flush();
}
