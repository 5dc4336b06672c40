/*
 * Drives the File menu: seven command objects forward New, Open, Save, Save As, tag import and DTD
 * reload to one FileMenu controller. The controller owns a single file dialog made on first use,
 * while the chooser and the exit handler are process-wide and kept in function-local statics.
 * Before the document is replaced or the program ends, saveDirtyDocument reads a Forms snapshot of
 * the record (tree and text edits, whether they are in step, which tab is in front) and asks
 * through DocUpdateDialog, answering 1 to go on, 2 to stop, or the save mode it wrote. Loads and
 * saves are handed to the main class's IOMan, after waiting for it to be idle and stopping DTD
 * loads and any running validation. A DTD is read in two steps: prepareDTD parses only the
 * document type from the on-screen text and works out where the DTD is read from, then startDTD
 * starts the read into the editor and stores the DTD's place and type in the record.
 */
#include "app/file/FileMenu.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLInputScreen.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/IOMan.h"
#include "app/file/NewWizard.h"
#include "app/file/PrintMenu.h"
#include "arbolex/parser/Catalog.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"
#include "base/GuiThread.h"
#include "editor/LineSnapshot.h"
#include "editor/TextCanvas.h"
#include "gui/ElementDialog.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

// The chooser for the whole process, built on the first call, so setChooser and ScopedChooser work
// before any FileMenu exists; while empty, the real dialog is shown.
FileMenu::Chooser &chooserRef()
{
    static FileMenu::Chooser chooser;
    return chooser;
}

// The exit handler, process-wide like the chooser; while empty, QUIT leaves the event loop with
// QCoreApplication::exit.
FileMenu::ExitHandler &exitRef()
{
    static FileMenu::ExitHandler handler;
    return handler;
}

// Looks key up in the program's message table, filling up to three arguments; the fourth slot is
// always left empty.
QString message(const char *key, const QVariant &a0 = QVariant(), const QVariant &a1 = QVariant(),
                const QVariant &a2 = QVariant())
{
    return OrvexResource::getMessage(OrvexResource::ORVEX, QString::fromLatin1(key), a0, a1, a2, QVariant());
}

// Writes a line to standard output and flushes at once, so it appears even when output is
// buffered.
void printLine(const char *text)
{
    std::puts(text);
    std::fflush(stdout);
}

// Name filters chooseFile offers, each followed by ALL_FILTER so any file can still be picked.
const QString XML_FILTER = QStringLiteral("XML documents (*.xml)");
const QString XML_DTD_FILTER = QStringLiteral("XML documents and DTDs (*.xml *.dtd)");
const QString DTD_FILTER = QStringLiteral("DTDs (*.dtd)");
const QString ALL_FILTER = QStringLiteral("All files (*)");

} // namespace

// --- Commands ---

FileMenu::NewAction::NewAction(FileMenu *f) : Action(newAction, f), fileMenu(f) {}

void FileMenu::NewAction::actionPerformed(const QString &)
{
    // 2 means the user cancelled or a save failed; 1 or a save mode lets the document be replaced.
    if (fileMenu->saveDirtyDocument() == 2)
        return;
    fileMenu->newDocument();
}

FileMenu::NewWizardAction::NewWizardAction(FileMenu *f) : Action(newwizardAction, f), fileMenu(f) {}

void FileMenu::NewWizardAction::actionPerformed(const QString &)
{
    printLine("New with DTD!");
    if (fileMenu->saveDirtyDocument() == 2)
        return;
    fileMenu->showNewWizard();
}

FileMenu::OpenAction::OpenAction(FileMenu *f) : Action(openAction, f), fileMenu(f) {}

void FileMenu::OpenAction::actionPerformed(const QString &)
{
    Orvex *orvex = fileMenu->orvex;
    if (fileMenu->saveDirtyDocument() == 2)
        return;
    // Empty when the dialog was cancelled, otherwise an absolute path; each failed check becomes a
    // status message keyed by name, with the path as argument.
    const QString file = fileMenu->showFileDialog(LOAD);
    const QFileInfo info(file);
    if (file.isEmpty())
        orvex->setStatus(QStringLiteral("orvex.msg.file.not.selected"));
    else if (!info.exists())
        orvex->setStatus(QStringLiteral("orvex.msg.file.notfound"), file);
    else if (!info.isFile())
        orvex->setStatus(QStringLiteral("orvex.msg.file.not.regular"), file);
    else
        fileMenu->openFile(file);
    // Focus goes back to the main window whether or not a file was opened.
    if (QMainWindow *frame = orvex->getFrame())
        frame->setFocus();
}

FileMenu::SaveAction::SaveAction(FileMenu *f) : Action(saveAction, f), fileMenu(f) {}

void FileMenu::SaveAction::actionPerformed(const QString &)
{
    fileMenu->save();
}

FileMenu::SaveAsAction::SaveAsAction(FileMenu *f) : Action(saveasAction, f), fileMenu(f) {}

void FileMenu::SaveAsAction::actionPerformed(const QString &)
{
    // Save As stops, like Save, while the sub-document editor holds edits not yet applied.
    if (fileMenu->stopsForSubDocument())
        return;
    // overOwnFile is false because the new file holds nothing of its own, so only the other form's
    // edits can make confirmSave ask; an answer of 1 or 2 writes nothing.
    const int mode = fileMenu->confirmSave(fileMenu->getSaveMode(), false);
    if (mode == TREESAVE || mode == DOCSAVE)
        fileMenu->saveAs(mode, SAVEAS);
}

FileMenu::ImportTagAction::ImportTagAction(FileMenu *f) : Action(importTagAction, f), fileMenu(f) {}

void FileMenu::ImportTagAction::actionPerformed(const QString &)
{
    fileMenu->importTagNames();
}

FileMenu::ReloadDTDAction::ReloadDTDAction(FileMenu *f) : Action(reloadDTDAction, f), fileMenu(f) {}

void FileMenu::ReloadDTDAction::actionPerformed(const QString &)
{
    fileMenu->reloadDTD();
}

// --- The controller ---

FileMenu::FileMenu(Orvex *o) : QObject(o), orvex(o), currentDirectory(QDir::currentPath())
{
    // Each command keeps a pointer back to this controller and calls into it.
    fileActions = {new NewAction(this),    new NewWizardAction(this), new OpenAction(this),
                   new SaveAction(this),   new SaveAsAction(this),    new ImportTagAction(this),
                   new ReloadDTDAction(this)};
    // The print menu gets a back pointer so its commands can reach the file controller.
    printMenu = new PrintMenu(o);
    printMenu->fileMenu = this;
}

FileMenu::~FileMenu() = default;

QList<Action *> FileMenu::getActions()
{
    // A file command wins over a print command of the same name.
    return Editor::mergeActions(printMenu->getActions(), fileActions);
}

// Replaces the chooser with no restore; ScopedChooser is the form that puts the previous one back.
void FileMenu::setChooser(Chooser chooser)
{
    chooserRef() = std::move(chooser);
}

// The current chooser is moved out before the new one goes in, so nested scopes restore in reverse
// order.
FileMenu::ScopedChooser::ScopedChooser(Chooser chooser) : m_previous(std::move(chooserRef()))
{
    chooserRef() = std::move(chooser);
}

FileMenu::ScopedChooser::~ScopedChooser()
{
    chooserRef() = std::move(m_previous);
}

QString FileMenu::choose(QFileDialog &dialog)
{
    // A non-empty std::function tests true, and the test chooser then answers instead of the
    // dialog.
    if (const Chooser &chooser = chooserRef())
        return chooser(dialog);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.selectedFiles().value(0);
    return QString();
}

void FileMenu::setExitHandler(ExitHandler handler)
{
    exitRef() = std::move(handler);
}

// --- The file dialog ---

QFileDialog *FileMenu::getFileDialog()
{
    // fileDialog is a QPointer, so a dialog deleted elsewhere reads as null and a new one is made
    // here.
    if (!fileDialog) {
        // The dialog is parented to the main window when there is one.
        fileDialog = new QFileDialog(orvex ? orvex->getFrame() : nullptr, QStringLiteral("*.xml"));
        // currentDirectory is the working directory at construction; m_lastDirectory overrides it
        // once a choice has been made.
        fileDialog->setDirectory(currentDirectory);
    }
    return fileDialog;
}

QString FileMenu::showFileDialog(int kind)
{
    // Off the GUI thread the work goes through GuiThread::call; chosen is read right after, so the
    // call is relied on to run the lambda to its end before returning.
    if (!GuiThread::isGuiThread()) {
        QString chosen;
        GuiThread::call([&] { chosen = chooseFile(kind); });
        return chosen;
    }
    return chooseFile(kind);
}

QString FileMenu::chooseFile(int kind)
{
    QFileDialog *dialog = getFileDialog();
    const char *titleKey = nullptr;
    QStringList filters;
    QString suffix;
    // Kinds that write a file use a save dialog that accepts a name not yet on disk; the load
    // kinds accept existing files only.
    bool save = true;
    switch (kind) {
    case NEW:
        titleKey = "orvex.text.new";
        filters = {XML_FILTER, ALL_FILTER};
        suffix = QStringLiteral("xml");
        break;
    case LOAD:
        titleKey = "orvex.text.open";
        filters = {XML_FILTER, ALL_FILTER};
        save = false;
        break;
    // SAVE and SAVEAS share the value 3, so save() naming an untitled document lands here with the
    // Save As title.
    case SAVEAS:
        titleKey = "orvex.text.saveas";
        filters = {XML_FILTER, ALL_FILTER};
        suffix = QStringLiteral("xml");
        break;
    case LOADALL:
        titleKey = "orvex.text.import.tag";
        filters = {XML_DTD_FILTER, ALL_FILTER};
        save = false;
        break;
    case SAVEDTD:
        titleKey = "orvex.text.saveas";
        filters = {DTD_FILTER, ALL_FILTER};
        suffix = QStringLiteral("dtd");
        break;
    // An unknown kind keeps the previous title, filters and suffix, and because save stays true
    // the dialog opens in save mode.
    default:
        // Title and filters stay as they were.
        break;
    }
    if (titleKey) {
        // A null title, meaning no message for the key, keeps the title already shown.
        const QString title = OrvexResource::getMessage(QString::fromLatin1(titleKey));
        if (!title.isNull())
            dialog->setWindowTitle(title);
        dialog->setNameFilters(filters);
        // The dialog adds the suffix to a typed name without one, so for NEW a typed name of notes
        // becomes notes.xml; LOAD and LOADALL set an empty suffix, so nothing is added.
        dialog->setDefaultSuffix(suffix);
    }
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The choice starts where the last one was made, from an empty name:
    // nothing typed or chosen before is proposed again (an unreadable file
    // to save over, a DTD's path that a typed name would be appended to).
    if (!m_lastDirectory.isEmpty())
        dialog->setDirectory(m_lastDirectory);
    clearFileName(dialog);

    QString chosen;
    // A test chooser gets the fully configured dialog, so it can check filters and modes.
    if (const Chooser &chooser = chooserRef())
        chosen = chooser(*dialog);
    else if (dialog->exec() == QDialog::Accepted)
        chosen = dialog->selectedFiles().value(0);
    // Nothing of the dialog stays on screen once it is closed.
    closeCompletion(dialog);

    // The main window is repainted once the modal dialog closes, through the view menu when there
    // is one, else by a plain update.
    if (orvex && orvex->viewMenu)
        orvex->viewMenu->redrawOrvex();
    else if (QMainWindow *frame = orvex ? orvex->getFrame() : nullptr)
        frame->update();
    if (chosen.isEmpty())
        return QString();
    const QFileInfo info(chosen);
    // Remembered for the next dialog of any kind: choosing /home/u/doc/a.xml makes the next dialog
    // open in /home/u/doc.
    m_lastDirectory = info.absolutePath();
    // Always absolute, so callers never get a path relative to the process's working directory.
    return info.absoluteFilePath();
}

void FileMenu::clearFileName(QFileDialog *dialog)
{
    // Qt ignores an empty name given to selectFile: its own dialog's name
    // field and the selection of its file lists are emptied here.
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
    // Each item view found in the dialog has its selection cleared; views without a selection
    // model are skipped.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    }
}

void FileMenu::closeCompletion(QFileDialog *dialog)
{
    // A completion list still open when the name was confirmed with Enter
    // outlives the dialog: it would cover the window and take the next key.
    for (QCompleter *completer : dialog->findChildren<QCompleter *>()) {
        // Only the popup is hidden; the completer stays for the next time the dialog is shown.
        if (QAbstractItemView *list = completer->popup())
            list->hide();
    }
}

// --- New, Open, import, reload ---

void FileMenu::stopValidationOfReplaced()
{
    // A validation still running is of the text being replaced: the tree it
    // ends with is not the next document's.
    if (orvex->valMenu && orvex->valMenu->isRunning())
        orvex->valMenu->stopValidation();
}

void FileMenu::newDocument()
{
    // Waiting first lets a save of the old document finish before its record is reset; DTD loads
    // are stopped so none writes into the fresh editor.
    if (IOMan *io = orvex->ioMan) {
        io->waitForIdle();
        io->stopDTDLoads();
    }
    stopValidationOfReplaced();
    // The top record is reset, then the tree tab is disabled, since the new document has no parsed
    // tree yet, and the text tab is brought forward.
    orvex->xman->getTop()->initNewFile();
    orvex->setEnableTab(Editor::TREE_MODE, false);
    orvex->changeEditingMode(Editor::DOC_MODE);
    if (QMainWindow *frame = orvex->getFrame())
        frame->setFocus();
    orvex->focusSourceView();
}

void FileMenu::openFile(const QString &file)
{
    IOMan *io = orvex->ioMan;
    // Without an IO manager nothing can be loaded, and the record is left untouched.
    if (!io)
        return;
    // A load or save still under way finishes before the record changes.
    io->waitForIdle();
    io->stopDTDLoads();
    stopValidationOfReplaced();
    XMLDocument *record = orvex->xman->getTop();
    // The record is reset and named after the file before the load starts, so whatever the load
    // reports goes against the new name.
    record->initNewFile();
    record->setURLXML(Util::file2URL(file));
    // Listeners are taken off the editor before the new text arrives, and the DTD tab stays
    // disabled until a DTD is read for this document.
    orvex->removeAllListeners(orvex->getEditor());
    orvex->setEnableTab(Editor::DTD_MODE, false);
    // The load goes through IOMan; this method does not wait for it.
    io->load(orvex, file, orvex->getMyEditor());
}

void FileMenu::showNewWizard()
{
    // The wizard is modal and lives on the stack: showPage prepares its page, and exec returns
    // when it is closed.
    NewWizard wizard(orvex->getFrame(), orvex, this);
    wizard.showPage();
    wizard.exec();
}

arbolex::DocumentRef FileMenu::importTag(const QUrl &url)
{
    // Without a validation menu nothing can parse the file, and a null document is returned.
    return orvex->valMenu ? orvex->valMenu->importTag(url) : nullptr;
}

void FileMenu::importTagNames()
{
    XMLDocument *record = orvex->xman->getTop();
    // The command does nothing while the record's constraint is VC.
    if (record->getConstraint() == XMLDocument::VC)
        return;
    const QString file = showFileDialog(LOADALL);
    // A cancelled dialog and a path that is not a regular file both end here; the message prints
    // null for a cancel.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        std::fprintf(stderr, "No such file: %s\n", file.isEmpty() ? "null" : qPrintable(file));
        std::fflush(stderr);
        return;
    }
    arbolex::DocumentRef d = importTag(Util::file2URL(file));
    if (d) {
        // The parsed names are appended to the record's imported list, then the element dialog
        // shows all elements so they appear.
        record->getImportedNames().append(d->getTagNames());
        if (ElementDialog *components = orvex->getElementDialog())
            components->showAllElement();
    }
    // The reference is dropped before Util::gc, so the parsed document is no longer held while
    // memory is reclaimed.
    d = nullptr;
    Util::gc();
}

void FileMenu::reloadDTD()
{
    XMLDocument *record = orvex->xman->getTop();
    StatusBar *bar = orvex->getStatusBar();
    // An unnamed document has no URL to resolve a relative DTD reference against, so the user is
    // told to save first.
    if (record->isNoname()) {
        if (bar)
            bar->setMessage(SAVE_BEFORE_RELOAD);
        return;
    }
    DTDLoad load;
    // prepareDTD reports its own failures, so nothing more is shown here.
    if (!prepareDTD(record->getURLXML(), load))
        return;
    // The DTD tab is brought forward and enabled to receive the text startDTD loads.
    record->loadDTD = true;
    // The DTD window shows the DTD read before: the next validation shows
    // the one read now.
    if (ViewDTDDialog *window = orvex->viewMenu ? orvex->viewMenu->getViewDTDDialog() : nullptr)
        window->clearTree();
    orvex->changeEditingMode(Editor::DTD_MODE);
    orvex->setEnableTab(Editor::DTD_MODE, true);
    if (QPlainTextEdit *area = orvex->getEditor())
        area->setFocus();
    if (bar)
        bar->setMessage(DTD_READ);
    startDTD(load);
}

// --- The DTD text ---

QUrl FileMenu::resolveDTD(const QUrl &document, const QString &reference, QString *why)
{
    // A blank reference names no DTD and gives an empty URL, with no reason put in why.
    if (reference.trimmed().isEmpty())
        return QUrl();
    // resolved as the parse resolves it, so that the DTD shown is the one
    // read, and refused as the parse refuses it: a URL that is not valid
    // (QUrl takes a host it refuses for none) or that a read would cut
    // short
    const QString uri =
        arbolex::resolvedSystemId(reference, document.isEmpty() ? QString() : arbolex::uriText(document));
    // When resolution comes back empty, the fault check runs on the escaped raw reference, so a
    // bad reference still gets a reason.
    if (const QString fault = arbolex::referenceFault(uri.isEmpty() ? arbolex::escapedSystemId(reference) : uri);
        !fault.isEmpty()) {
        if (why)
            *why = fault;
        return QUrl();
    }
    // Nothing resolved and no fault found: an empty URL, with why left as it was.
    if (uri.isEmpty())
        return QUrl();
    const QUrl url = arbolex::urlOfReference(uri);
    // A URL that QUrl still finds invalid is returned empty too, without a reason.
    return url.isValid() ? url : QUrl();
}

bool FileMenu::loadDTD(const QUrl &documentUrl)
{
    // The record, the DTD tab and the memory reset belong to the GUI
    // thread; what runs there is cheap (the document type of the text on
    // screen and the start of the load).
    if (!GuiThread::isGuiThread())
        return GuiThread::call<bool>([this, documentUrl] { return loadDTD(documentUrl); });
    DTDLoad load;
    if (!prepareDTD(documentUrl, load))
        return false;
    startDTD(load);
    return true;
}

bool FileMenu::prepareDTD(const QUrl &documentUrl, DTDLoad &load)
{
    using namespace arbolex;
    StatusBar *bar = orvex->getStatusBar();
    // Messages go to the status bar only when there is one.
    const auto status = [bar](const QString &text) {
        if (bar)
            bar->setMessage(text);
    };

    // The document type as the text on screen names it, not the file.
    TextCanvas *view = orvex->getMyEditor();
    // The editor's current lines are parsed, not the file on disk, so unsaved edits to the
    // document type count; without an editor an empty snapshot is parsed.
    const LineSnapshot lines = view ? view->snapshot() : LineSnapshot();
    XMLInputScreen in(lines, view && view->model().getFormat().finalLineEnd);
    DocumentRef d = makeRef<Document>(std::make_shared<ElementViewFactory>());
    Document::setLanguage(Orvex::lang);
    d->setFullParse(true);
    // The document URL is the base, so a relative DTD reference resolves against it; the parse
    // stops at the document type and not on errors.
    d->setBaseURL(documentUrl);
    d->setIgnoreCase(false);
    d->setStopOnError(false);
    d->setDocTypeOnly(true);
    bool read = false;
    try {
        d->parseDocType(in);
        read = true;
    } catch (const DTDErrorException &e) {
        // A missing DTD and an unsaved document get a message box, other DTD errors only a status
        // line; memory is reset after any DTD error and after running out of memory, but not after
        // other exceptions.
        if (e.getKind() == DTDErrorException::NOT_FOUND)
            Util::showMessageBox(orvex, DTD_NOT_FOUND);
        else if (e.getKind() == DTDErrorException::SAVE_FIRST)
            Util::showMessageBox(orvex, SAVE_BEFORE_VALIDATING);
        else
            status(CANNOT_READ_DTD);
        orvex->initMemory();
    } catch (const std::bad_alloc &) {
        orvex->setMessage(QStringLiteral("orvex.msg.parsing.outofmemory"));
        status(CANNOT_READ_DTD);
        orvex->initMemory();
    } catch (const std::exception &) {
        status(CANNOT_READ_DTD);
    }
    // Tag names collected by the parse are cleared whether or not it succeeded.
    Name::clearTagNames();
    if (!read)
        return false;

    // The area shows nothing of an earlier DTD, and no earlier load adds to it.
    if (IOMan *io = orvex->ioMan)
        io->stopDTDLoads();
    QPlainTextEdit *area = orvex->getEditor();
    // The clear runs on the GUI thread however prepareDTD was reached.
    GuiThread::call([area] {
        if (area)
            Util::clearEditor(area->document());
    });

    const QString reference = d->getDTDURL();
    // A document type with no system identifier leaves nothing to read, and the area stays
    // cleared.
    if (reference.trimmed().isEmpty()) {
        std::fputs("DTD 문서를 읽을수 없습니다.\n", stderr);
        status(message("orvex.msg.dtd.none"));
        return false;
    }
    QString why;
    load.dtd = resolveDTD(documentUrl, reference, &why);
    // An invalid URL and an empty one both fail; a reason that resolveDTD put in why goes into the
    // status text.
    if (!load.dtd.isValid() || load.dtd.isEmpty()) {
        status(why.isEmpty() ? CANNOT_READ_DTD : FileIOThread::dtdNotRead(why));
        return false;
    }
    load.docType = d->getDocType();
    load.publicId = d->getDTDPublicId();
    // The text shown is the DTD the parse reads: the system catalog's copy
    // when it knows the public identifier or the location (the public
    // identifier is asked first), else the file or the http resource named.
    load.from = Catalog::resolve(load.publicId, load.dtd.toString(QUrl::FullyEncoded));
    if (load.from.isEmpty())
        load.from = load.dtd;
    return true;
}

void FileMenu::startDTD(const DTDLoad &load)
{
    XMLDocument *record = orvex->xman->getTop();
    QPlainTextEdit *area = orvex->getEditor();
    IOMan *io = orvex->ioMan;
    QString path;
    QString why;
    // A local path is read as a file and an http URL over the network, both only when there is an
    // IO manager; anything else gets a status message alone.
    if (arbolex::localPathOf(load.from, path, &why)) {
        printLine("local file에서 읽어와야 한다.");
        if (io)
            io->load(orvex, path, area, true);
    } else if (arbolex::isHttpUrl(load.from)) {
        printLine("Network에서 읽어와야 한다.");
        if (io)
            io->load(orvex, load.from, area, true);
    } else if (StatusBar *bar = orvex->getStatusBar()) {
        // a file: URL says why it names no file here; any other scheme is
        // not read
        bar->setMessage(load.from.isLocalFile() ? FileIOThread::dtdNotRead(why)
                                                : message("orvex.msg.dtd.scheme", arbolex::shownUrl(load.dtd)));
    }
    // The record takes the DTD's place and document type even when no load was started, as for an
    // unsupported scheme.
    record->setURLDTD(load.dtd, load.publicId);
    record->setDocType(load.docType);
}

// --- Saving ---

FileMenu::Forms FileMenu::getForms() const
{
    XMLDocument *record = orvex->xman->getTop();
    Forms f;
    // Every tree fact needs a parsed document: without one, treeEdits, treeBehind and inStep are
    // false and lastSaved is DOCSAVE.
    f.hasTree = orvex->getDocument() != nullptr;
    f.treeEdits = f.hasTree && record->isUpdated(Editor::TREE_MODE);
    f.textEdits = record->isUpdated(Editor::DOC_MODE);
    f.treeBehind = f.hasTree && record->lacksSavedEdits(Editor::TREE_MODE);
    f.textBehind = record->lacksSavedEdits(Editor::DOC_MODE);
    f.inStep = f.hasTree && record->isInStep();
    f.treeInFront = orvex->isTreeMode();
    // The tree counts as last saved only while a tree still exists.
    f.lastSaved = record->lastSavedForm() == Editor::TREE_MODE && f.hasTree ? TREESAVE : DOCSAVE;
    return f;
}

int FileMenu::saveModeFor(const Forms &f)
{
    // With no tree, or a tree in step with the text, the text is written whatever tab is in front.
    if (!f.hasTree || f.inStep)
        return DOCSAVE;
    const int front = f.treeInFront ? TREESAVE : DOCSAVE;
    const int other = f.treeInFront ? DOCSAVE : TREESAVE;
    const auto edits = [&f](int mode) { return mode == TREESAVE ? f.treeEdits : f.textEdits; };
    // With the structure tab in front, the tree unedited and the text edited, front is TREESAVE
    // with no edits and other is DOCSAVE with edits, so DOCSAVE; with neither edited, the form
    // last saved wins.
    if (edits(front))
        return front;
    if (edits(other))
        return other;
    return f.lastSaved;
}

bool FileMenu::mustAsk(const Forms &f, int mode, bool overOwnFile)
{
    // Writing the tree asks when out-of-step text edits would be overwritten, or when over its own
    // file the file holds edits the tree lacks; DOCSAVE is the mirror. TREESAVE with edited text
    // not in step gives true.
    if (mode == TREESAVE)
        return (f.textEdits && !f.inStep) || (overOwnFile && f.treeBehind);
    return (f.treeEdits && !f.inStep) || (overOwnFile && f.textBehind);
}

int FileMenu::getSaveMode() const
{
    return saveModeFor(getForms());
}

void FileMenu::saveXMLDocument(int mode)
{
    // Saves asynchronously to the record's own URL.
    saveXMLDocument(mode, orvex->xman->getTop()->getURLXML(), true);
}

void FileMenu::saveXMLDocument(int mode, const QUrl &url)
{
    saveXMLDocument(mode, url, true);
}

bool FileMenu::saveXMLDocument(int mode, const QUrl &url, bool async)
{
    // naming false keeps the record's name; only saveAs passes true.
    return saveTo(mode, url, async, false);
}

bool FileMenu::saveTo(int mode, const QUrl &url, bool async, bool naming)
{
    // Any value other than the two save modes, such as 1 or 2 from a question, writes nothing.
    if (mode != TREESAVE && mode != DOCSAVE)
        return false;
    IOMan *io = orvex->ioMan;
    if (!io)
        return false;
    QString file;
    // Only URLs that map to a local path are written; any other gets a status text and a message
    // box.
    if (!arbolex::localPathOf(url, file)) {
        if (StatusBar *bar = orvex->getStatusBar())
            bar->setMessage(FileIOThread::SAVE_FAILED);
        Util::showMessageBox(orvex, message("orvex.msg.save.not.local", arbolex::shownUrl(url)));
        return false;
    }
    if (mode == TREESAVE) {
        // A tree save writes the parsed document and passes naming on; a text save writes the
        // editor's content without it.
        const arbolex::DocumentRef document = orvex->getDocument();
        if (!document) {
            Util::showMessageBox(orvex, message("orvex.msg.save.no.tree"));
            return false;
        }
        return io->save(orvex, file, document, async, naming);
    }
    return io->save(orvex, file, orvex->getMyEditor(), async);
}

bool FileMenu::saveAs(int mode, int kind, bool async)
{
    // Checked before the dialog, so no name is asked for that could not be used.
    if (mode == TREESAVE && !orvex->getDocument()) {
        Util::showMessageBox(orvex, message("orvex.msg.save.no.tree"));
        return false;
    }
    const QString file = showFileDialog(kind);
    if (file.isEmpty())
        return false;
    // The record takes the new name once the file is written.
    return saveTo(mode, QUrl::fromLocalFile(file), async, true);
}

void FileMenu::save()
{
    if (stopsForSubDocument())
        return;
    XMLDocument *record = orvex->xman->getTop();
    // noname also makes overOwnFile false, since no file exists whose newer edits could be lost.
    const bool noname = record->isNoname();
    const int mode = confirmSave(getSaveMode(), !noname);
    if (mode != TREESAVE && mode != DOCSAVE)
        return;
    if (noname)
        saveAs(mode, SAVE);
    else
        saveXMLDocument(mode);
}

QString FileMenu::documentName() const
{
    const QUrl url = orvex->xman->getTop()->getURLXML();
    // An untitled document gets the table's untitled text, any other the file name of its URL in
    // displayable form.
    return url.isEmpty() ? message("orvex.text.untitled") : arbolex::shownText(url.fileName());
}

QString FileMenu::conflictText(int mode, const Forms &f) const
{
    const QString tree = message("orvex.text.save.form.tree");
    const QString text = message("orvex.text.save.form.text");
    const QString saved = mode == TREESAVE ? tree : text;
    const QString other = mode == TREESAVE ? text : tree;
    const bool otherEdits = mode == TREESAVE ? f.textEdits : f.treeEdits;
    // Two wordings: the other form holds different edits (differ), or the save will overwrite it
    // (overwrites).
    if (otherEdits && !f.inStep)
        return message("orvex.msg.save.differ", saved, other);
    return message("orvex.msg.save.overwrites", saved, other);
}

int FileMenu::confirmSave(int mode, bool overOwnFile)
{
    const Forms f = getForms();
    // When no question is needed the proposed mode comes back unchanged.
    if (!mustAsk(f, mode, overOwnFile))
        return mode;
    DocUpdateDialog::Request r;
    r.owner = orvex;
    r.proposed = mode;
    // Without a tree only the text can be written, so the message names the text as the form kept.
    if (f.hasTree) {
        // Both forms can be written: the user picks the one the file keeps.
        r.chooseAtOnce = true;
        r.message = message("orvex.msg.save.choose", documentName(), conflictText(mode, f));
    } else {
        r.message = message("orvex.msg.save.confirm", documentName(), conflictText(mode, f),
                            message("orvex.text.save.form.text"));
    }
    return DocUpdateDialog::ask(r);
}

// --- The unsaved-changes question ---

int FileMenu::saveDirtyDocument()
{
    // Both short forms ask as before replacing the document.
    return saveDirtyDocument(false, true);
}

int FileMenu::saveDirtyDocument(bool async)
{
    return saveDirtyDocument(async, true);
}

int FileMenu::saveDirtyDocument(bool, bool replacing)
{
    // Text waiting in the sub-document editor is neither saved nor dropped
    // behind a question about the tree.
    if (stopsForSubDocument())
        return 2;
    // A save still under way decides first what is left unsaved. The save
    // made here always ends before the answer: the caller goes on to
    // replace or close the document.
    if (IOMan *io = orvex->ioMan)
        io->waitForIdle();
    // The forms are read only after the wait, so a save that just finished counts.
    const Forms f = getForms();
    // Only edits the file lacks are asked about.
    if (!f.treeEdits && !f.textEdits)
        return 1;
    int mode = saveModeFor(f);
    // The proposed form must hold edits: in step with only the tree edited, saveModeFor gives
    // DOCSAVE, which is switched to TREESAVE here.
    if (!(mode == TREESAVE ? f.treeEdits : f.textEdits))
        mode = mode == TREESAVE ? DOCSAVE : TREESAVE;
    return askAndSave(mode, f, replacing ? "orvex.msg.save.dirty" : "orvex.msg.save.dirty.quit");
}

int FileMenu::saveDirtyTree()
{
    if (stopsForSubDocument())
        return 2;
    if (IOMan *io = orvex->ioMan)
        io->waitForIdle();
    const Forms f = getForms();
    // Text edits alone do not trigger this question, since the text is kept.
    if (!f.treeEdits)
        return 1;
    // The text stays in memory: only the tree's edits are asked about, and
    // Yes writes the tree, never the text in its place.
    return askAndSave(TREESAVE, f, "orvex.msg.save.dirty.free", false);
}

bool FileMenu::stopsForSubDocument() const
{
    // Nothing stops without a validation menu or a sub-document dialog.
    SubDocDialog *subDocument = orvex->valMenu ? orvex->valMenu->subDocDialog.data() : nullptr;
    return subDocument && subDocument->stopsForUnappliedEdits();
}

int FileMenu::askAndSave(int mode, const Forms &f, const char *key, bool offerChoice)
{
    XMLDocument *record = orvex->xman->getTop();
    DocUpdateDialog::Request r;
    r.owner = orvex;
    r.proposed = mode;
    // The choice between forms is offered only when a tree exists and writing mode needs asking.
    r.choice = offerChoice && f.hasTree && mustAsk(f, mode);
    r.message = unsavedChangesQuestion(mode, f, key, r.choice);
    const int answer = DocUpdateDialog::ask(r);
    // 1 passes through; any other answer that is not a save mode becomes 2.
    if (answer != TREESAVE && answer != DOCSAVE)
        return answer == 1 ? 1 : 2;
    // These saves are synchronous, so the file is written before the caller replaces or closes the
    // document; an unnamed one gets the NEW dialog, and cancelling it gives 2.
    const bool saved = record->isNoname() ? saveAs(answer, NEW, false)
                                          : saveTo(answer, record->getURLXML(), false, false);
    return saved ? answer : 2;
}

QString FileMenu::unsavedChangesQuestion(int mode, const Forms &f, const char *key, bool offerChoice) const
{
    const QString form = message(mode == TREESAVE ? "orvex.text.save.form.tree" : "orvex.text.save.form.text");
    QString question = message(key, documentName(), form);
    // The conflict text is added only when writing mode needs asking; the both-forms hint also
    // needs a choice offered, a tree, and other edits not in step.
    if (mustAsk(f, mode)) {
        const bool otherEdits = mode == TREESAVE ? f.textEdits : f.treeEdits;
        question += u'\n' + conflictText(mode, f);
        if (offerChoice && otherEdits && f.hasTree && !f.inStep)
            question += u' ' + message("orvex.msg.save.dirty.both");
    }
    return question;
}

// --- Quitting ---

void FileMenu::QUIT()
{
    // A second quit while waiting for IO is ignored, so only one idle handler is connected.
    if (m_quitting)
        return;
    IOMan *io = orvex->ioMan;
    if (io && io->isBusy()) {
        // The window keeps working; the question comes once the file is written.
        m_quitting = true;
        if (StatusBar *bar = orvex->getStatusBar())
            bar->setMessage(message("orvex.msg.quit.waiting"));
        // Single-shot: on the first idle signal the handler clears the flag and tries again, and
        // can wait again if IO is busy once more.
        connect(
            io, &IOMan::idle, this,
            [this] {
                m_quitting = false;
                QUIT();
            },
            Qt::SingleShotConnection);
        return;
    }
    // replacing false picks the quitting wording; 2 keeps the program running.
    if (saveDirtyDocument(false, false) == 2)
        return;
    // DTD loads are stopped so none is left running while the program ends.
    if (io)
        io->stopDTDLoads();
    // Status 0 goes to the test handler when one is set, else to the event loop.
    if (const ExitHandler &handler = exitRef())
        handler(0);
    else
        QCoreApplication::exit(0);
}
