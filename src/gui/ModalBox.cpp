/*
 * Holds the helpers the modal boxes share: the window that owns a box, its buttons, its text
 * passed through arbolex's shown-text functions, and whether a widget application exists to show a
 * box in.
 */
#include "gui/ModalBox.h"

#include "gui/MessageDialog.h"

#include "arbolex/util/ShownText.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

QWidget *ModalBox::ownerWindow(QWidget *owner)
{
    // The main window wins even when an owner is given.
    if (QWidget *frame = MessageDialog::mainFrame())
        return frame;
    return owner ? owner->window() : nullptr;
}

QPushButton *ModalBox::button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setMinimumSize(65, 21);
    b->setAutoDefault(true);
    return b;
}

QString ModalBox::shownMessage(const QString &message)
{
    return arbolex::shownLines(message);
}

QString ModalBox::shownTitle(const QString &title)
{
    return arbolex::shownMessage(title);
}

bool ModalBox::canShow(const QString &title, const QString &message)
{
    // A core or GUI application without widgets fails this cast, so the box's text goes to
    // standard error instead.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(shownTitle(title)), qPrintable(shownMessage(message)));
    return false;
}
