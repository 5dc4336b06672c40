#pragma once

#include "editor/TextCanvasHost.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class TextCanvas;

// The window around a source view, for tests of the view on its own: it
// answers the view's questions from its fields and records what the view
// tells it.
class RecordingTextCanvasHost : public TextCanvasHost
{
public:
    bool docMode = true;
    bool locked = false;
    // Every caret position shown, as (x = column, y = line), 1-based.
    QList<QPoint> caretPositions;
    // Every change mark the view gave the document.
    QList<bool> updates;
    // The list keys in the order they came: "up", "down", "insert".
    QStringList listKeys;
    QList<TextCanvas *> insertedInto;

    bool isDocMode() const override { return docMode; }
    bool isSubDocumentLocked() const override { return locked; }
    void showCaretPosition(int line, int column) override { caretPositions << QPoint(column, line); }
    void setTextUpdated(bool changed) override { updates << changed; }
    void elementListUp() override { listKeys << QStringLiteral("up"); }
    void elementListDown() override { listKeys << QStringLiteral("down"); }
    void elementListInsert(TextCanvas *view) override
    {
        listKeys << QStringLiteral("insert");
        insertedInto << view;
    }
};
