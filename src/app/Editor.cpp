/*
 * Builds and runs the editor panel. `loadComponent` works in a fixed order: resources, icons,
 * borders and fonts, then the tab pane (which makes the DTD actions), the command table, the menus
 * and tool bar, the status bar and the dialogs. Menu, tool bar and pop-up items come from resource
 * strings and are bound to an `Action` by command name, stored on each item. `guardItem` keeps an
 * item disabled while no command of that name is registered. Tab and text changes go through
 * `onGui`. A mutex-guarded flag makes adding and removing the structure tree's listeners
 * idempotent.
 */
#include "app/Editor.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/TabbedPaneChangeListener.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "base/Action.h"
#include "base/GuiThread.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "base/Properties.h"
#include "editor/OrvexTextEditor.h"
#include "editor/TextCanvas.h"
#include "app/Orvex.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/FindResultTable.h"
#include "gui/ListErrorBox.h"
#include "gui/StatusBar.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

#include <cstdio>

namespace {

const char *const ACTION_COMMAND = "actionCommand";
const char *const MNEMONIC = "mnemonic";
const char *const BORDER_PAINTED = "borderPainted";

// The views' area: as tall as the height budget leaves for it, and able to
// shrink to nothing, so that the frame's height decides how much shows.
class UpperPanel : public QWidget
{
public:
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), Editor::orvexHeight - 208}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

QString escapeAmpersands(QString text)
{
    // In Qt labels a single ampersand marks a mnemonic; doubling it shows a literal one. For
    // example, "R&D" becomes "R&&D".
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// --- Listeners ---

void Editor::PaintBorderMouseListener::attach(QWidget *w)
{
    if (!w)
        return;
    // Every widget starts without a painted border; tool buttons are flat (auto-raise) until the
    // pointer enters.
    w->setProperty(BORDER_PAINTED, false);
    if (auto *button = qobject_cast<QToolButton *>(w))
        button->setAutoRaise(true);
    w->installEventFilter(this);
}

bool Editor::PaintBorderMouseListener::isBorderPainted(const QWidget *w)
{
    return w && w->property(BORDER_PAINTED).toBool();
}

// Only enter and leave events on widgets are handled. Entering an enabled widget paints its border
// and turns auto-raise off, and leaving clears both. The event is always passed on and never
// consumed.
bool Editor::PaintBorderMouseListener::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::Enter;
    if ((enter || event->type() == QEvent::Leave) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const bool paint = enter && w->isEnabled();
        w->setProperty(BORDER_PAINTED, paint);
        if (auto *button = qobject_cast<QToolButton *>(w))
            button->setAutoRaise(!paint);
        w->update();
    }
    return QObject::eventFilter(watched, event);
}

// The listener is a child of the menu item, so it goes away with the item. Without a command it
// connects nothing.
Editor::ActionChangedListener::ActionChangedListener(QAction *item, Action *command)
    : QObject(item), menuItem(item)
{
    if (!command)
        return;
    connect(command, &Action::nameChanged, this,
            [this](const QString &name) { propertyChange(QStringLiteral("Name"), name); });
    connect(command, &Action::enabledChanged, this,
            [this](bool enabled) { propertyChange(QStringLiteral("enabled"), enabled); });
}

// A new name is given the mnemonic kept on the item, so the underlined letter survives a rename.
void Editor::ActionChangedListener::propertyChange(const QString &property, const QVariant &newValue)
{
    if (property == QLatin1String("Name"))
        menuItem->setText(menuText(newValue.toString(), menuItem->property(MNEMONIC).toChar()));
    else if (property == QLatin1String("enabled"))
        menuItem->setEnabled(newValue.toBool());
}

// --- Construction and loading ---

Editor::Editor(QMainWindow *f) : QWidget(nullptr)
{
    paintBorderListener = new PaintBorderMouseListener(this);
    frame = f;
    xman = new XMLDocumentMan(this);
}

Editor::~Editor()
{
    // Pages going away must not look like tab switches.
    if (tpane)
        tpane->disconnect();
    // Set to null so that a later call, such as `setTextUpdated`, finds no manager rather than a
    // deleted one.
    delete xman;
    xman = nullptr;
}

void Editor::onGui(std::function<void()> fn)
{
    GuiThread::run(this, std::move(fn));
}

// The order matters. `resources` must be set before any `getResourceString` call.
// `buildUpperPanel` makes the DTD actions that `getActions` returns, so it precedes filling
// `commands`. `commands` is filled before the menus, because `bindItem` disables items whose
// command is missing. `statusBar` exists before `initEditor` resets it.
void Editor::loadComponent()
{
    setProgressText(QStringLiteral("Initializing Variables"));
    init();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    setProgressText(QStringLiteral("Reading Editor properties files"));
    OrvexResource::loadEditorResources();
    setProgressText(QStringLiteral("Reading Orvex properties files"));
    OrvexResource::loadOrvexResources();
    setProgressText(QStringLiteral("Reading Find properties files"));
    OrvexResource::loadFindResource();
    setProgressText(QStringLiteral("End of Reading properties files"), false);
    resources = OrvexResource::getResource(OrvexResource::EDITOR);

    setProgressText(QStringLiteral("Loading images icons"));
    OrvexIcon::loadIcon();
    setProgressText(QStringLiteral("Loading borders"), false);
    OrvexBorder::loadBorder();
    setProgressText(QStringLiteral("Loading fonts"), false);
    OrvexFont::loadFont();

    QWidget *upper = buildUpperPanel();

    // Actions are keyed by name; an action with a null pointer is skipped.
    commands.clear();
    for (Action *a : getActions()) {
        if (a)
            commands.insert(a->getName(), a);
    }

    setProgressText(QStringLiteral("Creating Menu Components"));
    auto *topRow = new QWidget(this);
    OrvexBorder::etchedBorder.install(topRow);
    auto *topLayout = new QVBoxLayout(topRow);
    topLayout->setContentsMargins(OrvexBorder::etchedBorder.insets());
    topLayout->setSpacing(0);
    m_menuBar = buildMenuBar();
    // Needs the menu bar built, since it looks up the registered check items.
    initMenuBar();

    setProgressText(QStringLiteral("Creating Toolbar Components"), false);
    m_toolBar = buildToolBar();
    OrvexBorder::toolBarBorder.install(m_toolBar);
    auto *toolRow = new QWidget(topRow);
    auto *toolLayout = new QHBoxLayout(toolRow);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->setSpacing(0);
    validatingLabel = new QLabel(toolRow);
    // The stop icon beside the tool bar shows that no validation is running.
    validatingLabel->setPixmap(OrvexIcon::pixmap(OrvexIcon::stopValidatingIcon));
    validatingLabel->setContentsMargins(4, 0, 4, 0);
    toolLayout->addWidget(m_toolBar, 1);
    toolLayout->addWidget(validatingLabel);
    topLayout->addWidget(m_menuBar);
    topLayout->addWidget(toolRow);

    setProgressText(QStringLiteral("Creating Status Bar"));
    statusBar = new StatusBar(this);
    layout->addWidget(topRow);
    layout->addWidget(upper, 1);
    layout->addWidget(statusBar);

    buildLowerPanel();

    setProgressText(QStringLiteral("Creating Component Manager"));
    elementDialog = createElementDialog();

    setProgressText(QStringLiteral("Creating Popup Menu"), false);
    tocPopupMenu = buildPopupMenu(QStringLiteral("tocPopup"));

    initEditor();
    // Left until the panel is fully built, since the record may reach its widgets.
    xman->getTop()->initNewFile();

    // Nothing runs yet: the XML menu's Stop waits as the toolbar's does.
    enableItem(getMenuItem(QStringLiteral("stopValidate")), false);
    // The validate command waits for a document; writing the tree out is
    // offered. The first missing one ends this.
    if (QAction *b = getToolbarButton(QStringLiteral("val"))) {
        enableItem(b, false);
        if ((b = getToolbarButton(QStringLiteral("treeToDoc")))) {
            enableItem(b, true);
            if (QAction *item = getMenuItem(QStringLiteral("val"))) {
                enableItem(item, false);
                if ((item = getMenuItem(QStringLiteral("treeToDoc"))))
                    enableItem(item, true);
            }
        }
    }
    // The structure tab stays disabled until a document has been shown in it.
    setEnableTab(TREE_MODE, false);
}

void Editor::init()
{
    // Emptied first, so a second `loadComponent` keeps no items from the first.
    menuItems.clear();
    checkMenuItems.clear();
    toolbarItems.clear();
}

void Editor::initMenuBar()
{
    for (const char *key : {"elementlist", "resultWindow"}) {
        if (QAction *item = getCheckMenuItem(QString::fromLatin1(key)))
            item->setChecked(true);
    }
}

void Editor::initEditor(bool clear)
{
    if (tocTree)
        tocTree->clearTree();
    if (ViewDTDDialog *dtd = viewMenu ? viewMenu->getViewDTDDialog() : nullptr)
        dtd->clearTree();
    // Listeners are detached while the views are cleared, so that clearing does not reach them,
    // and attached again at the end.
    removeAllListeners(getEditor());
    if (attrTable)
        attrTable->clear();
    setPcdataContent(QString());
    if (ErrorBox)
        ErrorBox->clear();
    if (findResultTable)
        findResultTable->clear();
    if (statusBar) {
        statusBar->setValidated(false);
        statusBar->setSynchronized(false);
    }
    // The source view is cleared only when asked.
    if (clear)
        clearSourceView();
    addAllListeners(getEditor());
}

QWidget *Editor::buildUpperPanel()
{
    return createUpperTabbedPane();
}

void Editor::buildLowerPanel()
{
    // The Interaction Manager reports its step while it builds its tabs.
    contentDialog = new ContentDialog(frame, this);
}

// The mode constants are used as tab indices, so the order of `addTab` (tree, XML, DTD) must match
// their values.
QWidget *Editor::createUpperTabbedPane()
{
    tpane = new QTabWidget;
    tpane->setTabPosition(QTabWidget::North);
    tpane->tabBar()->setFont(OrvexFont::tabFont);
    const auto text = [](const char *key) { return OrvexResource::getMessage(QString::fromLatin1(key)); };

    m_treePane = createTOCTree();
    OrvexBorder::compoundBorder.install(m_treePane);
    tpane->addTab(m_treePane, escapeAmpersands(text("orvex.text.ed.upper.structure")));
    tpane->setTabToolTip(TREE_MODE, text("orvex.text.ed.upper.structure.tooltip"));
    tpane->tabBar()->setTabEnabled(TREE_MODE, false);

    setProgressText(QStringLiteral("Creating Editor"));

    Util::toMetalLookAndFeel();
    myEditor = createMyEditor();
    Util::toDefaultLookAndFeel();
    tpane->addTab(myEditor, escapeAmpersands(text("orvex.text.ed.upper.xml")));
    tpane->setTabToolTip(DOC_MODE, text("orvex.text.ed.upper.xml.tooltip"));

    auto *dtdPanel = new QWidget;
    OrvexBorder::compoundBorder.install(dtdPanel);
    auto *dtdLayout = new QVBoxLayout(dtdPanel);
    dtdLayout->setContentsMargins(OrvexBorder::compoundBorder.insets());
    Util::toMetalLookAndFeel();
    dtdEditor = new QPlainTextEdit(dtdPanel);
    Util::toDefaultLookAndFeel();
    dtdEditor->setReadOnly(true);
    dtdEditor->setFrameShape(QFrame::NoFrame);
    dtdEditor->setFont(OrvexFont::dtdTextFont);
    dtdEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    dtdEditor->document()->setDocumentMargin(2);
    QPalette pal = dtdEditor->palette();
    // The same colours are used for the active and inactive groups, so a selection looks the same
    // when focus is elsewhere.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, Qt::black);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    dtdEditor->setPalette(pal);
    dtdLayout->addWidget(dtdEditor);
    tpane->addTab(dtdPanel, escapeAmpersands(text("orvex.text.ed.upper.dtd")));
    tpane->setTabToolTip(DTD_MODE, text("orvex.text.ed.upper.dtd.tooltip"));
    tpane->tabBar()->setTabEnabled(DTD_MODE, false);

    auto *copy = new FunctionAction(
        QStringLiteral("copy-to-clipboard"), [this](const QString &) { dtdEditor->copy(); }, this);
    auto *selectAll = new FunctionAction(
        QStringLiteral("select-all"), [this](const QString &) { dtdEditor->selectAll(); }, this);
    // These become commands by name through `getActions`.
    m_dtdActions = {copy, selectAll};

    tpane->setCurrentIndex(DOC_MODE);
    m_selectedTab = DOC_MODE;
    // The selected tab is recorded on each change and read by `getEditingMode`, which then does
    // not touch the widget.
    connect(tpane, &QTabWidget::currentChanged, this, [this](int index) { m_selectedTab = index; });
    auto *listener = new TabbedPaneChangeListener(this);
    connect(tpane, &QTabWidget::currentChanged, listener, &TabbedPaneChangeListener::stateChanged);

    auto *upper = new UpperPanel;
    OrvexBorder::workAreaCompoundBorder.install(upper);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(OrvexBorder::workAreaCompoundBorder.insets());
    // Without a constraint, the tab pane's minimum size does not bind the panel, so `UpperPanel`'s
    // zero minimum holds.
    upperLayout->setSizeConstraint(QLayout::SetNoConstraint);
    upperLayout->addWidget(tpane);
    upper->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return upper;
}

QWidget *Editor::createTOCTree()
{
    return new QWidget;
}

ElementDialog *Editor::createElementDialog()
{
    // The application made the window with its commands; here it is built.
    auto *app = qobject_cast<Orvex *>(this);
    // The dialog is made once; later calls only load its components again. Without an `Orvex` this
    // stays null.
    if (!elementDialog && app)
        elementDialog = new ElementDialog(frame, app);
    if (elementDialog)
        elementDialog->loadComponent();
    return elementDialog;
}

// --- The source view ---
// Everything the panel asks of the XML tab's text view is in this section,
// and what the source views ask of the panel as their host (TextCanvasHost).

QWidget *Editor::createMyEditor()
{
    return new OrvexTextEditor(this);
}

TextCanvas *Editor::getMyEditor() const
{
    // Null when the editor made by `createMyEditor` is not an `OrvexTextEditor`.
    auto *panel = qobject_cast<OrvexTextEditor *>(myEditor);
    return panel ? panel->getEditor() : nullptr;
}

QList<Action *> Editor::sourceViewActions() const
{
    TextCanvas *view = getMyEditor();
    return view ? view->getActions() : QList<Action *>{};
}

void Editor::clearSourceView()
{
    TextCanvas *view = getMyEditor();
    if (!view)
        return;
    view->setEnableErrorLine(false);
    view->setText(QString());
    // Lines and columns start at 1.
    view->setCaretPosition(1, 1);
}

void Editor::sourceViewFocusGained()
{
    if (TextCanvas *view = getMyEditor())
        view->focusGained();
    focusSourceView();
}

void Editor::sourceViewFocusLost()
{
    if (TextCanvas *view = getMyEditor())
        view->focusLost();
}

void Editor::setEnableErrorLine(bool on)
{
    if (TextCanvas *view = getMyEditor())
        view->setEnableErrorLine(on);
}

void Editor::focusSourceView()
{
    if (TextCanvas *view = getMyEditor())
        view->setFocus();
    else if (myEditor)
        myEditor->setFocus();
}

void Editor::showCaretPosition(int line, int column)
{
    // The status bar takes the column before the line.
    if (StatusBar *bar = getStatusBar())
        bar->setCaretPosition(column, line);
}

void Editor::setTextUpdated(bool changed)
{
    if (xman && xman->getTop())
        xman->getTop()->setUpdated(DOC_MODE, changed);
}

void Editor::elementListUp()
{
    if (ElementDialog *components = getElementDialog())
        components->elementListUp();
}

void Editor::elementListDown()
{
    if (ElementDialog *components = getElementDialog())
        components->elementListDown();
}

void Editor::elementListInsert(TextCanvas *view)
{
    if (ElementDialog *components = getElementDialog())
        components->insert2(view);
}

// --- Menus, tool bar and pop-up menu ---

QString Editor::getResourceString(const QString &key)
{
    return OrvexResource::getResourceString(resources, key);
}

// Removes the first ampersand and returns the character after it. For example, "&File" becomes
// "File", with 'F' and index 0. With no ampersand, or one only at the end, the text is unchanged
// and the result is null with index -1.
QChar Editor::getMnemonic(QString &chars, qsizetype *index)
{
    const qsizetype at = chars.indexOf(u'&');
    if (at < 0 || at + 1 >= chars.size()) {
        if (index)
            *index = -1;
        return QChar();
    }
    const QChar mnemonic = chars.at(at + 1);
    chars.remove(at, 1);
    if (index)
        *index = at;
    return mnemonic;
}

QString Editor::menuText(const QString &text, QChar mnemonic, qsizetype index)
{
    if (mnemonic.isNull() || mnemonic == u'&')
        return escapeAmpersands(text);
    // A stale or missing index falls back to a case-insensitive search. For example, "Save As"
    // with 'A' and index -1 finds the 'a' at 1, giving "S&ave As".
    if (index < 0 || index >= text.size() || text.at(index) != mnemonic)
        index = text.indexOf(mnemonic, 0, Qt::CaseInsensitive);
    if (index < 0)
        return escapeAmpersands(text);
    return escapeAmpersands(text.left(index)) + u'&' + escapeAmpersands(text.mid(index));
}

// The first character is a prefix: '^' for Ctrl, '@' for Alt, '$' for Shift, or 'F'/'f' for a
// function key. The key follows. An 'F' in second place marks a function key whose digit is third.
// Examples: "^S" gives Ctrl+S, "F5" gives F5, "^F3" gives Ctrl+F3, and "$D" gives Shift+Down. "^F"
// has no third character, so it stays Ctrl+F.
QKeySequence Editor::buildMenuHotkey(const QString &text)
{
    if (text.size() < 2)
        return {};
    Qt::KeyboardModifiers modifiers;
    bool function = false;
    bool shift = false;
    switch (text.at(0).unicode()) {
    case u'^':
        modifiers = Qt::ControlModifier;
        break;
    case u'@':
        modifiers = Qt::AltModifier;
        break;
    case u'$':
        modifiers = Qt::ShiftModifier;
        shift = true;
        break;
    case u'F':
    case u'f':
        function = true;
        break;
    default:
        break;
    }
    QChar keyChar = text.at(1);
    if (keyChar == u'F' || keyChar == u'f') {
        function = true;
        if (text.size() == 3)
            keyChar = text.at(2);
    }
    const char16_t k = keyChar.unicode();
    int key = 0;
    // With Shift only D and U mean something: Down and Up.
    if (shift) {
        if (k == u'D' || k == u'd')
            key = Qt::Key_Down;
        else if (k == u'U' || k == u'u')
            key = Qt::Key_Up;
    } else if (k == u'/') {
        key = Qt::Key_Backslash;
    } else if (k == u'^') {
        key = Qt::Key_Up;
    } else if (k == u'v') {
        key = Qt::Key_Down;
    } else if (function && k >= u'1' && k <= u'9') {
        key = Qt::Key_F1 + (k - u'1');
    } else if (function && k == u'0') {
        key = Qt::Key_Slash;
        modifiers |= Qt::KeypadModifier;
    } else if (k >= u'0' && k <= u'9') {
        key = Qt::Key_0 + (k - u'0');
    } else if (k >= u'A' && k <= u'Z') {
        key = Qt::Key_A + (k - u'A');
    }
    // An unrecognised key gives an empty sequence, that is, no shortcut.
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

QMenuBar *Editor::buildMenuBar()
{
    auto *bar = new QMenuBar(this);
    // Not native, so the bar stays inside the panel's layout on every platform.
    bar->setNativeMenuBar(false);
    bar->setFont(OrvexFont::menuFont);
    for (const QString &key : Util::tokenize(getResourceString(QStringLiteral("menubar")))) {
        QMenu *menu = buildMenu(key);
        menu->setFont(OrvexFont::menuFont);
        bar->addMenu(menu);
    }
    return bar;
}

QMenu *Editor::buildMenu(const QString &key)
{
    const QStringList items = Util::tokenize(getResourceString(key));
    QString title = getResourceString(key + labelSuffix);
    qsizetype at = -1;
    const QChar mnemonic = getMnemonic(title, &at);
    auto *menu = new QMenu(menuText(title, mnemonic, at), this);
    paintBorderListener->attach(menu);
    for (const QString &item : items) {
        // "-" makes a separator and "option" the options sub-menu; any other key is a menu item,
        // left out when none is built.
        if (item == QLatin1String("-")) {
            menu->addSeparator();
        } else if (item == QLatin1String("option")) {
            menu->addMenu(buildOptionMenu(QStringLiteral("option")));
        } else if (QAction *action = buildMenuItem(item)) {
            action->setFont(OrvexFont::menuFont);
            menu->addAction(action);
        }
    }
    return menu;
}

QMenu *Editor::buildOptionMenu(const QString &key)
{
    auto *menu = new QMenu(escapeAmpersands(getResourceString(key + labelSuffix)), this);
    menu->setFont(OrvexFont::menuFont);
    const auto item = [menu](const QString &text, bool checked, QActionGroup *group) {
        auto *a = new QAction(text, menu);
        a->setCheckable(true);
        a->setChecked(checked);
        a->setFont(OrvexFont::menuFont);
        if (group)
            group->addAction(a);
        menu->addAction(a);
        return a;
    };
    // The record is looked up on each trigger, so the choice applies to the current document.
    const auto record = [this] { return xman->getTop(); };

    // Each group makes its two items exclusive.
    auto *caseGroup = new QActionGroup(menu);
    connect(item(QStringLiteral("Case Sensitive"), true, caseGroup), &QAction::triggered, this,
            [record] { record()->setCaseSensitive(true); });
    connect(item(QStringLiteral("Case Insensitive"), false, caseGroup), &QAction::triggered, this,
            [record] { record()->setCaseSensitive(false); });
    menu->addSeparator();
    auto *errorGroup = new QActionGroup(menu);
    connect(item(QStringLiteral("Check all errors"), true, errorGroup), &QAction::triggered, this,
            [record] { record()->setStopOnError(false); });
    connect(item(QStringLiteral("Stop on first error"), false, errorGroup), &QAction::triggered, this,
            [record] { record()->setStopOnError(true); });
    menu->addSeparator();
    connect(item(QStringLiteral("Disable Validation CheckBox"), false, nullptr), &QAction::triggered, this,
            [record](bool checked) { record()->setCheckValidation(!checked); });
    return menu;
}

QAction *Editor::buildMenuItem(const QString &key, bool registerItem)
{
    QString label = getResourceString(key + labelSuffix);
    // A missing label becomes one space; an empty label found in the resources stays empty.
    if (label.isNull())
        label = QStringLiteral(" ");
    // A leading '@' makes the item checkable; the '@' is not shown.
    const bool check = label.startsWith(u'@');
    if (check)
        label.remove(0, 1);
    qsizetype at = -1;
    const QChar mnemonic = getMnemonic(label, &at);

    auto *item = new QAction(menuText(label, mnemonic, at), this);
    item->setProperty(MNEMONIC, mnemonic);
    item->setCheckable(check);

    QString command = getResourceString(key + actionSuffix);
    // Without an action resource, the key itself names the command.
    if (command.isNull())
        command = key;
    bindItem(item, command);
    // An item follows its action's name and enabled state only when the command exists at build
    // time.
    if (Action *action = getAction(command)) {
        createActionChangeListener(item);
        item->setEnabled(action->isEnabled());
    }

    // Pop-up items are built unregistered, so they do not replace the menu bar's items of the same
    // key.
    if (registerItem) {
        if (check)
            checkMenuItems.insert(key, item);
        menuItems.insert(key, item);
    }

    const QString hotkey = getResourceString(key + QStringLiteral("Hotkey"));
    if (!hotkey.isNull())
        item->setShortcut(buildMenuHotkey(hotkey));
    return item;
}

void Editor::bindItem(QAction *item, const QString &command)
{
    // The command is looked up by name when the item is chosen.
    connect(item, &QAction::triggered, this, [this, item] {
        // The name and the action are looked up when the item is chosen, not when it is built.
        const QString name = commandOf(item);
        if (Action *action = getAction(name))
            action->trigger(name);
    });
    guardItem(item, command);
}

void Editor::guardItem(QAction *item, const QString &command)
{
    item->setProperty(ACTION_COMMAND, command);
    // Any later attempt to enable an item without a command is undone; disabling it from here
    // emits only "off", so it does not loop.
    connect(item, &QAction::enabledChanged, this, [this, item](bool on) {
        if (on && !hasCommand(item))
            item->setEnabled(false);
    });
    if (!hasCommand(item))
        item->setEnabled(false);
}

QString Editor::commandOf(const QAction *item)
{
    return item ? item->property(ACTION_COMMAND).toString() : QString();
}

bool Editor::hasCommand(const QAction *item) const
{
    const QString name = commandOf(item);
    // False for an empty name or a name with no registered action.
    return !name.isEmpty() && getAction(name);
}

void Editor::enableItem(QAction *item, bool on) const
{
    // Enabling has effect only while the item's command exists.
    if (item)
        item->setEnabled(on && hasCommand(item));
}

QObject *Editor::createActionChangeListener(QAction *item)
{
    return new ActionChangedListener(item, getAction(item->property(ACTION_COMMAND).toString()));
}

QToolBar *Editor::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    for (const QString &key : Util::tokenize(getResourceString(QStringLiteral("toolbar")))) {
        if (key == QLatin1String("|")) {
            bar->addWidget(buildToolBarDivider());
            continue;
        }
        QAction *action = buildToolBarIcon(key);
        if (!action)
            continue;
        // The stop button starts disabled and is kept in `stopButton`.
        if (key == QLatin1String("stopValidate")) {
            action->setEnabled(false);
            stopButton = action;
        }
        bar->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
            // The buttons never take focus, so clicking one leaves focus where it was.
            button->setFocusPolicy(Qt::NoFocus);
            paintBorderListener->attach(button);
        }
        // Dividers and keys without an icon are not registered.
        toolbarItems.insert(key, action);
    }
    return bar;
}

QAction *Editor::buildToolBarIcon(const QString &key)
{
    QString base = getResourceString(key + QStringLiteral("ToolImage"));
    if (base.isNull())
        base = key;
    // The image is looked up under `imageDir` with `tempSuffix`; a missing image leaves the key
    // out of the bar.
    const QPixmap image = OrvexIcon::getImage(imageDir + u'/' + base + tempSuffix);
    if (image.isNull()) {
        std::fprintf(stderr, "Toolbar icons of %s are not found!\n", qPrintable(key));
        return nullptr;
    }
    const QString tip = getResourceString(key + tipSuffix);
    auto *button = new QAction(QIcon(image), tip, this);
    button->setToolTip(tip);

    QString command = getResourceString(key + actionSuffix);
    if (command.isNull())
        command = key;
    bindItem(button, command);
    return button;
}

QWidget *Editor::buildToolBarDivider()
{
    auto *divider = new QLabel;
    divider->setPixmap(OrvexIcon::getImage(imageDir + QStringLiteral("/divider.gif")));
    divider->setContentsMargins(0, 2, 0, 2);
    divider->setFocusPolicy(Qt::NoFocus);
    return divider;
}

TOCPopupMenu *Editor::buildPopupMenu(const QString &name)
{
    auto *menu = new TOCPopupMenu(this);
    for (const QString &key : Util::tokenize(getResourceString(name))) {
        if (key == QLatin1String("-")) {
            menu->addSeparator();
        } else if (key == QLatin1String("insertElement")) {
            QString label = getResourceString(key + labelSuffix);
            // Only the mnemonic is stripped; the character is not used.
            getMnemonic(label);
            menu->addInsertElement(label);
            // The sub-menu inserts what the element command inserts: it is
            // offered while that command is registered.
            QString command = getResourceString(key + actionSuffix);
            if (command.isNull())
                command = key;
            // The sub-menu's own action gets the same guard as a menu item.
            if (menu->elementSubMenu)
                guardItem(menu->elementSubMenu->menuAction(), command);
        } else if (QAction *item = buildMenuItem(key, false)) {
            item->setFont(OrvexFont::menuFont);
            menu->addAction(item);
        }
    }
    return menu;
}

// --- Listeners of the structure tree ---

void Editor::addAllListeners(QWidget *)
{
    QMutexLocker guard(&m_lock);
    // Attaching twice does nothing; the flag and the mutex keep the tree's listeners attached at
    // most once.
    if (addListener)
        return;
    if (tocTree)
        tocTree->addAllListeners();
    addListener = true;
}

void Editor::removeAllListeners(QWidget *)
{
    QMutexLocker guard(&m_lock);
    if (!addListener)
        return;
    if (tocTree)
        tocTree->removeAllListeners();
    addListener = false;
}

bool Editor::isListenerAttached() const
{
    QMutexLocker guard(&m_lock);
    return addListener;
}

// --- Accessors ---

QAction *Editor::getMenuItem(const QString &key) const
{
    return menuItems.value(key);
}

QAction *Editor::getToolbarButton(const QString &key) const
{
    return toolbarItems.value(key);
}

QAction *Editor::getCheckMenuItem(const QString &key) const
{
    return checkMenuItems.value(key);
}

Action *Editor::getAction(const QString &name) const
{
    return commands.value(name);
}

AttributeTable *Editor::getAttrTable() const
{
    return attrTable;
}

FindResultTable *Editor::getFindResultTable() const
{
    return findResultTable;
}

StatusBar *Editor::getStatusBar() const
{
    return statusBar;
}

ElementDialog *Editor::getElementDialog() const
{
    return elementDialog;
}

ContentDialog *Editor::getContentDialog() const
{
    return contentDialog;
}

QMainWindow *Editor::getFrame() const
{
    return frame;
}

QPlainTextEdit *Editor::getEditor() const
{
    return dtdEditor;
}

QList<Action *> Editor::getActions()
{
    // The DTD actions come first; a default action with the same name replaces one in place.
    return mergeActions(m_dtdActions, defaultActions);
}

// Keeps each name at its first position and the last action given for it. For example, [copy,
// selectAll] and [paste, copy′] give [copy′, selectAll, paste]. Null entries are skipped.
QList<Action *> Editor::mergeActions(const QList<Action *> &list, const QList<Action *> &more)
{
    QList<Action *> merged;
    QHash<QString, qsizetype> place;
    for (const QList<Action *> *from : {&list, &more}) {
        for (Action *a : *from) {
            if (!a)
                continue;
            const auto it = place.constFind(a->getName());
            if (it != place.constEnd()) {
                merged[*it] = a;
            } else {
                place.insert(a->getName(), merged.size());
                merged.append(a);
            }
        }
    }
    return merged;
}

bool Editor::isSubDocumentLocked() const
{
    return elementDialog && elementDialog->isLock();
}

// --- View tabs ---

void Editor::setEnableTab(int index, bool enable)
{
    onGui([this, index, enable] {
        if (!tpane)
            return;
        // Disabling any tab while the DTD tab is shown moves to the XML tab first.
        if (!enable && tpane->currentIndex() == DTD_MODE) {
            tpane->setCurrentIndex(DOC_MODE);
            std::puts("DTD_MODE -> DOC_MODE");
            std::fflush(stdout);
        }
        // The tab bar moves the selection off a tab it disables; the
        // selection stays where it is.
        QTabBar *bar = tpane->tabBar();
        const int current = bar->currentIndex();
        // Signals are blocked, so the tab bar's own moves and the restore emit no tab change.
        const QSignalBlocker block(bar);
        bar->setTabEnabled(index, enable);
        if (bar->currentIndex() != current)
            bar->setCurrentIndex(current);
    });
}

void Editor::setTitleAtTab(int index, const QString &title)
{
    onGui([this, index, title] {
        if (!tpane)
            return;
        tpane->setTabText(index, escapeAmpersands(title));
        tpane->update();
    });
}

int Editor::getEditingMode() const
{
    // Before the tab pane exists, `editMode` answers.
    return tpane ? m_selectedTab.load() : editMode;
}

void Editor::changeEditingMode(int mode, bool onlyIfEnabled)
{
    onGui([this, mode, onlyIfEnabled] {
        if (!tpane)
            return;
        // With `onlyIfEnabled`, a disabled tab is not selected.
        if (onlyIfEnabled && !tpane->isTabEnabled(mode))
            return;
        tpane->setCurrentIndex(mode);
    });
}

bool Editor::isDocMode() const
{
    return getEditingMode() == DOC_MODE;
}

bool Editor::isTreeMode() const
{
    return getEditingMode() == TREE_MODE;
}

// --- Texts and message boxes ---

void Editor::setPcdataContent(const QString &text)
{
    onGui([this, text] {
        if (pcdataContent)
            pcdataContent->setPlainText(text);
    });
}

void Editor::setStatus(const QString &key)
{
    // This form takes its message from the ORVEX bundle; the next takes a key and an argument.
    if (statusBar)
        statusBar->setMessage(OrvexResource::getMessage(OrvexResource::ORVEX, key));
}

void Editor::setStatus(const QString &key, const QVariant &arg)
{
    if (statusBar)
        statusBar->setMessage(OrvexResource::getMessage(key, arg));
}

void Editor::setMessage(const QString &key)
{
    Util::showMessageBox(this, OrvexResource::getMessage(OrvexResource::ORVEX, key));
}

// --- Start-up progress ---

void Editor::setProgressText(const QString &text, bool advance)
{
    // Advancing counts the step before its text is shown.
    if (advance)
        addProgressCount();
    if (QLabel *label = progressLabel) {
        label->setText(text);
        // User input is excluded, so the label repaints during start-up without clicks being
        // handled.
        if (label->isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void Editor::addProgressCount()
{
    ++progressCount;
    // The progress bar shows the count only when one is attached; the count grows either way.
    if (QProgressBar *bar = progressBar)
        bar->setValue(progressCount);
}
