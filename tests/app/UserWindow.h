#pragma once

// A main window as start-up builds it, with the program's own commands, and
// the user at it stood in for from before it starts: files chosen in the
// file dialog, answers to the message boxes.

#include "app/OrvexWindow.h"
#include "app/StandInUser.h"
#include "support/FileBytes.h"

struct UserWindow : StandInUser, OrvexWindow<Orvex>
{
    UserWindow() { start(); }

    // The user opens the file through the File menu; true once the load has ended.
    bool openFile(const QString &path)
    {
        files << path;
        run("open");
        return settle();
    }
    // Writes the bytes to path, then the user opens it.
    bool openBytes(const QString &path, const QByteArray &bytes) { return writeAll(path, bytes) && openFile(path); }
    // Save from the File menu; true once the save has ended.
    bool save()
    {
        run("save");
        return settle();
    }
};
