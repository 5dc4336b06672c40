#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <functional>
#include <optional>

#include "app/XMLDocument.h"
#include "app/file/WellFormedGuard.h"
#include "arbolex/om/Document.h"
#include "base/Action.h"
#include "editor/LineSnapshot.h"

class GenerateDTDDialog;
class Orvex;
class QModelIndex;
class QThread;
class SubDocDialog;

// The validation commands: validate the source text on a worker thread,
// stop it, open a file and validate it, write the structure tree back as
// text; the parse routines behind them, and the validity marks of the
// children of an element after an edit of the tree.
//
// A validation takes a snapshot of the text and the record's options on the
// GUI thread, parses it on a worker and hands the outcome back to the GUI
// thread, which applies it only while its run is still the current one:
// Stop asks the parse to end, forgets the run and leaves the window at
// once. The worker touches no widget and no record.
//
// Only a parse that ended normally (the document read to its end and
// well-formed, whatever its validity errors) leaves a tree in the record;
// any other parse leaves none to show, write or save (treeOf). Open and
// validate applies its verdict only once the load of the file into the
// source view has ended, so that the verdict is the status line's last word.
class ValMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int VALINFILE = 1;
    static constexpr int VALINSCREEN = 2;

    static inline const QString valAction = QStringLiteral("val");
    static inline const QString stopvalAction = QStringLiteral("stopValidate");
    static inline const QString openvalAction = QStringLiteral("openval");
    static inline const QString subvalAction = QStringLiteral("editSubDoc");
    static inline const QString dtdgenAction = QStringLiteral("generateDTD");
    static inline const QString tree2DocAction = QStringLiteral("treeToDoc");

    static inline const QString VAL_TITLE = QStringLiteral("Validation");
    static inline const QString VAL_QUESTION = QStringLiteral(
        "XML Document in Text Mode will be validated.\nContents in Structure Mode will be lost.\nWould you like to continue?");
    static inline const QString TREE2DOC_TITLE = QStringLiteral("Create XML Document From Structure");
    static inline const QString TREE2DOC_QUESTION =
        QStringLiteral("Document structure will be generated in Structure Mode. Contents in Text Mode will be "
                       "lost.\nWould you like to continue?");
    static inline const QString LOCKED = QStringLiteral("You cannot validate entire document when editing sub document.");
    static inline const QString DTD_NOT_FOUND = QStringLiteral("Specified DTD could not be found.");
    static inline const QString SAVE_FIRST = QStringLiteral("You must save changes before validating a document with DTD");
    static inline const QString NO_DOCUMENT = QStringLiteral("Before you do this, you must validate the document");
    // The status line's text after Stop (message key).
    static inline const QString STOPPED_KEY = QStringLiteral("orvex.msg.val.stopped");

    // How a parse ended.
    enum Failure { NONE, PARSE, STOP_ON_ERROR, DTD_ERROR, OUT_OF_MEMORY, STOPPED, OTHER };

    // What a parse reads, taken on the GUI thread.
    struct Request
    {
        int openType = VALINSCREEN;
        QUrl url;                         // VALINFILE: the file
        std::optional<LineSnapshot> text; // VALINSCREEN: the text
        QByteArray encoding;              // VALINSCREEN: the encoding it is saved in
        bool finalLineEnd = true;         // VALINSCREEN: a line end follows its last line
        quint64 generation = 0;           // the text's change count
        XMLDocument::FormState form;      // VALINSCREEN: the edits the text holds
        QUrl base;                        // the record's URL (none for a file)
        bool noName = true;
        bool ignoreCase = false;
        bool stopOnError = false;
        QString language;
    };

    // What a parse gave.
    struct Outcome
    {
        arbolex::DocumentRef doc;
        bool result = false;
        Failure failure = NONE;
        int dtdKind = 0;
        QStringList dtdMessages;
        QString text; // the exception's text
    };

    // "val": validates the source text (or, made for open-and-validate, a
    // file) on a worker.
    class ValidateAction : public Action
    {
    public:
        explicit ValidateAction(ValMenu *owner);
        ValidateAction(ValMenu *owner, int openType, const QUrl &openFile, bool ignoreError);
        // On the GUI thread: refuses while a sub-document is edited, asks,
        // then starts the run.
        void actionPerformed(const QString &command) override;
        // Starts the parse on its worker.
        void run();

        ValMenu *owner;
        int openType;
        QUrl openFile;
        bool ignoreError;
    };
    // "stopValidate": ends the running validation.
    class StopValidateAction : public Action
    {
    public:
        explicit StopValidateAction(ValMenu *owner);
        void actionPerformed(const QString &command) override;
        ValMenu *owner;
    };
    // "openval": opens a file and validates it while it loads.
    class OpenValAction : public Action
    {
    public:
        explicit OpenValAction(ValMenu *owner);
        void actionPerformed(const QString &command) override;
        ValMenu *owner;
    };
    // "editSubDoc": the Component Manager edits the selected element's
    // content as a sub-document; its own command of this name takes this
    // one's place in the command table.
    class SubValidateAction : public Action
    {
    public:
        explicit SubValidateAction(ValMenu *owner);
        void actionPerformed(const QString &command) override;
        ValMenu *owner;
    };
    // "generateDTD": a DTD made from the parsed document.
    class GenDTDAction : public Action
    {
    public:
        explicit GenDTDAction(ValMenu *owner);
        void actionPerformed(const QString &command) override;
        ValMenu *owner;
    };
    // "treeToDoc": the structure tree becomes the source text.
    class Tree2DocAction : public Action
    {
    public:
        explicit Tree2DocAction(ValMenu *owner);
        void actionPerformed(const QString &command) override;
        ValMenu *owner;
    };

    explicit ValMenu(Orvex *orvex);
    // Stops every worker still running and waits for it.
    ~ValMenu() override;

    // The validation commands whose work is built.
    const QList<Action *> &getActions() const { return valActions; }

    // The parse routines, run on the calling thread (what they show is
    // shown on the GUI thread). True when the parse ended normally without
    // errors.
    bool parseXMLInScreen();
    // runner, when given, runs the parse (a function) of the document it is
    // handed and returns once it has ended: the new-document wizard runs it
    // on a worker while its window waits, and stops that document's parse on
    // Cancel.
    using ParseRunner = std::function<void(const std::function<void()> &parse, const arbolex::DocumentRef &doc)>;
    bool parseXMLInScreen2(const ParseRunner &runner = {});
    bool parseXMLInFile(const QUrl &url) { return parseXMLInFile(url, false); }
    bool parseXMLInFile(const QUrl &url, bool ignoreError);
    // The document at url whatever its errors; none when it could not be
    // parsed.
    arbolex::DocumentRef importTag(const QUrl &url);
    // Marks which children of changed's parent fit the parent's declaration.
    void checkValidity(arbolex::Element *changed);

    // Starts a validation run of that kind (GUI thread).
    void startValidation(int openType, const QUrl &openFile, bool ignoreError);
    // Ends the running validation, if any (GUI thread).
    void stopValidation();
    // Writes the structure tree into the source view (GUI thread); a tree
    // whose text does not parse is refused, and the view keeps its text.
    void treeToDocument();
    // True while a validation run has not yet been applied or stopped.
    bool isRunning() const;
    // True while some worker, stopped or not, has not reported back.
    bool hasWorkers() const { return !m_active.isEmpty(); }

    // The steps of a parse, for the commands and for tests.
    Request takeRequest(int openType, const QUrl &url) const;
    // A document on the program's factory.
    static arbolex::DocumentRef newDocument();
    // The document a parse of this controller fills (newDocument()).
    virtual arbolex::DocumentRef createDocument() const;
    // Parses on the calling thread (any thread).
    static Outcome runParse(const Request &request, const arbolex::DocumentRef &doc);
    // The tree an outcome leaves: its document when the parse ended normally,
    // none when it was not well-formed, stopped or ended early otherwise.
    static arbolex::DocumentRef treeOf(const Outcome &o);

    // What open-and-validate asks of the file commands. saveDirtyDocument
    // answers 2 when the user cancels; showFileDialog the chosen file (empty
    // for none); load reads the file into the source view and calls ended on
    // the GUI thread once the load has ended, whatever happened.
    virtual int saveDirtyDocument();
    virtual QString showFileDialog();
    virtual void load(const QString &file, std::function<void()> ended);
    // Makes a DTD from the parsed document and shows it in the Generate
    // DTD window (made on first use).
    virtual void generateDTD(const arbolex::DocumentRef &document);
    GenerateDTDDialog *getGenerateDTDDialog() const { return generateDTDDialog; }

    // Opens the sub-document editor (made on first use) on text, the
    // content of the element at path (a row of the structure tree), with
    // the Component Manager's present list filter to give back at closing.
    void editSubDocument(const QString &text, const QModelIndex &path);
    // Closes the sub-document editor if it shows, releasing its lock (the
    // document is being replaced). Any thread.
    void closeSubDocument();
    // The sub-document editor shows edits not yet put into the document.
    bool hasUnappliedSubDocument() const;

    Orvex *orvex;
    // Ask before Tree to text / before Validate.
    std::atomic<bool> tree2docWarning{false};
    std::atomic<bool> valWarning{false};
    QList<Action *> valActions;
    // The Generate DTD window; none until the first Generate DTD.
    GenerateDTDDialog *generateDTDDialog = nullptr;
    // The sub-document editor; none until the first sub-document edit.
    QPointer<SubDocDialog> subDocDialog;

    // Holds a finished worker until it is let go. The worker whose tree the
    // window shows waits here instead of ending: the memory pool the C
    // library gave that thread, which holds the tree, then stays its own,
    // and the next validation's worker builds in a pool of its own rather
    // than in the gaps between the shown tree's nodes (several times
    // slower).
    class Park
    {
    public:
        void wait();
        void release();

    private:
        std::mutex m_lock;
        std::condition_variable m_released;
        bool m_done = false;
    };

    // One validation run.
    struct Run
    {
        quint64 id = 0;
        int openType = VALINSCREEN;
        bool ignoreError = false;
        Request request;
        arbolex::DocumentRef doc;
        QPointer<QThread> thread;
        std::shared_ptr<Park> park = std::make_shared<Park>();
        // Open and validate: the outcome waits for the load of the file into
        // the source view (waitsForLoad until loaded), held meanwhile.
        bool waitsForLoad = false;
        bool loaded = false;
        std::optional<Outcome> held;
        // Stop ended the run.
        bool stopped = false;
    };
    // The running or last run; none at first and after Stop.
    std::shared_ptr<Run> parsingThread;

signals:
    // A run's outcome was applied (or dropped after a failure); for tests.
    void validationFinished(bool result);

private:
    enum Variant { SCREEN, SCREEN2, FILE };
    // Shows a parse's failure and resets the memory (GUI thread).
    void reportFailure(const Outcome &o, Variant v);
    bool applyScreen(const Request &request, const Outcome &o);
    bool applyScreen2(const Outcome &o);
    bool applyFile(const Outcome &o, bool ignoreError);
    // Applies a parse on the GUI thread (at once when called there).
    bool apply(std::function<bool()> fn);
    // The worker's outcome is back on the GUI thread: applied now, or held
    // until the run's load has ended.
    void arrived(const std::shared_ptr<Run> &run, Outcome o);
    // The load of an open-and-validate run has ended.
    void loadEnded(const std::shared_ptr<Run> &run);
    // Applies the outcome and lets the worker go.
    void conclude(const std::shared_ptr<Run> &run, Outcome o);
    void finish(const std::shared_ptr<Run> &run, const Outcome &o);
    void setStatusKey(const QString &key);
    // Parses the text of the tree (saved in encoding) as the document's file
    // holding it would be parsed (WellFormedGuard), on a thread of its own
    // while the GUI thread waits and keeps the window drawn.
    WellFormedGuard::Verdict checkTreeText(const QString &text, const QByteArray &encoding);
    // Lets go of the document the record held before: on a thread of its
    // own when nothing else holds it or a node of it (a large tree takes a
    // while to free), here otherwise. True when a thread took it; that
    // thread then asks for the memory to be reclaimed.
    bool releaseDocument(arbolex::DocumentRef previous);
    // The main panel's result display (second: its form that goes on past errors).
    void showValResult(const arbolex::DocumentRef &d, bool ok, bool second);

    // The worker whose tree the record holds, waiting, and its thread.
    std::shared_ptr<Park> m_parked;
    QPointer<QThread> m_parkedThread;
    quint64 m_lastRun = 0;
    // Runs whose worker has not reported back yet.
    QList<std::shared_ptr<Run>> m_active;
    // Threads freeing documents or loading a file.
    QList<QPointer<QThread>> m_releasers;
    bool m_released = false;
};
