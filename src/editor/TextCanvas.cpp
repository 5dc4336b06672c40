/*
 * Shows the text model's lines and passes editing calls on to the model. Public text and caret
 * operations go through onGui, so a call from a worker runs on the GUI thread and what it raised
 * is rethrown to the caller. The model reports its changes through the view hooks (linesChanged,
 * caretMoved, redoCanvas); these recompute pixel positions, scroll with shiftVert and shiftHoriz
 * and repaint only the rows affected. Each painted row gets its background and tag colour,
 * coloured glyph runs from cached text layouts, and an XOR band at the selection ends; the caret
 * is XORed on top last. setBar keeps sx and sy in step with the scroll bars, and settingBar mutes
 * the bars' own callbacks while it does.
 */
#include "editor/TextCanvas.h"

#include "base/GuiThread.h"
#include "base/OrvexFont.h"
#include "editor/DirectionMarks.h"
#include "editor/Hilite.h"
#include "editor/KeyTranslator.h"
#include "editor/LineInfo.h"
#include "editor/LineSnapshot.h"
#include "editor/PropMan.h"
#include "editor/Ruler.h"
#include "editor/TextCanvasActions.h"
#include "editor/TextCanvasHost.h"
#include "editor/TextCursor.h"
#include "editor/TextScroller.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <exception>

namespace {

// Background of the marked error line; a fully selected error row uses its complement instead.
const QColor ERROR_LINE_COLOR(0, 0, 255);

} // namespace

// ---------------------------------------------------------------- construction

TextCanvas::TextCanvas(TextCanvasHost *host, PropMan *props, QWidget *parent)
    : QAbstractScrollArea(parent), host(host), propMan(props), m_model(props)
{
    // The model reports its changes back through this view; the destructor detaches it again.
    m_model.setView(this);
    lineSeparator = TextModel::lineSeparator;

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Opaque painting works because drawRow fills every row of the paint rectangle itself,
    // including rows past the end of the text.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(pal);

    // The five menu commands, kept in this order in editorActions for getActions; undo and redo
    // stay disabled until the model calls updateUndoActions.
    undoAction = new UndoAction(this);
    redoAction = new RedoAction(this);
    copyAction = new CopyAction(this);
    cutAction = new CutAction(this);
    pasteAction = new PasteAction(this);
    editorActions = {undoAction, redoAction, copyAction, cutAction, pasteAction};
    undoAction->setEnabled(false);
    redoAction->setEnabled(false);

    createActionDictionary();

    // Order matters: font and metrics are set before clear resets the caret and the bars, and the
    // cursor is created last, so clear's pause_cursor finds none to pause.
    applyProperties();
    clear();
    textCursor = new TextCursor(this);
    setFocus();
}

TextCanvas::~TextCanvas()
{
    // m_model is a member destroyed after this body runs, so it must not call back into the view
    // while it goes.
    m_model.setView(nullptr);
}

void TextCanvas::onGui(const std::function<void()> &fn)
{
    // Already on the GUI thread: run at once, and exceptions pass straight through.
    if (GuiThread::isGuiThread()) {
        fn();
        return;
    }
    // What the work raises goes back to the caller, not into the event loop.
    std::exception_ptr raised;
    // fn and raised are captured by reference, which holds only because the call waits until the
    // GUI thread has run the lambda.
    GuiThread::call([&] {
        try {
            fn();
        } catch (...) {
            raised = std::current_exception();
        }
    });
    if (raised)
        std::rethrow_exception(raised);
}

// ---------------------------------------------------------------- text

LineSnapshot TextCanvas::snapshot(LineSnapshot room) const
{
    LineSnapshot s;
    // onGui is not const, hence the cast; room is moved into the model's copy so that a buffer
    // prepared on a worker is the one filled.
    const_cast<TextCanvas *>(this)->onGui([&] { s = m_model.snapshot(std::move(room)); });
    return s;
}

LineSnapshot TextCanvas::snapshot() const
{
    return snapshot(LineSnapshot());
}

void TextCanvas::setText(const QString &text)
{
    onGui([&] {
        m_model.setText(text);
        setFocus();
    });
}

TextFile::ReadResult TextCanvas::read(const QString &file, ProgressSink *bar)
{
    // The model reads the file on this thread; only taking the focus goes to the GUI thread.
    TextFile::ReadResult r = m_model.read(file, bar);
    if (r.ok) {
        // The QPointer lets the lambda skip a view that was destroyed before the GUI thread ran
        // it.
        QPointer<TextCanvas> self(this);
        onGui([self] {
            if (self)
                self->setFocus();
        });
    }
    return r;
}

TextFile::WriteResult TextCanvas::write(const QString &file, ProgressSink *bar)
{
    // The model writes on the calling thread; nothing here touches the widget.
    return m_model.write(file, bar);
}

void TextCanvas::insertString(int line, int column, const QString &text)
{
    // The model's std::out_of_range for a bad place reaches the caller through onGui's rethrow.
    onGui([&] { m_model.insertString(line, column, text); });
}

void TextCanvas::makeTagging(const QString &start, const QString &end)
{
    onGui([&] { m_model.makeTagging(start, end); });
}

// ---------------------------------------------------------------- caret and selection

void TextCanvas::setCaretPosition(int line, int column, bool markError)
{
    onGui([&] {
        // The model converts the 1-based, character-counted place; the error mark then goes on the
        // line the caret actually lands on.
        const TextPosition p = m_model.caretPositionFor(line, column);
        if (markError)
            setErrorLine(p.line);
        setPos(p);
    });
}

void TextCanvas::setPos(const TextPosition &p)
{
    m_model.setPos(TextPosition(p.line, p.column));
    viewport()->update();
}

void TextCanvas::Goto(int n)
{
    TextModel::Caret &k = m_model.caret();
    const int l = std::clamp(n - 1, 0, getLineCount() - 1);
    m_model.setPos(TextPosition(l, 0));
    // The bars take the current line count first, so the setBar below is not clamped to a stale
    // range.
    syncLineCount();
    // Centres the line: with ny = 20 and l = 50, sy = 40; lines near the top keep sy at 0.
    sy = std::max(0, l - ny / 2);
    setBar(false, sy);
    sx = 0;
    setBar(true, sx);
    // The caret and the free end both go to the line start, leaving no selection, and the pixel
    // positions go to the left margin to match.
    k.line = k.eline = l;
    k.column = k.ecolumn = 0;
    pix = epix = EDGE;
    // The model's colouring is extended through the last line in view before the repaint.
    m_model.extendHilite(sy + ny - 1);
    viewport()->update();
    caretChanged();
}

void TextCanvas::legalizeCursor()
{
    m_model.legalizeCursor();
}

void TextCanvas::setup_h()
{
    m_model.setup_h();
}

void TextCanvas::save_h()
{
    m_model.save_h();
    refreshHighlight();
}

void TextCanvas::refreshHighlight()
{
    const TextModel::Caret &k = m_model.caret();
    const bool on = k.hactive;
    // Nothing to redraw when the active flag matches what was shown and, if active, all four ends
    // equal the last shown ones.
    if (on == oactive
        && (!on || (k.hline == oline && k.hcolumn == ocolumn && k.heline == oeline && k.hecolumn == oecolumn)))
        return;
    // Redraw the rows whose highlight changed: between the old and the new
    // first ends, and between the old and the new last ends.
    if (!oactive) {
        updateRows(k.hline, k.heline);
    } else if (!on) {
        updateRows(oline, oeline);
    } else {
        // Example: shown 5..12, now 5..15: rows 5..5 and 12..15 are redrawn, while rows 6..11,
        // filled both times, are not.
        updateRows(std::min(oline, k.hline), std::max(oline, k.hline));
        updateRows(std::min(oeline, k.heline), std::max(oeline, k.heline));
    }
    // Records what is now on screen; while off, the o-ends are left as they were, since oactive
    // alone decides then.
    oactive = on;
    if (on) {
        oline = k.hline;
        ocolumn = k.hcolumn;
        oeline = k.heline;
        oecolumn = k.hecolumn;
    }
}

int TextCanvas::pixOf(int line, int column)
{
    // Column 0 or less is the left margin without asking the ruler; a negative ruler width is
    // taken as 0.
    if (column <= 0)
        return EDGE;
    return std::max(m_model.getRuler().length(line, column), 0) + EDGE;
}

QRect TextCanvas::getCursorPos()
{
    const TextModel::Caret &k = m_model.caret();
    // View coordinates: the pixel position less the horizontal scroll, and rows counted from the
    // first line in view.
    const int x = pixOf(k.line, k.column) - sx;
    const int y = (k.line - sy) * fontHeight;
    // Two pixels wide, wider than the one-pixel caret paintEvent draws, so repainting this
    // rectangle covers the caret.
    return QRect(x, y, 2, fontHeight);
}

void TextCanvas::caretChanged()
{
    // The old rectangle is repainted to erase the caret there, then the new one to show it.
    if (!caretRect.isNull())
        viewport()->update(caretRect);
    caretRect = getCursorPos();
    viewport()->update(caretRect);
}

void TextCanvas::pause_cursor()
{
    // The blinking caret is paused only without an active selection and with the focus; in the
    // constructor textCursor is still null.
    if (textCursor && !m_model.caret().eactive && gotFocus)
        textCursor->pause_cursor();
}

void TextCanvas::release_cursor()
{
    if (textCursor && !m_model.caret().eactive && gotFocus)
        textCursor->release_cursor();
}

void TextCanvas::showCaretPosition()
{
    if (host) {
        const TextModel::Caret &k = m_model.caret();
        // characterColumn turns the model's column into a count of characters, so a character
        // beyond U+FFFF counts as one.
        host->showCaretPosition(k.line + 1, m_model.characterColumn(k.line, k.column) + 1);
    }
}

// ---------------------------------------------------------------- focus and modes

bool TextCanvas::isDocMode() const
{
    // Without a host the view never edits text.
    if (!host)
        return false;
    return host->isDocMode() || host->isSubDocumentLocked();
}

bool TextCanvas::isTextMode() const
{
    return host && host->isDocMode();
}

void TextCanvas::focusGained()
{
    // Outside text editing the view takes the focus without showing the caret.
    if (!isDocMode())
        return;
    gotFocus = true;
    release_cursor();
}

void TextCanvas::focusLost()
{
    // Paused before gotFocus is cleared, since pause_cursor acts only while gotFocus is set.
    pause_cursor();
    gotFocus = false;
    // Repaints the caret rectangle, so paintEvent, now seeing no focus, leaves the caret out.
    caretChanged();
}

void TextCanvas::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    focusGained();
}

void TextCanvas::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    focusLost();
}

bool TextCanvas::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab are the view's own keys.
    return false;
}

// ---------------------------------------------------------------- error line

void TextCanvas::setErrorLine(int n)
{
    onGui([&] {
        setEnableErrorLine(true);
        // Only the marked row is redrawn; drawLine draws a line past the end of the text as a
        // plain row.
        errorLine = n;
        updateRows(n, n);
    });
}

void TextCanvas::setEnableErrorLine(bool on)
{
    // Turning it on takes no step here; only turning it off forgets the line and redraws it.
    if (on)
        return;
    onGui([&] {
        // The old line is redrawn through linesChanged, which first syncs the line count and skips
        // lines out of view.
        const int old = errorLine;
        errorLine = -1;
        if (old >= 0)
            linesChanged(old, old);
    });
}

// ---------------------------------------------------------------- fonts

const QFont &TextCanvas::getFont() const
{
    return OrvexFont::textFont;
}

void TextCanvas::setFont(const QFont &f)
{
    font = f;
    QAbstractScrollArea::setFont(f);
    // Metrics and cached layouts must follow the new font before the bars and the caret are
    // recomputed.
    updateFonts();
    redoCanvas();
}

void TextCanvas::updateFonts()
{
    const QFontMetrics fm(font);
    // At least 1, so the row arithmetic in redoControls and paintEvent never divides by zero.
    fontHeight = std::max(fm.height(), 1);
    fontDescent = fm.descent();
    m_model.getRuler().setFontMetrics(QFontMetricsF(font));
    hasMetrics = true;
    // Cached layouts were shaped with the old font.
    rowLayouts.clear();
}

void TextCanvas::applyProperties()
{
    font = getFont();
    QAbstractScrollArea::setFont(font);
    tabSize = getTabSize();
    m_model.applyProperties();
    updateFonts();
    resizeLines();
    redoCanvas();
}

void TextCanvas::resizeLines()
{
    const TextModel::Caret &k = m_model.caret();
    if (k.hline >= 0 && k.hline < getLineCount())
        viewport()->update();
}

QString TextCanvas::detabbed(const QString &s) const
{
    return Ruler::detabbed(s, tabSize);
}

void TextCanvas::clear()
{
    pause_cursor();
    TextModel::Caret &k = m_model.caret();
    // Both selection flags go off, and copy and cut are disabled with them.
    k.eactive = k.hactive = false;
    copyAction->setEnabled(false);
    cutAction->setEnabled(false);
    sy = sx = 0;
    k.line = k.column = k.eline = k.ecolumn = 0;
    oldlines = 0;
    pix = epix = EDGE;
    // setBar reads sx and sy back from the bars, so they hold whatever value the bars accepted.
    setBar(true, 0);
    setBar(false, 0);
    // oactive still describes the last shown selection, so refreshHighlight redraws it away.
    refreshHighlight();
    viewport()->update();
}

// ---------------------------------------------------------------- scrolling

int TextCanvas::getHighest() const
{
    // The last line in view, which may lie past the end of the text.
    return sy + ny - 1;
}

void TextCanvas::setBar(bool horizontal, int value)
{
    QScrollBar *bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // settingBar stops scrollContentsBy from acting on this change made by the code itself.
    settingBar = true;
    bar->setValue(value);
    settingBar = false;
    // The bar keeps its value inside its range: follow what it took.
    if (horizontal)
        sx = bar->value();
    else
        sy = bar->value();
}

void TextCanvas::redoControls(int hvalue, int vvalue)
{
    // Row height must be known before rows are counted.
    if (!hasMetrics)
        updateFonts();
    dimension = viewport()->size();
    const int w = dimension.width();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    settingBar = true;
    // The range is hExtent less the view width: with hExtent 6000 and an 800-pixel view it is
    // 0..5200; a view wider than hExtent gets a range of 0.
    h->setRange(0, std::max(hExtent, w) - w);
    h->setPageStep(std::max(w, 1));
    h->setSingleStep(std::max(1, QFontMetrics(font).averageCharWidth()));
    settingBar = false;
    setBar(true, hvalue);

    // With no lines the bar is sized as if there were 10.
    const int n = getLineCount() > 0 ? getLineCount() : 10;
    // Whole rows only: a 500-pixel viewport with 16-pixel rows gives ny = 31.
    ny = std::max(1, dimension.height() / fontHeight);
    // Page step: one row less than the rows in view, at least 1.
    lastVerticalSize = std::max(1, ny - 1);
    const int visible = std::min(ny, n);
    settingBar = true;
    // The last line can reach the bottom row and no further: 100 lines with ny = 31 give range
    // 0..69; 10 lines give range 0.
    v->setRange(0, n - visible);
    v->setPageStep(std::max(visible, 1));
    v->setSingleStep(1);
    settingBar = false;
    // vvalue is capped at n, and setBar lets the bar clamp it further into its range.
    setBar(false, std::min(vvalue, n));
    m_model.extendHilite(sy + ny - 1);
    viewport()->update();
}

void TextCanvas::redoCanvas()
{
    oldlines = getLineCount();
    // Keeps the current bar positions, clamped into the new ranges.
    redoControls(horizontalScrollBar()->value(), verticalScrollBar()->value());
    refreshHighlight();
    caretChanged();
    showCaretPosition();
    release_cursor();
}

bool TextCanvas::syncLineCount()
{
    // Only a changed line count resizes the bars; the result says whether it did.
    if (getLineCount() == oldlines)
        return false;
    oldlines = getLineCount();
    redoControls(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return true;
}

void TextCanvas::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    redoControls(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TextCanvas::scrollContentsBy(int, int)
{
    // Skipped while setBar or redoControls move the bars; otherwise the bars' values become sx and
    // sy.
    if (settingBar)
        return;
    adjustmentValueChanged(true, horizontalScrollBar()->value());
    adjustmentValueChanged(false, verticalScrollBar()->value());
}

void TextCanvas::adjustmentValueChanged(bool horizontal, int value)
{
    bool changed = false;
    if (horizontal && value != sx) {
        sx = value;
        changed = true;
    } else if (!horizontal && value != sy) {
        sy = value;
        // A vertical scroll brings new lines into view, so their colouring is extended to the new
        // last line.
        m_model.extendHilite(sy + ny - 1);
        changed = true;
    }
    if (changed) {
        viewport()->update();
        // The caret's rectangle moves with the scroll.
        caretChanged();
    }
}

bool TextCanvas::shiftVert(int a)
{
    syncLineCount();
    // A line above the view becomes the top row.
    if (a < sy) {
        setBar(false, std::max(a, 0));
        return true;
    }
    // A line already in view scrolls nothing.
    if (a < sy + ny)
        return false;
    // A line below the view becomes the bottom row: with ny = 20 and a = 50, sy = 31, showing rows
    // 31..50.
    setBar(false, a + 1 - ny);
    m_model.extendHilite(sy + ny - 1);
    return true;
}

bool TextCanvas::shiftHoriz(int x)
{
    // Before the first layout there is no width to scroll by.
    if (!dimension.isValid() || dimension.isEmpty())
        return false;
    const int w = dimension.width();
    if (x <= sx) {
        // At or left of the left edge: x ends up a fifth of the width inside it; w = 500 and x =
        // 300 give sx = 200.
        setBar(true, std::max(x - w / 5, 0));
        return true;
    }
    if (x >= sx + w) {
        // Past the right edge: the extent grows first so the bar can reach x + w/5 - w, which puts
        // x a fifth of the width inside the right edge; w = 500 and x = 2000 give sx = 1600.
        growHorizontalExtent(x + w / 5);
        setBar(true, x + w / 5 - w);
        return true;
    }
    return false;
}

void TextCanvas::growHorizontalExtent(int width)
{
    // The extent only grows; a smaller width leaves it.
    if (width <= hExtent)
        return;
    hExtent = width;
    const int w = std::max(dimension.width(), 0);
    settingBar = true;
    horizontalScrollBar()->setRange(0, std::max(hExtent, w) - w);
    settingBar = false;
}

// The width of a row's text: measured for ordinary lines, estimated from the
// length for very long ones (measuring megabytes on every paint
// would stall the view; the caret grows the extent exactly when it gets there).
int TextCanvas::estimatedRowWidth(int line)
{
    // No line, no width.
    const LineInfo *li = getLineInfo(line);
    if (!li)
        return 0;
    const int length = li->length();
    // Up to 4096 characters the ruler measures the row exactly.
    if (length <= 4096)
        return pixOf(line, length);
    const qint64 average = std::max(1, QFontMetrics(font).averageCharWidth());
    // Longer rows: characters times the average width plus EDGE, capped at half the int range to
    // leave room for the later + EDGE; 10000 characters at 8 pixels give 80004.
    return int(std::min<qint64>(qint64(length) * average + EDGE, std::numeric_limits<int>::max() / 2));
}

void TextCanvas::cursorAdjust(bool force)
{
    TextModel::Caret &k = m_model.caret();
    // Any selection is dropped, which always forces a repaint to erase it.
    if (k.eactive || k.hactive) {
        k.eactive = k.hactive = false;
        copyAction->setEnabled(false);
        cutAction->setEnabled(false);
        force = true;
    }
    k.line = std::clamp(k.line, 0, getLineCount() - 1);
    // The column is clamped into the line's length before the model's charStart adjusts it.
    k.column = m_model.charStart(k.line, std::clamp(k.column, 0, getLineInfo(k.line)->length()));
    k.eline = k.line;
    k.ecolumn = k.column;
    // Either scroll needs a full repaint too.
    if (shiftVert(k.line))
        force = true;
    pix = epix = pixOf(k.line, k.column);
    if (shiftHoriz(pix))
        force = true;
    save_h();
    if (force)
        viewport()->update();
    caretChanged();
    release_cursor();
}

// ---------------------------------------------------------------- model notices

void TextCanvas::linesChanged(int first, int last)
{
    syncLineCount();
    // A range wholly outside the rows in view needs no repaint.
    if (first > sy + ny || last < sy)
        return;
    // Several lines may have shifted, so every row is repainted; a single changed line repaints
    // only its row.
    if (first != last)
        viewport()->update();
    else
        updateRows(first, first);
}

void TextCanvas::caretMoved()
{
    const TextModel::Caret &k = m_model.caret();
    // The caret's line scrolls into view vertically; horizontally the caret and, with a selection,
    // the free end.
    pix = pixOf(k.line, k.column);
    bool scrolled = shiftVert(k.line);
    // shiftHoriz is written first so it runs even when an earlier step has already scrolled.
    scrolled = shiftHoriz(pix) || scrolled;
    if (k.eactive) {
        epix = pixOf(k.eline, k.ecolumn);
        scrolled = shiftHoriz(epix) || scrolled;
    } else {
        epix = pix;
    }
    refreshHighlight();
    if (scrolled)
        viewport()->update();
    caretChanged();
    showCaretPosition();
    release_cursor();
}

void TextCanvas::updateUndoActions(bool undo, bool redo)
{
    undoAction->setEnabled(undo);
    redoAction->setEnabled(redo);
}

void TextCanvas::updateCopyActions(bool on)
{
    copyAction->setEnabled(on);
    cutAction->setEnabled(on);
}

void TextCanvas::setUpdated(bool changed)
{
    // Only a view that marks the record tells the host; every change still emits edited.
    if (marksRecord && host)
        host->setTextUpdated(changed);
    if (changed)
        emit edited();
}

// ---------------------------------------------------------------- painting

void TextCanvas::updateRows(int first, int last)
{
    // Rows out of view are skipped; the bound sy + ny takes in the part row at the bottom.
    if (last < sy || first > sy + ny)
        return;
    // Example: fontHeight 16, sy 10, rows 12..13 give top 32 and bottom 64, a band 32 pixels high.
    const int top = (std::max(first, sy) - sy) * fontHeight;
    const int bottom = (std::min(last, sy + ny) - sy + 1) * fontHeight;
    viewport()->update(0, top, viewport()->width(), bottom - top);
}

void TextCanvas::paintEvent(QPaintEvent *e)
{
    // A line count that changed since the last notice resizes the bars before painting.
    syncLineCount();
    if (!dimension.isValid() || dimension.isEmpty())
        dimension = viewport()->size();
    QPainter p(viewport());
    p.setFont(font);
    const QRect r = e->rect();
    const int xmin = std::max(r.left(), 0);
    const int xmax = r.right() + 1;
    // Paint rectangle to rows: with fontHeight 16, pixels 40..79 cover rows 2..4.
    const int firstRow = std::max(r.top(), 0) / fontHeight;
    const int lastRow = r.bottom() / fontHeight;
    // The rows counted in view are the whole ones; a row cut off at the
    // bottom is drawn too and is coloured first like the others.
    m_model.extendHilite(sy + lastRow);
    int widest = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        drawLine(p, sy + row, xmin, xmax);
        if (sy + row < getLineCount())
            widest = std::max(widest, estimatedRowWidth(sy + row));
    }
    // A row wider than the bar reaches makes the bar reach it.
    if (widest + EDGE > hExtent)
        QMetaObject::invokeMethod(this, [this, widest] { growHorizontalExtent(widest + EDGE); }, Qt::QueuedConnection);

    const TextModel::Caret &k = m_model.caret();
    // The caret is drawn only while it is blinked on, with the focus and without a selection.
    if (textCursor && textCursor->isDrawn() && gotFocus && !k.eactive) {
        const QRect c = getCursorPos();
        // XOR with white inverts the pixels, so drawing again at the same place restores them.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(c.x(), c.y(), 1, c.height()), Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Remembered so caretChanged can repaint it away.
        caretRect = c;
    }
}

void TextCanvas::drawLine(QPainter &p, int n, int xmin, int xmax)
{
    // The error row takes the place of tag colours and selection bands: drawRow skips those for
    // it.
    if (n == errorLine && n < getLineCount()) {
        drawErrorLine(p, n, xmin, xmax);
        return;
    }
    drawRow(p, n, false, xmin, xmax);
}

void TextCanvas::drawErrorLine(QPainter &p, int n, int xmin, int xmax)
{
    if (errorLine == -1 || errorLine >= getLineCount())
        return;
    drawRow(p, n, true, xmin, xmax);
}

void TextCanvas::drawRow(QPainter &p, int n, bool errorRow, int xmin, int xmax)
{
    const TextModel::Caret &k = m_model.caret();
    const int top = (n - sy) * fontHeight;
    // Rows strictly between the selection's first and last lines are wholly selected and drawn
    // inverted; the two end rows get an XOR band below.
    const bool full = k.hactive && n > k.hline && n < k.heline;
    QColor background = full ? QColor(Qt::black) : QColor(Qt::white);
    if (errorRow)
        background = full ? Hilite::complement(ERROR_LINE_COLOR) : ERROR_LINE_COLOR;
    p.fillRect(QRect(xmin, top, xmax - xmin, fontHeight), background);
    // Rows past the text get the background only.
    if (n >= getLineCount())
        return;
    const LineInfo *li = getLineInfo(n);
    if (!errorRow) {
        const QColor tag = li->tagColor();
        if (tag.isValid())
            p.fillRect(QRect(xmin, top, xmax - xmin, fontHeight), full ? Hilite::complement(tag) : tag);
    }
    // Text is drawn inverted on error rows and on fully selected rows.
    drawText(p, n, li, top, errorRow || full, xmin, xmax);

    if (!errorRow && k.hactive && (n == k.hline || n == k.heline)) {
        // On the first selection row the band starts at the selection start, otherwise at 0; on
        // the last it ends at the selection end, otherwise at the right edge; a one-line selection
        // uses both ends.
        const int x1 = n == k.hline ? pixOf(k.hline, k.hcolumn) - sx : 0;
        const int x2 = n == k.heline ? pixOf(k.heline, k.hecolumn) - sx : std::max(xmax, dimension.width());
        const int from = std::max(x1, xmin);
        const int to = std::min(x2, xmax);
        if (to > from) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(from, top, to - from, fontHeight), Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

const QTextLayout *TextCanvas::layOut(int n, int column, const QString &text)
{
    const QString drawn = DirectionMarks::marked(text);
    const quint64 key = (quint64(quint32(n)) << 32) | quint32(column);
    // A cached layout is reused only if its text matches, since the line may have changed under
    // the same key.
    if (const auto it = rowLayouts.constFind(key); it != rowLayouts.constEnd() && (*it)->text() == drawn)
        return it->get();
    // The cache is bounded by clearing it whole once it holds more than 8 keys per visible row
    // plus 64: with ny = 30, more than 304.
    if (rowLayouts.size() > 8 * ny + 64)
        rowLayouts.clear();
    auto layout = std::make_shared<QTextLayout>(drawn, font);
    QTextOption option;
    // No wrapping: each piece is one laid-out line at x 0.
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine row = layout->createLine();
    if (row.isValid())
        row.setPosition(QPointF(0, 0));
    layout->endLayout();
    rowLayouts.insert(key, layout);
    return layout.get();
}

void TextCanvas::drawText(QPainter &p, int n, const LineInfo *li, int top, bool inverse, int xmin, int xmax)
{
    if (li->isEmpty())
        return;
    // The line's pixels in sight, measured from the start of its text.
    const int left = xmin + sx - EDGE;
    const int right = xmax + sx - EDGE;
    // Everything in sight lies left of the text: nothing to draw.
    if (right <= 0)
        return;
    // A line is laid out the way the ruler measures it: in whole, or, when
    // it is long, block by block, each block at the width of the line before
    // it, so that a page far into a very long line costs no more than one
    // at its start.
    Ruler &ruler = m_model.getRuler();
    if (!Ruler::isLong(li->length())) {
        // A short line is laid out whole, tabs expanded, under the key of column 0.
        const QString text = Ruler::detabbed(li->text().toString(), tabSize);
        drawPiece(p, li, text, layOut(n, 0, text), 0, 0, top, inverse, left, right);
        return;
    }
    std::vector<QString> texts;
    // blocksIn fills texts alongside the blocks it returns; texts[i] is drawn for blocks[i] at
    // that block's column and x.
    const std::vector<Ruler::Block> blocks = ruler.blocksIn(n, left, right, &texts);
    for (size_t i = 0; i < blocks.size(); ++i)
        drawPiece(p, li, texts[i], layOut(n, blocks[i].column, texts[i]), blocks[i].column, blocks[i].x, top, inverse,
                  left, right);
}

void TextCanvas::drawPiece(QPainter &p, const LineInfo *li, const QString &text, const QTextLayout *layout, int column,
                           double x, int top, bool inverse, int left, int right)
{
    const QTextLine row = layout->lineAt(0);
    // layOut makes a layout with one line; an invalid one draws nothing.
    if (!row.isValid())
        return;
    const int length = int(layout->text().size());

    // The characters in sight.
    const double from = left - x;
    const double to = right - x;
    // The visible character range, widened by one character on the left and two on the right so
    // partly visible glyphs are drawn too.
    const int start = from <= 0 ? 0 : std::max(0, row.xToCursor(from, QTextLine::CursorOnCharacter) - 1);
    const int end = std::min(length, row.xToCursor(to, QTextLine::CursorOnCharacter) + 2);
    if (start >= end)
        return;

    // Every row keeps the font's baseline, whatever fonts the line falls back to.
    const QPointF origin(EDGE - sx + x, top + fontHeight - fontDescent - row.ascent());
    // The row's baseline lies fontHeight - fontDescent below its top; taking off the laid-out
    // line's ascent gives the origin its glyph runs are placed from.
    const Hilite &hilite = m_model.getHilite();
    // Draws characters a..b in the colour of a type, clipped to start..end.
    const auto piece = [&](int a, int b, int type) {
        a = std::max(a, start);
        b = std::min(b, end);
        if (a >= b)
            return;
        p.setPen(hilite.colorOf(type, inverse));
        for (const QGlyphRun &glyphs : row.glyphRuns(a, b - a))
            p.drawGlyphRun(origin, glyphs);
    };

    // The colour runs, in expanded columns of the line, from the first that
    // reaches into sight; the gaps between them are plain text.
    const int count = li->keyCt();
    int k = 0;
    // Binary search for the first run whose end lies past expanded column column + start, the runs
    // being in column order.
    for (int high = count; k < high;) {
        const int mid = k + (high - k) / 2;
        if (li->keyEnd(mid) <= column + start)
            k = mid + 1;
        else
            high = mid;
    }
    int pos = start;
    for (; pos < end && k < count; ++k) {
        // Run bounds in columns of this piece.
        const int runStart = li->keyStart(k) - column;
        const int runEnd = li->keyEnd(k) - column;
        if (runStart >= end)
            break;
        if (runStart > pos)
            piece(pos, runStart, Hilite::PLAIN);
        // A run overlapping one already drawn starts at pos, so no character is drawn twice.
        if (runEnd > runStart)
            piece(std::max(runStart, pos), runEnd, li->keyType(k));
        // pos never moves back, even for a run nested inside the previous one.
        pos = std::max(pos, runEnd);
    }
    // Plain text after the last run in sight.
    if (pos < end)
        piece(pos, end, Hilite::PLAIN);

    // A direction control's mark stands in a framed box of its own, whatever
    // the colour of the text around it; its thin glyph is drawn twice, half
    // a pixel apart, to stand out.
    for (int i = start; i < end; ++i) {
        if (!DirectionMarks::isDirectionControl(text.at(i).unicode()))
            continue;
        const int x1 = int(std::lround(origin.x() + row.cursorToX(i)));
        const int x2 = int(std::lround(origin.x() + row.cursorToX(i + 1)));
        // The box is at least 2 pixels wide and sits one pixel inside the row's top and bottom.
        const QRect box(x1, top + 1, std::max(x2 - x1, 2), fontHeight - 2);
        p.fillRect(box, QColor(DirectionMarks::BOX));
        p.setPen(QColor(DirectionMarks::INK));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        for (const QGlyphRun &glyphs : row.glyphRuns(i, 1)) {
            p.drawGlyphRun(origin, glyphs);
            p.drawGlyphRun(origin + QPointF(0.5, 0), glyphs);
        }
    }
}
