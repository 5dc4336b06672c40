#pragma once

#include <QObject>

class Editor;

// Follows the main panel's view tabs. Selecting the DTD tab loads the DTD
// text the first time it is needed; leaving the structure tab stores the
// Component Manager's list filter and the Interaction Manager's result tab
// and switches both to their text-mode state; returning brings them back.
class TabbedPaneChangeListener : public QObject
{
    Q_OBJECT
public:
    explicit TabbedPaneChangeListener(Editor *editor);

    // The selected tab is now mode (by a click or by a program call).
    void stateChanged(int mode);
    // The structure tab is left for mode.
    void modeTree(int mode);

    Editor *orvex;
    bool modeChange = true;
    int oldValidMode = 3;
    int oldInteractionMode = -1;
};
