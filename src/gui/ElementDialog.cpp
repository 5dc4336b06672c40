/*
 * Builds and drives the Component Manager window: three tabs of element, entity and notation lists
 * above a tool bar of command buttons. The constructor creates the command actions, and
 * loadComponent then builds the widgets. Each button and menu item is enabled only while an action
 * with its command name exists. Insertion, attributes, moving, entity lists and sub-document locks
 * are handed to short-lived helper objects built over this dialog, which keeps the widgets and the
 * state. The valid-element list is worked out on the thread pool from a snapshot and applied on
 * the GUI thread only while its generation ticket is still the newest.
 */
#include "gui/ElementDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "base/GuiThread.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "editor/TextCanvas.h"
#include "gui/AttributeEditing.h"
#include "gui/ComponentList.h"
#include "gui/ElementDialogCommands.h"
#include "gui/ElementInsertion.h"
#include "gui/ElementMover.h"
#include "gui/ElementTreeNode.h"
#include "gui/EntityNotationLists.h"
#include "gui/InsertElementDialog.h"
#include "gui/ListSorter.h"
#include "gui/StatusBar.h"
#include "gui/StructureEdit.h"
#include "gui/SubDocumentEditing.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"

#include <cstdio>

using arbolex::Element;
using arbolex::ElementRef;
using arbolex::Name;

namespace {

// Looks up a resource message by its Latin-1 key; every tab title, tooltip and combo entry in this
// window goes through it.
QString message(const char *key)
{
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

// The desktop's tabs with less room beside each title.
class NarrowTabs : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int m = QProxyStyle::pixelMetric(metric, option, widget);
        // Caps only the horizontal room in each tab at 10 pixels. A style that already uses less
        // keeps its own value, and every other metric passes through unchanged.
        return metric == PM_TabBarTabHSpace ? std::min(m, 10) : m;
    }
};

ElementDialog::DialogRunner &dialogRunner()
{
    // Created on the first call and kept for the program's life. It stays empty until
    // setDialogRunner fills it, and while it is empty runDialog falls back to exec().
    static ElementDialog::DialogRunner runner;
    return runner;
}

// A panel in the control colour with a border whose insets its layout keeps.
QWidget *borderedPanel(const Border &border, QLayout *layout)
{
    auto *p = new QWidget;
    p->setBackgroundRole(QPalette::Button);
    p->setAutoFillBackground(true);
    p->setLayout(layout);
    // The border's insets are the panel's contents margins, around the layout.
    layout->setContentsMargins(0, 0, 0, 0);
    border.install(p);
    return p;
}

// The panel of the entities or the notations tab and its column: an empty
// label at the top, then list, which takes the room; the fields follow.
QWidget *listTabPanel(QListView *list, QVBoxLayout *&column)
{
    column = new QVBoxLayout;
    column->setSpacing(0);
    auto *panel = borderedPanel(OrvexBorder::emptyBorder, column);
    auto *top = new QLabel;
    top->setFont(OrvexFont::smallFont);
    column->addWidget(top);
    auto *listRow = new QVBoxLayout;
    listRow->addWidget(list);
    // Stretch 1 gives the list all spare height. The top label and the fields the caller later
    // appends to column keep their size hints.
    column->addWidget(borderedPanel(OrvexBorder::compoundBorder, listRow), 1);
    return panel;
}

} // namespace

// --- Names ---

QString ElementDialog::slotName(int slot)
{
    static const QString names[SLOTS] = {insertElementAction, editAttributeAction, insertPCDATAAction,
                                         insertCDATAAction,   insertCOMMENTAction, insertPIAction,
                                         expandTreeAction,    collapseTreeAction,  deleteElementAction,
                                         editSubDocAction,    moveUpAction,        moveDownAction,
                                         declareElementAction};
    // Slot 0 gives insertElementAction and slot 12 gives declareElementAction; any slot outside
    // 0..SLOTS-1 gives a null QString.
    return slot >= 0 && slot < SLOTS ? names[slot] : QString();
}

Name *ElementDialog::namePCDATA()
{
    return arbolex::Parser::namePCDATA();
}

Name *ElementDialog::nameXMLSPACE()
{
    // Created on the first call, and the same pointer is returned on every later call.
    static Name *const name = Name::create(QStringLiteral("xml-space"), QStringLiteral("xml"));
    return name;
}

const QList<ListData> &ElementDialog::emptyVector()
{
    // One shared empty list, so callers that clear the element list pass a reference and build no
    // temporary.
    static const QList<ListData> empty;
    return empty;
}

void ElementDialog::setDialogRunner(DialogRunner runner)
{
    // The runner is a single static, so this replaces it for every ElementDialog; an empty
    // function brings back exec().
    dialogRunner() = std::move(runner);
}

// --- The window ---

ElementDialog::ElementDialog(QWidget *frame, Orvex *o) : QDialog(frame), tb(this), orvex(o), m_orvex(o)
{
    setWindowTitle(QStringLiteral("Component Manager"));
    setModal(false);
    // Only the command objects are made here. The tabs and tool bar come later from loadComponent,
    // whose buttons look these actions up by name to decide whether they start enabled. One
    // InsertElementAction class serves four slots, each with its own node kind.
    treeActions[INSERT_ELEMENT] = new InsertElementAction(this, insertElementAction, Element::ELEMENT);
    treeActions[EDIT_ATTRIBUTE] = new EditAttributeAction(this, editAttributeAction);
    treeActions[INSERT_PCDATA] = new InsertElementAction(this, insertPCDATAAction, Element::PCDATA);
    treeActions[INSERT_CDATA] = new InsertElementAction(this, insertCDATAAction, Element::CDATA);
    treeActions[INSERT_COMMENT] = new InsertElementAction(this, insertCOMMENTAction, Element::COMMENT);
    treeActions[INSERT_PI] = new InsertElementAction(this, insertPIAction, Element::PI);
    treeActions[EXPAND_TREE] = new ExpandTreeAction(this);
    treeActions[COLLAPSE_TREE] = new CollapseTreeAction(this);
    treeActions[DELETE_ELEMENT] = new DeleteElementAction(this);
    treeActions[MOVE_UP] = new MoveUpAction(this);
    treeActions[MOVE_DOWN] = new MoveDownAction(this);
    treeActions[DECLARE_ELEMENT] = new DeclareElementAction(this);
    treeActions[EDIT_SUBDOC] = new EditSubDocAction(this);
}

ElementDialog::~ElementDialog()
{
    // Tabs, lists, selections and buttons going away are no user actions:
    // nothing they emit while the window is taken apart reaches it.
    for (QObject *part : findChildren<QObject *>())
        part->disconnect(this);
}

QList<Action *> ElementDialog::getActions() const
{
    // Slots whose action was never built stay null and are skipped, so the list can be shorter
    // than the number of slots.
    QList<Action *> list;
    for (Action *a : treeActions) {
        if (a)
            list.append(a);
    }
    return list;
}

bool ElementDialog::isBuilt(const QString &command) const
{
    // Searches by command name and answers on the first match. Its answer keeps every button and
    // menu item off whose command has no action.
    for (Action *a : treeActions) {
        if (a && a->getName() == command)
            return true;
    }
    return false;
}

void ElementDialog::enableCommandItem(QAction *item, const QString &command, bool on) const
{
    // Null items are ignored. An item turns on only when it is asked to and its command is built,
    // so on=true never enables an unbuilt command.
    if (item)
        item->setEnabled(on && isBuilt(command));
}

bool ElementDialog::insertBuilt() const
{
    // Before the tabs exist, this answers as if the element tab were open. The entity tab always
    // allows insertion and the notation tab never does.
    switch (tpane ? tpane->currentIndex() : ElementPane) {
    case ElementPane:
        return isBuilt(insertElementAction);
    case EntityPane:
        return true;
    default:
        return false;
    }
}

void ElementDialog::loadComponent()
{
    // A second call returns at once, because tpane is set only here.
    if (tpane)
        return;
    auto *content = new QVBoxLayout;
    auto *contentPanel = borderedPanel(Border::empty(5, 5, 5, 5), content);

    tpane = new QTabWidget;
    tpane->setTabPosition(QTabWidget::North);
    tpane->tabBar()->setFont(OrvexFont::tabFont);
    // The three titles fit the narrow window side by side.
    auto *narrow = new NarrowTabs;
    // The style is parented to the tab bar so that it is deleted along with it, since
    // QWidget::setStyle takes no ownership.
    narrow->setParent(tpane->tabBar());
    tpane->tabBar()->setStyle(narrow);
    tpane->setBackgroundRole(QPalette::Button);
    // Each tab is inserted at its pane constant, which openList, insertBuilt and stateChanged
    // compare currentIndex() against.
    tpane->insertTab(ElementPane, createElementListPanel(), message("orvex.text.el.element"));
    tpane->setTabToolTip(ElementPane, message("orvex.text.el.element.tooltip"));
    tpane->insertTab(EntityPane, createEntityListPanel(), message("orvex.text.el.entity"));
    tpane->setTabToolTip(EntityPane, message("orvex.text.el.entity.tooltip"));
    tpane->insertTab(NotationPane, createNotationListPanel(), message("orvex.text.el.notation"));
    tpane->setTabToolTip(NotationPane, message("orvex.text.el.notation.tooltip"));
    content->addWidget(tpane, 1);

    toolBar = new QToolBar;
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setBackgroundRole(QPalette::Button);
    OrvexBorder::emptyBorder.install(toolBar);
    // Icons are shown at the insert-element pixmap's own size; when that pixmap is empty, the tool
    // bar keeps its default icon size.
    const QSize iconSize = OrvexIcon::pixmap(OrvexIcon::insElement).size();
    if (!iconSize.isEmpty())
        toolBar->setIconSize(iconSize);
    // The order of these calls fixes each button's index in toolBar->actions(), which
    // getToolBarButton and the EDITSUBDOC..DOWN indices rely on. The separator takes index 3.
    addToolButton(OrvexIcon::pixmap(OrvexIcon::editSubDoc), "orvex.text.el.edit.subdoc", editSubDocAction);
    create = addToolButton(OrvexIcon::pixmap(OrvexIcon::newElement), "orvex.text.el.create.element",
                           declareElementAction);
    addToolButton(OrvexIcon::pixmap(OrvexIcon::editElement), "orvex.text.el.edit.element", editAttributeAction);
    toolBar->addSeparator();
    QAction *insertButton =
        addToolButton(OrvexIcon::pixmap(OrvexIcon::insElement), "orvex.text.el.insert.element", insertElementAction);
    // The insert button is not tied to its Action, because addToolButton skips the generic
    // connection for this command. Instead it first picks a target from the current selection and
    // then inserts through insertIntoTarget.
    connect(insertButton, &QAction::triggered, this, [this] {
        chooseTarget();
        insertIntoTarget([this] { insert(); });
    });
    addToolButton(OrvexIcon::pixmap(OrvexIcon::delElement), "orvex.text.el.delete.element", deleteElementAction);
    addToolButton(OrvexIcon::pixmap(OrvexIcon::moveUp), "orvex.text.el.move.up", moveUpAction);
    addToolButton(OrvexIcon::pixmap(OrvexIcon::moveDown), "orvex.text.el.move.down", moveDownAction);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(toolBar);
    content->addWidget(borderedPanel(Border::empty(4, 0, 0, 0), bottom));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentPanel);
    setBackgroundRole(QPalette::Button);

    // Connected only after all three tabs exist, so inserting them calls no stateChanged.
    connect(tpane, &QTabWidget::currentChanged, this, &ElementDialog::stateChanged);
    resize(sizeHint());
    setValidMode(ValidElement);
    if (orvex && orvex->xman)
        orvex->xman->getTop()->setConstraint(XMLDocument::WFC);
}

QAction *ElementDialog::addToolButton(const QPixmap &icon, const char *tipKey, const QString &command)
{
    auto *button = new QAction(QIcon(icon), message(tipKey), this);
    button->setToolTip(message(tipKey));
    // The insert button depends on the open tab as well as on its command being built.
    button->setEnabled(command == insertElementAction ? insertBuilt() : isBuilt(command));
    if (command != insertElementAction) {
        // The button does what the command of that name does, once it is built.
        connect(button, &QAction::triggered, this, [this, command] {
            for (Action *a : treeActions) {
                // Every built action with that name is triggered, not only the first.
                if (a && a->getName() == command)
                    a->trigger(command);
            }
        });
    }
    toolBar->addAction(button);
    if (QWidget *w = toolBar->widgetForAction(button)) {
        w->setContentsMargins(1, 1, 1, 1);
        w->setBackgroundRole(QPalette::Button);
        // Buttons take no keyboard focus, so clicking one leaves the focus on the widget that had
        // it.
        w->setFocusPolicy(Qt::NoFocus);
    }
    return button;
}

QWidget *ElementDialog::createElementListPanel()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *panel = borderedPanel(OrvexBorder::emptyBorder, column);

    listBox = new QComboBox;
    listBox->setFont(OrvexFont::smallFont);
    // The combo index is used directly as validMode, both here and in setValidMode, so these
    // entries must stay in the order of the filter modes. The leading blank matches the rows of
    // the lists.
    for (const char *key : {"orvex.text.el.all", "orvex.text.el.above", "orvex.text.el.below", "orvex.text.el.child"})
        listBox->addItem(u' ' + message(key));
    listBox->setCurrentIndex(ValidElement);
    connect(listBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the combo or leaving it with no current index emits -1, which must not become a
        // mode.
        if (listBox->count() == 0 || index < 0)
            return;
        validMode = index;
        showValidElement();
    });
    auto *boxRow = new QVBoxLayout;
    boxRow->addWidget(listBox);
    column->addWidget(borderedPanel(Border::empty(5, 2, 5, 2), boxRow));

    elementList = ComponentList::make(orvex, ElementPane);
    // The list's model is a ListSorter. setElement later puts a new model on the list and updates
    // this pointer to match.
    elementModel = static_cast<ListSorter *>(elementList->model());
    connect(elementList, &QListView::doubleClicked, this, [this] {
        chooseTarget();
        insertIntoTarget([this] { insertElement(false); });
    });
    ComponentList::watchSelection(elementList, this, [this](const QItemSelection &selected) {
        elementListSelectionChanged(selected);
    });
    auto *listRow = new QVBoxLayout;
    listRow->addWidget(elementList);
    column->addWidget(borderedPanel(OrvexBorder::compoundBorder, listRow), 1);

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    pcdata = new QRadioButton(QStringLiteral("PCDATA"));
    cdata = new QRadioButton(QStringLiteral("CDATA"));
    comment = new QRadioButton(QStringLiteral("Comment"));
    pi = new QRadioButton(QStringLiteral("PI"));
    int i = 0;
    for (QRadioButton *choice : {pcdata, cdata, comment, pi}) {
        choice->setFont(OrvexFont::cmPCDATAFont);
        // The buttons are not auto-exclusive. textChoiceClicked keeps one of the four checked by
        // hand, and unselectTextChoices can uncheck all four, which an auto-exclusive button would
        // refuse.
        choice->setAutoExclusive(false);
        // This dialog's eventFilter catches double clicks on the choices.
        choice->installEventFilter(this);
        connect(choice, &QRadioButton::clicked, this, [this, choice] { textChoiceClicked(choice); });
        // Two choices per row: PCDATA and CDATA in row 0, Comment and PI in row 1.
        grid->addWidget(choice, i / 2, i % 2);
        ++i;
    }
    column->addWidget(borderedPanel(Border::empty(0, 4, 4, 4), grid));
    return panel;
}

QWidget *ElementDialog::createEntityListPanel()
{
    entityList = ComponentList::make(orvex, EntityPane);
    connect(entityList, &QListView::doubleClicked, this, [this] {
        chooseTarget();
        insertIntoTarget([this] { insertEntity(); });
    });
    ComponentList::watchSelection(entityList, this, [this](const QItemSelection &) {
        // Each selection change builds a temporary EntityNotationLists over this dialog to handle
        // it.
        EntityNotationLists(*this).selectionChanged(entityList);
    });
    QVBoxLayout *column = nullptr;
    QWidget *panel = listTabPanel(entityList, column);
    entityTextField = new QLineEdit;
    entityTextField->setReadOnly(true);
    entityTextField->setFont(OrvexFont::smallFont);
    entityTextField->setFrame(false);
    auto *fieldRow = new QVBoxLayout;
    fieldRow->addWidget(entityTextField);
    column->addWidget(borderedPanel(OrvexBorder::compoundBorder, fieldRow));
    return panel;
}

QWidget *ElementDialog::createNotationListPanel()
{
    notationList = ComponentList::make(orvex, NotationPane);
    ComponentList::watchSelection(notationList, this, [this](const QItemSelection &) {
        EntityNotationLists(*this).selectionChanged(notationList);
    });
    QVBoxLayout *column = nullptr;
    QWidget *panel = listTabPanel(notationList, column);
    auto *ids = new QVBoxLayout;
    ids->setSpacing(0);
    publicText = new QLineEdit;
    systemText = new QLineEdit;
    // Each label sits above its field, and both fields are read-only.
    for (const auto &[label, field] : {std::pair{"PUBLIC : ", publicText}, std::pair{"SYSTEM : ", systemText}}) {
        auto *l = new QLabel(QString::fromLatin1(label));
        l->setFont(OrvexFont::smallFont);
        field->setReadOnly(true);
        ids->addWidget(l);
        ids->addWidget(field);
    }
    column->addWidget(borderedPanel(Border::empty(3, 3, 3, 3), ids));
    return panel;
}

void ElementDialog::setLocation()
{
    // Does nothing without a main window. Otherwise only the position changes, computed from the
    // main window's frame and this window's current width.
    QWidget *frame = orvex ? static_cast<QWidget *>(orvex->getFrame()) : nullptr;
    if (!frame)
        return;
    move(ComponentEnabling::placement(frame->frameGeometry(), frameGeometry().width()));
}

void ElementDialog::closeEvent(QCloseEvent *event)
{
    // Unchecks the menu item that shows this window so that it matches the hidden state. Ignoring
    // the event then keeps the window, its lists and their selections alive.
    if (m_orvex) {
        if (QAction *item = m_orvex->getCheckMenuItem(QStringLiteral("elementlist")))
            item->setChecked(false);
    }
    hide();
    event->ignore();
}

void ElementDialog::reject()
{
    // Escape does not close the window.
}

void ElementDialog::initContent()
{
    // The record's constraint is its own to reset: a new document starts
    // well-formed, a document saved under a new name keeps its constraint.
    setValidMode(AllElement);
    clearList();
    // setValidMode has already re-enabled PCDATA and CDATA; this call also unchecks them.
    setEnablePCDATA(true, true);
}

// --- The tool bar ---

void ElementDialog::ToolbarButton::setToolbarButton()
{
    // Reads each button once by its tool-bar index. Once loaded is set, setEditingMode and
    // updateButton use these cached pointers and do not look again.
    editSubDoc = owner->getToolBarButton(EDITSUBDOC);
    edit = owner->getToolBarButton(EDIT);
    insert = owner->getToolBarButton(INSERT);
    del = owner->getToolBarButton(DEL);
    up = owner->getToolBarButton(UP);
    down = owner->getToolBarButton(DOWN);
    loaded = true;
}

QAction *ElementDialog::getToolBarButton(int i) const
{
    if (!toolBar)
        return nullptr;
    // value() gives null for an index past the end, and the separator is turned into null as well,
    // so no caller can enable it.
    QAction *a = toolBar->actions().value(i);
    return a && !a->isSeparator() ? a : nullptr;
}

void ElementDialog::setButton(QAction *button, ComponentEnabling::State s, const QString &command)
{
    // UNCHANGED leaves the button as it is. ON still enables it only when its command is built,
    // and for insert only when the open tab allows it.
    if (!button || s == ComponentEnabling::UNCHANGED)
        return;
    const bool on = s == ComponentEnabling::ON;
    button->setEnabled(on && (command == insertElementAction ? insertBuilt() : isBuilt(command)));
}

void ElementDialog::setToolBarButtonEnabled(int i, bool on)
{
    static const QString commands[] = {editSubDocAction, declareElementAction, editAttributeAction, QString(),
                                       insertElementAction, deleteElementAction, moveUpAction, moveDownAction};
    // Index 3 is the separator between the declare/edit group and the insert group; it has no
    // command.
    if (i < 0 || i > DOWN || i == 3)
        return;
    setButton(getToolBarButton(i), on ? ComponentEnabling::ON : ComponentEnabling::OFF, commands[i]);
}

void ElementDialog::setEnableCreate(bool on)
{
    setToolBarButtonEnabled(DECLARE, on);
}

void ElementDialog::applyButtons(const ComponentEnabling::Buttons &b)
{
    // The declare button is not among these buttons; only setEnableCreate switches it.
    setButton(tb.editSubDoc, b.editSubDoc, editSubDocAction);
    setButton(tb.edit, b.edit, editAttributeAction);
    setButton(tb.insert, b.insert, insertElementAction);
    setButton(tb.del, b.del, deleteElementAction);
    setButton(tb.up, b.up, moveUpAction);
    setButton(tb.down, b.down, moveDownAction);
}

void ElementDialog::setEditingMode(int mode)
{
    if (!tb.isLoaded())
        tb.setToolbarButton();
    applyButtons(ComponentEnabling::byMode(mode));
}

void ElementDialog::updateButton(const Element *e)
{
    if (!tb.isLoaded())
        tb.setToolbarButton();
    if (!orvex)
        return;
    // In tree mode the buttons follow the kind of the selected node, and with no node they stay as
    // they were. Outside tree mode the editor's current mode is applied again.
    if (orvex->isTreeMode()) {
        if (e)
            applyButtons(ComponentEnabling::byKind(e->getType()));
        return;
    }
    orvex->setEditingMode(orvex->getEditingMode());
}

void ElementDialog::stateChanged(int index)
{
    // Only the insert button reacts to the tab. The notation tab keeps the element tab's tooltip
    // but always disables the button.
    QAction *button = getToolBarButton(INSERT);
    if (!button)
        return;
    switch (index) {
    case ElementPane:
        button->setToolTip(QStringLiteral("Insert Element"));
        button->setEnabled(insertBuilt());
        break;
    case EntityPane:
        button->setToolTip(QStringLiteral("Insert Entity"));
        button->setEnabled(insertBuilt());
        break;
    case NotationPane:
        button->setToolTip(QStringLiteral("Insert Element"));
        button->setEnabled(false);
        break;
    default:
        break;
    }
}

// --- Lists and their selections ---

QRadioButton *ElementDialog::textChoice(int kind) const
{
    switch (kind) {
    case Element::PCDATA:
        return pcdata;
    case Element::CDATA:
        return cdata;
    case Element::COMMENT:
        return comment;
    case Element::PI:
        return pi;
    default:
        return nullptr;
    }
}

void ElementDialog::elementListSelectionChanged(const QItemSelection &selected)
{
    // Only a new selection clears the text choices; a change that only deselects leaves them as
    // they are.
    if (!selected.isEmpty())
        unselectTextChoices();
}

void ElementDialog::unselectTextChoices()
{
    for (QRadioButton *choice : {pcdata, cdata, comment, pi}) {
        if (choice)
            choice->setChecked(false);
    }
}

void ElementDialog::textChoiceClicked(QRadioButton *choice)
{
    // Text choices and list entries are alternative targets. Clicking a choice clears the
    // selection in all three lists and checks only that choice, then chooseTarget picks where to
    // insert.
    for (QListView *list : {elementList, entityList, notationList}) {
        if (list && list->selectionModel())
            list->selectionModel()->clearSelection();
    }
    for (QRadioButton *other : {pcdata, cdata, comment, pi})
        other->setChecked(other == choice);
    chooseTarget();
}

void ElementDialog::textChoiceDoubleClicked(QRadioButton *choice)
{
    // A disabled choice ignores the double click, while eventFilter still swallows the event.
    if (!choice->isEnabled())
        return;
    textChoiceClicked(choice);
    insertIntoTarget([this] { insertElement(false); });
}

bool ElementDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QRadioButton *choice : {pcdata, cdata, comment, pi}) {
            // Only a left double click on one of the four choices is consumed; every other event
            // goes on to the base filter.
            if (watched == choice && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                textChoiceDoubleClicked(choice);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

const ListData *ElementDialog::selectedRow() const
{
    // Gives null when no row is selected or there is no model. The row is read from elementModel,
    // which setElement keeps in step with the list.
    const int row = ComponentList::selectedRow(elementList);
    return row >= 0 && elementModel ? elementModel->getElementAt(row) : nullptr;
}

QListView *ElementDialog::openList() const
{
    // Falls back to the element list before the tabs exist and for any unknown index.
    switch (tpane ? tpane->currentIndex() : ElementPane) {
    case EntityPane:
        return entityList;
    case NotationPane:
        return notationList;
    default:
        return elementList;
    }
}

void ElementDialog::elementListUp()
{
    ComponentList::step(openList(), true);
}

void ElementDialog::elementListDown()
{
    ComponentList::step(openList(), false);
}

void ElementDialog::setValidMode(int m)
{
    validMode = m;
    // A change of the combo's index emits currentIndexChanged, whose handler sets validMode again
    // and recomputes the list. Before the combo has entries, only the mode is stored.
    if (listBox && listBox->count() > 0)
        listBox->setCurrentIndex(m);
    // Showing all elements re-enables PCDATA and CDATA without unchecking them.
    if (m == AllElement)
        setEnablePCDATA(true);
}

void ElementDialog::showValidElement()
{
    // Needs a selection in the structure tree; without one, the list keeps what it already shows.
    if (!orvex || !orvex->tocTree)
        return;
    const QTreeView *tree = orvex->tocTree->getJTree();
    if (!tree->selectionModel() || !tree->selectionModel()->hasSelection())
        return;
    Element *e = selectedTreeElement();
    if (!e) {
        // A selection with no element behind it is reported on stderr and otherwise ignored.
        std::fputs("ElementDialog.showValidElement() : NullPointerException\n", stderr);
        return;
    }
    showValidElement(e);
}

void ElementDialog::showValidElement(const Element *e)
{
    if (!e || !orvex || !orvex->xman)
        return;
    XMLDocument *record = orvex->xman->getTop();
    std::printf("showValidElement : %d\n", record->getConstraint());
    std::fflush(stdout);
    const arbolex::DocumentRef doc = record->getDocument();
    // Everything the computation needs is gathered here on the GUI thread; the worker receives
    // only this snapshot.
    ValidElementList::Snapshot snapshot =
        ValidElementList::take(e, record->getConstraint(), validMode, doc ? doc->getDTD() : nullptr,
                               record->getAllTagNames(), record->getImportedNames());
    // Each request takes a new ticket: generation is the newest ticket asked for, and shown is the
    // one whose list is on screen. For example, selecting A and then B gives tickets 5 and 6; if
    // A's result arrives after B's request, 5 != 6 and it is dropped.
    const quint64 ticket = ++generation;
    // The QPointer lets the posted result find out whether the dialog was destroyed while the
    // worker ran.
    QThreadPool::globalInstance()->start([snapshot = std::move(snapshot), ticket, self = QPointer<ElementDialog>(this)] {
        ValidElementList::Result result = ValidElementList::compute(snapshot);
        // The result is applied on the GUI thread, because it changes widgets.
        GuiThread::post([self, ticket, result = std::move(result)] {
            // An older selection's list never replaces a newer one.
            if (!self || ticket != self->generation)
                return;
            self->shown = ticket;
            self->applyValidElement(result);
        });
    });
}

void ElementDialog::applyValidElement(const ValidElementList::Result &r)
{
    // When textEnabled is unset, the text choices keep their enabled state, but clearText can
    // still uncheck PCDATA and CDATA.
    if (r.textEnabled)
        setEnablePCDATA(*r.textEnabled, r.clearText);
    else if (r.clearText && pcdata && cdata) {
        pcdata->setChecked(false);
        cdata->setChecked(false);
    }
    setElement(r.rows, r.flag);
    // Emitted only after both the list and the pop-up menu hold the new rows.
    emit elementListChanged();
}

void ElementDialog::showAllElement()
{
    if (!orvex || !orvex->xman)
        return;
    XMLDocument *record = orvex->xman->getTop();
    const ValidElementList::Snapshot snapshot = ValidElementList::take(
        nullptr, record->getConstraint(), AllElement, nullptr, record->getAllTagNames(), record->getImportedNames());
    // A list still being worked out for a selection does not replace this one.
    shown = ++generation;
    // Worked out at once on this thread, because the full list needs no selected element.
    applyValidElement(ValidElementList::allElements(snapshot));
}

void ElementDialog::setEnablePCDATA(bool enable, bool clear)
{
    // Only PCDATA and CDATA are switched; Comment and PI stay as they are. The same switch reaches
    // the main menu's and the tree pop-up menu's insert items, and each of those still needs its
    // command to be built.
    for (QRadioButton *choice : {pcdata, cdata}) {
        if (!choice)
            continue;
        choice->setEnabled(enable);
        if (clear)
            choice->setChecked(false);
    }
    if (!orvex)
        return;
    enableCommandItem(orvex->getMenuItem(insertPCDATAAction), insertPCDATAAction, enable);
    enableCommandItem(orvex->getMenuItem(insertCDATAAction), insertCDATAAction, enable);
    if (orvex->tocPopupMenu) {
        enableCommandItem(orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::INSERTPCDATA), insertPCDATAAction,
                          enable);
        enableCommandItem(orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::INSERTCDATA), insertCDATAAction,
                          enable);
    }
}

void ElementDialog::setElement(const QList<ListData> &rows, bool flag)
{
    if (!elementList)
        return;
    // fill is given the selection handler again and returns the model now on the list.
    // elementModel follows it so that selectedRow reads the right rows.
    ListSorter *model = ComponentList::fill(elementList, rows, this, [this](const QItemSelection &selected) {
        elementListSelectionChanged(selected);
    });
    elementModel = model;
    if (orvex && orvex->tocPopupMenu) {
        QList<TOCPopupMenu::ElementEntry> entries;
        // The pop-up menu receives the same rows with their active flags, and flag is passed on
        // unchanged.
        entries.reserve(model->getSize());
        for (int i = 0; i < model->getSize(); ++i) {
            if (const ListData *row = model->getElementAt(i))
                entries.append({row->value, row->active});
        }
        orvex->tocPopupMenu->makeElementList(entries, flag);
    }
}

void ElementDialog::clearElementList()
{
    setElement(emptyVector());
}

void ElementDialog::clearList()
{
    // A list still being worked out for a selection does not fill it again.
    shown = ++generation;
    setElement(emptyVector());
    EntityNotationLists(*this).clear();
    // Repaints whichever list is open, so the emptied rows disappear at once.
    if (QListView *list = openList())
        list->viewport()->update();
}

void ElementDialog::declareElement()
{
    if (!orvex || !orvex->xman)
        return;
    XMLDocument *record = orvex->xman->getTop();
    // Under the VC constraint, declaring returns with no message.
    if (record->getConstraint() == XMLDocument::VC)
        return;
    const QString typed =
        Util::showInputMessageBox(orvex, message("orvex.text.el.insert.new.element"), QStringLiteral("Declare Element"));
    // declaredName has three outcomes: an empty, non-null string ends quietly, a null string is
    // reported as not a name, and any other text is declared.
    const QString text = StructureEdit::declaredName(typed);
    if (!text.isNull() && text.isEmpty())
        return;
    // The name becomes a tag: it has to be one.
    if (text.isNull()) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.not.element.name"));
        return;
    }
    Name *name = Name::create(text);
    // A name is added only once: neither an existing tag nor an already imported name is appended
    // again. Either way, the full list is then shown so that the name appears.
    if (!record->getAllTagNames().contains(name) && !record->getImportedNames().contains(name))
        record->getImportedNames().append(name);
    showAllElement();
}

// --- Insertion (ElementInsertion) ---

void ElementDialog::chooseTarget()
{
    // This call and the ones below hand the work to a temporary helper built over this dialog.
    ElementInsertion(*this).chooseTarget();
}

void ElementDialog::insert()
{
    ElementInsertion(*this).insert();
}

void ElementDialog::insert2(TextCanvas *tc, bool main)
{
    ElementInsertion(*this).insert2(tc, main);
}

void ElementDialog::insertElement(bool withDialog)
{
    ElementInsertion(*this).insertElement(withDialog);
}

void ElementDialog::insertElement(int kind)
{
    ElementInsertion(*this).insertElement(kind);
}

void ElementDialog::insertElementAtTree(const ElementRef &e)
{
    ElementInsertion(*this).insertElementAtTree(e);
}

void ElementDialog::insertElementAtScreen(const ElementRef &e)
{
    ElementInsertion(*this).insertElementAtScreen(e);
}

void ElementDialog::makeTagging(const Element *e)
{
    ElementInsertion(*this).makeTagging(e);
}

void ElementDialog::makeEntityText(TextCanvas *tc)
{
    ElementInsertion::makeEntityText(tc);
}

void ElementDialog::insertIntoTarget(const std::function<void()> &insertion)
{
    ElementInsertion(*this).intoTarget(insertion);
}

std::shared_ptr<arbolex::ElementFactory> ElementDialog::factory() const
{
    // Prefers the open document's own factory. With no document, or no factory set on it, a new
    // ElementViewFactory is made on each call.
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    if (doc && doc->getFactory())
        return doc->getFactory();
    return std::make_shared<ElementViewFactory>();
}

// --- Entities and notations (EntityNotationLists) ---

void ElementDialog::setEntity(const QList<arbolex::Entity *> &table, const arbolex::DTD *dtd)
{
    EntityNotationLists(*this).setEntity(table, dtd);
}

void ElementDialog::setNotation(const QList<arbolex::Notation *> &table)
{
    EntityNotationLists(*this).setNotation(table);
}

void ElementDialog::setEntityTextField()
{
    EntityNotationLists(*this).setEntityTextField();
}

void ElementDialog::setNotationValue()
{
    EntityNotationLists(*this).setNotationValue();
}

void ElementDialog::insertEntity()
{
    EntityNotationLists(*this).insertEntity();
}

void ElementDialog::insertEntityAtTree(Element *parent, Name *name, int index)
{
    EntityNotationLists(*this).insertEntityAtTree(parent, name, index);
}

void ElementDialog::insertEntityAtDocument(Name *name)
{
    EntityNotationLists(*this).insertEntityAtDocument(name);
}

// --- Attributes (AttributeEditing) ---

void ElementDialog::editAttribute()
{
    AttributeEditing(*this).edit();
}

void ElementDialog::editAttribute(Element *e)
{
    AttributeEditing(*this).edit(e);
}

// --- Deleting and moving (ElementMover) ---

void ElementDialog::removeElement()
{
    ElementMover(*this).remove();
}

void ElementDialog::moveUpElement()
{
    ElementMover(*this).move(true);
}

void ElementDialog::moveDownElement()
{
    ElementMover(*this).move(false);
}

// --- Expanding and collapsing a subtree ---

void ElementDialog::expandAllDescendents()
{
    // selectedSubtree reports a missing selection itself; outside tree mode nothing happens at
    // all.
    if (ElementTreeNode *node = selectedSubtree())
        orvex->tocTree->expandDescendents(node);
}

void ElementDialog::collapseAllDescendents()
{
    if (ElementTreeNode *node = selectedSubtree())
        orvex->tocTree->collapseDescendents(node);
}

ElementTreeNode *ElementDialog::selectedSubtree() const
{
    // Outside tree mode, or with no structure tree, this returns null without a message; only a
    // missing selection is reported.
    if (!orvex || !orvex->isTreeMode() || !orvex->tocTree)
        return nullptr;
    const QModelIndex selected = selectedTreeIndex();
    if (!selected.isValid()) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.expand.not.selected"));
        return nullptr;
    }
    return orvex->tocTree->getModel()->nodeFromIndex(selected);
}

// --- The sub-document editor and its locks (SubDocumentEditing) ---

void ElementDialog::editSubDocument()
{
    SubDocumentEditing(*this).open();
}

bool ElementDialog::refuseLocked(const Element *e, bool removing)
{
    return SubDocumentEditing(*this).refuse(e, removing);
}

bool ElementDialog::isLock(const Element *e) const
{
    // Compares the identity of the element pointers, not their contents.
    for (const ElementRef &locked : lockingElement) {
        if (locked.get() == e)
            return true;
    }
    return false;
}

bool ElementDialog::isInSubDocument(const Element *e) const
{
    // Containment is checked against the first locked element only.
    return isLock() && StructureEdit::isWithin(e, lockingElement.first().get());
}

void ElementDialog::changeLockElement(const Element *old, Element *replacement)
{
    // Only the first entry holding old is replaced, in place, so the order of the locks stays the
    // same; an unknown old changes nothing.
    for (ElementRef &locked : lockingElement) {
        if (locked.get() == old) {
            locked = ElementRef(replacement);
            return;
        }
    }
}

TextCanvas *ElementDialog::getSubDocumentEditor() const
{
    const ValMenu *val = orvex ? orvex->valMenu : nullptr;
    const SubDocDialog *sub = val ? val->subDocDialog.data() : nullptr;
    // The sub-document editor counts only while its dialog is visible; a hidden or missing one
    // gives null.
    return sub && sub->isVisible() ? sub->getEditor() : nullptr;
}

// --- Helpers of the classes above ---

void ElementDialog::status(const QString &text)
{
    // Dropped silently when there is no status bar.
    if (orvex && orvex->getStatusBar())
        orvex->getStatusBar()->setMessage(text);
}

QModelIndex ElementDialog::selectedTreeIndex() const
{
    TOCTree *tree = orvex ? orvex->tocTree : nullptr;
    return tree ? tree->getSelectedIndex() : QModelIndex();
}

ElementTreeNode *ElementDialog::selectedTreeNode() const
{
    const QModelIndex i = selectedTreeIndex();
    // orvex is dereferenced only for a valid index, and selectedTreeIndex gives one only when a
    // tree is present.
    return i.isValid() ? orvex->tocTree->getModel()->nodeFromIndex(i) : nullptr;
}

Element *ElementDialog::selectedTreeElement() const
{
    return orvex && orvex->tocTree ? orvex->tocTree->getSelectedElement() : nullptr;
}

void ElementDialog::runDialog(InsertElementDialog &dialog)
{
    // An installed runner replaces the modal exec(), so the dialog can be run without a nested
    // event loop.
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
}
