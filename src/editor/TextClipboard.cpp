/*
 * Routes plain-text cut and paste to the desktop clipboard while a GUI application runs, and
 * otherwise to a static string shared across the process.
 */
#include "editor/TextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
QString &localBuffer()
{
    static QString buffer;
    return buffer;
}

QClipboard *desktopClipboard()
{
    // A plain QCoreApplication, as in headless runs, fails the cast, so null sends both calls to
    // the local buffer.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

QString TextClipboard::text()
{
    if (QClipboard *c = desktopClipboard())
        return c->text();
    return localBuffer();
}

void TextClipboard::setText(const QString &text)
{
    if (QClipboard *c = desktopClipboard())
        c->setText(text);
    else
        localBuffer() = text;
}
