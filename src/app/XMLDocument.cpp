/*
 * Keeps the record of one open document: its file and DTD URLs, the parsed document, its
 * constraint, and the change state of the tree and source views. Change state lives in lists of
 * ascending edit numbers guarded by m_formLock. m_forms is indexed by view number, and slot 2
 * holds what the saved file holds. editForm, takeForm, copyForm and formSaved move edit numbers
 * between these lists, and retitle compares a view's list with the saved one to mark its tab.
 * Window and panel updates are posted to the GUI thread through onGui.
 */
#include "app/XMLDocument.h"

#include <QAction>
#include <QMainWindow>

#include "app/Editor.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"
#include "base/GuiThread.h"
#include "gui/ElementDialog.h"
#include "gui/StatusBar.h"
#include "validate/ValMenu.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs fn on the GUI thread while the panel exists.
void onGui(Editor *editor, std::function<void()> fn)
{
    GuiThread::run(editor, std::move(fn));
}

} // namespace

XMLDocument::XMLDocument(Editor *editor) : orvex(editor)
{
    // The record starts with an empty document rather than none.
    setDocument(arbolex::makeRef<arbolex::Document>());
}

XMLDocument::~XMLDocument() = default;

void XMLDocument::initNewFile()
{
    // Resetting the forms first leaves both views and the file with no edits, so the setUpdated
    // calls below mark nothing changed.
    resetForms();
    loadDTD = false;
    allTagNames.clear();
    importedNames.clear();
    setURLXML(QUrl());
    setURLDTD(QUrl());
    setDocument(nullptr);
    setDocType(nullptr);
    // WFC enables importing and declaring elements and disables the DTD tab (see setConstraint).
    setConstraint(WFC);
    setUpdated(0, false);
    setUpdated(1, false);
    if (auto *app = qobject_cast<Orvex *>(orvex); app && app->valMenu) {
        app->valMenu->valWarning = true;
        app->valMenu->tree2docWarning = true;
        // No element of the document left is edited any more.
        app->valMenu->closeSubDocument();
    }
    if (orvex) {
        orvex->initEditor();
        orvex->setEnableTab(Editor::TREE_MODE, false);
    }
    clearComponentManager();
}

void XMLDocument::initSaveAs()
{
    setURLDTD(QUrl());
    loadDTD = false;
    allTagNames.clear();
    setDocument(nullptr);
    if (orvex)
        orvex->initEditor(false);
    clearComponentManager();
}

void XMLDocument::clearComponentManager()
{
    if (!orvex)
        return;
    // The lambda captures only the editor pointer, not this record, and runs on the GUI thread.
    onGui(orvex, [editor = orvex] {
        if (ElementDialog *components = editor->getElementDialog())
            components->initContent();
    });
}

void XMLDocument::setURLXML(const QUrl &url)
{
    urlXML = url;
    QString title;
    // An empty URL marks the document as unnamed and shows DEFAULT_TITLE. Otherwise the title is
    // the URL's local path when it has one, else the encoded URL, with control characters escaped.
    if (url.isEmpty()) {
        title = DEFAULT_TITLE;
        noname = true;
    } else {
        QString path;
        title = arbolex::withEscapedControls(arbolex::localPathOf(url, path) ? path
                                                                          : url.toString(QUrl::FullyEncoded));
        noname = false;
    }
    onGui(orvex, [title] {
        // The title is computed before posting and copied into the lambda; when there is no frame,
        // nothing is shown.
        if (QMainWindow *f = Editor::frame)
            f->setWindowTitle(title);
    });
}

bool XMLDocument::isNoname() const
{
    std::printf("Noname is %s\n", noname ? "true" : "false");
    std::fflush(stdout);
    return noname;
}

void XMLDocument::setUpdated(int view, bool changed, bool /*force*/)
{
    // Every mark counts, also while a sub-document is edited: the
    // sub-document editor's own view does not mark the record, and an edit
    // of the tree made meanwhile must not go unsaved without a question.
    if (changed && orvex) {
        if (StatusBar *bar = orvex->getStatusBar()) {
            bar->setSynchronized(false);
            bar->setValidated(false);
        }
    }
    // The counters grow on every changed mark of the tree or source view and are never reset here.
    if (changed) {
        if (view == Editor::TREE_MODE)
            ++changesTree;
        else if (view == Editor::DOC_MODE)
            ++changesDOC;
    }
    // Other views, such as the DTD view, still clear the status bar's flags above but keep no form
    // or tab title.
    if (view != Editor::TREE_MODE && view != Editor::DOC_MODE)
        return;
    if (changed) {
        editForm(view);
    } else {
        // Unchanged: the form holds what the file holds.
        QMutexLocker guard(&m_formLock);
        m_forms[view] = m_forms[2];
        m_formTaken[view] = true;
    }
    retitle(view);
}

// ---- The two forms

namespace {

// a holds every edit of b.
bool holdsAll(const std::vector<quint64> &a, const std::vector<quint64> &b)
{
    // std::includes needs both lists sorted. They are, because numbers come from an ever-growing
    // m_lastEdit and are only appended at the end or copied as whole lists.
    return std::includes(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

void XMLDocument::resetForms()
{
    QMutexLocker guard(&m_formLock);
    for (std::vector<quint64> &f : m_forms)
        f.clear();
    // Both views count as taken, so the first edit of each gets a number of its own.
    m_formTaken[0] = m_formTaken[1] = true;
    m_lastSaved = Editor::DOC_MODE;
}

void XMLDocument::editForm(int view)
{
    QMutexLocker guard(&m_formLock);
    if (!m_formTaken[view])
        return; // folds into the form's own last edit, which nothing else holds
    // Example: the first edit of a taken view appends the next number n and leaves the view
    // untaken. Later edits add nothing until takeForm, copyForm or an unchanged mark takes the
    // view again; the next edit then appends n+1.
    m_forms[view].push_back(++m_lastEdit);
    m_formTaken[view] = false;
}

XMLDocument::FormState XMLDocument::takeForm(int view)
{
    FormState state;
    if (view != Editor::TREE_MODE && view != Editor::DOC_MODE)
        return state;
    QMutexLocker guard(&m_formLock);
    // Taking the view gives its next edit a new number, one that the list handed out here does not
    // hold.
    m_formTaken[view] = true;
    state.edits = m_forms[view];
    return state;
}

void XMLDocument::copyForm(int view, const FormState &state)
{
    if (view != Editor::TREE_MODE && view != Editor::DOC_MODE)
        return;
    {
        QMutexLocker guard(&m_formLock);
        // The receiving view takes the given list whole, replacing its own.
        m_forms[view] = state.edits;
        m_formTaken[view] = true;
    }
    retitle(view);
}

void XMLDocument::formSaved(int view, const FormState &state)
{
    {
        QMutexLocker guard(&m_formLock);
        // The file now holds exactly the given list. Both tabs are retitled because either one may
        // now hold more or fewer edits than the file.
        m_forms[2] = state.edits;
        m_lastSaved = view;
    }
    retitle(Editor::TREE_MODE);
    retitle(Editor::DOC_MODE);
}

bool XMLDocument::lacksSavedEdits(int view) const
{
    if (view != Editor::TREE_MODE && view != Editor::DOC_MODE)
        return false;
    QMutexLocker guard(&m_formLock);
    // True when the view misses an edit the file holds, as happens to one view after the other is
    // saved.
    return !holdsAll(m_forms[view], m_forms[2]);
}

bool XMLDocument::isInStep() const
{
    QMutexLocker guard(&m_formLock);
    // Views are in step when their lists are equal element by element.
    return m_forms[0] == m_forms[1];
}

int XMLDocument::lastSavedForm() const
{
    QMutexLocker guard(&m_formLock);
    return m_lastSaved;
}

void XMLDocument::retitle(int view)
{
    bool edits;
    bool behind;
    {
        QMutexLocker guard(&m_formLock);
        // edits means the view holds an edit the file lacks (shown as " *"); behind means the file
        // holds an edit the view lacks. Example: file {1}, tree {1,2}, source {1} gives the tree "
        // *" and the source nothing. After the tree is saved as {1,2}, the source is behind.
        edits = !holdsAll(m_forms[2], m_forms[view]);
        behind = !holdsAll(m_forms[view], m_forms[2]);
    }
    // Without a parsed document there is no tree to be out of step.
    if (view == Editor::TREE_MODE && !d)
        behind = false;
    const char *key = nullptr;
    if (view == Editor::TREE_MODE) {
        updatedTree = edits;
        key = "orvex.text.ed.upper.structure";
    } else {
        updatedDOC = edits;
        key = "orvex.text.ed.upper.xml";
    }
    if (!orvex)
        return;
    QString title = OrvexResource::getMessage(QString::fromLatin1(key));
    if (behind) {
        // A missing key gives a null text, so a fixed English mark is used instead.
        const QString mark = OrvexResource::getMessage(QStringLiteral("orvex.text.ed.outofstep"));
        title += u' ' + (mark.isEmpty() ? QStringLiteral("(out of step)") : mark);
    }
    if (edits)
        title += QStringLiteral(" *");
    orvex->setTitleAtTab(view, title);
}

bool XMLDocument::isUpdated(int view) const
{
    if (view == Editor::TREE_MODE)
        return updatedTree;
    if (view == Editor::DOC_MODE)
        return updatedDOC;
    return false;
}

quint64 XMLDocument::getChangeCount(int view) const
{
    if (view == Editor::TREE_MODE)
        return changesTree;
    if (view == Editor::DOC_MODE)
        return changesDOC;
    return 0;
}

void XMLDocument::setDocument(const arbolex::DocumentRef &doc)
{
    d = doc;
    // The doctype follows the new document, and a null document clears it.
    docType = doc ? doc->getDocType() : nullptr;
}

void XMLDocument::setConstraint(int c)
{
    constraint = c;
    // Only WFC and VC change the interface; any other value is just stored. WFC enables the import
    // and declare-element items and element creation and disables the DTD tab; VC does the
    // reverse.
    if ((c == WFC || c == VC) && orvex) {
        const bool wfc = c == WFC;
        onGui(orvex, [editor = orvex, wfc] {
            for (const char *key : {"importTag", "declareElement"}) {
                if (QAction *item = editor->getMenuItem(QString::fromLatin1(key)))
                    item->setEnabled(wfc);
            }
            editor->setEnableTab(Editor::DTD_MODE, !wfc);
            if (ElementDialog *components = editor->getElementDialog())
                components->setEnableCreate(wfc);
        });
    }
    std::printf("constraint : %d\n", c);
    std::fflush(stdout);
}
