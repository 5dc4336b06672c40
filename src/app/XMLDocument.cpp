#include "app/XMLDocument.h"

#include <QAction>
#include <QMainWindow>

#include "app/Editor.h"
#include "app/GuiThread.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "gui/ElementDialog.h"
#include "gui/StatusBar.h"
#include "validate/ValMenu.h"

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
    setDocument(arbolex::makeRef<arbolex::Document>());
}

XMLDocument::~XMLDocument() = default;

void XMLDocument::initNewFile()
{
    urlDTD = QUrl();
    loadDTD = false;
    allTagNames.clear();
    importedNames.clear();
    setURLXML(QUrl());
    setURLDTD(QUrl());
    setDocument(nullptr);
    setDocType(nullptr);
    setConstraint(WFC);
    setUpdated(0, false);
    setUpdated(1, false);
    if (auto *app = qobject_cast<Orvex *>(orvex); app && app->valMenu) {
        app->valMenu->valWarning = true;
        app->valMenu->tree2docWarning = true;
    }
    if (orvex) {
        orvex->initEditor();
        orvex->setEnableTab(Editor::TREE_MODE, false);
    }
    clearComponentManager();
}

void XMLDocument::initSaveAs()
{
    urlDTD = QUrl();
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
    onGui(orvex, [editor = orvex] {
        if (ElementDialog *components = editor->getElementDialog())
            components->initContent();
    });
}

void XMLDocument::setURLXML(const QUrl &url)
{
    urlXML = url;
    QString title;
    if (url.isEmpty()) {
        title = DEFAULT_TITLE;
        noname = true;
    } else {
        title = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::PreferLocalFile);
        noname = false;
    }
    onGui(orvex, [title] {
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

void XMLDocument::setUpdated(int view, bool changed, bool force)
{
    if (!force && orvex && orvex->isSubDocumentLocked())
        return;
    if (changed && orvex) {
        if (StatusBar *bar = orvex->getStatusBar()) {
            bar->setSynchronized(false);
            bar->setValidated(false);
        }
    }
    if (changed) {
        if (view == Editor::TREE_MODE)
            ++changesTree;
        else if (view == Editor::DOC_MODE)
            ++changesDOC;
    }
    const char *key = nullptr;
    if (view == Editor::TREE_MODE) {
        updatedTree = changed;
        key = "orvex.text.ed.upper.structure";
    } else if (view == Editor::DOC_MODE) {
        updatedDOC = changed;
        key = "orvex.text.ed.upper.xml";
    }
    if (key && orvex) {
        QString title = OrvexResource::getMessage(QString::fromLatin1(key));
        if (changed)
            title += QStringLiteral(" *");
        orvex->setTitleAtTab(view, title);
    }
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
    docType = doc ? doc->getDocType() : nullptr;
}

void XMLDocument::setConstraint(int c)
{
    constraint = c;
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
