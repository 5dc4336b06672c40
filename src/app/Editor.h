#pragma once

#include <QHash>
#include <QPointer>
#include <QKeySequence>
#include <QList>
#include <QRecursiveMutex>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "editor/TextCanvasHost.h"

#include <atomic>
#include <functional>

class Action;
class AttributeTable;
class ContentDialog;
class ElementDialog;
class FindResultTable;
class ListErrorBox;
class OrvexTextEditor;
class Properties;
class StatusBar;
class TextCanvas;
class TOCPopupMenu;
class TOCTree;
class ViewMenu;
class XMLDocumentMan;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;

// The content of the program's one main window: a row with the menu bar, the
// tool bar and the validation indicator, the three view tabs below it and the
// status line at the bottom. It keeps the table of named commands and the
// tables of the menu items and tool-bar buttons built from the editor message
// table, and offers every other part accessors and small services. It is
// the host of the source text views (TextCanvasHost). The application class
// Orvex extends it.
class Editor : public QWidget, public TextCanvasHost
{
    Q_OBJECT
public:
    // Editing modes, which are also the indexes of the view tabs.
    static constexpr int TREE_MODE = 0;
    static constexpr int DOC_MODE = 1;
    static constexpr int DTD_MODE = 2;
    static constexpr int SUBDOC_MODE = 3;
    // Tabs of the Interaction Manager.
    static constexpr int ATTRIBUTE = 0;
    static constexpr int PCDATACONTENT = 1;
    static constexpr int FINDRESULT = 2;
    static constexpr int VALIDATION = 3;

    // The height budget and the width of the main window, chosen at start-up.
    static inline int orvexHeight = 0;
    static inline int orvexWidth = 0;
    // The editor message table, which every menu and tool-bar lookup reads.
    static inline const Properties *resources = nullptr;
    // Key suffixes and the tool-bar image folder.
    static inline const QString labelSuffix = QStringLiteral("Label");
    static inline const QString actionSuffix = QStringLiteral("Action");
    static inline const QString tipSuffix = QStringLiteral("Tooltip");
    static inline const QString tempSuffix = QStringLiteral("_bar.gif");
    static inline const QString imageDir = QStringLiteral("images");
    // The spacing around the status line's cells.
    static constexpr QSize hpad{2, 1};

    // The one main frame.
    static inline QPointer<QMainWindow> frame;
    // The splash window's text and bar (none without a splash window).
    static inline QPointer<QLabel> progressLabel;
    static inline QPointer<QProgressBar> progressBar;
    static inline int progressCount = 0;
    static constexpr int MaxProgressCount = 12;

    // Keeps every menu and tool-bar button's border hidden until the mouse is
    // over it.
    class PaintBorderMouseListener : public QObject
    {
    public:
        explicit PaintBorderMouseListener(QObject *parent = nullptr) : QObject(parent) {}
        // Starts serving a tool-bar button or a menu.
        void attach(QWidget *w);
        static bool isBorderPainted(const QWidget *w);

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };

    // Makes one menu item follow its command's name and enabled state.
    class ActionChangedListener : public QObject
    {
    public:
        ActionChangedListener(QAction *item, Action *command);
        void propertyChange(const QString &property, const QVariant &newValue);

        QAction *menuItem;
    };

    explicit Editor(QMainWindow *frame);
    ~Editor() override;

    // Building, once, at start-up.
    virtual void loadComponent();
    virtual void init();
    virtual void initMenuBar();
    virtual void initEditor(bool clear = true);
    virtual QWidget *buildUpperPanel();
    virtual void buildLowerPanel();
    virtual QWidget *createUpperTabbedPane();
    virtual QWidget *createMyEditor();
    virtual TextCanvas *getMyEditor() const;
    virtual QPlainTextEdit *getEditor() const;
    virtual QWidget *createTOCTree();
    virtual TOCPopupMenu *buildPopupMenu(const QString &name);
    virtual QMenuBar *buildMenuBar();
    virtual QMenu *buildMenu(const QString &key);
    virtual QMenu *buildOptionMenu(const QString &key);
    virtual QAction *buildMenuItem(const QString &key, bool registerItem = true);
    virtual QToolBar *buildToolBar();
    virtual QAction *buildToolBarIcon(const QString &key);
    virtual QWidget *buildToolBarDivider();
    virtual ElementDialog *createElementDialog();

    // Attaching and detaching the structure tree's listeners, under this
    // panel's lock; c is the DTD text area.
    virtual void addAllListeners(QWidget *c);
    virtual void removeAllListeners(QWidget *c);
    bool isListenerAttached() const;

    // Accessors: none (nullptr) where nothing is registered or built.
    virtual QAction *getMenuItem(const QString &key) const;
    virtual QAction *getToolbarButton(const QString &key) const;
    virtual QAction *getCheckMenuItem(const QString &key) const;
    virtual Action *getAction(const QString &name) const;
    virtual AttributeTable *getAttrTable() const;
    virtual FindResultTable *getFindResultTable() const;
    virtual StatusBar *getStatusBar() const;
    virtual ElementDialog *getElementDialog() const;
    virtual ContentDialog *getContentDialog() const;
    virtual QMainWindow *getFrame() const;
    virtual QObject *createActionChangeListener(QAction *item);
    // The name of the command an item of the menus, the tool bar or the
    // pop-up menu runs (its action command); empty for other items.
    static QString commandOf(const QAction *item);
    // True when the command that item runs is registered. An item whose
    // command is not registered stays disabled whatever the enabling rules
    // say: a feature's items come alive by registering its command.
    bool hasCommand(const QAction *item) const;
    // Switches an item built from a command name: on only when its command
    // is registered. Does nothing for none.
    void enableItem(QAction *item, bool on) const;
    // The panel's own commands: those of the DTD text area.
    virtual QList<Action *> getActions();
    // list with more merged in by name: a command of more replaces the one
    // of the same name in list; the order carries no meaning.
    static QList<Action *> mergeActions(const QList<Action *> &list, const QList<Action *> &more);

    // View tabs.
    virtual void setEnableTab(int index, bool enable);
    virtual void setTitleAtTab(int index, const QString &title);
    // The selected view tab (from any thread).
    virtual int getEditingMode() const;
    // Selects the tab of mode, also a disabled one unless onlyIfEnabled
    // (on the GUI thread, whichever thread calls).
    virtual void changeEditingMode(int mode, bool onlyIfEnabled = false);
    bool isDocMode() const override;
    virtual bool isTreeMode() const;

    // The source view: it is told when it gains and loses the focus, and
    // takes the keyboard focus.
    virtual void sourceViewFocusGained();
    virtual void sourceViewFocusLost();
    virtual void focusSourceView();
    // Switches the source view's error-line marking (off forgets the line).
    virtual void setEnableErrorLine(bool on);

    // True while the Component Manager holds a sub-document lock.
    bool isSubDocumentLocked() const override;

    // The rest of what the source views ask of their host: the caret's place
    // goes to the status line, a change of the text to the open document's
    // record (its source view), the list keys to the Component Manager.
    void showCaretPosition(int line, int column) override;
    void setTextUpdated(bool changed) override;
    void elementListUp() override;
    void elementListDown() override;
    void elementListInsert(TextCanvas *view) override;

    // Texts and message boxes.
    virtual void setPcdataContent(const QString &text);
    virtual void setStatus(const QString &key);
    virtual void setStatus(const QString &key, const QVariant &arg);
    virtual void setMessage(const QString &key);

    // The text of key in the editor table, or a null string.
    static QString getResourceString(const QString &key);
    // Takes the mnemonic out of a label: the character after the first "&"
    // (the "&" is removed), or a null QChar when there is none. index, when
    // given, receives the mnemonic's place in the text that remains.
    static QChar getMnemonic(QString &chars, qsizetype *index = nullptr);
    // The text a Qt menu shows for text with the mnemonic at index (-1: the
    // mnemonic's first occurrence, either case).
    static QString menuText(const QString &text, QChar mnemonic, qsizetype index = -1);
    // The accelerator the table's notation describes; empty for none.
    static QKeySequence buildMenuHotkey(const QString &text);

    // Start-up progress on the splash window.
    static void setProgressText(const QString &text, bool advance = true);
    static void addProgressCount();

    // The open document's registry.
    XMLDocumentMan *xman = nullptr;
    // The editing mode before the last tab switch.
    int editMode = 0;
    ElementDialog *elementDialog = nullptr;
    ViewMenu *viewMenu = nullptr;
    QHash<QString, QAction *> menuItems;
    QHash<QString, QAction *> checkMenuItems;
    QHash<QString, Action *> commands;
    QHash<QString, QAction *> toolbarItems;
    QAction *stopButton = nullptr;
    QLabel *validatingLabel = nullptr;
    QWidget *myEditor = nullptr;
    QPlainTextEdit *pcdataContent = nullptr;
    TOCTree *tocTree = nullptr;
    TOCPopupMenu *tocPopupMenu = nullptr;
    QTabWidget *tpane = nullptr;
    QTabWidget *tpResult = nullptr;
    AttributeTable *attrTable = nullptr;
    FindResultTable *findResultTable = nullptr;
    ListErrorBox *ErrorBox = nullptr;
    QWidget *listErrorBox = nullptr;
    QPlainTextEdit *dtdEditor = nullptr;
    StatusBar *statusBar = nullptr;
    ContentDialog *contentDialog = nullptr;
    PaintBorderMouseListener *paintBorderListener = nullptr;
    QList<Action *> defaultActions;

    // The parts of the window row, for the application class and for tests.
    QMenuBar *menuBar() const { return m_menuBar; }
    QToolBar *toolBar() const { return m_toolBar; }
    QWidget *treePane() const { return m_treePane; }

protected:
    // Runs fn on the GUI thread (at once when called there).
    void onGui(std::function<void()> fn);
    // Makes item run the command of that name and keeps it disabled for as
    // long as no command of that name is registered, whoever enables it.
    void bindItem(QAction *item, const QString &command);
    // Only the second half: item is disabled while no command of that name
    // is registered.
    void guardItem(QAction *item, const QString &command);
    // The source view's own commands (undo, redo, copy, cut, paste).
    QList<Action *> sourceViewActions() const;
    // Empties the source view: no error line, no text, caret at (1, 1).
    void clearSourceView();

private:

    bool addListener = false;
    mutable QRecursiveMutex m_lock;
    // The selected view tab, readable from any thread.
    std::atomic<int> m_selectedTab{DOC_MODE};
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_treePane = nullptr;
    QList<Action *> m_dtdActions;
};
