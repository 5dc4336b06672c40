#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "base/Action.h"

class Orvex;

// The Help menu: the about box with the program's picture, and the help
// pages in the desktop's web browser.
class HelpMenu : public QObject
{
    Q_OBJECT
public:
    static inline const QString aboutAction = QStringLiteral("about");
    static inline const QString usingHelpAction = QStringLiteral("usehelp");
    // The editor table's key of the help page, and the page without it.
    static inline const QString helpKey = QStringLiteral("urlHelp");
    static inline const QString DEFAULT_HELP = QStringLiteral("help/index.html");

    // "about": shows the about box, made once, at the centre of the screen.
    class AboutAction : public Action
    {
    public:
        explicit AboutAction(HelpMenu *helpMenu);
        void actionPerformed(const QString &command) override;
        HelpMenu *helpMenu;
    };

    // "usehelp": opens the help pages in the browser.
    class UsingHelpAction : public Action
    {
    public:
        explicit UsingHelpAction(HelpMenu *helpMenu);
        void actionPerformed(const QString &command) override;
        HelpMenu *helpMenu;
    };

    // The about box: a click anywhere hides it.
    class AboutBox : public QDialog
    {
    public:
        explicit AboutBox(QWidget *owner);

    protected:
        void mousePressEvent(QMouseEvent *event) override;
    };

    explicit HelpMenu(Orvex *orvex);
    ~HelpMenu() override;

    QList<Action *> getActions() const { return helpActions; }

    void showAbout();
    // The help page: the editor table's, or DEFAULT_HELP.
    static QString helpPage();
    // Opens the help page; says so when it cannot.
    void showHelp();

    Orvex *orvex;
    QPointer<AboutBox> aboutBox;
    QList<Action *> helpActions;
};
