#pragma once

#include "editor/KeyObject.h"

#include <QHash>
#include <QString>

// Key bindings of the source view: modifier mask and key code to the name
// of an editor command.
class KeyMap
{
public:
    KeyMap() = default;
    virtual ~KeyMap() = default;

    // Binds the key to name; a binding of the same key is replaced.
    void setKeyAction(const QString &name, int modifiers, int keyCode);
    // The name bound to the key; a null string when none.
    QString getAction(int modifiers, int keyCode) const;
    // A copy of the bindings.
    QHash<KeyObject, QString> copy() const { return keyhash; }
    // One line per binding: "modifiers code name", sorted.
    QString toString() const;

protected:
    QHash<KeyObject, QString> keyhash;
};
