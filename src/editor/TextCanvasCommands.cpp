// The source view's input: key dispatch and typing, the mouse, and its
// named editor commands with keyboard macros.

#include "editor/TextCanvas.h"
#include "editor/TextCanvasActions.h"

#include "editor/EditorInternal.h"
#include "editor/KeyTranslator.h"
#include "editor/LineInfo.h"
#include "editor/TextCanvasHost.h"
#include "editor/TextCursor.h"
#include "editor/TextScroller.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cstdio>

namespace {
// A column past the end of any line; it is passed to pixOf wherever the code wants the pixel
// offset of a line's end, always paired with a column set to that line's length.
constexpr int WHOLE_LINE = 10000000;
} // namespace

// ---------------------------------------------------------------- command classes

TextCanvas::EditorAction::EditorAction(const QString &name, TextCanvas *view, Step step)
    : Action(name, view), this$0(view), m_step(std::move(step))
{
}

void TextCanvas::EditorAction::actionPerformed(const QString &)
{
    // The step gets the view and this command itself, so macro steps can recognise their own entry
    // at the end of the recorded list and drop it.
    m_step(this$0, this);
}

TextCanvas::CharInsertAction::CharInsertAction(TextCanvas *view, QChar c)
    : Action(QStringLiteral("character-insert"), view), this$0(view), letter(c)
{
}

void TextCanvas::CharInsertAction::actionPerformed(const QString &)
{
    // Replays one recorded character. It skips typeCharacter's control-code filter and macro
    // recording, since it only ever holds a character that typeCharacter already accepted.
    TextCanvas *v = this$0;
    v->m_model.typeChar(letter);
    v->pix = v->pixOf(v->m_model.caret().line, v->m_model.caret().column);
    v->shiftHoriz(v->pix);
    v->showCaretPosition();
}

QString TextCanvas::CharInsertAction::toString() const
{
    // For example, the letter 'a' gives "character-insert-a".
    return QStringLiteral("character-insert-") + letter;
}

TextCanvas::MenuAction::MenuAction(const QString &name, TextCanvas *view) : Action(name, view), this$0(view) {}

void TextCanvas::MenuAction::actionPerformed(const QString &)
{
    // Outside text mode the command is accepted but does nothing.
    if (this$0->isTextMode())
        performOnView();
}

// ---------------------------------------------------------------- keys

Action *TextCanvas::boundCommand(const QKeyEvent *e) const
{
    // Gives null when the view lacks focus, when the key has no translation, when the key map
    // names no command for the modifier and code, or when that name is missing from the
    // dictionary, because value() then returns a null pointer.
    if (!gotFocus)
        return nullptr;
    const KeyObject key = KeyTranslator::translate(e);
    if (key.getCode() == KeyTranslator::VK_UNDEFINED)
        return nullptr;
    const QString name = keyMap.getAction(key.getMod(), key.getCode());
    return name.isNull() ? nullptr : actionDictionary.value(name);
}

bool TextCanvas::event(QEvent *e)
{
    // The view's bound keys win over the window's accelerators.
    if (e->type() == QEvent::ShortcutOverride && boundCommand(static_cast<QKeyEvent *>(e))) {
        // Accepting the override makes Qt deliver the key as a normal key press to this view,
        // where keyPressed runs the command; returning true ends the handling here.
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TextCanvas::keyPressEvent(QKeyEvent *e)
{
    // Bound keys are handled first; only keys without a command go on to typing.
    if (keyPressed(e))
        return;
    keyTyped(e);
}

void TextCanvas::keyReleaseEvent(QKeyEvent *e)
{
    // Ignored, so the release goes on to the parent widget.
    e->ignore();
}

bool TextCanvas::keyPressed(QKeyEvent *e)
{
    Action *command = boundCommand(e);
    if (!command)
        return false;
    // The command is recorded before the enabled check, so a macro also holds presses of commands
    // that were disabled at the time.
    if (recordingMacro)
        macro.append(command);
    // From here on the key is consumed, even if the command is disabled or is a dialog command
    // that is not run here.
    e->accept();
    if (!command->isEnabled())
        return true;
    pause_cursor();
    // Commands whose name contains "dialog" are swallowed without being performed.
    if (!command->getName().contains(QLatin1String("dialog"))) {
        // The error line is switched off before the command runs.
        setEnableErrorLine(false);
        perform(command);
    }
    release_cursor();
    showCaretPosition();
    return true;
}

void TextCanvas::keyTyped(QKeyEvent *e)
{
    const QString text = e->text();
    const Qt::KeyboardModifiers held = e->modifiers();
    // Text typed with Meta, Control or Alt held is left to shortcuts. The event is ignored so that
    // it propagates, as it also is with no focus or in read-only mode.
    if (text.isEmpty() || !gotFocus || (held & (Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier))
        || isReadOnly()) {
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    bool typed = false;
    // typeCharacter is called first so that every character is typed; with typed on the left, ||
    // would skip the rest after the first success.
    for (QChar c : text)
        typed = typeCharacter(c) || typed;
    if (typed)
        e->accept();
    else
        e->ignore();
}

bool TextCanvas::typeCharacter(QChar c)
{
    pause_cursor();
    const char16_t u = c.unicode();
    // Refuses NUL, escape, line feed, carriage return and backspace (ASCII 0, 27, 10, 13, 8).
    // Nothing is recorded or typed for them, and false lets keyTyped ignore the event when no
    // character was taken.
    if (u == 0 || u == 27 || u == 10 || u == 13 || u == 8) {
        release_cursor();
        return false;
    }
    if (recordingMacro)
        macro.append(new CharInsertAction(this, c));
    try {
        m_model.typeChar(c);
    } catch (const std::exception &ex) {
        // A failing insert is only reported on stderr. The caret and view are still updated below,
        // and the character still counts as typed.
        std::fprintf(stderr, "%s\n", ex.what());
    }
    const TextModel::Caret &k = m_model.caret();
    pix = pixOf(k.line, k.column);
    // shiftHoriz reports whether the view scrolled to keep pix visible; a full repaint is needed
    // only then.
    if (shiftHoriz(pix))
        viewport()->update();
    showCaretPosition();
    setEnableErrorLine(false);
    release_cursor();
    return true;
}

void TextCanvas::inputMethodEvent(QInputMethodEvent *e)
{
    // Only committed text is typed; preedit text is not shown. The event is accepted in every
    // case.
    const QString text = e->commitString();
    if (!text.isEmpty() && gotFocus && !isReadOnly()) {
        for (QChar c : text)
            typeCharacter(c);
    }
    e->accept();
}

QVariant TextCanvas::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        // The cursor and anchor both report the caret rectangle. const_cast is needed because
        // getCursorPos is not const.
        return const_cast<TextCanvas *>(this)->getCursorPos();
    case Qt::ImFont:
        return font;
    // Around the caret, a stretch of its line (not all of a very long one).
    case Qt::ImCursorPosition:
        // Relative to surroundingStart, so it indexes into the text window that ImSurroundingText
        // returns. For a caret column below SURROUNDING/2 the start is 0 and this is just the
        // column.
        return m_model.caret().column - surroundingStart();
    case Qt::ImSurroundingText: {
        // The caret line is clamped into the text. The window start is clamped to the line's
        // length, and at most SURROUNDING characters follow it, so a caret past the line end gives
        // an empty string instead of reading past the line.
        const LineView line = getLineInfo(std::clamp(m_model.caret().line, 0, getLineCount() - 1))->text();
        const qsizetype start = std::min<qsizetype>(surroundingStart(), line.size());
        const qsizetype n = std::min<qsizetype>(SURROUNDING, line.size() - start);
        // Lines are stored either as Latin-1 or as UTF-16, and each store is read in its own
        // encoding.
        return line.isLatin1() ? QString::fromLatin1(line.latin1() + start, n)
                               : QString(reinterpret_cast<const QChar *>(line.utf16() + start), n);
    }
    case Qt::ImEnabled:
        return !isReadOnly();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

int TextCanvas::surroundingStart() const
{
    // Half the window lies before the caret, but the window never starts before column 0.
    return std::max(0, m_model.caret().column - SURROUNDING / 2);
}

void TextCanvas::perform(Action *command)
{
    // Commands are triggered with an empty command string; every actionPerformed in this file
    // ignores it.
    command->trigger(QString());
}

// ---------------------------------------------------------------- mouse

void TextCanvas::clickPosition(int x, int y)
{
    // Converts a viewport point to a text line, column and pixel (cline, ccolumn, cpix), clamped
    // to the text.
    cline = y / fontHeight + sy;
    // Integer division truncates toward zero, so points above the view need one more row. With
    // fontHeight 16, y = -5 gives -5/16 = 0, which the decrement makes sy - 1; y = -16 gives
    // exactly -1 and needs no adjustment.
    if (y < 0 && y % fontHeight != 0)
        --cline; // rows above the view
    // Above the first line, the position snaps to the start of the text.
    if (cline < 0) {
        cline = 0;
        ccolumn = 0;
        cpix = EDGE;
        return;
    }
    const int last = getLineCount() - 1;
    // Below the last line, it snaps to the end of the last line.
    if (cline > last) {
        cline = last;
        ccolumn = getLineInfo(last)->length();
        cpix = pixOf(last, WHOLE_LINE);
        return;
    }
    // Turns the viewport x into an x within the text by adding the horizontal scroll sx and
    // removing the EDGE margin. Anything at or left of the margin is column 0.
    const int xx = x + sx - EDGE;
    if (xx <= 0) {
        ccolumn = 0;
        cpix = EDGE;
        return;
    }
    const TextPosition p = m_model.getRuler().position(cline, xx);
    ccolumn = p.column;
    // The ruler's pixel counts from the text's left side. EDGE is added back, so cpix uses the
    // same scale as pix and epix, where column 0 sits at EDGE.
    cpix = p.pix + EDGE;
}

bool TextCanvas::isWordChar(int line, int column) const
{
    const LineInfo *li = getLineInfo(line);
    // Columns outside the line count as non-word, which stops the word scans at both ends of a
    // line.
    if (column < 0 || column >= li->length())
        return false;
    const QChar c = li->charAt(column);
    // Only letters and digits count; underscores and punctuation end a word.
    return c.isLetter() || c.isDigit();
}

void TextCanvas::startHighlight(int clicks, bool shift)
{
    TextModel::Caret &k = m_model.caret();
    // Every case starts with the selection end at the clicked position; the cases then choose the
    // anchor (line, column) and may move the end.
    k.eline = cline;
    k.ecolumn = ccolumn;
    epix = cpix;
    const auto show = [&] {
        k.eactive = true;
        setup_h();
        save_h();
        updateCopyActions(k.eactive);
        viewport()->update();
    };
    // A triple click selects the clicked line from column 0 to its end. Four or more clicks fall
    // through to the shift or plain cases.
    if (clicks == 3) {
        k.line = cline;
        k.column = 0;
        pix = EDGE;
        k.eline = cline;
        k.ecolumn = getLineInfo(cline)->length();
        epix = pixOf(cline, WHOLE_LINE);
        show();
    } else if (clicks == 2) {
        k.line = k.eline = cline;
        k.column = k.ecolumn = ccolumn;
        while (k.column > 0 && isWordChar(k.line, k.column - 1))
            --k.column;
        pix = pixOf(k.line, k.column);
        while (isWordChar(k.eline, k.ecolumn))
            ++k.ecolumn;
        epix = pixOf(k.eline, k.ecolumn);
        show();
    } else if (shift) {
        show();
    } else {
        // A plain click collapses the anchor and end onto the click and hides any shown highlight.
        k.line = k.eline = cline;
        k.column = k.ecolumn = ccolumn;
        pix = epix = cpix;
        k.hactive = false;
        k.eactive = true;
        refreshHighlight(); // takes a shown highlight away
        updateCopyActions(true);
    }
    caretChanged();
    showCaretPosition();
}

void TextCanvas::moreHighlight()
{
    TextModel::Caret &k = m_model.caret();
    // The end follows the last clicked position. The selection is active only while the end
    // differs from the anchor; with no selection and no shown highlight there is nothing to
    // redraw.
    k.eline = cline;
    k.ecolumn = ccolumn;
    epix = cpix;
    k.eactive = k.eline != k.line || k.ecolumn != k.column;
    if (!k.eactive && !k.hactive) {
        showCaretPosition();
        return;
    }
    setup_h();
    const int w = dimension.width();
    // True when the end's line is outside the visible rows sy..sy+ny-1 or its pixel is outside the
    // visible width.
    const bool outside = k.eline < sy || k.eline >= sy + ny || epix < sx || epix >= sx + w;
    if (outside) {
        // Only a mouse drag keeps scrolling by itself; a key steps once.
        if (mouseDown) {
            // The scroller is created on first need and started only if it is not already running;
            // stopScroller deletes it.
            if (!textScroller)
                textScroller = new TextScroller(this);
            if (!textScroller->isRunning())
                textScroller->start();
        }
        // Both shifts are run, with no short-circuit, so the end is brought into view in both
        // directions.
        const bool v = shiftVert(k.eline);
        const bool h = shiftHoriz(epix);
        setup_h();
        save_h();
        // The highlight is extended down to the last visible row after scrolling.
        m_model.extendHilite(sy + ny - 1);
        if (v || h)
            viewport()->update();
    } else {
        // Once the end is back inside the view, drag scrolling stops.
        stopScroller();
        save_h();
    }
    caretChanged();
    showCaretPosition();
}

void TextCanvas::stopScroller()
{
    if (textScroller) {
        textScroller->stop();
        // Deletion is deferred to the event loop and the pointer is cleared, so the next drag
        // makes a new scroller.
        textScroller->deleteLater();
        textScroller = nullptr;
    }
}

bool TextCanvas::isDragScrolling() const
{
    return textScroller && textScroller->isRunning();
}

void TextCanvas::mousePressEvent(QMouseEvent *e)
{
    // Only the left button selects; other buttons are ignored and propagate.
    if (e->button() == Qt::LeftButton)
        mousePressed(e, false);
    else
        e->ignore();
}

void TextCanvas::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        mousePressed(e, true);
    else
        e->ignore();
}

void TextCanvas::mousePressed(QMouseEvent *e, bool doubleClick)
{
    setFocus(Qt::MouseFocusReason);
    // Qt sends press, release, double-click, release. If the double-click finds the mouse still
    // down, its missing release is run first so the press below is not dropped by the guard.
    if (doubleClick && mouseDown)
        mouseReleased(); // a double click that came without its release
    if (mouseDown)
        return;
    // Counting clicks: presses in quick succession at one place.
    const QPoint at = e->position().toPoint();
    const quint64 time = e->timestamp();
    // A press counts as quick only after an earlier click, within the platform's double-click
    // interval and drag distance. The time >= check keeps the unsigned subtraction from wrapping.
    const bool quick = clickCount > 0 && time >= lastPressTime
                       && time - lastPressTime <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                       && (at - lastPressPoint).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
    if (doubleClick)
        clickCount = std::max(clickCount + 1, 2);
    else
        clickCount = quick ? clickCount + 1 : 1;
    lastPressTime = time;
    lastPressPoint = at;

    mouseDown = true;
    pause_cursor();
    lastx = at.x();
    lasty = at.y();
    clickPosition(at.x(), at.y());
    // startHighlight reads the line at cline, so it must name an existing line.
    if (cline < 0 || cline >= getLineCount())
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    startHighlight(clickCount, shift);
    if (!shift)
        dragListening = true;
    setEnableErrorLine(false);
}

void TextCanvas::mouseMoveEvent(QMouseEvent *e)
{
    if (mouseDown && dragListening)
        mouseDragged(e);
}

void TextCanvas::mouseDragged(QMouseEvent *e)
{
    // With a null event, the last stored mouse point is used again to recompute the selection end.
    if (e) {
        lastx = int(e->position().x());
        lasty = int(e->position().y());
    }
    clickPosition(lastx, lasty);
    moreHighlight();
}

void TextCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        mouseReleased();
}

void TextCanvas::mouseReleased()
{
    // A second release without a press does nothing.
    if (!mouseDown)
        return;
    mouseDown = false;
    stopScroller();
    dragListening = false;
    TextModel::Caret &k = m_model.caret();
    // A click with no drag leaves the end on the anchor, so no selection stays active and the copy
    // actions are disabled.
    k.eactive = k.eline != k.line || k.ecolumn != k.column;
    release_cursor();
    updateCopyActions(k.eactive);
    caretChanged();
    emit caretUpdate(getCursorPos());
}

// ---------------------------------------------------------------- search, cut and paste

bool TextCanvas::find(const QString &pattern, int origin, bool caseSensitive, int direction)
{
    pause_cursor();
    const bool found = m_model.find(pattern, origin, caseSensitive, direction);
    // On a match the view is only repainted; the cursor is released only when nothing is found.
    if (found)
        viewport()->update();
    else
        release_cursor();
    return found;
}

void TextCanvas::findAgain(int)
{
    // The int argument is unused. The search repeats the model's stored pattern with find's
    // remaining parameters at their defaults.
    if (!m_model.getPattern().isEmpty())
        find(QString(m_model.getPattern()));
    else
        release_cursor();
}

void TextCanvas::findMatchingBrace(int direction)
{
    m_model.findMatchingBrace(direction);
    cursorAdjust();
}

QString TextCanvas::copy(bool del, bool refresh)
{
    return m_model.copy(del, refresh);
}

void TextCanvas::paste(const QString &text)
{
    pause_cursor();
    m_model.paste(text);
    release_cursor();
}

void TextCanvas::copy()
{
    m_model.copy();
}

void TextCanvas::cut()
{
    m_model.cut();
}

void TextCanvas::paste()
{
    pause_cursor();
    m_model.paste();
    release_cursor();
}

void TextCanvas::undo()
{
    m_model.undo();
}

void TextCanvas::redo()
{
    m_model.redo();
}

// ---------------------------------------------------------------- commands

void TextCanvas::addToDict(Action *command)
{
    // Each registered name is logged.
    printLine(qPrintable(QStringLiteral("Action Name = ") + command->getName()));
    // The view becomes the command's parent.
    command->setParent(this);
    // Registering an existing name replaces the old command and deletes it later. The name moves
    // to the end of actionNames, so that list keeps one entry per name, ordered by last
    // registration.
    if (Action *old = actionDictionary.value(command->getName())) {
        actionNames.removeAll(command->getName());
        old->deleteLater();
    }
    actionDictionary.insert(command->getName(), command);
    actionNames.append(command->getName());
}

void TextCanvas::moveCaret(int line, int column)
{
    TextModel::Caret &k = m_model.caret();
    // The line and column are set unchecked and cursorAdjust is then called, so commands may pass
    // values such as line - 1 on the first line.
    k.line = line;
    k.column = column;
    cursorAdjust();
}

void TextCanvas::pageUp()
{
    TextModel::Caret &k = m_model.caret();
    const int step = lastVerticalSize;
    const int o = k.line - sy;
    k.line -= step;
    const bool scrolled = shiftVert(std::max(k.line - o, 0));
    cursorAdjust(scrolled);
}

void TextCanvas::pageDown()
{
    TextModel::Caret &k = m_model.caret();
    const int step = lastVerticalSize;
    const int o = k.line - sy;
    k.line += step;
    const bool scrolled = shiftVert(std::min(k.line - o + ny - 1, getLineCount() - 1));
    cursorAdjust(scrolled);
}

void TextCanvas::startKeyboardSelection()
{
    const TextModel::Caret &k = m_model.caret();
    cline = k.line;
    ccolumn = k.column;
    cpix = pixOf(k.line, k.column);
    // Acts like a plain click at the caret: the anchor and end both collapse there, and keyboard
    // extension then moves only the end.
    startHighlight(1, false);
}

void TextCanvas::selectTo(int line, int column)
{
    if (!m_model.caret().eactive)
        startKeyboardSelection();
    cline = line;
    // The column is snapped with charStart before its pixel is computed; the end then moves as it
    // would in a drag.
    ccolumn = m_model.charStart(line, column);
    cpix = pixOf(line, ccolumn);
    moreHighlight();
}

namespace {
// One character forward or back from (line, column), across line ends;
// stays at either end of the text.
QPoint stepForward(const TextModel &m, int line, int column)
{
    // Returns the position as QPoint(column, line), so x is the column and y is the line.
    const int length = m.getLineInfo(line)->length();
    if (column < length)
        return QPoint(m.nextColumn(line, column), line);
    // From a line's end the step goes to column 0 of the next line. At the end of the last line
    // the position stays put.
    if (line < m.getLineCount() - 1)
        return QPoint(0, line + 1);
    return QPoint(column, line);
}

QPoint stepBackward(const TextModel &m, int line, int column)
{
    // A column past the line's end steps back from the line's end. From column 0 the step goes to
    // the end of the previous line.
    const int c = std::min(column, int(m.getLineInfo(line)->length()));
    if (c > 0)
        return QPoint(m.previousColumn(line, c), line);
    if (line > 0)
        return QPoint(m.getLineInfo(line - 1)->length(), line - 1);
    return QPoint(column, line);
}
} // namespace

void TextCanvas::selectForward()
{
    // Without an active selection, the end first starts at the caret.
    if (!m_model.caret().eactive)
        startKeyboardSelection();
    const TextModel::Caret &k = m_model.caret();
    const QPoint t = stepForward(m_model, k.eline, k.ecolumn);
    selectTo(t.y(), t.x());
}

void TextCanvas::selectBackward()
{
    if (!m_model.caret().eactive)
        startKeyboardSelection();
    const TextModel::Caret &k = m_model.caret();
    const QPoint t = stepBackward(m_model, k.eline, k.ecolumn);
    selectTo(t.y(), t.x());
}

void TextCanvas::selectWordForward()
{
    TextModel::Caret &k = m_model.caret();
    // A new selection first moves the caret back to the start of the word it stands in. On "foo
    // bar" with the caret at column 5, the anchor goes to 4, the end steps to 5 and runs on to 7,
    // which selects "bar".
    if (!k.eactive) {
        // A new selection takes in the word the caret stands in.
        while (k.column > 0 && isWordChar(k.line, k.column - 1))
            --k.column;
        startKeyboardSelection();
    }
    QPoint t = stepForward(m_model, k.eline, k.ecolumn);
    // After one step, the end skips the rest of the word. It stops at the line's end because
    // isWordChar is false there.
    while (isWordChar(t.y(), t.x()))
        t.rx()++;
    selectTo(t.y(), t.x());
}

void TextCanvas::selectWordBackward()
{
    TextModel::Caret &k = m_model.caret();
    // A new selection first moves the caret to the end of its word, mirroring selectWordForward.
    if (!k.eactive) {
        while (isWordChar(k.line, k.column))
            ++k.column;
        startKeyboardSelection();
    }
    QPoint t = stepBackward(m_model, k.eline, k.ecolumn);
    while (t.x() > 0 && isWordChar(t.y(), t.x() - 1))
        t.rx()--;
    selectTo(t.y(), t.x());
}

void TextCanvas::lineClone()
{
    TextModel::Caret &k = m_model.caret();
    // legalizeCursor runs first so that k.line names a real line before it is read and copied.
    m_model.legalizeCursor();
    m_model.insert_line(k.line, getLine(k.line));
    ++k.line;
    cursorAdjust(true);
}

void TextCanvas::lineSwap()
{
    TextModel::Caret &k = m_model.caret();
    m_model.legalizeCursor();
    // On the last line there is nothing below to swap with. Otherwise the caret keeps its line
    // index, which now holds the line that was below.
    if (k.line >= getLineCount() - 1)
        return;
    m_model.swap_lines(k.line, k.line + 1);
    cursorAdjust(true);
}

void TextCanvas::selectionIndent(bool indent)
{
    TextModel::Caret &k = m_model.caret();
    // Only works on a shown highlight (hactive), using its saved bounds.
    if (!k.hactive)
        return;
    const TextModel::Caret before = k;
    const int first = k.hline;
    const int last = k.hecolumn == 0 ? k.heline - 1 : k.heline;
    QHash<int, int> shift; // line -> columns gained (negative: lost)
    for (int l = first; l <= last; ++l) {
        if (indent) {
            m_model.insert_char(l, 0, u'\t');
            shift.insert(l, 1);
            continue;
        }
        const QString text = getLine(l);
        if (text.isEmpty())
            continue;
        int removed = 0;
        // Unindenting removes one leading tab, or else up to tabSize leading spaces. Empty lines
        // are skipped.
        if (text.at(0) == u'\t') {
            m_model.delete_char(l, 0);
            removed = 1;
        } else {
            while (removed < text.size() && removed < tabSize && text.at(removed) == u' ') {
                m_model.delete_char(l, 0);
                ++removed;
            }
        }
        if (removed)
            shift.insert(l, -removed);
    }
    // The selection stays on the same text.
    const auto moved = [&](int line, int column) {
        const int d = shift.value(line, 0);
        if (d > 0)
            return column > 0 ? column + d : column;
        return std::max(0, column + d);
    };
    // The anchor and end are restored from the copy taken before editing, shifted per line, and
    // the highlight is rebuilt from them.
    k.line = before.line;
    k.column = moved(before.line, before.column);
    k.eline = before.eline;
    k.ecolumn = moved(before.eline, before.ecolumn);
    k.eactive = true;
    setup_h();
    save_h();
    updateCopyActions(true);
    viewport()->update();
}

void TextCanvas::clearMacro()
{
    for (Action *a : std::as_const(macro)) {
        // Only the recorded characters belong to the macro. The other entries are dictionary
        // commands still in use, so they are only removed from the list.
        if (dynamic_cast<CharInsertAction *>(a))
            a->deleteLater();
    }
    macro.clear();
}

void TextCanvas::macroRecordToggle(Action *self)
{
    if (!recordingMacro) {
        // Starting a recording discards the previous macro and marks a macro as present, even if
        // nothing gets recorded.
        clearMacro();
        hasMacro = true;
        recordingMacro = true;
        setStatusMessage(QStringLiteral("StartedRecordingMacro"));
        return;
    }
    recordingMacro = false;
    setStatusMessage(QStringLiteral("RecordedMacro"));
    // keyPressed records the toggle key before running it, so the stopping press is removed from
    // the end of the macro.
    if (!macro.isEmpty() && macro.last() == self)
        macro.removeLast();
}

void TextCanvas::macroReplay(Action *self)
{
    // A replay is refused while recording, and its own entry just recorded by keyPressed is
    // dropped. Otherwise the macro would hold its own replay and call itself again when replayed.
    if (recordingMacro) {
        setStatusMessage(QStringLiteral("ReplayWhenRecording"));
        if (!macro.isEmpty() && macro.last() == self)
            macro.removeLast();
        return;
    }
    if (!hasMacro) {
        setStatusMessage(QStringLiteral("NoMacro"));
        return;
    }
    pause_cursor();
    // Steps run from a copy, so commands that change macro during the replay do not disturb this
    // loop.
    const QList<Action *> steps = macro;
    for (Action *a : steps)
        a->trigger(QString());
    release_cursor();
}

void TextCanvas::elementList(int which)
{
    // The Component Manager's list keys: up, down, and insert its selected
    // entry here at the caret.
    if (!host)
        return;
    // 0 moves up, 1 moves down and 2 inserts; any other value does nothing.
    switch (which) {
    case 0:
        host->elementListUp();
        break;
    case 1:
        host->elementListDown();
        break;
    case 2:
        host->elementListInsert(this);
        break;
    default:
        break;
    }
}

void TextCanvas::setReadOnly(bool on)
{
    m_model.setReadOnly(on);
    // Read-only mode disables each command named by TextModel::readonlyActions, and leaving it
    // enables them again. Names that are not in the dictionary are skipped.
    for (const QString &name : TextModel::readonlyActions()) {
        if (Action *a = getAction(name))
            a->setEnabled(!on);
    }
}

void TextCanvas::createActionDictionary()
{
    // The dictionary is rebuilt from empty, and addToDict fills actionNames in the order below.
    actionDictionary.clear();
    actionNames.clear();
    using Step = EditorAction::Step;
    const auto add = [this](const char *name, Step step) {
        addToDict(new EditorAction(QString::fromLatin1(name), this, std::move(step)));
    };
    // These helpers read the view at the time each command runs, not when it is registered.
    const auto caret = [](TextCanvas *v) -> TextModel::Caret & { return v->m_model.caret(); };
    const auto lastLine = [](TextCanvas *v) { return v->getLineCount() - 1; };
    const auto lengthOf = [](TextCanvas *v, int line) { return int(v->getLineInfo(line)->length()); };

    printLine("element-list-up Action");
    add("element-list-up", [](TextCanvas *v, Action *) { v->elementList(0); });
    printLine("element-list-down Action");
    add("element-list-down", [](TextCanvas *v, Action *) { v->elementList(1); });
    add("element-list-insert", [](TextCanvas *v, Action *) { v->elementList(2); });
    add("line-swap", [](TextCanvas *v, Action *) { v->lineSwap(); });
    add("cursor-up", [caret](TextCanvas *v, Action *) { v->moveCaret(caret(v).line - 1, caret(v).column); });
    add("cursor-down", [caret](TextCanvas *v, Action *) { v->moveCaret(caret(v).line + 1, caret(v).column); });
    add("cursor-forward", [](TextCanvas *v, Action *) {
        v->m_model.forward();
        v->cursorAdjust();
    });
    add("cursor-backward", [](TextCanvas *v, Action *) {
        v->m_model.backward();
        v->cursorAdjust();
    });
    add("cursor-word-forward", [](TextCanvas *v, Action *) {
        v->m_model._wordForward();
        v->cursorAdjust();
    });
    add("cursor-word-backward", [](TextCanvas *v, Action *) {
        v->m_model._wordBackward();
        v->cursorAdjust();
    });
    add("cursor-line-begin", [caret](TextCanvas *v, Action *) { v->moveCaret(caret(v).line, 0); });
    add("cursor-line-end", [caret, lengthOf](TextCanvas *v, Action *) {
        // Only the index used to read the length is clamped; moveCaret gets the caret line as it
        // stands.
        v->moveCaret(caret(v).line, lengthOf(v, std::clamp(caret(v).line, 0, v->getLineCount() - 1)));
    });
    add("cursor-page-begin", [caret](TextCanvas *v, Action *) { v->moveCaret(v->sy, caret(v).column); });
    add("cursor-page-end", [caret, lastLine](TextCanvas *v, Action *) {
        // The last visible row, but never past the last line.
        v->moveCaret(std::min(v->sy + v->ny - 1, lastLine(v)), caret(v).column);
    });
    add("cursor-document-begin", [caret](TextCanvas *v, Action *) { v->moveCaret(0, caret(v).column); });
    add("next-tag", [](TextCanvas *v, Action *) {
        v->m_model.nextTag();
        v->cursorAdjust();
    });
    add("previous-tag", [](TextCanvas *v, Action *) {
        v->m_model.previousTag();
        v->cursorAdjust();
    });
    add("cursor-document-end", [caret, lastLine](TextCanvas *v, Action *) {
        v->moveCaret(lastLine(v), caret(v).column);
    });
    add("page-up", [](TextCanvas *v, Action *) { v->pageUp(); });
    add("page-down", [](TextCanvas *v, Action *) { v->pageDown(); });
    add("page-select-down", [caret, lastLine](TextCanvas *v, Action *) {
        // The selection end is read only after a keyboard selection has set it to the caret; the
        // other select commands below follow the same rule.
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        // The end moves one page down, capped at the last line, and keeps its column.
        v->selectTo(std::min(caret(v).eline + v->lastVerticalSize, lastLine(v)), caret(v).ecolumn);
    });
    add("page-select-up", [caret](TextCanvas *v, Action *) {
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        v->selectTo(std::max(caret(v).eline - v->lastVerticalSize, 0), caret(v).ecolumn);
    });
    add("brace-match-forward", [](TextCanvas *v, Action *) { v->findMatchingBrace(1); });
    add("brace-match-backward", [](TextCanvas *v, Action *) { v->findMatchingBrace(-1); });
    add("character-delete-forward", [](TextCanvas *v, Action *) { v->m_model._pressedDelete(); });
    add("character-delete-backward", [](TextCanvas *v, Action *) { v->m_model._pressedBackspace(); });
    add("line-break", [](TextCanvas *v, Action *) { v->m_model._insertNewline(); });
    add("line-clone", [](TextCanvas *v, Action *) { v->lineClone(); });
    add("line-delete", [](TextCanvas *v, Action *) { v->m_model._deleteLine(); });
    add("mode-autoindent-toggle",
        [](TextCanvas *v, Action *) { v->m_model.setAutoIndent(!v->m_model.isAutoIndent()); });
    add("copy", [](TextCanvas *v, Action *) { v->copy(); });
    add("cut", [](TextCanvas *v, Action *) { v->cut(); });
    add("paste", [](TextCanvas *v, Action *) { v->paste(); });
    add("Undo", [](TextCanvas *v, Action *) { v->undo(); });
    add("Redo", [](TextCanvas *v, Action *) { v->redo(); });
    add("mode-readonly-toggle", [](TextCanvas *v, Action *) { v->setReadOnly(!v->isReadOnly()); });
    add("selection-indent", [](TextCanvas *v, Action *) { v->selectionIndent(true); });
    add("selection-unindent", [](TextCanvas *v, Action *) { v->selectionIndent(false); });
    add("anchor-drop", [](TextCanvas *v, Action *) {
        v->m_model.legalizeCursor();
        v->m_model.anchorDrop();
    });
    add("cursor-select-forward", [](TextCanvas *v, Action *) { v->selectForward(); });
    add("cursor-select-backward", [](TextCanvas *v, Action *) { v->selectBackward(); });
    add("cursor-select-up", [caret](TextCanvas *v, Action *) {
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        v->selectTo(std::max(caret(v).eline - 1, 0), caret(v).ecolumn);
    });
    add("cursor-select-down", [caret, lastLine](TextCanvas *v, Action *) {
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        v->selectTo(std::min(caret(v).eline + 1, lastLine(v)), caret(v).ecolumn);
    });
    add("cursor-select-word-backward", [](TextCanvas *v, Action *) { v->selectWordBackward(); });
    add("cursor-select-word-forward", [](TextCanvas *v, Action *) { v->selectWordForward(); });
    // selectTo itself starts a keyboard selection from the caret when none is active.
    add("cursor-select-document-begin", [](TextCanvas *v, Action *) { v->selectTo(0, 0); });
    add("cursor-select-document-end", [lastLine, lengthOf](TextCanvas *v, Action *) {
        v->selectTo(lastLine(v), lengthOf(v, lastLine(v)));
    });
    add("cursor-select-line-begin", [caret](TextCanvas *v, Action *) {
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        v->selectTo(caret(v).eline, 0);
    });
    add("cursor-select-line-end", [caret, lengthOf](TextCanvas *v, Action *) {
        if (!caret(v).eactive)
            v->startKeyboardSelection();
        v->selectTo(caret(v).eline, lengthOf(v, caret(v).eline));
    });
    // The macro commands get their own action so they can recognise and drop their recorded
    // keypress.
    add("macro-record-toggle", [](TextCanvas *v, Action *self) { v->macroRecordToggle(self); });
    add("macro-replay", [](TextCanvas *v, Action *self) { v->macroReplay(self); });
}
