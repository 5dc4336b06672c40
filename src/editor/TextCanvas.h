#pragma once

#include "base/Action.h"
#include "editor/KeyMapStd.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "editor/TextModelView.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class LineInfo;
class LineSnapshot;
class ProgressSink;
class PropMan;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QTextLayout;
class TextCanvasHost;
class TextCursor;
class TextScroller;

// The source text view: draws the lines of its text model in a fixed font
// with their colours, the selection, tagged lines and one marked error line;
// places the caret and selects with the mouse; turns keys into its named
// editor commands through its key map and typed characters into text; and
// hands the main window its five menu commands (undo, redo, copy, cut,
// paste). The text, the caret and the selection, the journal and every
// editing step live in the TextModel; this class shows them and scrolls.
//
// Coordinates: lines and columns are 0-based unless an operation says
// otherwise; a pixel position ("pix") is the ruler's width of the line up to
// a column plus EDGE; the view shows line sy on its first row and pixel sx
// at its left edge.
//
// GUI thread only, except where an operation says it may be called from a
// worker (it then runs on the GUI thread and waits for it).
class TextCanvas : public QAbstractScrollArea, public TextModelView
{
    Q_OBJECT
public:
    static constexpr int EDGE = 4;
    // Width in pixels the horizontal scroll bar spans (or the view's width
    // when wider); no line is measured to set it.
    static constexpr int HORIZONTAL_RANGE = 6000;

    class EditorAction;
    class CharInsertAction;
    class MenuAction;
    class UndoAction;
    class RedoAction;
    class CopyAction;
    class CutAction;
    class PasteAction;

    // host: the window around the view, the main panel (none for a view on
    // its own: it then never counts as editing text). props: the settings
    // (none: defaults).
    explicit TextCanvas(TextCanvasHost *host, PropMan *props = nullptr, QWidget *parent = nullptr);
    ~TextCanvas() override;

    TextModel &model() { return m_model; }
    const TextModel &model() const { return m_model; }

    // ---- The text (the line store is safe to read from any thread)
    LineMan &getLineMan() { return m_model.getLineMan(); }
    int getLineCount() const { return m_model.getLineCount(); }
    // The text of a line; a null string out of range.
    QString getLine(int line) const { return m_model.getLine(line); }
    LineInfo *getLineInfo(int line) const { return m_model.getLineInfo(line); }
    // A copy of the text that a worker may read while the text changes.
    // Called on a worker with room prepared there (LineSnapshot::withRoom),
    // the GUI thread only copies. Callable from any thread.
    LineSnapshot snapshot(LineSnapshot room) const;
    LineSnapshot snapshot() const;
    // Replaces the whole text (an empty text gives one empty line), colours
    // and repaints; the journal is emptied; the view takes the focus.
    // Callable from any thread.
    void setText(const QString &text);
    // Loads a file into the view, reporting progress to bar. Runs on the
    // calling thread (a load worker); the new text reaches the view on the
    // GUI thread. A failed read leaves the text as it was; the result says why.
    TextFile::ReadResult read(const QString &file, ProgressSink *bar = nullptr);
    // Saves the text to a file in its own format (see TextModel::write); the
    // changed mark is cleared when the write succeeded and the text did not
    // change meanwhile. Runs on the calling thread (a save worker).
    TextFile::WriteResult write(const QString &file, ProgressSink *bar = nullptr);
    // Inserts text at a place, with an undo entry, and repaints; the caret
    // stays. A place outside the text raises std::out_of_range. Any thread.
    void insertString(int line, int column, const QString &text);
    // Wraps the shown selection in start and end (a null marker is left
    // out); the caret goes to the selection's old start. Nothing without a
    // selection.
    void makeTagging(const QString &start, const QString &end);
    bool isDirty() const { return m_model.isDirty(); }

    // ---- Caret and selection
    // The caret at a 1-based line and column, clamped into the text (a
    // column of 0 or less: the end of the line before); markError makes that
    // line the error line. The column counts characters, as the parser's
    // error positions and the status line do (a character beyond U+FFFF is
    // one). Any thread.
    void setCaretPosition(int line, int column, bool markError = false);
    // The caret as (x = column, y = line), 0-based.
    QPoint getCaretPosition() const { return m_model.getCaretPosition(); }
    // Caret and free end at p, no selection, scrolled into view.
    void setPos(const TextPosition &p);
    // The caret's 1-based line.
    int getLine() const { return m_model.caret().line + 1; }
    bool isSelectedText() const { return m_model.isSelectedText(); }
    // The caret at the start of 1-based line n, that line near the middle
    // of the view, scrolled fully left.
    void Goto(int n);
    void showLine(int n) { Goto(n + 1); }
    void setLine(int) {}
    // Brings caret and selection into the text after a change.
    void legalizeCursor();

    // ---- Focus and modes
    // Takes the focus when the view edits text now: the caret shows.
    void focusGained();
    void focusLost();
    bool isFocused() const { return gotFocus; }
    // True while the host is in its text mode or the Component Manager
    // edits a sub-document; false without a host.
    bool isDocMode() const;
    // True while the host is in its text mode.
    bool isTextMode() const;

    // ---- The error line (both callable from any thread)
    // Marks line n (drawn on blue) until the user's next action in the view.
    void setErrorLine(int n);
    // Off forgets the marked line and redraws it.
    void setEnableErrorLine(bool on);
    int getErrorLine() const { return errorLine; }

    // ---- Commands, keys, macros
    // The five menu commands, "Undo", "Redo", "copy", "cut", "paste"; the
    // same list on every call.
    const QList<Action *> &getActions() const { return editorActions; }
    // The editor command of that name, or none.
    Action *getAction(const QString &name) const { return actionDictionary.value(name); }
    QStringList getActionNames() const { return actionNames; }
    // Fills the dictionary with the editor commands (done once, by the
    // constructor).
    void createActionDictionary();
    // Enters a command under its name; it replaces a command of that name
    // (the view takes ownership).
    void addToDict(Action *command);
    // The command name bound to a key (KeyTranslator codes), or a null string.
    QString getKeyAction(int modifiers, int keyCode) const { return keyMap.getAction(modifiers, keyCode); }
    const KeyMapStd &getKeyMap() const { return keyMap; }
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_model.isReadOnly(); }
    bool isAutoIndent() const { return m_model.isAutoIndent(); }
    bool isRecordingMacro() const { return recordingMacro; }
    // The recorded commands (typed characters as "character-insert").
    const QList<Action *> &getMacro() const { return macro; }
    // Status texts of the macro commands: kept, shown nowhere.
    void setStatusMessage(const QString &text) { statusMessage = text; }
    QString getStatusMessage() const { return statusMessage; }

    // ---- Search, braces, cut and paste
    bool find(const QString &pattern, int origin, bool caseSensitive, int direction);
    bool find(const QString &pattern) { return find(pattern, 0, false, 1); }
    void findAgain(int ignored = 0);
    void findMatchingBrace(int direction);
    // The selected text (null without a shown selection); removed when del.
    QString copy(bool del, bool refresh);
    // Replaces the shown selection, if any, by text; the caret goes behind it.
    void paste(const QString &text);
    // Through the desktop's clipboard.
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

    // ---- Fonts, scrolling, painting
    // Always the shared source-text font.
    const QFont &getFont() const;
    void setFont(const QFont &f);
    void updateFonts();
    // Applies font and tab size from the settings.
    void applyProperties();
    int getTabSize() { return m_model.getTabSize(); }
    // Resets the view: no selection, caret and scrolling at the start.
    void clear();
    int getHighest() const override;
    void cursorAdjust(bool force = false);
    bool shiftVert(int line);
    bool shiftHoriz(int pix);
    void redoControls(int hvalue, int vvalue);
    void resizeLines();
    QString detabbed(const QString &s) const;
    // Pixel position of a column: the ruler's width plus EDGE.
    int pixOf(int line, int column);

    int getScrollX() const { return sx; }
    int getFirstLine() const { return sy; }
    int getVisibleRows() const { return ny; }
    int getFontHeight() const { return fontHeight; }
    int getPageStep() const { return lastVerticalSize; }

    // ---- Caret drawing
    // The caret's rectangle in the view (x = its pixel position less sx).
    QRect getCursorPos();
    void pause_cursor();
    void release_cursor();
    TextCursor *getTextCursor() const { return textCursor; }
    // The caret's line and column go to the host's status line, 1-based,
    // the column counted in characters.
    void showCaretPosition();
    // The caret's place or visibility changed: redraw where it was and is.
    void caretChanged();

    // ---- Mouse selection
    // The text position under a point of the view (cline, ccolumn, cpix).
    void clickPosition(int x, int y);
    void startHighlight(int clicks, bool shift);
    void moreHighlight();
    void setup_h();
    void save_h();
    // Redraws the rows whose highlight differs from what the screen shows.
    void refreshHighlight();
    // A drag step at the last pointer position (e null) or at e's.
    void mouseDragged(QMouseEvent *e);
    bool isDragScrolling() const;

    // ---- TextModelView
    void linesChanged(int first, int last) override;
    void redoCanvas() override;
    void caretMoved() override;
    void updateUndoActions(bool undo, bool redo) override;
    void updateCopyActions(bool on) override;
    void setUpdated(bool changed) override;
    // Whether an edit marks the document record's text changed: on for the
    // main source view, off for a view whose text is not the document's
    // (the sub-document editor's).
    void setMarksRecord(bool on) { marksRecord = on; }
    bool isMarkingRecord() const { return marksRecord; }

signals:
    // The caret's rectangle after a mouse selection ended.
    void caretUpdate(const QRect &r);
    // An edit changed the text.
    void edited();

protected:
    bool event(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class EditorAction;
    friend class CharInsertAction;

    // Key dispatch and typing.
    bool keyPressed(QKeyEvent *e);
    void keyTyped(QKeyEvent *e);
    bool typeCharacter(QChar c);
    // The stretch of the caret's line an input method is shown.
    static constexpr int SURROUNDING = 1000;
    int surroundingStart() const;
    Action *boundCommand(const QKeyEvent *e) const;

    // Mouse.
    void mousePressed(QMouseEvent *e, bool doubleClick);
    void mouseReleased();
    void stopScroller();

    // Painting.
    void drawLine(QPainter &p, int n, int xmin, int xmax);
    void drawErrorLine(QPainter &p, int n, int xmin, int xmax);
    void drawRow(QPainter &p, int n, bool errorRow, int xmin, int xmax);
    void drawText(QPainter &p, int n, const LineInfo *li, int top, bool inverse, int xmin, int xmax);
    // Draws the part of a laid-out piece of line n in sight: the piece,
    // text (tabs expanded), starts at expanded column column and at x pixels
    // into the line. Direction controls show as their marks.
    void drawPiece(QPainter &p, const LineInfo *li, const QString &text, const QTextLayout *layout, int column,
                   double x, int top, bool inverse, int left, int right);
    // The layout of text, the piece of line n from expanded column column,
    // with direction controls as their marks (DirectionMarks); kept from one
    // paint to the next while the text stays the same.
    const QTextLayout *layOut(int n, int column, const QString &text);
    void updateRows(int first, int last);
    void updateSelectionChange(int oldFirst, int oldLast, int newFirst, int newLast);
    bool syncLineCount();
    void adjustmentValueChanged(bool horizontal, int value);
    void setBar(bool horizontal, int value);

    // Commands (see the dictionary in createActionDictionary).
    void perform(Action *command);
    void moveCaret(int line, int column);
    void pageUp();
    void pageDown();
    void selectTo(int line, int column);
    void startKeyboardSelection();
    void selectForward();
    void selectBackward();
    void selectWordForward();
    void selectWordBackward();
    void lineClone();
    void lineSwap();
    void selectionIndent(bool indent);
    void macroRecordToggle(Action *self);
    void macroReplay(Action *self);
    void clearMacro();
    void elementList(int which);
    bool isWordChar(int line, int column) const;

    // On the GUI thread, waiting for it when called elsewhere.
    void onGui(const std::function<void()> &fn);

    TextCanvasHost *host;
    PropMan *propMan;
    TextModel m_model;
    bool marksRecord = true;

    // Scrolling and measures.
    int sx = 0;
    // Width in pixels the horizontal bar reaches: at least HORIZONTAL_RANGE,
    // grown to the widest row painted and to every caret position shown.
    int hExtent = HORIZONTAL_RANGE;
    int sy = 0;
    int ny = 0;
    int oldlines = 0;
    int fontHeight = 16;
    int fontDescent = 4;
    int tabSize = 4;
    QFont font;
    bool hasMetrics = false;
    QSize dimension;
    void growHorizontalExtent(int width);
    int estimatedRowWidth(int line);
    int lastVerticalSize = 10;
    int errorLine = -1;
    // Laid-out rows (pieces of rows for long lines) by line and column,
    // kept while their text stays the same.
    QHash<quint64, std::shared_ptr<QTextLayout>> rowLayouts;
    QString lineSeparator;
    bool settingBar = false;

    // Pixel positions that belong with the model's caret and selection.
    int pix = EDGE;
    int epix = EDGE;
    // The selection as last shown.
    bool oactive = false;
    int oline = 0;
    int ocolumn = 0;
    int oeline = 0;
    int oecolumn = 0;
    // The point under the mouse, as last computed.
    int cline = 0;
    int ccolumn = 0;
    int cpix = EDGE;
    int lastx = 0;
    int lasty = 0;
    bool mouseDown = false;
    bool dragListening = false;
    int clickCount = 0;
    quint64 lastPressTime = 0;
    QPoint lastPressPoint;
    bool gotFocus = false;
    TextCursor *textCursor = nullptr;
    TextScroller *textScroller = nullptr;
    QRect caretRect; // where the caret may be painted

    // Commands.
    QHash<QString, Action *> actionDictionary;
    QStringList actionNames; // in the order they were entered
    KeyMapStd keyMap;
    QList<Action *> macro;
    bool recordingMacro = false;
    bool hasMacro = false;
    QString statusMessage;
    Action *undoAction = nullptr;
    Action *redoAction = nullptr;
    Action *copyAction = nullptr;
    Action *cutAction = nullptr;
    Action *pasteAction = nullptr;
    QList<Action *> editorActions;
};
