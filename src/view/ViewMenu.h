#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "arbolex/om/Document.h"
#include "base/Action.h"

class Orvex;
class QThread;
class QWidget;
class ViewDTDDialog;

// The View menu: showing or hiding the DTD window, the Component Manager
// and the Interaction Manager, putting them back in their places and
// redrawing every window. It holds the one DTD window.
//
// "dtdTree" reads the document record and loads the DTD text on the GUI
// thread, parses the DTD on a worker and builds and shows the tree back on
// the GUI thread. Each press is a run with its own id: only the newest
// press is applied, an older worker's result is dropped and its read ends.
// Unticking the item, or Stop, ends the read of the run that waits.
class ViewMenu : public QObject
{
    Q_OBJECT
public:
    static inline const QString dtdtreeAction = QStringLiteral("dtdTree");
    static inline const QString elementlistAction = QStringLiteral("elementlist");
    static inline const QString resultWindowAction = QStringLiteral("resultWindow");
    static inline const QString positionAction = QStringLiteral("position");
    static inline const QString redrawAction = QStringLiteral("redraw");

    static inline const QString SAVE_FIRST = QStringLiteral("You must save this document before viewing DTD tree.");
    static inline const QString DTD_LOADED = QStringLiteral("DTD was loaded successfully.");
    static inline const QString DTD_NOT_LOADED = QStringLiteral("DTD could not be loaded.");
    static inline const QString NO_DTD = QStringLiteral("This document does not have a DTD.");
    static inline const QString DTD_FAILED = QStringLiteral("DTD에서 에러가 발생했습니다.");

    // "dtdTree": shows the DTD window filled with the document's DTD, or
    // hides it when its item is unticked.
    class ViewDTDTreeAction : public Action
    {
    public:
        explicit ViewDTDTreeAction(ViewMenu *owner);
        void actionPerformed(const QString &command) override;
        void run();
        ViewMenu *owner;
    };
    // "elementlist": shows or hides the Component Manager by its item.
    class ViewElementListAction : public Action
    {
    public:
        explicit ViewElementListAction(ViewMenu *owner);
        void actionPerformed(const QString &command) override;
        ViewMenu *owner;
    };
    // "resultWindow": shows or hides the Interaction Manager by its item.
    class ViewResultWindowAction : public Action
    {
    public:
        explicit ViewResultWindowAction(ViewMenu *owner);
        void actionPerformed(const QString &command) override;
        ViewMenu *owner;
    };
    // "position": puts the windows back beside the main window.
    class ResetPositionAction : public Action
    {
    public:
        explicit ResetPositionAction(ViewMenu *owner);
        void actionPerformed(const QString &command) override;
        ViewMenu *owner;
    };
    // "redraw": redraws every window.
    class RedrawAction : public Action
    {
    public:
        explicit RedrawAction(ViewMenu *owner);
        void actionPerformed(const QString &command) override;
        ViewMenu *owner;
    };

    explicit ViewMenu(Orvex *orvex);
    // Asks running DTD parses to end and waits for them.
    ~ViewMenu() override;

    // The five commands. The Component Manager's item is enabled only
    // while that window exists.
    const QList<Action *> &getActions();
    ViewDTDDialog *getViewDTDDialog() const;
    // Invalidates and repaints the main window, the Interaction Manager,
    // the Component Manager and the DTD window.
    void redrawOrvex();

    // The Component Manager's window and its placing; none while it does
    // not exist.
    QWidget *componentManager() const;
    void placeComponentManager();

    // The DTD window, made with the main window when there is none yet.
    ViewDTDDialog *dtdDialog();
    // True while a "dtdTree" run waits for its DTD parse.
    bool isLoading() const { return m_pending != 0; }
    // Ends the read of the run that waits, if any: nothing of it is shown,
    // and the status line says so.
    void stopDTDTree();

    // Parses the DTD at url on its own into d (a new document when none is
    // given), on any thread, looking it up in the system catalog by its
    // public identifier first as a document's parse does: the document, or
    // none after writing why to standard error and, when given, to why.
    static arbolex::DocumentRef parseDTD(const QUrl &url, const QString &publicId = QString(),
                                         arbolex::DocumentRef d = nullptr, QString *why = nullptr);

    Orvex *orvex;
    QPointer<ViewDTDDialog> viewDTDDialog;
    QList<Action *> viewActions;

signals:
    // A "dtdTree" run was applied (shown, hidden or dropped); for tests.
    void dtdTreeFinished(bool shown);

private:
    void showDTDTree();
    // The GUI thread's last step of run id: shows doc's DTD at url, or
    // says why there is none (failure: why its parse failed).
    void showTree(quint64 id, const arbolex::DocumentRef &doc, const QUrl &url, const QString &failure = QString());
    void setStatus(const QString &text);
    // Drops the waiting run: its worker is asked to end its read.
    void dropPending();

    quint64 m_lastRun = 0;
    quint64 m_pending = 0;
    struct Worker
    {
        quint64 id = 0;
        QPointer<QThread> thread;
        arbolex::DocumentRef doc;
    };
    QList<Worker> m_workers;
};
