#pragma once

#include <QString>

// The look of the user interface. All three switches select the desktop's
// own style; they bracket the building of some components (the source
// editor, the Component Manager, the structure tree, ...). A failure writes
// "Error loading L&F: " and the reason on standard error and keeps the
// current style. Callable from any thread: the style is changed on the GUI
// thread. No state but the desktop style's name, taken once.
class LookAndFeel
{
public:
    LookAndFeel() = delete;

    static void toWindowsLookAndFeel();
    static void toMetalLookAndFeel();
    static void toDefaultLookAndFeel();
    // Selects the named style; false (after the line above) when it cannot.
    static bool setLookAndFeel(const QString &styleName);
    // The desktop's own style, as the application started with it.
    static QString nativeStyleName();
};
