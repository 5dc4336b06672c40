#pragma once

#include "editor/KeyMap.h"

// The source view's built-in key bindings.
class KeyMapStd : public KeyMap
{
public:
    KeyMapStd();
};
