/*
 * Stores bindings in a hash keyed by the packed KeyObject, so one key holds one name while one
 * name may sit on several keys; toString renders them as text lines.
 */
#include "editor/KeyMap.h"

#include <QStringList>

void KeyMap::setKeyAction(const QString &name, int modifiers, int keyCode)
{
    keyhash.insert(KeyObject(modifiers, keyCode), name);
}

QString KeyMap::getAction(int modifiers, int keyCode) const
{
    return keyhash.value(KeyObject(modifiers, keyCode));
}

QString KeyMap::toString() const
{
    QStringList lines;
    for (auto it = keyhash.cbegin(); it != keyhash.cend(); ++it)
        lines << QStringLiteral("%1 %2 %3").arg(it.key().getMod()).arg(it.key().getCode()).arg(it.value());
    // Sorting is by the whole line as a string, which gives output independent of hash order, so
    // "10 ..." sorts before "2 ...".
    lines.sort();
    return lines.join(u'\n');
}
