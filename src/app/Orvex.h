#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/Editor.h"
#include "arbolex/om/Document.h"
#include "base/Action.h"

class FileMenu;
class FindMenu;
class HelpMenu;
class IOMan;
class MenuAndButton;
class ValMenu;
class QPixmap;
class QTextStream;

// The application: the main panel with the command controllers, the
// program's command list, its own two commands (exit and memory reclaim),
// the frame's window events and the click on the validation indicator; and
// the start-up that builds it all.
class Orvex : public Editor
{
    Q_OBJECT
public:
    // The language of the message tables and of the parser.
    static inline QString lang = QStringLiteral("en");
    // The file name given on the command line; kept, not opened.
    static inline QString fileName;
    // The splash window's size.
    static constexpr int LOGO_WIDTH = 400;
    static constexpr int LOGO_HEIGHT = 265;
    // The splash window's text panel and picture, once it is built.
    static inline QPointer<QWidget> panel;
    static inline const QPixmap *logoImage = nullptr;
    static inline const QString exitAction = QStringLiteral("exit");
    static inline const QString gcAction = QStringLiteral("garbage collection");
    // The editor table's key of the maker's home page.
    static inline const QString homepageKey = QStringLiteral("urlHomepage");
    static inline const QString BROWSER_FAILED = QStringLiteral("Cannot launch WWW Browser!");

    // "exit": quits through the program's quit step.
    class ExitAction : public Action
    {
    public:
        explicit ExitAction(Orvex *orvex);
        void actionPerformed(const QString &command) override;
        Orvex *orvex;
    };

    // "garbage collection": drops the parsed document and hands unused
    // memory back, once the tree's unsaved edits have been asked about.
    class GCAction : public Action
    {
    public:
        explicit GCAction(Orvex *orvex);
        void actionPerformed(const QString &command) override;
        Orvex *orvex;
    };

    // The frame's window events: closing quits, activating gives the focus
    // to the view of the editing mode.
    class OrvexWindowListener : public QObject
    {
    public:
        explicit OrvexWindowListener(Orvex *orvex);
        Orvex *orvex;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    // A click on the validation indicator opens the maker's home page.
    class HomepageMouseListener : public QObject
    {
    public:
        explicit HomepageMouseListener(Orvex *orvex);
        Orvex *orvex;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    // The main window's size and place on a screen: the width and height
    // budget (the Interaction Manager takes the 140 pixels below the frame)
    // and the frame's rectangle.
    struct Placement
    {
        int width;
        int height;
        QRect frame;
    };
    static Placement placement(const QSize &screen);

    // The program: reads the command line, starts up and runs.
    static int main(int argc, char *argv[]);
    // Reads the arguments left after the toolkit took its own: "-lang" and
    // a code, "-help", a file name. False after "-help": the usage text is
    // written to out and the program ends with status 1.
    static bool parseArgs(const QStringList &args, QTextStream &out);
    static void printUsage(QTextStream &out);
    // True when the arguments ask for the usage text ("-help", not as the
    // language after "-lang"); read before the toolkit starts.
    static bool asksForHelp(const QStringList &args);
    // Chooses and applies the frame's size and place by the screen.
    static void detectSizeAndLocation(QMainWindow *frame);
    // Builds and shows the splash, the frame and the main panel; the caller
    // owns the frame. Raises StartupError when a message table or a
    // required image is missing.
    static QMainWindow *startUp();

    explicit Orvex(QMainWindow *frame);
    ~Orvex() override;

    void init() override;
    // Empties the views for another document. With clear (a new or newly
    // opened document) nothing of the document before stays in any window
    // (the Interaction Manager's panes, the generated DTD), and the XML view
    // comes to the front, ready to validate.
    void initEditor(bool clear = true) override;
    // The program's commands: its own two, then the lists of the main panel,
    // the source view and every controller, merged by name in that order.
    QList<Action *> getActions() override;

    // Editing modes and a running validation switch the commands that must
    // not run. Callable from any thread (applied on the GUI thread).
    void setEditingMode(int mode);
    void setMenuEditingMode(int mode);
    void setToolbarEditingMode(int mode);
    // Switches the element commands by the kind of the selected node.
    void updateElementMenu(const arbolex::Element *e);
    void setValidating(bool running);
    // Stop is enabled while a validation runs or the window waits for a
    // DTD (the DTD tab's text, the DTD tree's DTD), and ends them all.
    // GUI thread.
    void updateStopButton();
    bool waitsForDTD() const;
    // Ends the reads of the DTD tab and the DTD tree window, saying so.
    void stopDTDReads();

    // The parsed document of the record.
    arbolex::DocumentRef getDocument() const;
    void setDocument(const arbolex::DocumentRef &d);
    // Clears the structure tree, drops the parsed document with the tree's
    // changed mark and the Interaction Manager's panes on it, and hands
    // unused memory back in the background. Any thread: from a worker the
    // reset is queued to the GUI thread and done there.
    void initMemory();

    // The result of a parse of d: its errors with the error sound, or (with
    // refresh) the rebuilt structure tree and the document's constraint.
    // Any thread; each window is changed on the GUI thread.
    void showValResult(const arbolex::DocumentRef &d, bool refresh);
    // The same for the new-document wizard's text and for a file parse that
    // goes on past errors: it shows the errors and still rebuilds the tree
    // of a document that names its type.
    void showValResult2(const arbolex::DocumentRef &d, bool refresh);
    // The Component Manager lists the entities and notations of d's DTD
    // (none when it declares none).
    void showEntities(const arbolex::DocumentRef &d);
    // The DTD window, while it shows, shows the DTD that d names (it is
    // handed the DTD alone, not d's tree).
    void showDTDTree(const arbolex::DocumentRef &d, bool reportMalformed);
    // Plays the error sound, prints the errors and brings the validation
    // results to the front. Any thread.
    void setErrorMessage(const QList<arbolex::ErrorMsg> &errors);
    // The Interaction Manager's two panes for the selected node: attributes
    // of an element, or the text of any other node. selectTab brings that
    // pane's tab to the front.
    void showAttributeTable(arbolex::Element *e, bool selectTab);
    void showContent(arbolex::Element *e, bool selectTab);
    void setEnablePCDATA(bool enable);
    void setEnableAttrTable(bool enable);
    // The document's DTD declares at least one element.
    static bool declaresElements(const arbolex::Document *d);
    // After a parse: the Component Manager's list filter by whether the DTD
    // declares elements and by the editing mode; the attribute table's
    // columns by the record's constraint.
    void setListFilter(bool declaresElements);
    void setAttributeConstraint();

    QWidget *createTOCTree() override;

    // Loads the DTD text of the document at url into the DTD tab; false when
    // it was not loaded.
    virtual bool loadDTD(const QUrl &url);
    // The Exit command and the frame's close request end here.
    virtual void quit();
    // Opens the maker's home page; says so when the browser cannot be started.
    virtual void launchHomepage();

    MenuAndButton *mab = nullptr;
    FileMenu *fileMenu = nullptr;
    FindMenu *findMenu = nullptr;
    ValMenu *valMenu = nullptr;
    HelpMenu *helpMenu = nullptr;
    IOMan *ioMan = nullptr;

private:
    ExitAction *m_exit;
    GCAction *m_gc;
    // The validating state (setValidating), GUI thread.
    bool m_validating = false;
};
