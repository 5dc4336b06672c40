#pragma once

#include <QHashFunctions>

// The key of one binding of the source view's key map: a modifier mask and
// a key code packed into one integer, modifiers (Shift 1, Ctrl 2, Meta 4,
// Alt 8) in bits 16 to 30, the key code in bits 0 to 15. Codes are those of
// KeyTranslator, never Qt's own key values (those do not fit 16 bits).
class KeyObject
{
public:
    KeyObject(int modifiers, int keyCode) : key(((modifiers & 0x7FFF) << 16) | (keyCode & 0xFFFF)) {}

    int getMod() const { return (key >> 16) & 0x7FFF; }
    int getCode() const { return key & 0xFFFF; }
    int hashCode() const { return key; }
    bool operator==(const KeyObject &o) const { return key == o.key; }
    bool operator!=(const KeyObject &o) const { return key != o.key; }

    int key;
};

inline size_t qHash(const KeyObject &k, size_t seed = 0) noexcept
{
    return qHash(k.key, seed);
}
