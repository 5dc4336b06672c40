/*
 * Runs the validation commands: a parse of the screen text or of a file into a new document, put
 * into the window on the GUI thread, plus tree-to-text conversion and validity marks on children.
 * The command objects only check preconditions and call ValMenu, which takes a Request from the
 * GUI objects and starts a worker that calls runParse. The worker posts the Outcome back to
 * arrived, which holds it while a file load is pending; conclude then calls finish to install the
 * tree through applyFile or applyScreen. The worker whose tree was taken stays parked until the
 * next tree replaces it. Any tree that goes out of use is dropped on a low-priority thread by
 * releaseDocument. The parseXML* and importTag variants do the same work synchronously, using
 * apply to reach the GUI thread.
 */
#include "validate/ValMenu.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QThread>

#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLInputScreen.h"
#include "app/XMLOutputString.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "app/file/WellFormedGuard.h"
#include "arbolex/om/ElementEnumeration.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "base/GuiThread.h"
#include "editor/LineMan.h"
#include "editor/TextCanvas.h"
#include "editor/TextFile.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/FindResultTable.h"
#include "gui/ListErrorBox.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "validate/DTDErrorDialog.h"
#include "validate/GenerateDTDDialog.h"
#include "validate/SubDocDialog.h"

#include <cstdio>
#include <exception>
#include <new>

using arbolex::DocumentRef;

namespace {

// Message key for the failed-validation status, set by reportFailure, applyScreen2 and finish.
const QString VAL_FAIL = QStringLiteral("orvex.msg.val.fail");

// The document (the node above the root) that node belongs to, if any.
const arbolex::Element *documentOf(const arbolex::Element *node)
{
    // Follows parent links to the topmost node and returns it only if it is the DOCUMENT node; a
    // null node, or a detached subtree topped by an ordinary element, gives null.
    const arbolex::Element *top = node;
    while (top && top->getParent())
        top = top->getParent();
    return top && top->getType() == arbolex::Element::DOCUMENT ? top : nullptr;
}

// Printed after every apply step, whether the parse succeeded or not.
void endOfParsing()
{
    std::puts("-- End of Parsing --");
    std::fflush(stdout);
}

} // namespace

// --- Commands ---

ValMenu::ValidateAction::ValidateAction(ValMenu *o) : ValidateAction(o, VALINSCREEN, QUrl(), false) {}

// The one-argument constructor delegates here with VALINSCREEN, an empty URL and ignoreError
// false, so the plain command validates the screen text.
ValMenu::ValidateAction::ValidateAction(ValMenu *o, int type, const QUrl &file, bool ignore)
    : Action(valAction, o), owner(o), openType(type), openFile(file), ignoreError(ignore)
{
}

void ValMenu::ValidateAction::actionPerformed(const QString &)
{
    Orvex *orvex = owner->orvex;
    // While a sub-document edit holds its lock, no validation starts: a note goes to standard
    // error and the LOCKED message box is shown.
    if (orvex->isSubDocumentLocked()) {
        std::fputs("SubDocument 편집중에서는 파싱이 되지 않도록 한다.\n", stderr);
        std::fflush(stderr);
        Util::showMessageBox(orvex, LOCKED);
        return;
    }
    XMLDocument *record = orvex->xman->getTop();
    // valWarning keeps the answer's WARNING_BIT, so a cleared bit stops later questions; the rest
    // of the answer equal to 1 cancels. For example, WARNING_BIT|1 cancels and still asks next
    // time.
    if (record->isCheckValidation() && owner->valWarning) {
        const int answer = Util::showAskWarningMessage(orvex, VAL_QUESTION, VAL_TITLE);
        owner->valWarning = (answer & MessageDialog::WARNING_BIT) != 0;
        if ((answer & ~MessageDialog::WARNING_BIT) == 1)
            return;
    }
    run();
}

// Returns as soon as the worker is started; the verdict arrives later through arrived.
void ValMenu::ValidateAction::run()
{
    owner->startValidation(openType, openFile, ignoreError);
}

ValMenu::StopValidateAction::StopValidateAction(ValMenu *o) : Action(stopvalAction, o), owner(o) {}

void ValMenu::StopValidateAction::actionPerformed(const QString &)
{
    // Clears the current run first, so an outcome that still arrives is ignored by finish.
    owner->stopValidation();
    // Stop ends whatever the window waits for, the DTD reads too.
    owner->orvex->stopDTDReads();
}

ValMenu::OpenValAction::OpenValAction(ValMenu *o) : Action(openvalAction, o), owner(o) {}

void ValMenu::OpenValAction::actionPerformed(const QString &)
{
    // An answer of 2 means the changed document was not dealt with, so nothing is replaced.
    if (owner->saveDirtyDocument() == 2)
        return;
    const QString file = owner->showFileDialog();
    // An empty name or a path that is not a regular file is reported on standard error ("null" for
    // an empty name) and nothing else changes.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        std::fprintf(stderr, "No such file: %s\n", file.isEmpty() ? "null" : qPrintable(file));
        std::fflush(stderr);
        return;
    }
    const QUrl url = Util::file2URL(file);
    Orvex *orvex = owner->orvex;
    XMLDocument *record = orvex->xman->getTop();
    // The record is reset and pointed at the new file before the parse starts, so the verdict
    // belongs to that URL.
    record->initNewFile();
    record->setURLXML(url);
    // Listeners are taken off while the file is read into the editor; load puts them back on both
    // its success and failure paths.
    orvex->removeAllListeners(orvex->getEditor());
    // Calls run directly, skipping the lock check and warning in actionPerformed; ignoreError is
    // true, so a tree with validity errors is kept.
    ValidateAction(owner, VALINFILE, url, true).run();
    // The verdict is the last word: it waits for the load beside it.
    const std::shared_ptr<Run> run = owner->parsingThread;
    run->waitsForLoad = true;
    // The DTD tab is switched off for the opened file.
    orvex->setEnableTab(Editor::DTD_MODE, false);
    // The callback runs only if the controller still exists when the load ends.
    QPointer<ValMenu> self(owner);
    owner->load(file, [self, run] {
        if (self)
            self->loadEnded(run);
    });
}

ValMenu::SubValidateAction::SubValidateAction(ValMenu *o) : Action(subvalAction, o), owner(o) {}

void ValMenu::SubValidateAction::actionPerformed(const QString &)
{
    // Does nothing when there is no element dialog.
    if (ElementDialog *components = owner->orvex->getElementDialog())
        components->editSubDocument();
}

ValMenu::GenDTDAction::GenDTDAction(ValMenu *o) : Action(dtdgenAction, o), owner(o) {}

void ValMenu::GenDTDAction::actionPerformed(const QString &)
{
    // With no document loaded, only the NO_DOCUMENT box is shown.
    const DocumentRef document = owner->orvex->getDocument();
    if (!document) {
        Util::showMessageBox(owner->orvex, NO_DOCUMENT);
        return;
    }
    owner->generateDTD(document);
}

ValMenu::Tree2DocAction::Tree2DocAction(ValMenu *o) : Action(tree2DocAction, o), owner(o) {}

void ValMenu::Tree2DocAction::actionPerformed(const QString &)
{
    owner->treeToDocument();
}

// --- The controller ---

ValMenu::ValMenu(Orvex *o) : QObject(o), orvex(o)
{
    // Each command gets this controller as its owner.
    valActions = {new ValidateAction(this), new StopValidateAction(this), new OpenValAction(this),
                  new SubValidateAction(this), new GenDTDAction(this), new Tree2DocAction(this)};
}

// A worker blocks on its park until released, so each is released before it is waited for. The
// parked worker goes first, then the load and release threads. Those already finished have deleted
// themselves, and their QPointer reads null. Then every active run gets a stop request and a
// release before any run is waited for.
ValMenu::~ValMenu()
{
    if (m_parked)
        m_parked->release();
    if (m_parkedThread) {
        m_parkedThread->wait();
        delete m_parkedThread;
    }
    for (const QPointer<QThread> &t : std::as_const(m_releasers)) {
        if (t) {
            t->wait();
            delete t;
        }
    }
    for (const std::shared_ptr<Run> &run : std::as_const(m_active)) {
        if (run->doc)
            run->doc->requestStop();
        // Its outcome will not be taken: the worker need not wait.
        run->park->release();
    }
    for (const std::shared_ptr<Run> &run : std::as_const(m_active)) {
        if (QThread *t = run->thread) {
            t->wait();
            delete t;
        }
    }
}

// finish removes a run from m_active when its outcome arrives, and stopValidation clears
// parsingThread, so either one makes this false.
bool ValMenu::isRunning() const
{
    return parsingThread && m_active.contains(parsingThread);
}

// Returns what the file commands answer; callers treat 2 as "do not go on".
int ValMenu::saveDirtyDocument()
{
    if (orvex->fileMenu)
        return orvex->fileMenu->saveDirtyDocument();
    // Without the file commands nothing can be saved: a changed document
    // is not replaced.
    XMLDocument *record = orvex->xman->getTop();
    // Example: a tree edit with no file commands gives 2, so OpenValAction stops; an unchanged
    // document gives 0.
    return record->isUpdated(Editor::TREE_MODE) || record->isUpdated(Editor::DOC_MODE) ? 2 : 0;
}

QString ValMenu::showFileDialog()
{
    // The file commands' LOAD dialog when present; otherwise a plain open dialog filtered to
    // *.xml.
    if (orvex->fileMenu)
        return orvex->fileMenu->showFileDialog(FileMenu::LOAD);
    return QFileDialog::getOpenFileName(orvex->getFrame(), OrvexResource::getMessage(QStringLiteral("orvex.text.open")),
                                        QString(), QStringLiteral("XML (*.xml)"));
}

void ValMenu::load(const QString &file, std::function<void()> ended)
{
    // When the IO manager exists, it does the reading and calls ended itself.
    if (orvex->ioMan) {
        orvex->ioMan->load(orvex, file, orvex->getMyEditor(), std::move(ended));
        return;
    }
    // Reads the file into the source view on a thread of its own, with
    // the status line's progress, then gives the panel its listeners back.
    TextCanvas *view = orvex->getMyEditor();
    StatusBar *bar = orvex->getStatusBar();
    // With no source view there is nothing to read: listeners come back and ended runs at once, so
    // a waiting run is still concluded.
    if (!view) {
        orvex->addAllListeners(orvex->getEditor());
        if (ended)
            ended();
        return;
    }
    // Progress runs from 0 to the file size in bytes.
    if (bar)
        bar->setProgressBar(0, QFileInfo(file).size());
    QPointer<TextCanvas> target(view);
    QPointer<ValMenu> self(this);
    // The read runs on this thread; the QPointers let the posted step find out whether the view or
    // the controller went away meanwhile.
    QThread *thread = QThread::create([self, target, bar, file, ended = std::move(ended)] {
        bool ok = false;
        QString error;
        if (target) {
            const TextFile::ReadResult r = target->read(file, bar);
            ok = r.ok;
            error = FileIOThread::reason(r);
        }
        // On the GUI thread: the progress bar is removed and the caret goes to 1,1. A successful
        // read clears both modified flags, so the freshly loaded text does not count as an edit.
        // Listeners come back whether the read failed or not.
        GuiThread::post([self, target, bar, ok, error, ended] {
            if (!self)
                return;
            Orvex *o = self->orvex;
            if (bar)
                bar->removeProgressBar();
            if (target)
                target->setCaretPosition(1, 1);
            if (ok) {
                if (bar)
                    bar->setMessage(QStringLiteral("File is successfully loaded"));
                o->xman->getTop()->setUpdated(Editor::TREE_MODE, false);
                o->xman->getTop()->setUpdated(Editor::DOC_MODE, false);
            } else {
                std::fprintf(stderr, "Error - could not read file %s\n", qPrintable(error));
                std::fflush(stderr);
            }
            o->addAllListeners(o->getEditor());
            if (ended)
                ended();
        });
    });
    // The thread deletes itself after it ends, and its QPointer in m_releasers turns null.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_releasers.append(thread);
    thread->start(QThread::LowPriority);
}

void ValMenu::generateDTD(const DocumentRef &document)
{
    // Made once and reused for each generation.
    if (!generateDTDDialog)
        generateDTDDialog = new GenerateDTDDialog(orvex->getFrame(), orvex);
    generateDTDDialog->generate(document);
    generateDTDDialog->show();
    generateDTDDialog->raise();
}

void ValMenu::editSubDocument(const QString &text, const QModelIndex &path)
{
    // Made once and reused; the text is set before the path, and the location is set before the
    // window is shown.
    if (!subDocDialog)
        subDocDialog = new SubDocDialog(orvex->getFrame(), orvex);
    subDocDialog->setSubDocument(text);
    subDocDialog->setPath(path);
    if (ElementDialog *components = orvex->getElementDialog())
        subDocDialog->setPrevValidMode(components->getValidMode());
    subDocDialog->setLocation();
    subDocDialog->show();
    subDocDialog->raise();
    subDocDialog->activateWindow();
}

void ValMenu::closeSubDocument()
{
    // GuiThread::run lets this be called from any thread. A visible dialog releases the lock
    // through closeDialog; otherwise the element dialog drops the lock directly.
    GuiThread::run(this, [this] {
        if (subDocDialog && subDocDialog->isVisible())
            subDocDialog->closeDialog();
        else if (ElementDialog *components = orvex->getElementDialog())
            components->removeLockElement();
    });
}

bool ValMenu::hasUnappliedSubDocument() const
{
    // False while no sub-document dialog has been made.
    return subDocDialog && subDocDialog->hasUnappliedEdits();
}

void ValMenu::showValResult(const DocumentRef &d, bool ok, bool second)
{
    // second selects showValResult2; the screen2 path and the ignoreError file path use it when a
    // tree exists.
    if (second)
        orvex->showValResult2(d, ok);
    else
        orvex->showValResult(d, ok);
}

void ValMenu::setStatusKey(const QString &key)
{
    orvex->setStatus(key);
}

// --- Parsing ---

ValMenu::Request ValMenu::takeRequest(int openType, const QUrl &url) const
{
    // Everything the parse needs is copied here on the GUI thread, so the worker touches no GUI
    // object. For screen text that is a snapshot with its generation, the write encoding, the
    // final-line-end flag and the DOC_MODE form. Without a view the snapshot is empty.
    Request r;
    r.openType = openType;
    const XMLDocument *record = orvex->xman->getTop();
    if (openType == VALINSCREEN) {
        r.base = record->getURLXML();
        r.noName = record->isNoname();
        if (TextCanvas *view = orvex->getMyEditor()) {
            r.text = view->snapshot();
            r.generation = r.text->generation();
            r.encoding = TextFile::encodingForWrite(*r.text, view->model().getFormat());
            r.finalLineEnd = view->model().getFormat().finalLineEnd;
            // takeForm's result is copied into TREE_MODE by applyScreen only when the parse
            // succeeds.
            r.form = orvex->xman->getTop()->takeForm(Editor::DOC_MODE);
        } else {
            r.text = LineSnapshot();
        }
    } else {
        r.url = url;
        r.noName = false;
    }
    // Case, stop-on-error and language are read for both kinds of parse.
    r.ignoreCase = !record->isCaseSensitive();
    r.stopOnError = record->isStopOnError();
    r.language = Orvex::lang;
    return r;
}

DocumentRef ValMenu::treeOf(const Outcome &o)
{
    // Validity errors alone leave failure NONE, so such a document still yields a tree, with
    // result false; any exception yields none.
    return o.failure == NONE ? o.doc : DocumentRef();
}

DocumentRef ValMenu::newDocument()
{
    // Each parse gets a fresh document built with a new ElementViewFactory.
    return arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
}

DocumentRef ValMenu::createDocument() const
{
    return newDocument();
}

// Runs on whatever thread calls it, writing only to doc and the returned Outcome.
// Document::setLanguage and Name::clearTagNames act globally, not per document. Each exception
// type maps to one failure kind, and any failure forces result to false.
ValMenu::Outcome ValMenu::runParse(const Request &request, const DocumentRef &doc)
{
    Outcome o;
    o.doc = doc;
    try {
        arbolex::Document::setLanguage(request.language);
        doc->setFullParse(true);
        if (request.openType == VALINSCREEN)
            doc->setBaseURL(request.base);
        doc->setIgnoreCase(request.ignoreCase);
        doc->setStopOnError(request.stopOnError);
        doc->setDocTypeOnly(false);
        arbolex::Name::clearTagNames();
        if (request.openType == VALINSCREEN) {
            // One static empty snapshot stands in when the request carries no text.
            static const LineSnapshot none;
            XMLInputScreen in(request.text ? *request.text : none, request.finalLineEnd);
            in.setEncoding(request.encoding);
            doc->parse(in, request.base, request.noName);
        } else {
            doc->parse(request.url);
        }
        // Example: a parse that finishes with two validity messages gives failure NONE but result
        // false.
        o.result = doc->getErrorMsg().isEmpty();
    } catch (const arbolex::ParseStoppedException &e) {
        o.failure = STOPPED;
        o.text = e.message();
    } catch (const arbolex::StopOnErrorException &e) {
        o.failure = STOP_ON_ERROR;
        o.text = e.message();
    } catch (const arbolex::ParseException &e) {
        o.failure = PARSE;
        o.text = e.message();
    } catch (const arbolex::DTDErrorException &e) {
        o.failure = DTD_ERROR;
        o.dtdKind = e.getKind();
        o.dtdMessages = e.getMessages();
        o.text = e.message();
    } catch (const std::bad_alloc &) {
        o.failure = OUT_OF_MEMORY;
    } catch (const std::exception &e) {
        o.failure = OTHER;
        o.text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        o.failure = OTHER;
    }
    if (o.failure != NONE)
        o.result = false;
    return o;
}

// STOPPED and NONE return early without a report and without initMemory; every other kind reports
// and then calls initMemory.
void ValMenu::reportFailure(const Outcome &o, Variant v)
{
    switch (o.failure) {
    case NONE:
    case STOPPED:
        return;
    case PARSE:
        // Only the file variant also prints the parse message to standard error.
        if (v == FILE) {
            std::fprintf(stderr, "d.load() : %s\n", qPrintable(o.text));
            std::fflush(stderr);
        }
        setStatusKey(VAL_FAIL);
        break;
    case STOP_ON_ERROR:
        setStatusKey(VAL_FAIL);
        break;
    case DTD_ERROR:
        switch (o.dtdKind) {
        case arbolex::DTDErrorException::NOT_FOUND:
            Util::showMessageBox(orvex, DTD_NOT_FOUND);
            break;
        case arbolex::DTDErrorException::HAS_ERRORS: {
            // A new error dialog is made for each report and is not kept.
            auto *dialog = new DTDErrorDialog(orvex->getFrame(), orvex);
            dialog->setErrorMessage(o.dtdMessages);
            dialog->show();
            break;
        }
        case arbolex::DTDErrorException::SAVE_FIRST:
            // The screen variant passes SAVE_FIRST with a '.' appended.
            Util::showMessageBox(orvex, v == SCREEN ? SAVE_FIRST + u'.' : SAVE_FIRST);
            break;
        default:
            break;
        }
        break;
    case OUT_OF_MEMORY:
        orvex->setMessage(QStringLiteral("orvex.msg.parsing.outofmemory"));
        break;
    case OTHER:
        // An unforeseen failure is still a failed validation.
        std::fprintf(stderr, "ERROR! : %s\n", qPrintable(o.text));
        std::fflush(stderr);
        setStatusKey(VAL_FAIL);
        break;
    }
    orvex->initMemory();
}

// On the GUI thread fn runs directly; from any other thread it goes through GuiThread::call, and
// its bool comes back to the caller.
bool ValMenu::apply(std::function<bool()> fn)
{
    if (GuiThread::isGuiThread())
        return fn();
    return GuiThread::call<bool>(fn);
}

// Only a successful parse replaces the window's tree; the old one is kept in previous so it can be
// freed afterwards.
bool ValMenu::applyScreen(const Request &request, const Outcome &o)
{
    reportFailure(o, SCREEN);
    endOfParsing();
    XMLDocument *record = orvex->xman->getTop();
    StatusBar *bar = orvex->getStatusBar();
    DocumentRef previous;
    if (o.result) {
        previous = record->getDocument();
        orvex->setDocument(o.doc);
        if (bar)
            bar->setSynchronized(true);
        orvex->setEnableTab(Editor::TREE_MODE, true);
    }
    showValResult(o.doc, o.result, false);
    // The new tree holds what the text held when it was taken; a failed
    // parse leaves the tree, and what it holds, as it was.
    if (o.result)
        record->copyForm(Editor::TREE_MODE, request.form);
    // The text changed while it was parsed: the tree is not the text's.
    TextCanvas *view = orvex->getMyEditor();
    // Example: the request was taken at generation 41 and the user typed during the parse, so the
    // line manager is at 42. The new tree is installed, but synchronized and validated both end up
    // false.
    const bool edited = request.text && view && view->getLineMan().generation() != request.generation;
    if (bar) {
        if (o.result && !edited) {
            bar->setSynchronized(true);
            bar->setValidated(true);
        } else {
            if (edited)
                bar->setSynchronized(false);
            bar->setValidated(false);
        }
    }
    // finish reads m_released to skip its own gc when a thread is already freeing the old tree.
    m_released = releaseDocument(std::move(previous));
    return o.result;
}

// Apart from a stop, the window's tree is always replaced, by null when the parse failed. Tag
// names are taken from o.doc even then.
bool ValMenu::applyScreen2(const Outcome &o)
{
    reportFailure(o, SCREEN2);
    endOfParsing();
    XMLDocument *record = orvex->xman->getTop();
    StatusBar *bar = orvex->getStatusBar();
    if (o.failure == STOPPED) {
        // The user stopped it: no tree, and no verdict.
        setStatusKey(STOPPED_KEY);
        if (bar)
            bar->setValidated(false);
        return false;
    }
    DocumentRef previous = record->getDocument();
    const DocumentRef tree = treeOf(o);
    orvex->setDocument(tree);
    if (o.result) {
        if (bar)
            bar->setSynchronized(true);
        orvex->setEnableTab(Editor::TREE_MODE, true);
    }
    // With a tree, showValResult2 is used; without one, the first form is used with false.
    if (tree) {
        showValResult(o.doc, o.result, true);
    } else {
        // The errors, and nothing of the tree the parse stopped in.
        showValResult(o.doc, false, false);
        setStatusKey(VAL_FAIL);
    }
    record->setAllTagNames(o.doc->getTagNames());
    if (bar) {
        if (o.result) {
            bar->setSynchronized(true);
            bar->setValidated(true);
        } else {
            bar->setValidated(false);
        }
    }
    m_released = releaseDocument(std::move(previous));
    return o.result;
}

// Only a successful parse installs the new document with synchronized on; a failure installs a
// tree only when ignoreError is set.
bool ValMenu::applyFile(const Outcome &o, bool ignoreError)
{
    reportFailure(o, FILE);
    endOfParsing();
    XMLDocument *record = orvex->xman->getTop();
    DocumentRef previous = record->getDocument();
    // What was validated is the file, not the text on screen: a file parse
    // never turns the validated indicator on.
    StatusBar *bar = orvex->getStatusBar();
    // Read before any change, so that an indicator that was off is put off again after the calls
    // below.
    const bool wasValidated = bar && bar->isValidated();
    // Past errors, a document with validity errors is kept; one that is not
    // well-formed leaves no tree.
    const DocumentRef tree = treeOf(o);
    if (o.result) {
        orvex->setDocument(o.doc);
        if (bar)
            bar->setSynchronized(true);
        orvex->setEnableTab(Editor::TREE_MODE, true);
    } else {
        // Example with ignoreError: a file with only validity errors has failure NONE, so its tree
        // is kept; a file that is not well-formed fails with PARSE and leaves no tree.
        orvex->setDocument(ignoreError ? tree : DocumentRef());
    }
    if (!ignoreError) {
        showValResult(o.doc, o.result, false);
    } else {
        record->setAllTagNames(o.doc->getTagNames());
        if (tree)
            showValResult(o.doc, o.result, true);
        else
            showValResult(o.doc, false, false);
    }
    if (bar && !wasValidated)
        bar->setValidated(false);
    if (o.doc->getErrorMsg().isEmpty())
        record->setUpdated(Editor::DOC_MODE, record->isUpdated(Editor::DOC_MODE));
    m_released = releaseDocument(std::move(previous));
    return o.result;
}

// A synchronous parse: the request and document are made on the GUI thread, the parse runs on the
// calling thread, which blocks for its whole length, and the result is applied back on the GUI
// thread.
bool ValMenu::parseXMLInScreen()
{
    Request request;
    DocumentRef doc;
    apply([&] {
        request = takeRequest(VALINSCREEN, QUrl());
        doc = createDocument();
        return true;
    });
    const Outcome o = runParse(request, doc);
    return apply([&] { return applyScreen(request, o); });
}

// The runner gets the parse step and the document, for example to run or stop it on its own terms.
// If it never calls the step, o stays STOPPED and applyScreen2 changes nothing.
bool ValMenu::parseXMLInScreen2(const ParseRunner &runner)
{
    Request request;
    DocumentRef doc;
    apply([&] {
        request = takeRequest(VALINSCREEN, QUrl());
        doc = createDocument();
        return true;
    });
    // A runner that does not run the parse leaves a parse that was stopped.
    Outcome o;
    o.doc = doc;
    o.failure = STOPPED;
    const auto parse = [&] { o = runParse(request, doc); };
    if (runner)
        runner(parse, doc);
    else
        parse();
    return apply([&] { return applyScreen2(o); });
}

// Like parseXMLInScreen, but the file at url is parsed and applyFile installs the result.
bool ValMenu::parseXMLInFile(const QUrl &url, bool ignoreError)
{
    Request request;
    apply([&] {
        request = takeRequest(VALINFILE, url);
        return true;
    });
    const Outcome o = runParse(request, createDocument());
    return apply([&] { return applyFile(o, ignoreError); });
}

// Parses a file only to return its document: nothing is installed or reported, apart from the
// out-of-memory box.
DocumentRef ValMenu::importTag(const QUrl &url)
{
    Request request;
    apply([&] {
        request = takeRequest(VALINFILE, url);
        return true;
    });
    // The parse goes on past errors, so a document with validity errors is still returned.
    request.stopOnError = false;
    const Outcome o = runParse(request, createDocument());
    switch (o.failure) {
    case NONE:
        return o.doc;
    case OUT_OF_MEMORY:
        Util::showMessageBox(orvex, OrvexResource::getMessage(QStringLiteral("orvex.msg.parsing.outofmemory")));
        Util::gc();
        return nullptr;
    default:
        Util::gc();
        return nullptr;
    }
}

// Returns true only when a thread was started to drop previous. It returns false for null, for the
// window's current document, or for a document still held elsewhere.
bool ValMenu::releaseDocument(DocumentRef previous)
{
    if (!previous || previous == orvex->getDocument())
        return false;
    // The content area no longer shows a node of the old document.
    if (ContentDialog *content = orvex->contentDialog) {
        // The content area is cleared first if its node belongs to the old tree, so it shows no
        // node of a tree being freed.
        if (documentOf(content->getContentNode()) == previous.get())
            content->setContentNode(nullptr);
    }
    // previous is a by-value copy, so one count is its own. Example: refCount 1 means nobody else
    // holds it; 2 means another holder, and it is kept.
    bool held = previous->refCount() > 1;
    if (!held && orvex->findResultTable) {
        for (const arbolex::ElementRef &e : orvex->findResultTable->getFindResult()) {
            if (documentOf(e.get()) == previous.get()) {
                held = true;
                break;
            }
        }
    }
    if (held)
        return false;
    // Walks back to front so removeAt does not shift entries not yet visited; the dead entries are
    // the threads that have deleted themselves.
    for (qsizetype i = m_releasers.size() - 1; i >= 0; --i) {
        if (!m_releasers.at(i))
            m_releasers.removeAt(i);
    }
    // The last reference moves into the thread, so the tree is destroyed and gc runs off the GUI
    // thread.
    QThread *thread = QThread::create([doc = std::move(previous)]() mutable {
        doc.reset();
        Util::gc();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_releasers.append(thread);
    thread->start(QThread::LowPriority);
    return true;
}

// --- The validation run ---

void ValMenu::Park::wait()
{
    // A one-shot gate: the predicate makes a release that came before wait pass at once, and it
    // also covers spurious wakeups.
    std::unique_lock<std::mutex> hold(m_lock);
    m_released.wait(hold, [this] { return m_done; });
}

void ValMenu::Park::release()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_done = true;
    }
    // Notified after the lock is dropped; a release for a thread not yet waiting is not lost
    // because m_done stays true.
    m_released.notify_all();
}

void ValMenu::startValidation(int openType, const QUrl &openFile, bool ignoreError)
{
    // Runs on the GUI thread. The new run becomes the current one and joins m_active; an older run
    // that is still active is then ignored by finish when its outcome arrives.
    auto run = std::make_shared<Run>();
    run->id = ++m_lastRun;
    run->openType = openType;
    run->ignoreError = ignoreError;
    run->request = takeRequest(openType, openFile);
    run->doc = createDocument();
    parsingThread = run;
    m_active.append(run);
    orvex->setValidating(true);

    QPointer<ValMenu> self(this);
    QThread *thread = QThread::create([self, run]() mutable {
        // The park is copied out before run is moved into the posted call, so the worker can still
        // wait on it.
        const std::shared_ptr<Park> park = run->park;
        Outcome o = runParse(run->request, run->doc);
        // If the controller is gone, the posted call releases the park so the worker can end.
        GuiThread::post([self, run = std::move(run), o = std::move(o)]() mutable {
            if (!self) {
                run->park->release();
                return;
            }
            self->arrived(run, std::move(o));
        });
        // The worker stays alive until conclude or the destructor releases it.
        park->wait();
    });
    run->thread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Screen validations run at highest priority; file validations inherit it.
    thread->start(openType == VALINSCREEN ? QThread::HighestPriority : QThread::InheritPriority);
}

void ValMenu::arrived(const std::shared_ptr<Run> &run, Outcome o)
{
    // While the file load of this run is pending, the outcome is stored and nothing is applied
    // yet.
    if (run->waitsForLoad && !run->loaded) {
        run->held = std::move(o);
        return;
    }
    conclude(run, std::move(o));
}

void ValMenu::loadEnded(const std::shared_ptr<Run> &run)
{
    // A run stopped while it was running sets the stopped status again once the load is over,
    // provided no newer run has become current.
    run->loaded = true;
    // A run stopped meanwhile still has the last word, unless another took
    // its place.
    if (run->stopped && !parsingThread)
        setStatusKey(STOPPED_KEY);
    if (run->held) {
        Outcome o = std::move(*run->held);
        run->held.reset();
        conclude(run, std::move(o));
    }
}

// Exactly one worker stays parked: the one whose tree the window shows. Taking a new tree releases
// the worker parked before.
void ValMenu::conclude(const std::shared_ptr<Run> &run, Outcome o)
{
    finish(run, o);
    // The worker whose tree the window took waits until another tree takes
    // its place; the one before it ends.
    const bool taken = o.doc && orvex->getDocument() == o.doc;
    if (taken) {
        if (m_parked)
            m_parked->release();
        m_parked = run->park;
        m_parkedThread = run->thread;
    } else {
        run->park->release();
    }
    // A tree the window did not take (a failed parse, a stopped or replaced
    // run) is freed off the GUI thread rather than when the next validation
    // starts.
    arbolex::DocumentRef done = std::move(run->doc);
    // Both run->doc and o.doc are cleared, so done is the only local reference and
    // releaseDocument's count of 1 shows nobody else holds the tree.
    o.doc.reset();
    // If the window took this tree, it is the current document and is not freed.
    releaseDocument(std::move(done));
}

// The run leaves m_active first, so isRunning is false from here on.
void ValMenu::finish(const std::shared_ptr<Run> &run, const Outcome &o)
{
    m_active.removeAll(run);
    // A stopped or replaced run leaves nothing behind.
    if (parsingThread != run || o.failure == STOPPED)
        return;
    // Re-checked after the apply step, which can show dialogs, in case another run became current
    // meanwhile.
    const auto current = [this, &run] { return parsingThread == run; };
    bool result = false;
    m_released = false;
    try {
        if (run->openType == VALINFILE)
            result = applyFile(o, run->ignoreError);
        else if (run->openType == VALINSCREEN)
            result = applyScreen(run->request, o);
        // If another run took over, its own finish will set the status and clear the validating
        // flag.
        if (!current())
            return;
        XMLDocument *record = orvex->xman->getTop();
        // A failure switches to the text view and the validation tab; a success stores the tag
        // names and sets a status by constraint (WFC or VC, none otherwise).
        if (!result) {
            orvex->changeEditingMode(Editor::DOC_MODE);
            if (orvex->tpResult)
                orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
            setStatusKey(VAL_FAIL);
        } else {
            if (const DocumentRef d = orvex->getDocument())
                record->setAllTagNames(d->getTagNames());
            switch (record->getConstraint()) {
            case XMLDocument::WFC:
                setStatusKey(QStringLiteral("orvex.msg.val.success.wf"));
                break;
            case XMLDocument::VC:
                setStatusKey(QStringLiteral("orvex.msg.val.success.valid"));
                break;
            default:
                break;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ERROR! : %s\n", e.what());
        std::fflush(stderr);
        result = false;
        setStatusKey(VAL_FAIL);
    }
    orvex->setValidating(false);
    // A thread that frees the old tree asks for the memory itself.
    if (!m_released)
        Util::gc();
    if (QMainWindow *frame = orvex->getFrame())
        frame->setFocus();
    // Emitted only for the current run, with false on any failure.
    emit validationFinished(result);
}

void ValMenu::stopValidation()
{
    // Nothing to stop once the current run has been cleared.
    if (!parsingThread)
        return;
    const bool running = isRunning();
    if (parsingThread->doc)
        parsingThread->doc->requestStop();
    // stopped is true only while the run is still running; loadEnded uses it after the load.
    parsingThread->stopped = running;
    // The run stays in m_active until its outcome arrives; finish then ignores it, because it is
    // no longer current.
    parsingThread.reset();
    orvex->setValidating(false);
    // No verdict stands for a stopped run; the record keeps what it held.
    if (running)
        setStatusKey(STOPPED_KEY);
    std::puts("Stop Parsing!");
    std::fflush(stdout);
    Util::gc();
}

// --- Tree to text ---

void ValMenu::treeToDocument()
{
    // Asks under the same rules as ValidateAction, using its own warning flag.
    XMLDocument *record = orvex->xman->getTop();
    if (record->isCheckValidation() && tree2docWarning) {
        const int answer = Util::showAskWarningMessage(orvex, TREE2DOC_QUESTION, TREE2DOC_TITLE);
        tree2docWarning = (answer & MessageDialog::WARNING_BIT) != 0;
        if ((answer & ~MessageDialog::WARNING_BIT) == 1)
            return;
    }
    const DocumentRef doc = record->getDocument();
    // A missing tree or a tree without a root only sets a message.
    if (!doc || !doc->getRoot()) {
        orvex->setMessage(QStringLiteral("orvex.msg.tree2doc.nodocument"));
        return;
    }
    TextCanvas *view = orvex->getMyEditor();
    // The text stays stored as the document's file is: encoding, byte-order
    // mark, line ends and the last line end.
    const TextFormat format = view ? view->model().getFormat() : TextFormat();
    QString text;
    try {
        // The text a save of the tree writes, made for the encoding a save
        // of this text writes: what that encoding cannot hold goes in as
        // references.
        text = XMLOutputString::documentText(*doc, format);
    } catch (const std::exception &e) {
        // Nothing half-written reaches the source view.
        std::fprintf(stderr, "ERROR! : %s\n", e.what());
        std::fflush(stderr);
        orvex->setMessage(QStringLiteral("orvex.msg.tree2doc.fail"));
        return;
    }
    // The text goes into the source view only if it parses as the file of
    // the document would, holding it; the source view keeps its text
    // otherwise.
    WellFormedGuard::Verdict verdict;
    try {
        // The check is made with the encoding the text would be saved in.
        verdict = checkTreeText(text, XMLOutputString::saveEncoding(*doc, format));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ERROR! : %s\n", e.what());
        std::fflush(stderr);
        orvex->setMessage(QStringLiteral("orvex.msg.tree2doc.fail"));
        return;
    }
    // A refused check leaves the source view and the record as they are.
    if (verdict.refused) {
        Util::showMessageBox(orvex, WellFormedGuard::message("orvex.msg.tree2doc.not.wellformed", verdict));
        return;
    }
    if (view) {
        // setText is followed by setFormat, so the view keeps the document's file format
        // (encoding, byte-order mark and line ends).
        view->setText(text);
        view->model().setFormat(format);
    }
    // The text now holds what the tree holds.
    record->copyForm(Editor::DOC_MODE, record->takeForm(Editor::TREE_MODE));
    if (StatusBar *bar = orvex->getStatusBar())
        bar->setSynchronized(true);
    orvex->changeEditingMode(Editor::DOC_MODE);
    // Old error lines are cleared, since they describe the text just replaced.
    if (orvex->ErrorBox)
        orvex->ErrorBox->clear();
}

WellFormedGuard::Verdict ValMenu::checkTreeText(const QString &text, const QByteArray &encoding)
{
    const XMLDocument *record = orvex->xman->getTop();
    // A document without a name checks against an empty URL.
    const QUrl place = record->isNoname() ? QUrl() : record->getURLXML();
    const bool ignoreCase = !record->isCaseSensitive();
    WellFormedGuard::Verdict verdict;
    std::exception_ptr failed;
    // The parse may read the DTD, over the network too: the window is drawn
    // meanwhile, and input waits for the answer.
    QThread *check = QThread::create([&] {
        try {
            arbolex::StringInputStream in(text);
            in.setEncoding(encoding);
            verdict = WellFormedGuard::check(in, place, ignoreCase);
        } catch (...) {
            // Exceptions are caught on the thread and rethrown below on the caller's thread.
            failed = std::current_exception();
        }
    });
    QEventLoop loop;
    connect(check, &QThread::finished, &loop, &QEventLoop::quit);
    check->start();
    // The loop ends when the thread finishes; wait and delete follow, so the thread is joined
    // before the locals go out of scope.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    check->wait();
    delete check;
    if (failed)
        std::rethrow_exception(failed);
    return verdict;
}

// --- Validity marks ---

void ValMenu::checkValidity(arbolex::Element *changed)
{
    XMLDocument *record = orvex->xman->getTop();
    // Marks are kept only under the VC constraint.
    if (!changed || record->getConstraint() != XMLDocument::VC)
        return;
    arbolex::Element *parent = changed->getParent();
    // A top-level element, whose parent is the document node, has no parent declaration to check
    // against.
    if (!parent || parent->getType() == arbolex::Element::DOCUMENT)
        return;
    const DocumentRef doc = record->getDocument();
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    const arbolex::ElementDecl *decl = dtd ? dtd->findElementDecl(parent->getTagName()) : nullptr;
    // With no declaration for the parent, only an ANY ancestor is noted on standard output; no
    // marks change.
    if (!decl) {
        for (arbolex::Element *a = parent; a; a = a->getParent()) {
            if (a->isANY()) {
                std::puts("Any Element!");
                std::fflush(stdout);
                break;
            }
        }
        return;
    }
    // n children from the first one fit the content model, and -1 means all fit. Example: with n =
    // 2 the first two children are valid and the rest invalid. Only ElementView children get a
    // mark, but every child counts in i.
    const int n = decl->getContent().checkValidity(changed);
    arbolex::ElementEnumeration children(parent);
    int i = 0;
    while (arbolex::Element *child = children.nextElement()) {
        if (auto *view = dynamic_cast<ElementView *>(child))
            view->valid = i < n || n == -1;
        ++i;
    }
}
