#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "base/Action.h"

class FindDialog;
class Orvex;

// The search commands: six named commands that show the search window on
// one of its pages, and the constants the window and its callers share.
// The one window is made at start-up (or by the first command that finds
// none) and lives as long as the program.
class FindMenu : public QObject
{
    Q_OBJECT
public:
    // Pages of the window, which are also their tab indexes.
    static constexpr int FINDELEMENT = 0;
    static constexpr int FINDOTHERELEMENT = 1;
    static constexpr int FINDATTRIBUTE = 2;
    static constexpr int FINDSTRING = 3;
    static constexpr int REPLACESTRING = 4;
    // Entries of a page's start selector.
    static constexpr int FROM_CURSOR = 0;
    static constexpr int ENTIRE_DOCUMENT = 1;
    static constexpr int SELECTED_DOCUMENT = 2; // offered by no selector
    // Directions.
    static constexpr int UP = 0;
    static constexpr int DOWN = 1;

    // Command names.
    static inline const QString findDialogAction = QStringLiteral("findDialog");
    static inline const QString findElementAction = QStringLiteral("findElement");
    static inline const QString findMiscElementAction = QStringLiteral("findMiscElement");
    static inline const QString findAttributeAction = QStringLiteral("findAttribute");
    // Named by menus; no command stands behind it.
    static inline const QString findStructAction = QStringLiteral("findStructure");
    static inline const QString findStringAction = QStringLiteral("findString");
    static inline const QString ReplaceAction = QStringLiteral("replace");

    // The window's icon.
    static inline const QString DIALOG_ICON = QStringLiteral("images/findDialog.gif");

    // A command that shows the window on a page.
    class ShowPageAction : public Action
    {
    public:
        ShowPageAction(const QString &name, FindMenu *menu);
        // The page to show now.
        virtual int page() const = 0;
        void actionPerformed(const QString &command) override;
        FindMenu *menu;
    };
    // "findDialog": the Element page in the structure view, the String page
    // in the source view, otherwise the page last shown.
    class Find_Dialog : public ShowPageAction
    {
    public:
        explicit Find_Dialog(FindMenu *menu);
        int page() const override;
    };
    // "findElement", "findMiscElement", "findAttribute", "findString",
    // "replace": the page of their name.
    class Find_Element : public ShowPageAction
    {
    public:
        explicit Find_Element(FindMenu *menu);
        int page() const override { return FINDELEMENT; }
    };
    class FindMiscElement : public ShowPageAction
    {
    public:
        explicit FindMiscElement(FindMenu *menu);
        int page() const override { return FINDOTHERELEMENT; }
    };
    class FindAttribute : public ShowPageAction
    {
    public:
        explicit FindAttribute(FindMenu *menu);
        int page() const override { return FINDATTRIBUTE; }
    };
    class Find_String : public ShowPageAction
    {
    public:
        explicit Find_String(FindMenu *menu);
        int page() const override { return FINDSTRING; }
    };
    class Replace_String : public ShowPageAction
    {
    public:
        explicit Replace_String(FindMenu *menu);
        int page() const override { return REPLACESTRING; }
    };

    explicit FindMenu(Orvex *orvex);
    // The window goes with the commands, before the main panel it reaches.
    ~FindMenu() override;

    // The six commands, in the order of their classes above.
    const QList<Action *> &getActions() const { return findActions; }

    // Makes the window for the main frame with its icon, laid out at its
    // natural size and centred over the frame; kept in findDialog.
    FindDialog *createFindDialog();
    // Shows the window (made first when missing) on page.
    void showFindDialog(int page);

    Orvex *orvex;
    QList<Action *> findActions;
    QPointer<FindDialog> findDialog;
};
