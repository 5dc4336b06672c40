#pragma once

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "arbolex/om/Element.h"
#include "base/Action.h"
#include "gui/ComponentEnabling.h"
#include "gui/ListData.h"
#include "gui/ValidElementList.h"

class ElementTreeNode;
class InsertElementDialog;
class ListSorter;
class Orvex;
class TextCanvas;
class QAction;
class QComboBox;
class QItemSelection;
class QLineEdit;
class QListView;
class QRadioButton;
class QTabWidget;
class QToolBar;

namespace arbolex {
class DTD;
class ElementFactory;
class Entity;
class Name;
class Notation;
} // namespace arbolex

// The Component Manager: the window beside the main window in which the
// user picks what goes into the document. Its elements tab lists the
// element names the DTD allows at the node selected in the structure tree
// (grey where one may not be added again) under a filter, and offers the
// four text-like node kinds; the entities and notations tabs list what the
// DTD declares. New nodes go into the structure tree at the place the
// selected node and the filter give, or as tag text into a text view. It
// carries the structure-editing commands as tool-bar buttons and as named
// commands that menus, the tool bar and the tree's context menu bind by name.
//
// Only the commands whose work is built are registered (getActions) and
// only their buttons are ever enabled; the other slots of the command table
// stay empty, and their buttons and menu items disabled, whatever the
// enabling tables say.
//
// Deleting and moving change the document and the structure tree together;
// the document's root element and its XML declaration stay where they are.
// While a sub-document is edited, its element and every node below it take
// no edit but the sub-document editor's, and its ancestors are not deleted.
//
// The window holds the tabs, lists, fields, tool bar and commands, and the
// state the commands share (the insertion target, the filter, the
// sub-document locks). The work of its public methods is held apart, each
// concern in a class of its own that the method forwards to: insertion and
// its target in ElementInsertion, the entities and notations tabs in
// EntityNotationLists, attribute editing in AttributeEditing, deleting and
// moving in ElementMover, opening the sub-document editor and refusing
// edits of what it locks in SubDocumentEditing; the rules they apply
// without a window in StructureEdit, ElementPlacement, ComponentEnabling,
// ValidElementList and TagText. ComponentList makes, fills and steps the
// three lists.
//
// Everything runs on the GUI thread. The element list is recomputed for each
// selection from a snapshot of the node taken on the GUI thread; the list
// is worked out on a pool thread and applied on the GUI thread only while
// it is the newest one asked for.
class ElementDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ELEMENT_DIALOG_WIDTH = 212;
    static constexpr int ELEMENT_DIALOG_HEIGHT = 350;
    // Tabs.
    static constexpr int ElementPane = 0;
    static constexpr int EntityPane = 1;
    static constexpr int NotationPane = 2;
    // The element list's filter.
    static constexpr int AllElement = 0;
    static constexpr int AboveElement = 1;
    static constexpr int BelowElement = 2;
    static constexpr int ValidElement = 3;
    // Tool-bar positions (3 is a separator).
    static constexpr int EDITSUBDOC = 0;
    static constexpr int DECLARE = 1;
    static constexpr int EDIT = 2;
    static constexpr int INSERT = 4;
    static constexpr int DEL = 5;
    static constexpr int UP = 6;
    static constexpr int DOWN = 7;

    // Command names.
    static inline const QString insertElementAction = QStringLiteral("insertElement");
    static inline const QString insertElementDialogAction = QStringLiteral("insert element dialog");
    static inline const QString editAttributeAction = QStringLiteral("editAttribute");
    static inline const QString insertPCDATAAction = QStringLiteral("insertPCDATA");
    static inline const QString insertCDATAAction = QStringLiteral("insertCDATA");
    static inline const QString insertCOMMENTAction = QStringLiteral("insertComment");
    static inline const QString insertPIAction = QStringLiteral("insertPI");
    static inline const QString deleteElementAction = QStringLiteral("deleteElement");
    static inline const QString expandTreeAction = QStringLiteral("expandTree");
    static inline const QString collapseTreeAction = QStringLiteral("collapseTree");
    static inline const QString declareElementAction = QStringLiteral("declareElement");
    static inline const QString editSubDocAction = QStringLiteral("editSubDoc");
    static inline const QString moveUpAction = QStringLiteral("moveUp");
    static inline const QString moveDownAction = QStringLiteral("moveDown");
    static inline const QString elementListUpAction = QStringLiteral("elementListUp");
    static inline const QString elementListDownAction = QStringLiteral("elementListDown");

    // The slots of the command table, in the order of getActions.
    enum Slot {
        INSERT_ELEMENT,
        EDIT_ATTRIBUTE,
        INSERT_PCDATA,
        INSERT_CDATA,
        INSERT_COMMENT,
        INSERT_PI,
        EXPAND_TREE,
        COLLAPSE_TREE,
        DELETE_ELEMENT,
        EDIT_SUBDOC,
        MOVE_UP,
        MOVE_DOWN,
        DECLARE_ELEMENT,
        SLOTS
    };
    // The command name of a slot.
    static QString slotName(int slot);

    // The text name of content models ("#PCDATA"): in a list it enables
    // the text choices instead of making a row.
    static arbolex::Name *namePCDATA();
    // The reserved attribute name "xml-space" in the namespace "xml".
    static arbolex::Name *nameXMLSPACE();
    // The shared empty list.
    static const QList<ListData> &emptyVector();

    // Six of the tool-bar buttons, looked up on first use.
    class ToolbarButton
    {
    public:
        explicit ToolbarButton(ElementDialog *owner) : owner(owner) {}
        bool isLoaded() const { return loaded; }
        void setToolbarButton();

        QAction *editSubDoc = nullptr;
        QAction *edit = nullptr;
        QAction *insert = nullptr;
        QAction *del = nullptr;
        QAction *up = nullptr;
        QAction *down = nullptr;

    private:
        ElementDialog *owner;
        bool loaded = false;
    };

    // The named commands, in ElementDialogCommands.h.
    class InsertElementAction;
    class DialogAction;
    class EditAttributeAction;
    class DeleteElementAction;
    class MoveUpAction;
    class MoveDownAction;
    class DeclareElementAction;
    class ExpandTreeAction;
    class CollapseTreeAction;
    class EditSubDocAction;

    // frame: the main window; orvex: the main panel. Makes the commands;
    // loadComponent builds the window.
    ElementDialog(QWidget *frame, Orvex *orvex);
    ~ElementDialog() override;

    QSize sizeHint() const override { return {ELEMENT_DIALOG_WIDTH, ELEMENT_DIALOG_HEIGHT}; }
    QSize getPreferredSize() const { return sizeHint(); }

    // The registered commands, in table order.
    QList<Action *> getActions() const;
    // The command in a slot; none while its work is not built.
    Action *getAction(int slot) const { return treeActions.at(size_t(slot)); }
    // Whether the command of that name is built (has a filled slot).
    bool isBuilt(const QString &command) const;
    // Switches an item or button bound to command: on only when asked and
    // the command is built.
    void enableCommandItem(QAction *item, const QString &command, bool on) const;

    // Builds the window's tabs, lists and tool bar.
    void loadComponent();
    // Left of the main window, tops aligned.
    void setLocation();
    // A new document or a new name: all elements, empty lists, text
    // choices enabled and unselected.
    void initContent();

    // The tool bar's component at index i (none for the separator or a
    // position past the end).
    QAction *getToolBarButton(int i) const;
    // Switches a tool-bar button under the rule above.
    void setToolBarButtonEnabled(int i, bool on);
    // The declare button: enabled for a well-formed document once declaring
    // is built.
    void setEnableCreate(bool on);
    // Tool-bar enabling by editing mode and by the selected node.
    void setEditingMode(int mode);
    void updateButton(const arbolex::Element *e);
    // The open tab switched to index.
    void stateChanged(int index);

    // Insertion.
    void insert();
    TextCanvas *getEditor() const { return editor; }
    void insert2(TextCanvas *tc, bool main = false);
    void insertElement(bool withDialog = false);
    void insertElement(int kind);
    void insertElementAtTree(const arbolex::ElementRef &e);
    void insertElementAtScreen(const arbolex::ElementRef &e);
    void makeEntityText(TextCanvas *tc);
    void makeTagging(const arbolex::Element *e);
    // Chooses where the next insertion goes (the tree, the main source
    // view, the sub-document editor).
    void chooseTarget();
    // Expanding and collapsing the selected node's subtree (tree mode only).
    void expandAllDescendents();
    void collapseAllDescendents();

    // The element list's filter.
    void setValidMode(int m);
    int getValidMode() const { return validMode; }
    // Recomputes the element list for the tree's selected node / for e.
    void showValidElement();
    void showValidElement(const arbolex::Element *e);
    // Applies a computed list (GUI thread).
    void applyValidElement(const ValidElementList::Result &r);
    void showAllElement();
    void setEnablePCDATA(bool enable, bool clear = false);
    void setElement(const QList<ListData> &rows, bool flag = true);
    void clearElementList();
    void clearList();
    void elementListUp();
    void elementListDown();

    // Attributes of the tree's selected element / of e, edited on a copy in
    // the edit dialog; the dialog's result becomes e's attribute set.
    void editAttribute();
    void editAttribute(arbolex::Element *e);
    // Asks for an element name that the element list then offers (a
    // well-formed document only).
    void declareElement();

    // The entities tab: the referable entities of table and of the second
    // (parameter) table of dtd, or of the open document's DTD when none.
    void setEntity(const QList<arbolex::Entity *> &table, const arbolex::DTD *dtd = nullptr);
    // The notations tab.
    void setNotation(const QList<arbolex::Notation *> &table);
    // The selected entity's text / the selected notation's identifiers.
    void setEntityTextField();
    void setNotationValue();
    // Inserts the selected entity: a reference at the target text view's
    // caret (or "&" ";" around its selection), or an entity node in the tree.
    void insertEntity();
    // An entity node named name under parent, at row index of parent's tree
    // node (after the selected node, or last when parent is selected).
    void insertEntityAtTree(arbolex::Element *parent, arbolex::Name *name, int index);
    void insertEntityAtDocument(arbolex::Name *name);
    // Notations are not inserted.
    void insertNotation() {}

    // Deleting and moving the tree's selected node (tree mode only).
    void removeElement();
    void moveUpElement();
    void moveDownElement();

    // The sub-document lock list: while the sub-document editor holds an
    // element, that element and its element ancestors are locked.
    bool isLock() const { return !lockingElement.isEmpty(); }
    bool isLock(const arbolex::Element *e) const;
    // While a sub-document is edited: e is the edited element or a node
    // below it. Only the sub-document editor changes these; any other edit
    // of them would be undone when its text is applied.
    bool isInSubDocument(const arbolex::Element *e) const;
    // Refuses an edit of such a node (with removing, also the deletion of
    // a locked ancestor): says "Apply or close the open sub-document
    // first." and raises the sub-document editor. True when refused.
    bool refuseLocked(const arbolex::Element *e, bool removing = false);
    // The edited element became replacement: it takes old's place in the list.
    void changeLockElement(const arbolex::Element *old, arbolex::Element *replacement);
    // Every lock ends.
    void removeLockElement() { lockingElement.clear(); }
    // Opens the sub-document editor on the element selected in the tree
    // (tree mode only), locking it and its ancestors.
    void editSubDocument();

    static inline const QString ROOT_REFUSED =
        QStringLiteral("You must switch to Text Mode if you want to edit from root element");
    static inline const QString FRAGMENT_REFUSED =
        QStringLiteral("You cannot edit selected fragment in Sub Document Mode");

    // The sub-document editor's text view while it shows; none otherwise.
    TextCanvas *getSubDocumentEditor() const;

    // Where the insert dialog is shown: modally by default; a test may put
    // a stand-in in its place, which answers for the user.
    using DialogRunner = std::function<void(InsertElementDialog &)>;
    static void setDialogRunner(DialogRunner runner);
    // The element factory of the open document, or a new one.
    std::shared_ptr<arbolex::ElementFactory> factory() const;

    // Parts, for the main panel and for tests.
    QListView *getElementList() const { return elementList; }
    QListView *getEntityList() const { return entityList; }
    QListView *getNotationList() const { return notationList; }
    ListSorter *getElementModel() const { return elementModel; }
    QComboBox *getListBox() const { return listBox; }
    QTabWidget *getTabs() const { return tpane; }
    QToolBar *getToolBar() const { return toolBar; }
    QRadioButton *textChoice(int kind) const;
    // The recomputations asked for so far, and the one shown last.
    quint64 requestedGeneration() const { return generation; }
    quint64 shownGeneration() const { return shown; }

    ToolbarButton tb;
    bool mainEditor = true;
    TextCanvas *editor = nullptr;
    bool fromDocument = false;
    std::array<Action *, SLOTS> treeActions{};
    Orvex *orvex;
    QListView *elementList = nullptr;
    QListView *entityList = nullptr;
    QListView *notationList = nullptr;
    QAction *create = nullptr;
    QToolBar *toolBar = nullptr;
    QComboBox *listBox = nullptr;
    QRadioButton *pcdata = nullptr;
    QRadioButton *cdata = nullptr;
    QRadioButton *comment = nullptr;
    QRadioButton *pi = nullptr;
    QLineEdit *entityTextField = nullptr;
    QLineEdit *publicText = nullptr;
    QLineEdit *systemText = nullptr;
    QTabWidget *tpane = nullptr;
    int validMode = ValidElement;
    QList<arbolex::ElementRef> lockingElement;
    // The tree row handed to the sub-document editor last.
    QPersistentModelIndex selectedPath;

signals:
    // A recomputed element list was shown.
    void elementListChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The classes that hold the work of the commands; they reach the
    // window's lists, fields and helpers below.
    friend class AttributeEditing;
    friend class ElementInsertion;
    friend class ElementMover;
    friend class EntityNotationLists;
    friend class SubDocumentEditing;

    // The window.
    QWidget *createElementListPanel();
    QWidget *createEntityListPanel();
    QWidget *createNotationListPanel();
    QAction *addToolButton(const QPixmap &icon, const char *tipKey, const QString &command);
    void applyButtons(const ComponentEnabling::Buttons &b);
    void setButton(QAction *button, ComponentEnabling::State s, const QString &command);
    bool insertBuilt() const;

    // The lists and the text choices.
    // The radio button clicked last: selected alone, lists unselected.
    void textChoiceClicked(QRadioButton *choice);
    void textChoiceDoubleClicked(QRadioButton *choice);
    void unselectTextChoices();
    // A row of the element list selected: no text choice stays selected.
    void elementListSelectionChanged(const QItemSelection &selected);
    // The selected row of the element list, or none.
    const ListData *selectedRow() const;
    // The list of the open tab.
    QListView *openList() const;

    // Runs insertion into the target chosen last; the sub-document
    // editor, when it is the target, has the focus afterwards.
    void insertIntoTarget(const std::function<void()> &insertion);
    // The selected node whose subtree expands or collapses (tree mode
    // only); says so when none is selected.
    ElementTreeNode *selectedSubtree() const;

    // Helpers of the classes that hold the work.
    // A message in the main window's status bar.
    void status(const QString &text);
    // The structure tree's selected row when it is a row of the tree's
    // model; invalid otherwise.
    QModelIndex selectedTreeIndex() const;
    // The selected tree node, without a message when there is none.
    ElementTreeNode *selectedTreeNode() const;
    arbolex::Element *selectedTreeElement() const;
    // Shows an insert or edit dialog: modally, or through the runner a
    // test has put in its place.
    static void runDialog(InsertElementDialog &dialog);

    ListSorter *elementModel = nullptr;
    quint64 generation = 0;
    quint64 shown = 0;
    QPointer<Orvex> m_orvex;
};
