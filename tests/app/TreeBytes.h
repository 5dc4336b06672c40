#pragma once

// The bytes a save of the structure tree writes, made as the save makes
// them but without a window: the text Write Tree to Text makes
// (XMLOutputString::documentLines) written by FileIOThread::writeTree, for a
// document whose text is stored as format, to a file of its own.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/XMLOutputString.h"
#include "app/file/FileIOThread.h"
#include "app/file/WellFormedGuard.h"
#include "arbolex/om/Document.h"
#include "editor/LineMan.h"
#include "editor/TextFormat.h"
#include "support/FileBytes.h"

// The bytes, or none and why when the save is refused (the write's reason,
// else the guard's).
inline QByteArray treeBytes(const arbolex::Document &d, QString *error = nullptr, const TextFormat &format = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.xml"));
    LineMan store;
    store.setLines(XMLOutputString::documentLines(d, format));
    const FileIOThread::TreeWrite w = FileIOThread::writeTree(path, store.snapshot(), format, false);
    if (!w.ok()) {
        if (error)
            *error = !w.write.ok ? FileIOThread::reason(w.write)
                                 : WellFormedGuard::message("orvex.msg.save.not.wellformed", w.verdict);
        return QByteArray();
    }
    return readAll(path);
}
