#pragma once

// The user, stood in for while this lives: the files chosen in the file
// dialog and the answers to the message boxes, with a record of every
// dialog and box shown.

#include <QDir>
#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/file/FileMenu.h"
#include "gui/MessageDialog.h"

struct StandInUser
{
    QStringList files;                   // chosen in turn; none left: cancel
    QList<int> answers;                  // to yes/no and yes/no/cancel boxes in turn; none left: No
    QString input;                       // typed into every input box
    QList<MessageDialog::Request> asked; // every box shown
    // The file dialog as each choice found it.
    QList<QString> titles;
    QList<QFileDialog::AcceptMode> modes;
    QList<QStringList> filters;
    QList<QString> suffixes;
    QList<QString> directories;

    FileMenu::ScopedChooser chooser{[this](QFileDialog &d) {
        titles << d.windowTitle();
        modes << d.acceptMode();
        filters << d.nameFilters();
        suffixes << d.defaultSuffix();
        directories << d.directory().absolutePath();
        return files.isEmpty() ? QString() : files.takeFirst();
    }};
    MessageDialog::ScopedResponder responder{[this](const MessageDialog::Request &r) {
        asked << r;
        MessageDialog::Answer a;
        a.input = input;
        a.yesNo = answers.isEmpty() ? 1 : answers.takeFirst();
        return a;
    }};

    // The messages of the boxes shown, in turn.
    QStringList boxes() const
    {
        QStringList out;
        for (const MessageDialog::Request &r : asked)
            out << r.message;
        return out;
    }
    // The titles of the boxes shown, in turn.
    QStringList boxTitles() const
    {
        QStringList out;
        for (const MessageDialog::Request &r : asked)
            out << r.title;
        return out;
    }
    // The boxes shown whose message holds part.
    int boxesWith(const QString &part) const
    {
        int n = 0;
        for (const MessageDialog::Request &r : asked)
            n += r.message.contains(part) ? 1 : 0;
        return n;
    }
};
