#pragma once

#include <QList>
#include <QMutex>
#include <QUrl>

#include <atomic>
#include <vector>

#include "arbolex/om/Document.h"

class Editor;

namespace arbolex {
class Name;
}

// The record of the open document: where it came from and where its DTD is,
// whether each view has unsaved changes, the parsed document and its
// document type name, whether it is judged well-formed or valid, the parse
// options and the tag-name lists. It keeps the window in step with these
// values: the frame's title, the titles of the structure and source tabs,
// the status line's indicators and the commands that only make sense for one
// kind of document. Its user-interface changes happen on the GUI thread
// whichever thread calls.
class XMLDocument
{
public:
    using Name = arbolex::Name;

    // Judged for well-formedness only / for validity against the DTD.
    static constexpr int WFC = 1;
    static constexpr int VC = 2;

    // The frame's title while the document has no file.
    static inline const QString DEFAULT_TITLE = QStringLiteral("ORVEX! XML Editor");

    explicit XMLDocument(Editor *editor);
    ~XMLDocument();

    // Resets the record for a new or newly opened document.
    void initNewFile();
    // Forgets what belonged to the document's old name (Save As).
    void initSaveAs();

    QUrl getURLXML() const { return urlXML; }
    // Stores the document's location; the frame's title shows its local path,
    // or the program's name when there is none.
    void setURLXML(const QUrl &url);
    QUrl getURLDTD() const { return urlDTD; }
    // The DTD's public identifier as the document type declaration gives it
    // (null: none); it goes with the DTD's location and is set with it.
    QString getDTDPublicId() const { return dtdPublicId; }
    void setURLDTD(const QUrl &url, const QString &publicId = QString())
    {
        urlDTD = url;
        dtdPublicId = publicId;
    }
    // Writes "Noname is true|false" on standard output and returns the flag.
    bool isNoname() const;

    // Marks a view (0 structure, 1 source) changed (an edit of that form) or
    // unchanged (the form holds what the file holds), also while a
    // sub-document is edited (force is kept for callers; every mark counts).
    // Marking a change clears the status line's in-step and validated
    // indicators.
    void setUpdated(int view, bool changed, bool force = false);
    bool isUpdated(int view) const;
    // How often a view has been marked changed: a save that finds the same
    // count after writing knows that the view did not change meanwhile.
    quint64 getChangeCount(int view) const;

    // ---- The two forms of the document and the file
    //
    // The document is held twice, as text (view 1) and as tree (view 0),
    // and the file holds what was last saved of either. Each of the three
    // holds a set of edits: an edit of a form adds one (marking the form
    // changed, setUpdated(view, true)), a parse of the text gives the tree
    // the text's set, Tree to text gives the text the tree's, a save gives
    // the file the set of the form saved, a load gives all three the file's.
    // From these the record knows, for each form, whether it holds edits the
    // file lacks (isUpdated, " *" after the tab's title) and whether the
    // file holds edits it lacks (the tab's title says it is out of step:
    // saving it would drop them), and whether the two forms are in step.

    // The edits a form holds, as taken for a worker (a save, a parse).
    class FormState
    {
    public:
        bool operator==(const FormState &o) const { return edits == o.edits; }

    private:
        friend class XMLDocument;
        std::vector<quint64> edits; // ascending
    };
    // What the form holds now; an edit made afterwards is a new edit, not in
    // the state taken. Any thread.
    FormState takeForm(int view);
    // The form now holds state: the tree parsed from the text, the text made
    // from the tree.
    void copyForm(int view, const FormState &state);
    // The file was written from view, with what the form held when the
    // save took it.
    void formSaved(int view, const FormState &state);
    // The file holds edits the form lacks: writing the form would drop them.
    bool lacksSavedEdits(int view) const;
    // Text and tree hold the same edits (whether a tree exists is the
    // caller's question).
    bool isInStep() const;
    // The form the file was last written from (the text after a load or a
    // new document).
    int lastSavedForm() const;

    // The parsed document; storing one also stores its document type name.
    void setDocument(const arbolex::DocumentRef &d);
    arbolex::DocumentRef getDocument() const { return d; }
    Name *getDocType() const { return docType; }
    void setDocType(Name *name) { docType = name; }

    int getConstraint() const { return constraint; }
    // WFC enables the commands "importTag" and "declareElement" and disables
    // the DTD tab; VC does the opposite; other values change nothing.
    void setConstraint(int c);

    void setCaseSensitive(bool b) { caseSensitive = b; }
    bool isCaseSensitive() const { return caseSensitive; }
    void setStopOnError(bool b) { stopOnError = b; }
    bool isStopOnError() const { return stopOnError; }
    void setCheckValidation(bool b) { checkValidation = b; }
    bool isCheckValidation() const { return checkValidation; }

    void setAllTagNames(const QList<Name *> &list) { allTagNames = list; }
    const QList<Name *> &getAllTagNames() const { return allTagNames; }
    // Filled in place by the import command.
    QList<Name *> &getImportedNames() { return importedNames; }

    // The DTD text has been loaded into the DTD tab.
    std::atomic<bool> loadDTD{false};

private:
    // The Component Manager starts again: all elements, empty lists.
    void clearComponentManager();

    int constraint = 0;
    bool caseSensitive = true;
    bool stopOnError = false;
    bool checkValidation = true;
    Editor *orvex;
    QUrl urlXML;
    QUrl urlDTD;
    QString dtdPublicId;
    bool noname = true;
    std::atomic<bool> updatedTree{false};
    std::atomic<bool> updatedDOC{false};
    std::atomic<quint64> changesTree{0};
    std::atomic<quint64> changesDOC{0};

    // The edits of the tree (0), the text (1) and the file (2).
    void resetForms();
    void editForm(int view);
    void retitle(int view);
    mutable QMutex m_formLock;
    std::vector<quint64> m_forms[3];
    bool m_formTaken[2] = {true, true}; // the form's last edit is shared: the next one is new
    quint64 m_lastEdit = 0;
    int m_lastSaved = 1;
    arbolex::DocumentRef d;
    Name *docType = nullptr;
    QList<Name *> allTagNames;
    QList<Name *> importedNames;
};
