#pragma once

#include <QList>
#include <QUrl>

#include <atomic>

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
    void setURLDTD(const QUrl &url) { urlDTD = url; }
    // Writes "Noname is true|false" on standard output and returns the flag.
    bool isNoname() const;

    // Marks a view (0 structure, 1 source) changed or unchanged. Unless force
    // is set, nothing happens while the Component Manager holds a
    // sub-document lock. Marking a change clears the status line's in-step
    // and validated indicators.
    void setUpdated(int view, bool changed, bool force = false);
    bool isUpdated(int view) const;
    // How often a view has been marked changed: a save that finds the same
    // count after writing knows that the view did not change meanwhile.
    quint64 getChangeCount(int view) const;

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
    bool noname = true;
    std::atomic<bool> updatedTree{false};
    std::atomic<bool> updatedDOC{false};
    std::atomic<quint64> changesTree{0};
    std::atomic<quint64> changesDOC{0};
    arbolex::DocumentRef d;
    Name *docType = nullptr;
    QList<Name *> allTagNames;
    QList<Name *> importedNames;
};
