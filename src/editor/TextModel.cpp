// The text model's state and its upkeep: construction, the refresh after a
// change (colouring, ruler, view), line tags, the caret and the selection,
// the tab-size setting, and replacing, reading and writing the whole text.
//
// The rest of the class lives beside this file, one concern a file:
//   TextModelJournal.cpp    the journalled editing primitives, undo and redo
//   TextModelLineEdits.cpp  typing and deleting inside one line, in place
//   TextModelKeys.cpp       caret motions, editing keys, cut and paste
//   TextModelSearch.cpp     search and brace matching

#include "editor/TextModel.h"

#include "editor/EditorInternal.h"
#include "editor/HiliteXML.h"
#include "editor/LineInfo.h"
#include "editor/LineList.h"
#include "editor/LineSplitter.h"
#include "editor/PropMan.h"
#include "editor/TextModelView.h"

#include "base/GuiThread.h"

#include <algorithm>
#include <cstdio>
#include <utility>

const QString TextModel::lineSeparator = QStringLiteral("\n");

TextModel::TextModel(PropMan *props) : ruler(&lineMan), propMan(props)
{
    const int tabSize = getTabSize();
    hilite = std::make_unique<HiliteXML>(&lineMan, tabSize, false);
    ruler.setTabSize(tabSize);
}

TextModel::~TextModel() = default;

// ---------------------------------------------------------------- store

int TextModel::getHighest() const
{
    return m_view ? m_view->getHighest() : -1;
}

void TextModel::updateFrames(int first, int last)
{
    ruler.invalidate();
    updateFrames(first, last, false);
}

void TextModel::updateFrames(int first, int last, bool moved)
{
    // Lines inserted or removed drop the ruler's measures by themselves.
    if (!moved)
        ruler.invalidate(first, last);
    int redraw = hilite->update(first, last, getHighest());
    if (moved)
        redraw = std::max(redraw, getLineCount() - 1);
    legalizeCursor();
    if (m_view)
        m_view->linesChanged(first, std::max(last, redraw));
}

void TextModel::extendHilite(int line)
{
    hilite->extendScan(std::min(line, getLineCount() - 1));
}

void TextModel::scan()
{
    hilite->scan(getHighest());
    if (m_view)
        m_view->redoCanvas();
}

TagLine TextModel::tagLine(int line)
{
    getLineInfo(line)->setTagValue(m_nextTag);
    return TagLine(line, m_nextTag++);
}

void TextModel::anchorDrop()
{
    anchors.append(tagLine(m_caret.line));
    currentAnchor = int(anchors.size()) - 1;
}

int TextModel::lineLength(int line) const
{
    return lineMan.getLineInfo(line)->length();
}

// ---------------------------------------------------------------- caret

void TextModel::setup_h()
{
    Caret &k = m_caret;
    if (k.line < k.eline || (k.line == k.eline && k.column <= k.ecolumn)) {
        k.hline = k.line;
        k.hcolumn = k.column;
        k.heline = k.eline;
        k.hecolumn = k.ecolumn;
    } else {
        k.hline = k.eline;
        k.hcolumn = k.ecolumn;
        k.heline = k.line;
        k.hecolumn = k.column;
    }
}

void TextModel::save_h()
{
    m_caret.hactive = m_caret.eactive;
}

void TextModel::dropSelection()
{
    const bool had = m_caret.eactive || m_caret.hactive;
    m_caret.eactive = false;
    m_caret.hactive = false;
    if (had && m_view)
        m_view->updateCopyActions(false);
}

void TextModel::caretMoved()
{
    if (m_view)
        m_view->caretMoved();
}

void TextModel::setCaret(int line, int column)
{
    m_caret.line = m_caret.eline = line;
    m_caret.column = m_caret.ecolumn = column;
}

void TextModel::setPos(const TextPosition &p)
{
    setCaret(p.line, p.column);
    dropSelection();
    caretMoved();
}

int TextModel::charStart(int line, int column) const
{
    if (line < 0 || line >= getLineCount())
        return column;
    return int(getLineInfo(line)->text().characterStart(column));
}

int TextModel::nextColumn(int line, int column) const
{
    return int(getLineInfo(line)->text().nextBoundary(column));
}

int TextModel::previousColumn(int line, int column) const
{
    return int(getLineInfo(line)->text().previousBoundary(column));
}

int TextModel::characterColumn(int line, int column) const
{
    if (line < 0 || line >= getLineCount())
        return column;
    return int(getLineInfo(line)->text().charactersBefore(column));
}

int TextModel::columnOfCharacter(int line, int characters) const
{
    if (line < 0 || line >= getLineCount())
        return characters;
    return int(getLineInfo(line)->text().boundaryAfterCharacters(characters));
}

TextPosition TextModel::caretPositionFor(int line, int column) const
{
    int l = line - 1;
    int c = column - 1;
    const int n = getLineCount();
    l = std::clamp(l, 0, n - 1);
    if (c < 0) {
        if (l - 1 >= 0)
            --l;
        c = lineLength(l);
    } else {
        c = columnOfCharacter(l, c);
    }
    return TextPosition(l, c);
}

void TextModel::setCaretPosition(int line, int column)
{
    setPos(caretPositionFor(line, column));
}

bool TextModel::legalizeCursor()
{
    Caret &k = m_caret;
    const int n = getLineCount();
    // The caret is clamped into the text, then taken off the middle of a
    // character: a line that took the place of the caret's (a shorter text,
    // a join) can hold a pair of code units where the column falls.
    const int line = std::clamp(k.line, 0, n - 1);
    const int column = charStart(line, std::clamp(k.column, 0, lineLength(line)));
    const bool outside = line != k.line || k.column > lineLength(line) || k.column < 0;
    const bool endOutside =
        k.eactive && (k.eline >= n || k.eline < 0 || k.ecolumn > lineLength(k.eline) || k.ecolumn < 0);
    if (outside || endOutside) {
        k.line = k.eline = line;
        k.column = k.ecolumn = column;
        dropSelection();
        caretMoved();
        return true;
    }
    // Neither the caret nor the selection's free end stays between the two
    // halves of a character.
    const int ecolumn = k.eactive                                      ? charStart(k.eline, k.ecolumn)
                        : k.eline == k.line && k.ecolumn == k.column ? column
                                                                       : k.ecolumn;
    if (column == k.column && ecolumn == k.ecolumn)
        return false;
    k.column = column;
    k.ecolumn = ecolumn;
    if (k.eactive)
        setup_h();
    caretMoved();
    return true;
}

void TextModel::clampSelection()
{
    Caret &k = m_caret;
    const int n = getLineCount();
    k.hline = std::clamp(k.hline, 0, n - 1);
    k.heline = std::clamp(k.heline, 0, n - 1);
    k.hcolumn = charStart(k.hline, std::clamp(k.hcolumn, 0, lineLength(k.hline)));
    // The end takes the whole character in.
    k.hecolumn = int(getLineInfo(k.heline)->text().characterEnd(std::clamp(k.hecolumn, 0, lineLength(k.heline))));
}

// ---------------------------------------------------------------- settings

int TextModel::getTabSize()
{
    return propMan ? propMan->getTabSize() : 4;
}

void TextModel::applyProperties()
{
    const int tabSize = getTabSize();
    if (tabSize == hilite->getTabSize() && tabSize == ruler.getTabSize())
        return;
    ruler.setTabSize(tabSize);
    hilite->setTabSize(tabSize);
    hilite->extendScan(getHighest());
    if (m_view)
        m_view->redoCanvas();
}

// ---------------------------------------------------------------- the whole text

void TextModel::setText(const QString &text)
{
    LineList lines(text.size());
    LineSplitter splitter(lines);
    splitter.feed(text);
    splitter.finish();
    lineMan.setLines(std::move(lines));
    format = TextFormat();
    undo_list.clear();
    redo_list.clear();
    updateMenus();
    legalizeCursor();
    scan();
}

TextFile::ReadResult TextModel::read(const QString &path, ProgressSink *progress)
{
    TextFile::ReadResult r = TextFile::read(path, progress);
    if (!r.ok) {
        printLine("Error - could not read file");
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r;
    }
    GuiThread::call([&] {
        lineMan.setLines(std::move(r.lines));
        format = r.format;
        undo_list.clear();
        redo_list.clear();
        updateMenus();
        legalizeCursor();
        scan();
    });
    return r;
}

TextFile::WriteResult TextModel::write(const QString &path, ProgressSink *progress)
{
    LineSnapshot lines = LineSnapshot::withRoom(lineMan.size());
    TextFormat written;
    GuiThread::call([&] {
        lines = lineMan.snapshot(std::move(lines));
        written = format;
    });
    TextFile::WriteResult r = TextFile::write(path, lines, written, progress);
    if (!r.ok) {
        printLine("Error - could not write file");
        return r;
    }
    GuiThread::call([&] {
        if (lineMan.generation() == lines.generation())
            setDirty(false);
    });
    return r;
}
