/*
 * Holds the application class. main prints the usage without a display when asked; otherwise it
 * starts Qt, reads the language and the file name, and calls startUp. startUp builds the main
 * frame behind a splash window, loads the components, makes the find and DTD tree dialogs and
 * shows everything in DOC_MODE. The other methods switch menu items and buttons through
 * MenuAndButton by editing mode, node type and running validation, show parse results in the
 * panes, and reset memory; most wrap their widget work in onGui closures.
 */
#include "app/Orvex.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>

#include "app/HelpMenu.h"
#include "app/LaunchBrowser.h"
#include "app/Logo.h"
#include "app/MenuAndButton.h"
#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/StartupError.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "arbolex/util/Name.h"
#include "base/GuiThread.h"
#include "find/FindMenu.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/ErrorSound.h"
#include "editor/TextCanvas.h"
#include "gui/ListErrorBox.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"
#include "validate/GenerateDTDDialog.h"
#include "validate/ValMenu.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Resource paths of the frame's icon and of the icon that the DTD tree window takes when it is
// made.
const QString FRAME_ICON = QStringLiteral("images/orvex.gif");
const QString DTD_TREE_ICON = QStringLiteral("images/dtdtreeDialog.gif");

} // namespace

// --- Commands and listeners ---

Orvex::ExitAction::ExitAction(Orvex *o) : Action(exitAction, o), orvex(o) {}

void Orvex::ExitAction::actionPerformed(const QString &)
{
    // Exit goes through quit, the same path as closing the frame.
    orvex->quit();
}

Orvex::GCAction::GCAction(Orvex *o) : Action(gcAction, o), orvex(o) {}

void Orvex::GCAction::actionPerformed(const QString &)
{
    std::puts("Garbage Collection");
    std::fflush(stdout);
    // The tree goes, the text stays: the tree's unsaved edits are asked
    // about first, and no element of it stays in the sub-document editor.
    if (orvex->fileMenu && orvex->fileMenu->saveDirtyTree() == 2)
        return;
    if (orvex->valMenu)
        orvex->valMenu->closeSubDocument();
    // initMemory clears the tree pane, drops the document and its changed mark, and asks Util::gc
    // for a collection.
    orvex->initMemory();
}

Orvex::OrvexWindowListener::OrvexWindowListener(Orvex *o) : QObject(o), orvex(o) {}

bool Orvex::OrvexWindowListener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The frame never closes by itself: the quit step decides.
        event->ignore();
        orvex->quit();
        return true;
    case QEvent::WindowActivate:
        // Focus follows the mode: the tree pane in TREE_MODE, the source view in DOC_MODE; other
        // modes leave focus where it is.
        if (orvex->getEditingMode() == TREE_MODE) {
            if (QWidget *tree = orvex->treePane())
                tree->setFocus();
        } else if (orvex->getEditingMode() == DOC_MODE) {
            orvex->focusSourceView();
        }
        break;
    default:
        break;
    }
    // Other events pass on to the frame.
    return QObject::eventFilter(watched, event);
}

Orvex::HomepageMouseListener::HomepageMouseListener(Orvex *o) : QObject(o), orvex(o) {}

bool Orvex::HomepageMouseListener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        // Only a release inside the label counts, so pressing and then dragging off it opens
        // nothing.
        if (w && w->rect().contains(me->position().toPoint()))
            orvex->launchHomepage();
    }
    return QObject::eventFilter(watched, event);
}

// --- Start-up ---

Orvex::Placement Orvex::placement(const QSize &screen)
{
    // Picks the window size by screen width and centres it vertically. Below 1024 pixels, a span
    // of w+160 is centred and the frame takes its right part. For 1280x1024: w=600, h=680,
    // x=640-300=340, y=512-340=172. For 800x600: w=600, h=580, x=400-380+160=180.
    const int sw = screen.width();
    const int sh = screen.height();
    int w, h, x;
    if (sw < 800) {
        w = 460, h = 480;
        x = sw / 2 - (w + 160) / 2 + 160;
    } else if (sw < 1024) {
        w = 600, h = 580;
        x = sw / 2 - (w + 160) / 2 + 160;
    } else {
        w = 600, h = 680;
        x = sw / 2 - w / 2;
    }
    const int y = sh / 2 - h / 2;
    // The frame is 140 shorter than h but keeps the top computed for h, so it sits 70 above
    // centre; the width and the full h go back to the caller.
    return {w, h, QRect(x, y, w, h - 140)};
}

void Orvex::printUsage(QTextStream &out)
{
    out << "Usage: [-lang language] [-help] filename\n"
           "\n"
           "Version: 1.0\n"
           "\n"
           "This program parses the given XML file and optionally dumps\n"
           "the resulting data structures to standard output.\n"
           "\n"
           "Arguments:\n"
           "-lang\tLanguage, ex) ko - Korean\n"
           "-help\thelp\n";
    out.flush();
}

bool Orvex::parseArgs(const QStringList &args, QTextStream &out)
{
    // Reads left to right: -lang takes the next word, -help prints the usage and stops, and any
    // other word becomes fileName, so the last one wins. "a.xml -lang ko b.xml" gives lang ko and
    // file b.xml.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("-lang")) {
            // With nothing after it, the language stays as it is.
            if (i + 1 < args.size())
                lang = args.at(++i);
        } else if (arg == QLatin1String("-help")) {
            printUsage(out);
            return false;
        } else {
            fileName = arg;
        }
    }
    return true;
}

void Orvex::detectSizeAndLocation(QMainWindow *f)
{
    QScreen *screen = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
    // With no screen the 1024x768 layout applies: a 600x540 frame at (212, 44).
    const Placement p = placement(screen ? screen->geometry().size() : QSize(1024, 768));
    // orvexWidth and orvexHeight keep the full w and h, not the frame's size.
    orvexWidth = p.width;
    orvexHeight = p.height;
    f->resize(p.frame.size());
    f->move(p.frame.topLeft());
}

QMainWindow *Orvex::startUp()
{
    Util::toWindowsLookAndFeel();
    // Restarts the start-up progress count.
    progressCount = 0;
    // The frame and the application object stay in unique_ptrs until they are handed on, so a
    // StartupError thrown while loading deletes both; orvex, declared second, goes first.
    auto owner = std::make_unique<QMainWindow>();
    owner->setWindowTitle(XMLDocument::DEFAULT_TITLE);
    auto orvex = std::make_unique<Orvex>(owner.get());
    const QPixmap frameIcon = OrvexIcon::getImage(FRAME_ICON);
    owner->setWindowIcon(frameIcon);
    Util::toWindowsLookAndFeel();

    // The splash window is a child of the frame: it is hidden at the end and goes with the frame.
    auto *logo = new Logo(owner.get());

    QElapsedTimer timer;
    timer.start();
    orvex->loadComponent();
    // Milliseconds spent in loadComponent.
    std::printf("Loading time = %lld\n", static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);

    detectSizeAndLocation(owner.get());
    setProgressText(QStringLiteral("Creating Find Dialog"));
    if (orvex->findMenu)
        orvex->findMenu->createFindDialog(); // unless it is there already
    setProgressText(QStringLiteral("Creating DTD Tree Dialog"));
    if (orvex->viewMenu && !orvex->viewMenu->viewDTDDialog) {
        // The window keeps the icon the frame has when it is made.
        owner->setWindowIcon(OrvexIcon::getImage(DTD_TREE_ICON));
        orvex->viewMenu->viewDTDDialog = new ViewDTDDialog(owner.get(), orvex.get());
        orvex->viewMenu->viewDTDDialog->adjustSize();
    }
    logo->hide();

    Orvex *app = orvex.get();
    // The frame now owns orvex as its central widget; app keeps a plain pointer for the steps
    // below.
    owner->setCentralWidget(orvex.release());
    // Restores the frame's icon after the DTD tree window took the other one.
    owner->setWindowIcon(frameIcon);
    owner->show();

    owner->unsetCursor();
    owner->update();
    owner->activateWindow();
    owner->setFocus();
    if (ContentDialog *results = app->contentDialog) {
        results->setLocation();
        results->show();
    }
    if (ElementDialog *components = app->elementDialog) {
        components->setLocation();
        components->show();
    }
    app->focusSourceView();
    app->setEditingMode(DOC_MODE);
    if (app->validatingLabel)
        app->validatingLabel->installEventFilter(new HomepageMouseListener(app));
    if (QTabWidget *results = app->tpResult) {
        // The attribute and content tabs start disabled, and the validation tab is shown.
        results->setTabEnabled(ATTRIBUTE, false);
        results->setTabEnabled(PCDATACONTENT, false);
        results->setCurrentIndex(VALIDATION);
    }
    // The caller takes the frame.
    return owner.release();
}

bool Orvex::asksForHelp(const QStringList &args)
{
    // Skips the word after -lang, so "-lang -help" names a language and does not ask for help.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-lang"))
            ++i; // its language, whatever it reads
        else if (args.at(i) == QLatin1String("-help"))
            return true;
    }
    return false;
}

int Orvex::main(int argc, char *argv[])
{
    // The usage needs no display: it is written before the toolkit starts.
    {
        QStringList all;
        for (int i = 1; i < argc; ++i)
            all << QString::fromLocal8Bit(argv[i]);
        if (asksForHelp(all)) {
            QTextStream out(stdout);
            printUsage(out);
            // Asking for the usage exits with code 1.
            return 1;
        }
    }
    QApplication application(argc, argv);
    // English unless -lang says otherwise.
    lang = QStringLiteral("en");

    // What the toolkit left after taking its own options.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    if (!parseArgs(args, out))
        return 1;
    // Set before startUp, so the resources it loads use this language.
    OrvexResource::setLanguage(lang);

    // Declared after application, so the frame is deleted when exec returns and before the
    // QApplication goes.
    std::unique_ptr<QMainWindow> mainFrame;
    try {
        mainFrame.reset(startUp());
    } catch (const StartupError &e) {
        // StartupError::report gives main's exit code.
        return StartupError::report(e);
    }
    return application.exec();
}

// --- The application object ---

Orvex::Orvex(QMainWindow *f) : Editor(f)
{
    mab = new MenuAndButton(this);
    ioMan = new IOMan(this);
    // The stop button follows DTD loads as they start and end.
    connect(ioMan, &IOMan::dtdLoadsChanged, this, &Orvex::updateStopButton);
    m_exit = new ExitAction(this);
    m_gc = new GCAction(this);
    // The listener turns closes into quit and moves focus on activation; it is only set up when
    // there is a frame.
    if (f)
        f->installEventFilter(new OrvexWindowListener(this));
    MessageDialog::setMainFrame(f);
}

Orvex::~Orvex()
{
    // Loads and saves end while everything they report to is still there.
    delete ioMan;
    // Nulled so that waitsForDTD and stopDTDReads, which test ioMan, skip it for the rest of
    // teardown.
    ioMan = nullptr;
    // MenuAndButton is a plain object with no parent, so it is deleted here.
    delete mab;
}

void Orvex::init()
{
    // Base initialisation runs first; the menus below are made on top of it.
    Editor::init();
    fileMenu = new FileMenu(this);
    viewMenu = new ViewMenu(this);
    // The find and validation menus are kept when they are already there.
    if (!findMenu)
        findMenu = new FindMenu(this);
    if (!valMenu)
        valMenu = new ValMenu(this);
    helpMenu = new HelpMenu(this);
    // The Component Manager's commands exist before the menus are built.
    if (!elementDialog)
        elementDialog = new ElementDialog(frame, this);
}

void Orvex::initEditor(bool clear)
{
    Editor::initEditor(clear);
    // Only a clearing reset empties the content node and the generated DTD and switches the mode.
    if (!clear)
        return;
    onGui([this] {
        // The text pane no longer writes into a node of the document before.
        if (contentDialog)
            contentDialog->setContentNode(nullptr);
        if (GenerateDTDDialog *generated = valMenu ? valMenu->getGenerateDTDDialog() : nullptr)
            generated->clear();
        // The document starts as text: the XML view comes to the front, and
        // with it the text view's commands (Validate among them) and the
        // closed panes of the tree's nodes.
        changeEditingMode(DOC_MODE);
    });
}

QList<Action *> Orvex::getActions()
{
    // The list starts with the exit and gc commands, then adds the editor's and the source view's
    // commands, each merged in by mergeActions.
    QList<Action *> list{m_exit, m_gc};
    list = mergeActions(list, Editor::getActions());
    list = mergeActions(list, sourceViewActions());
    // Then, in this order, the lists of the file, view, search, validation
    // and help controllers and of the Component Manager.
    if (fileMenu)
        list = mergeActions(list, fileMenu->getActions());
    if (viewMenu)
        list = mergeActions(list, viewMenu->getActions());
    if (findMenu)
        list = mergeActions(list, findMenu->getActions());
    if (valMenu)
        list = mergeActions(list, valMenu->getActions());
    if (helpMenu)
        list = mergeActions(list, helpMenu->getActions());
    if (elementDialog)
        list = mergeActions(list, elementDialog->getActions());
    return list;
}

void Orvex::setEditingMode(int mode)
{
    onGui([this, mode] {
        // The element dialog's step has its own try; a failure is printed to stderr and the menu
        // and toolbar steps still run.
        try {
            if (elementDialog)
                elementDialog->setEditingMode(mode);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "ERROR! : %s\n", e.what());
        }
        // Each of these two steps is also tried on its own, so a failing menu step still lets the
        // toolbar step run.
        for (void (Orvex::*step)(int) : {&Orvex::setMenuEditingMode, &Orvex::setToolbarEditingMode}) {
            try {
                (this->*step)(mode);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "ERROR! : %s\n", e.what());
            }
        }
    });
}

void Orvex::setMenuEditingMode(int mode)
{
    // Looks the items up on first use, and retries until the menu exists.
    if (!mab->isLoadedMenu())
        mab->setMenu();
    // In TREE_MODE the clipboard, undo and validate items are off, while sub-document,
    // tree-to-document, insert and node commands are on. DOC_MODE turns on clipboard, undo,
    // validate and insert only. DTD_MODE turns everything here off.
    bool edit, val, tree, insert, element;
    switch (mode) {
    case TREE_MODE:
        edit = false, val = false, tree = true, insert = true, element = true;
        break;
    case DOC_MODE:
        edit = true, val = true, tree = false, insert = true, element = false;
        break;
    case DTD_MODE:
        edit = false, val = false, tree = false, insert = false, element = false;
        break;
    default:
        // Any other mode, SUBDOC_MODE among them, leaves the menu as it is.
        return;
    }
    for (QAction *a : {mab->cut, mab->copy, mab->paste, mab->undo, mab->redo})
        enableItem(a, edit);
    enableItem(mab->val, val);
    enableItem(mab->subval, tree);
    enableItem(mab->tree2Doc, tree);
    for (QAction *a : {mab->insertElement, mab->insertPCDATA, mab->insertCDATA, mab->insertPI, mab->insertComment})
        enableItem(a, insert);
    for (QAction *a : {mab->deleteElement, mab->editAttribute, mab->expandTree, mab->collapseTree, mab->moveUp,
                       mab->moveDown})
        enableItem(a, element);
}

void Orvex::setToolbarEditingMode(int mode)
{
    if (!mab->isLoadedToolbar())
        mab->setToolbarButton();
    // The buttons follow the same table; here SUBDOC_MODE turns them all off, as DTD_MODE does.
    bool edit, val, tree;
    switch (mode) {
    case TREE_MODE:
        edit = false, val = false, tree = true;
        break;
    case DOC_MODE:
        edit = true, val = true, tree = false;
        break;
    case DTD_MODE:
    case SUBDOC_MODE:
        edit = false, val = false, tree = false;
        break;
    default:
        return;
    }
    for (QAction *a : {mab->copyButton, mab->cutButton, mab->pasteButton})
        enableItem(a, edit);
    enableItem(mab->valButton, val);
    enableItem(mab->tree2DocButton, tree);
}

void Orvex::updateElementMenu(const arbolex::Element *e)
{
    if (!e)
        return;
    bool insert, edit;
    // ELEMENT allows everything. Text, CDATA and entity nodes take inserts but no attribute or
    // expand commands, and comments and processing instructions take neither. Delete stays on for
    // every listed type; other types change nothing.
    switch (e->getType()) {
    case arbolex::Element::ELEMENT:
        insert = true, edit = true;
        break;
    case arbolex::Element::PCDATA:
    case arbolex::Element::CDATA:
    case arbolex::Element::ENTITY:
        insert = true, edit = false;
        break;
    case arbolex::Element::COMMENT:
    case arbolex::Element::PI:
        insert = false, edit = false;
        break;
    default:
        return;
    }
    // Only the two flags go into the closure, not the element.
    onGui([this, insert, edit] {
        if (!mab->isLoadedMenu())
            mab->setMenu();
        for (QAction *a : {mab->insertElement, mab->insertPCDATA, mab->insertCDATA})
            enableItem(a, insert);
        enableItem(mab->deleteElement, true);
        for (QAction *a : {mab->editAttribute, mab->expandTree, mab->collapseTree, mab->subval})
            enableItem(a, edit);
    });
}

void Orvex::setValidating(bool running)
{
    onGui([this, running] {
        // Stored inside the closure, before updateStopButton reads it.
        m_validating = running;
        updateStopButton();
        if (validatingLabel)
            validatingLabel->setPixmap(
                OrvexIcon::pixmap(running ? OrvexIcon::validatingIcon : OrvexIcon::stopValidatingIcon));
        if (!mab->isLoadedToolbar())
            mab->setToolbarButton();
        if (!mab->isLoadedMenu())
            mab->setMenu();
        // Validate is only touched in DOC_MODE, where the mode tables enable it.
        if (isDocMode()) {
            enableItem(mab->val, !running);
            enableItem(mab->valButton, !running);
        }
        // New, open, save and print, in the menu and on the toolbar, are off while a validation
        // runs.
        for (QAction *a : {mab->_new, mab->newwizard, mab->save, mab->saveas, mab->open, mab->openval, mab->print,
                           mab->newwizardButton, mab->openvalButton, mab->saveButton, mab->printButton})
            enableItem(a, !running);
    });
}

bool Orvex::waitsForDTD() const
{
    // A DTD read by either one counts: the file loader's or the DTD tree window's.
    return (ioMan && ioMan->isLoadingDTD()) || (viewMenu && viewMenu->isLoading());
}

void Orvex::updateStopButton()
{
    // The toolbar's button and the XML menu's item: enabled while there is
    // something to stop.
    const bool running = m_validating || waitsForDTD();
    enableItem(stopButton, running);
    enableItem(getMenuItem(QStringLiteral("stopValidate")), running);
}

void Orvex::stopDTDReads()
{
    bool stopped = false;
    if (ioMan && ioMan->isLoadingDTD()) {
        ioMan->stopDTDLoads();
        // The tab holds no DTD: selecting it again reads it again.
        xman->getTop()->loadDTD = false;
        stopped = true;
    }
    if (viewMenu && viewMenu->isLoading()) {
        viewMenu->stopDTDTree();
        stopped = true;
    }
    // The status message appears only when a read was actually stopped; the button is refreshed
    // either way.
    if (stopped)
        setStatus(QStringLiteral("orvex.msg.dtd.stopped"));
    updateStopButton();
}

arbolex::DocumentRef Orvex::getDocument() const
{
    // The document lives in the top record of xman.
    return xman->getTop()->getDocument();
}

void Orvex::setDocument(const arbolex::DocumentRef &d)
{
    xman->getTop()->setDocument(d);
}


bool Orvex::loadDTD(const QUrl &url)
{
    // False when there is no file menu.
    return fileMenu && fileMenu->loadDTD(url);
}

void Orvex::quit()
{
    // Without a file menu, the program exits at once with code 0.
    if (fileMenu)
        fileMenu->QUIT();
    else
        QCoreApplication::exit(0);
}

void Orvex::launchHomepage()
{
    // A failure shows BROWSER_FAILED; the line below is printed either way.
    if (!LaunchBrowser::launchOrvexHomepage(getResourceString(homepageKey)))
        Util::showMessageBox(this, BROWSER_FAILED);
    std::puts("You're moved Orvex Homepage!");
    std::fflush(stdout);
}

// --- Parse results, the memory reset and the Interaction Manager's panes ---

QWidget *Orvex::createTOCTree()
{
    // The pointer is kept for later setNewTree and clearTree calls.
    tocTree = new TOCTree(this);
    return tocTree;
}

bool Orvex::declaresElements(const arbolex::Document *d)
{
    // False for no document, no DTD, or a DTD without element declarations, so a DOCTYPE that
    // declares only entities counts for well-formedness only.
    return d && d->getDTD() && !d->getDTD()->elementDeclarations().isEmpty();
}

void Orvex::showValResult(const arbolex::DocumentRef &d, bool refresh)
{
    if (!d)
        return;
    // Errors go to the error list and stop here: the tree, the entities and the DTD window keep
    // the last good result.
    if (!d->getErrorMsg().isEmpty()) {
        setErrorMessage(d->getErrorMsg());
        return;
    }
    // Without refresh, a clean run changes nothing more.
    if (!refresh)
        return;
    if (statusBar)
        statusBar->setValidated(true);
    // A document without a DTD is judged for well-formedness only.
    const bool valid = declaresElements(d.get());
    // The element filter and the record's constraint follow the same answer: VC with element
    // declarations, WFC without.
    setListFilter(valid);
    xman->getTop()->setConstraint(valid ? XMLDocument::VC : XMLDocument::WFC);
    setAttributeConstraint();
    if (ErrorBox)
        ErrorBox->clear();
    if (tocTree)
        tocTree->setNewTree(d);
    showEntities(d);
    showDTDTree(d, false);
}

// Unlike showValResult, errors do not stop the update: they and an unrefreshed run count as a
// failure, the validated mark follows refresh, and the panes are still refreshed.
void Orvex::showValResult2(const arbolex::DocumentRef &d, bool refresh)
{
    if (!d)
        return;
    bool failed = false;
    const QString failure = OrvexResource::getMessage(QStringLiteral("orvex.msg.val.fail"));
    if (!d->getErrorMsg().isEmpty()) {
        setErrorMessage(d->getErrorMsg());
        if (statusBar)
            statusBar->setMessage(failure);
        failed = true;
    }
    if (!refresh)
        failed = true;
    if (statusBar)
        statusBar->setValidated(refresh);
    // Without a DTD object the constraint stays as it was.
    if (d->getDTD()) {
        const bool valid = declaresElements(d.get());
        setListFilter(valid);
        xman->getTop()->setConstraint(valid ? XMLDocument::VC : XMLDocument::WFC);
        if (!failed) {
            // Printed only for a clean run with a DTD object.
            std::puts(valid ? "Valid Document" : "WellFormeness Document");
            std::fflush(stdout);
        }
    }
    setAttributeConstraint();
    const arbolex::Name *type = d->getDocType();
    // The tree is rebuilt only when the document names a doctype.
    if (type && !type->toString().isNull() && tocTree)
        tocTree->setNewTree(d);
    showEntities(d);
    // Here an unresolvable DTD location is reported.
    showDTDTree(d, true);
    // The failure text is set again after the steps above have run.
    if (failed && statusBar)
        statusBar->setMessage(failure);
}

void Orvex::showEntities(const arbolex::DocumentRef &d)
{
    onGui([this, d] {
        if (!elementDialog)
            return;
        // The lists are those of the document validated last: a DTD that
        // declares no entity or notation empties its list, so that nothing
        // the document does not declare is offered.
        static const QList<arbolex::Entity *> noEntities;
        static const QList<arbolex::Notation *> noNotations;
        const std::shared_ptr<arbolex::DTD> dtd = d->getDTD();
        elementDialog->setEntity(dtd ? dtd->getEntities() : noEntities, dtd.get());
        elementDialog->setNotation(dtd ? dtd->getNotations() : noNotations);
    });
}

void Orvex::showDTDTree(const arbolex::DocumentRef &d, bool reportMalformed)
{
    onGui([this, d, reportMalformed] {
        ViewDTDDialog *window = viewMenu ? viewMenu->getViewDTDDialog() : nullptr;
        // Only an open DTD window is updated, and only for a document that names a DTD; the
        // location is resolved against the XML file's URL.
        if (!window || !window->isVisible() || d->getDTDURL().isNull())
            return;
        const QUrl location = FileMenu::resolveDTD(xman->getTop()->getURLXML(), d->getDTDURL());
        // An empty result means the DTD location could not be resolved; it is reported only when
        // asked.
        if (location.isEmpty()) {
            if (reportMalformed) {
                std::fputs("ERROR! : MalformedURLException\n", stderr);
                std::fflush(stderr);
            }
            return;
        }
        window->setDTD(d, location);
    });
}

void Orvex::setErrorMessage(const QList<arbolex::ErrorMsg> &errors)
{
    ErrorSound::play();
    // One write for the lot: a document may have hundreds of thousands.
    // The local 8-bit form on this platform is UTF-8.
    QByteArray lines;
    arbolex::ErrorMsg::appendUtf8Lines(errors, lines);
    std::fwrite(lines.constData(), 1, size_t(lines.size()), stdout);
    std::fflush(stdout);
    if (ErrorBox) {
        ErrorBox->setEditor(getMyEditor());
        ErrorBox->setErrorMsg(errors);
    }
    onGui([this] {
        // The validation tab comes to the front, so the errors are seen.
        if (tpResult)
            tpResult->setCurrentIndex(VALIDATION);
    });
}

void Orvex::setListFilter(bool declaresElements)
{
    onGui([this, declaresElements] {
        if (!elementDialog)
            return;
        // Without element declarations every element is offered. With them, TREE_MODE offers only
        // valid ones and DOC_MODE and DTD_MODE offer all; other modes keep the setting.
        if (!declaresElements) {
            elementDialog->setValidMode(ElementDialog::AllElement);
            return;
        }
        switch (getEditingMode()) {
        case TREE_MODE:
            elementDialog->setValidMode(ElementDialog::ValidElement);
            break;
        case DOC_MODE:
        case DTD_MODE:
            elementDialog->setValidMode(ElementDialog::AllElement);
            break;
        default:
            break;
        }
    });
}

void Orvex::setAttributeConstraint()
{
    onGui([this] {
        // The table takes the constraint that the parse result last stored in the record.
        if (attrTable)
            attrTable->setConstraint(xman->getTop()->getConstraint());
    });
}

void Orvex::initMemory()
{
    // The record and the tree belong to the GUI thread, whoever calls.
    onGui([this] {
        if (tocTree)
            tocTree->clearTree();
        XMLDocument *record = xman->getTop();
        record->setDocument(nullptr);
        // The tree's changed mark goes with the tree: no later save or
        // question counts edits that nothing holds any more.
        record->setUpdated(TREE_MODE, false);
        // Nor does the Interaction Manager show a node of it to edit.
        setEnableAttrTable(false);
        setEnablePCDATA(false);
        // The collection is asked for only after the tree, the document and the panes have let go.
        Util::gc();
    });
}

void Orvex::showAttributeTable(arbolex::Element *e, bool selectTab)
{
    // keep holds the element as an ElementRef while the closure waits.
    onGui([this, keep = arbolex::ElementRef(e), selectTab] {
        // Text typed for the node shown before goes into that node.
        if (contentDialog)
            contentDialog->commitShownContent();
        const int constraint = xman->getTop()->getConstraint();
        // The table is shown only under WFC or VC; any other constraint leaves it as it is, though
        // the status still changes.
        if (constraint == XMLDocument::WFC || constraint == XMLDocument::VC) {
            setEnableAttrTable(true);
            if (selectTab && tpResult)
                tpResult->setCurrentIndex(ATTRIBUTE);
            if (attrTable) {
                attrTable->setConstraint(constraint);
                // Under VC the definitions of the element's declaration, when
                // the DTD declares it.
                const arbolex::ElementDecl *decl = nullptr;
                if (constraint == XMLDocument::VC) {
                    const arbolex::DocumentRef doc = getDocument();
                    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
                    // Under VC the table gets the declared attribute definitions; an undeclared
                    // tag, a missing DTD or WFC gives it none.
                    decl = dtd && keep && keep->getTagName() ? dtd->findElementDecl(keep->getTagName()) : nullptr;
                }
                attrTable->setAttribute(keep.get(), decl ? &decl->getAttDefs() : nullptr);
            }
            // The attribute and content panes are never both on: showing one switches the other
            // off.
            setEnablePCDATA(false);
        }
        setStatus(QStringLiteral("orvex.status.edit.attribute"));
    });
}

void Orvex::showContent(arbolex::Element *e, bool selectTab)
{
    // A null element changes nothing, not even the status.
    if (!e)
        return;
    onGui([this, keep = arbolex::ElementRef(e), selectTab] {
        // Text typed for the node shown before goes into that node.
        if (contentDialog)
            contentDialog->commitShownContent();
        setEnablePCDATA(true);
        if (selectTab && tpResult)
            tpResult->setCurrentIndex(PCDATACONTENT);
        setPcdataContent(ContentDialog::contentOf(keep.get()));
        if (contentDialog)
            contentDialog->setContentNode(keep.get());
        setStatus(QStringLiteral("orvex.status.edit.pcdata"));
        setEnableAttrTable(false);
    });
}

void Orvex::setEnablePCDATA(bool enable)
{
    onGui([this, enable] {
        if (!pcdataContent)
            return;
        // Disabling detaches the node before the text is cleared, so the pane refers to no node
        // when it empties.
        if (!enable) {
            if (contentDialog)
                contentDialog->setContentNode(nullptr);
            pcdataContent->clear();
        }
        pcdataContent->setEnabled(enable);
        pcdataContent->setReadOnly(!enable);
    });
}

void Orvex::setEnableAttrTable(bool enable)
{
    onGui([this, enable] {
        // The table is cleared only when switching off; the tab itself is left to the content
        // dialog.
        if (!enable && attrTable)
            attrTable->clear();
        if (contentDialog)
            contentDialog->setEnableTab(enable);
    });
}
