#pragma once

// Pictures the tests take for people to look at, kept beside the test
// programs. Copies of a test may run at once: each picture is written
// whole to a file of its own and then put in place, so the last copy's
// stays and nobody finds one half written.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>

inline bool saveScreenshot(const QImage &image, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

inline bool saveScreenshot(const QPixmap &pixmap, const QString &path)
{
    return saveScreenshot(pixmap.toImage(), path);
}
