#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class SystemClassLoader;

// The images every window shares, loaded once at start-up from "images/"
// beside the program. A field whose image did not load is a null icon, and a
// window shows no picture for it. Windows never load these images themselves.
class OrvexIcon
{
public:
    OrvexIcon() = default;

    static inline bool bCreateIcon = false;

    // Group 1: the search window, the validation indicator, the structure tree's nodes.
    static inline QIcon findIcon;           // images/findDialog.gif
    static inline QIcon validatingIcon;     // images/validating.gif
    static inline QIcon stopValidatingIcon; // images/stopValidating.gif
    static inline QIcon elementIcon;        // images/element.gif
    static inline QIcon invalidIcon;        // images/element_invalid.gif
    static inline QIcon pcdataIcon;         // images/pcdata.gif
    static inline QIcon cdataIcon;          // images/cdata.gif
    static inline QIcon commentIcon;        // images/comment.gif
    static inline QIcon piIcon;             // images/pi.gif
    static inline QIcon entityIcon;         // images/entity.gif
    // Group 2: the Component Manager's tool bar.
    static inline QIcon moveDown;    // images/move_down.gif
    static inline QIcon moveUp;      // images/move_up.gif
    static inline QIcon expandTree;  // images/expand.gif
    static inline QIcon editSubDoc;  // images/editSubDoc.gif
    static inline QIcon delElement;  // images/del.gif
    static inline QIcon insElement;  // images/ins.gif
    static inline QIcon newElement;  // images/new_element.gif
    static inline QIcon editElement; // images/edit.gif
    // Group 3: the status bar, the message box, the DTD tree. Required.
    static inline QIcon equalIcon;       // images/equal.gif
    static inline QIcon validatedIcon;   // images/validated.gif
    static inline QIcon warnIcon;        // images/warn.gif
    static inline QIcon dtdSequenceIcon; // images/dtd_sequence.gif
    static inline QIcon dtdOrIcon;       // images/dtd_or.gif
    static inline QIcon dtdMoreIcon;     // images/dtd_more.gif
    static inline QIcon dtdLeafIcon;     // images/dtd_leaf.gif
    static inline QIcon dtdEmptyIcon;    // images/dtd_empty.gif

    // Loads the three groups once (a second call does nothing). A missing
    // image in group 1 or 2 writes "TOCTree-Couldn't load images: " or
    // "ElementDialog - Couldn't load images: " and the error on standard
    // output and leaves the rest of its group empty; one in group 3 raises
    // ImageLoadError and leaves bCreateIcon false. Needs the GUI application.
    static void loadIcon();
    static void loadIcon(const SystemClassLoader &loader);
    // Forgets every image (the application object is going away, or a test
    // starts again).
    static void unloadIcon();

    // An image found as a program resource ("images/loading.gif"), or a null
    // pixmap when it cannot be found or read.
    static QPixmap getImage(const QString &resourceName);
    static QPixmap getImage(const QString &resourceName, const SystemClassLoader &loader);
    // The icon's picture at its own size; null for a null icon.
    static QPixmap pixmap(const QIcon &icon);
};
