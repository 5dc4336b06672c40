#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QSet>

#include "arbolex/om/ErrorMsg.h"
#include "arbolex/util/Ref.h"

class Orvex;
class OrvexTextEditor;
class QLineEdit;
class QPushButton;
class TextCanvas;

namespace arbolex {
class Document;
class Element;
}

// The sub-document editor, "Edit SubDocument": one element's content edited
// as text, validated against the document's DTD and put back into the tree
// in the element's place. Not modal; made once and shown again for each
// element. While it shows, the Component Manager keeps the element and its
// ancestors locked; closing it releases them.
//
// What Apply and OK put in is always the text shown: an edit after a
// successful validation switches Apply off until the text is validated
// again, and OK validates unvalidated edits first and applies only when
// they pass. A failed validation leaves the document and the tree as they
// are. Everything runs on the GUI thread.
class SubDocDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Edit SubDocument");
    static inline const QString SUCCESS = QStringLiteral("Validated succeessfully");
    static constexpr int WIDTH = 459;
    static constexpr int HEIGHT = 400;

    // The error list: one line per message; a click on a line puts the
    // editor's caret at the message's place (for a message in another file,
    // at the reference to that file, and the status line names the file).
    class ListError : public QListWidget
    {
    public:
        explicit ListError(SubDocDialog *owner);
        // clear(), then addErrorMsg(messages).
        void setErrorMsg(const QList<arbolex::ErrorMsg> &messages);
        // The messages become those behind the lines; their lines are added.
        void addErrorMsg(const QList<arbolex::ErrorMsg> &messages);
        // The one line "Validated succeessfully"; no message stays behind it.
        void showSuccessfulMessage();
        // Empties the lines (the messages stay).
        void clearLines();
        // A click on line i.
        void clickedRow(int i);
        // The lines shown.
        QStringList rows() const;

        SubDocDialog *owner;
        QList<arbolex::ErrorMsg> ErrorMsg;

    protected:
        void mousePressEvent(QMouseEvent *e) override;
    };

    // owner: the main window; orvex: the main panel.
    SubDocDialog(QWidget *owner, Orvex *orvex);
    ~SubDocDialog() override;

    TextCanvas *getEditor() const { return editor; }
    // Centred over the main window, WIDTH x HEIGHT, not resizable.
    void setLocation();
    // The editor's whole text; the error list emptied.
    void setSubDocument(const QString &text);
    // The element edited: the last row of path (a row of the structure
    // tree); its location shown above the text.
    void setPath(const QModelIndex &path);
    void setPrevValidMode(int mode) { prevValidMode = mode; }
    // Validates the text as the element's content. True when it passed:
    // Apply is then on and the element it built waits to be put in.
    bool parseSubDocument();
    // Releases the lock, gives the Component Manager its filter back, hides.
    void closeDialog();
    // Shows messages in the error list ("Validation is failed!" on
    // standard output when there are any).
    void setErrorMessage(const QList<arbolex::ErrorMsg> &messages);
    // Puts the element built by the last validation in the place of the
    // edited one, in the document and in the tree; with closeAfter the
    // window closes. Without such an element it only closes (closeAfter).
    // False when something refused.
    bool updateTOCTree(bool closeAfter);
    // A copy of e without parent or children: kind, tag name, text, the two
    // integers and every attribute with its value.
    static arbolex::Ref<arbolex::Element> cloneElement(const arbolex::Element *e);

    // The buttons' commands.
    void validate();
    void applyEdits();
    void ok();

    // While the window shows: the text holds edits not yet put into the
    // document.
    bool hasUnappliedEdits() const;
    // With such edits: brings the window forward, says "Apply or close the
    // open sub-document first." and answers true. A command that would
    // write, replace or drop the tree without them stops then.
    bool stopsForUnappliedEdits();
    // The element the document holds for the text.
    arbolex::Element *getEditedElement() const { return origSubDocRoot.get(); }
    // The element the last validation built, while it waits to be put in.
    arbolex::Element *getValidatedElement() const { return applyPending ? newSubDocRoot.get() : nullptr; }

    // Parts, for tests.
    ListError *getErrorList() const { return listErrorBox; }
    QLineEdit *getLocationField() const { return locationField; }
    QPushButton *getValidateButton() const { return validateButton; }
    QPushButton *getApplyButton() const { return apply; }
    QPushButton *getOkButton() const { return okButton; }
    QPushButton *getCancelButton() const { return cancelButton; }
    bool isPressedOK() const { return pressedOK; }

    Orvex *orvex;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The text changed in the editor.
    void edited();
    void status(const QString &text) const;
    quint64 textGeneration() const;

    QPushButton *validateButton = nullptr;
    QPushButton *apply = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    OrvexTextEditor *textEditor = nullptr;
    TextCanvas *editor = nullptr;
    ListError *listErrorBox = nullptr;
    QLineEdit *locationField = nullptr;
    arbolex::Ref<arbolex::Element> parentElement;
    arbolex::Ref<arbolex::Element> origSubDocRoot;
    arbolex::Ref<arbolex::Element> newSubDocRoot;
    int prevValidMode = 3;
    bool pressedOK = false;
    // newSubDocRoot passed and is not yet put in.
    bool applyPending = false;
    // The text's change count: when the document last received it (at
    // opening or by Apply), at the last validation, at the last successful one.
    quint64 appliedGeneration = 0;
    quint64 checkedGeneration = 0;
    quint64 validGeneration = 0;
    bool opening = false;
    // The IDs of the document outside the edited element, kept while the
    // tree does not change (its change count) and the editor stays on it.
    QSet<QString> hostIds;
    const arbolex::Document *hostIdsDocument = nullptr;
    quint64 hostIdsChanges = 0;
    void forgetHostIds() { hostIds.clear(); hostIdsDocument = nullptr; }
};
