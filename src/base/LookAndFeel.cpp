/*
 * Switches the Qt widget style on the GUI thread through GuiThread::call and reports each failure
 * as one line on standard error. nativeStyleName records the style in use the first time it is
 * asked on the GUI thread of a widget application; all three named switches return to that style.
 */
#include "base/LookAndFeel.h"

#include "base/GuiThread.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

namespace {

void errorLine(const QString &text)
{
    // stdout is flushed first so earlier output comes before the error line.
    std::fflush(stdout);
    std::fprintf(stderr, "Error loading L&F: %s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace

QString LookAndFeel::nativeStyleName()
{
    // Stays empty until first asked on the GUI thread with a QApplication present; an empty name
    // makes setLookAndFeel report "no style named".
    static QString name;
    if (name.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()) && GuiThread::isGuiThread())
        name = QApplication::style()->name();
    return name;
}

bool LookAndFeel::setLookAndFeel(const QString &styleName)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        errorLine(QStringLiteral("no application object for the style ") + styleName);
        return false;
    }
    bool done = false;
    GuiThread::call([&] {
        if (styleName.isEmpty()) {
            errorLine(QStringLiteral("no style named"));
            return;
        }
        // Compared without regard to case, so "Fusion" and "fusion" count as the same style.
        if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) == 0) {
            done = true; // already in use: nothing to repolish
            return;
        }
        QStyle *style = QStyleFactory::create(styleName);
        if (!style) {
            errorLine(QStringLiteral("no style named ") + styleName + QStringLiteral(" (available: ")
                      + QStyleFactory::keys().join(QStringLiteral(", ")) + u')');
            return;
        }
        // QApplication takes ownership of the style object.
        QApplication::setStyle(style);
        done = true;
    });
    return done;
}

void LookAndFeel::toWindowsLookAndFeel()
{
    // From a worker this blocks; the nested call inside setLookAndFeel then runs at once, because
    // it is already on the GUI thread.
    GuiThread::call([] { setLookAndFeel(nativeStyleName()); });
}

void LookAndFeel::toMetalLookAndFeel()
{
    toWindowsLookAndFeel();
}

void LookAndFeel::toDefaultLookAndFeel()
{
    toWindowsLookAndFeel();
}
