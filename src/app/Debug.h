#pragma once

// Switches that decide which components write debug lines on standard
// output: a master switch and one per component. Each query answers true
// only when the master switch and the component's own switch are both on.
class Debug
{
public:
    Debug() = delete;

    static inline bool debug = true; // master switch
    static inline bool _TOCTree = false;
    static inline bool _TOCTreeCellRenderer = false;
    static inline bool _TOCTreeCellLabelUI = false;
    static inline bool _TOCTreeCellToolTipUI = true;
    static inline bool _ElementDialog = true;
    static inline bool _OrvexResourceBundle = true;

    static bool TOCTree() { return debug && _TOCTree; }
    static bool TOCTreeCellRenderer() { return debug && _TOCTreeCellRenderer; }
    static bool TOCTreeCellLabelUI() { return debug && _TOCTreeCellLabelUI; }
    static bool TOCTreeCellToolTipUI() { return debug && _TOCTreeCellToolTipUI; }
    static bool ElementDialog() { return debug && _ElementDialog; }
    static bool OrvexResourceBundle() { return debug && _OrvexResourceBundle; }
};
