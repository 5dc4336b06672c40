#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

#include "arbolex/om/Document.h"
#include "base/Action.h"

class NewWizard;
class Orvex;
class PrintMenu;
class QFileDialog;

namespace arbolex {
class Name;
}

// The File menu: the commands New, New with wizard, Open, Save, Save As,
// Import tag names and Reload DTD; the program's one file dialog; the
// question about unsaved changes; loading the DTD text into the DTD tab;
// saving the document as source text or as a pretty-printed tree; and
// quitting. Loading and saving go on on workers through the main class's
// IOMan. GUI thread, except where an operation says otherwise.
class FileMenu : public QObject
{
    Q_OBJECT
public:
    // Save modes: the structure tree, the source text.
    static constexpr int TREESAVE = 10;
    static constexpr int DOCSAVE = 11;
    // File dialog kinds.
    static constexpr int NEW = 1;
    static constexpr int LOAD = 2;
    static constexpr int SAVE = 3;
    static constexpr int SAVEAS = 3;
    static constexpr int LOADALL = 4;
    static constexpr int SAVEDTD = 5;

    // Command names.
    static inline const QString newAction = QStringLiteral("new");
    static inline const QString newwizardAction = QStringLiteral("newWizard");
    static inline const QString openAction = QStringLiteral("open");
    static inline const QString saveAction = QStringLiteral("save");
    static inline const QString saveasAction = QStringLiteral("saveas");
    static inline const QString importTagAction = QStringLiteral("importTag");
    static inline const QString reloadDTDAction = QStringLiteral("reloadDTD");

    // Status texts and messages that are not in the message tables.
    static inline const QString CANNOT_READ_DTD = QStringLiteral("Cannot read DTD.");
    static inline const QString DTD_READ = QStringLiteral("Successfully read DTD.");
    static inline const QString SAVE_BEFORE_RELOAD = QStringLiteral("You must save this document before reloading DTD");
    static inline const QString DTD_NOT_FOUND = QStringLiteral("Specified DTD could not be found.");
    static inline const QString SAVE_BEFORE_VALIDATING =
        QStringLiteral("You must save changes before validating a document with DTD");
    static inline const QString UPDATE_TITLE = QStringLiteral("Document Update");

    class NewAction : public Action
    {
    public:
        explicit NewAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class NewWizardAction : public Action
    {
    public:
        explicit NewWizardAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class OpenAction : public Action
    {
    public:
        explicit OpenAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class SaveAction : public Action
    {
    public:
        explicit SaveAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class SaveAsAction : public Action
    {
    public:
        explicit SaveAsAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class ImportTagAction : public Action
    {
    public:
        explicit ImportTagAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };
    class ReloadDTDAction : public Action
    {
    public:
        explicit ReloadDTDAction(FileMenu *fileMenu);
        void actionPerformed(const QString &command) override;
        FileMenu *fileMenu;
    };

    explicit FileMenu(Orvex *orvex);
    ~FileMenu() override;

    // The seven file commands and the print command.
    QList<Action *> getActions();

    // Shows the file dialog of kind modally and returns the chosen file, or
    // an empty string when the user cancelled. Any thread (the dialog is
    // shown on the GUI thread).
    QString showFileDialog(int kind);
    // The one file dialog, made on first use.
    QFileDialog *getFileDialog();

    // Reads the document type from the source view's text and loads the DTD
    // it names, resolved against documentUrl, into the DTD tab on a worker;
    // stores the DTD's place and the document type in the record. False,
    // after saying why, when nothing could be started. Any thread: from a
    // worker it runs on the GUI thread while the worker waits.
    bool loadDTD(const QUrl &documentUrl);
    // Where a DTD reference of a document at document points; empty when
    // the reference is empty or malformed, or when what it names is no URL
    // that a read would take as it is written (why then says so).
    static QUrl resolveDTD(const QUrl &document, const QString &reference, QString *why = nullptr);

    // Saves the document in a mode (TREESAVE, DOCSAVE) to its own place,
    // or to url. async false returns when the file is written; the result
    // is then whether it was, otherwise whether the save was started.
    void saveXMLDocument(int mode);
    void saveXMLDocument(int mode, const QUrl &url);
    bool saveXMLDocument(int mode, const QUrl &url, bool async);
    // Asks for a file with the dialog of kind and saves the document there;
    // the document takes that name once the file is written. False when
    // the user cancelled or (synchronously) the save failed.
    bool saveAs(int mode, int kind, bool async = true);
    // What the record knows of the two forms of the document, as Save and
    // the unsaved-changes question weigh it.
    struct Forms
    {
        bool hasTree = false;     // there is a parsed document to write
        bool treeEdits = false;   // the tree holds edits the file lacks
        bool textEdits = false;   // the text holds edits the file lacks
        bool treeBehind = false;  // the file holds edits the tree lacks
        bool textBehind = false;  // the file holds edits the text lacks
        bool inStep = false;      // a tree exists and holds what the text holds
        bool treeInFront = false; // the structure tab is in front
        int lastSaved = DOCSAVE;  // the form the file last received
    };
    Forms getForms() const;
    // The mode Save uses now, and the rule behind it: the form of the tab in
    // front when it holds edits the file lacks, else the other form when it
    // does, else the form the file last received. While text and tree are
    // in step they are the same document and the text is written, as it is
    // laid out; without a parsed document, the text.
    int getSaveMode() const;
    static int saveModeFor(const Forms &forms);
    // Whether writing the form of mode must be asked about first: the other
    // form holds edits the file lacks and is not in step with it, or (when
    // the document's own file is written) the file holds edits the form
    // lacks. Nothing is ever written over the other form's edits silently.
    static bool mustAsk(const Forms &forms, int mode, bool overOwnFile = true);

    // The question about unsaved changes, before the document is replaced
    // (replacing) or the program ends: 1 nothing to save or not saved,
    // TREESAVE or DOCSAVE saved, 2 cancel (also when the save was cancelled
    // or failed). async lets the save run on while the answer is given.
    int saveDirtyDocument();
    int saveDirtyDocument(bool async);
    int saveDirtyDocument(bool async, bool replacing);
    // The question before the structure tree alone is dropped (the text
    // stays): asked only when the tree holds edits the file lacks. Answers
    // as saveDirtyDocument.
    int saveDirtyTree();
    // While the sub-document editor holds edits not yet put into the tree:
    // brings it forward, says so and answers true. The commands that write,
    // replace or drop the tree stop then.
    bool stopsForSubDocument() const;

    // What Open does with a file once it is chosen: a new record named
    // after it, its text loaded on a worker.
    void openFile(const QString &file);

    // Ends the program: waits (with the window working) for the document's
    // loads and saves, asks about unsaved changes, then ends unless the
    // user cancelled.
    void QUIT();
    bool isQuitting() const { return m_quitting; }

    // Stand-ins for tests. The chooser is shown the configured dialog and
    // answers the chosen file (empty: cancelled) instead of the user; the
    // exit handler ends the program (the default leaves the event loop
    // with the status).
    using Chooser = std::function<QString(QFileDialog &dialog)>;
    static void setChooser(Chooser chooser);
    // Shows a configured dialog (or asks the chooser) and returns the
    // chosen file; empty when cancelled.
    static QString choose(QFileDialog &dialog);
    class ScopedChooser
    {
    public:
        explicit ScopedChooser(Chooser chooser);
        ~ScopedChooser();
        ScopedChooser(const ScopedChooser &) = delete;
        ScopedChooser &operator=(const ScopedChooser &) = delete;

    private:
        Chooser m_previous;
    };
    using ExitHandler = std::function<void(int status)>;
    static void setExitHandler(ExitHandler handler);

    QPointer<QFileDialog> fileDialog;
    Orvex *orvex;
    QString currentDirectory;
    QList<Action *> fileActions;
    PrintMenu *printMenu = nullptr;

protected:
    // The document or DTD at url parsed for its tag names; none when it
    // could not be parsed.
    virtual arbolex::DocumentRef importTag(const QUrl &url);
    // Shows the new-document wizard.
    virtual void showNewWizard();

private:
    // The wizard's empty document is the New command's.
    friend class NewWizard;

    // A DTD to load: where the document says it is, where it is read from
    // (a local copy the catalog knows, or that place), the document type.
    struct DTDLoad
    {
        QUrl dtd;
        QString publicId;
        QUrl from;
        arbolex::Name *docType = nullptr;
    };

    QString chooseFile(int kind);
    static void clearFileName(QFileDialog *dialog);
    static void closeCompletion(QFileDialog *dialog);
    void importTagNames();
    void reloadDTD();
    void newDocument();
    // Stops a validation still running, before the document is replaced.
    void stopValidationOfReplaced();
    void save();
    bool saveTo(int mode, const QUrl &url, bool async, bool naming);
    bool prepareDTD(const QUrl &documentUrl, DTDLoad &load);
    void startDTD(const DTDLoad &load);
    // offerChoice: the question goes on to let the user pick the form the
    // file keeps when both hold different edits.
    QString unsavedChangesQuestion(int mode, const Forms &forms, const char *key, bool offerChoice) const;
    // Asks the unsaved-changes question proposing mode and saves what the
    // answer says; the answer as saveDirtyDocument gives it. Without
    // offerChoice, Yes saves mode's form and no other.
    int askAndSave(int mode, const Forms &forms, const char *key, bool offerChoice = true);
    // Why writing mode needs the user's word, and the name of the document.
    QString conflictText(int mode, const Forms &forms) const;
    QString documentName() const;
    // Asks, when it must, which form a save writes: the mode to write, or 1
    // or 2 when nothing is to be written.
    int confirmSave(int mode, bool overOwnFile);

    bool m_quitting = false;
    // Where the last choice was made; the next one starts there.
    QString m_lastDirectory;
};
