/*
 * Shows parser errors as rows of a list view and keeps the messages behind them. Clicking a row
 * switches the editor to document mode, moves the caret to the error's place in the text and shows
 * a status-line note for errors in another file. Every change to the list goes through onGui, so
 * callers on other threads can set or add messages. The view is made here without a parent; a
 * window places it through getJComponent.
 */
#include "gui/ListErrorBox.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStringListModel>
#include <QThreadPool>
#include <QUrl>

#include "app/Editor.h"
#include "app/OrvexResource.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"
#include "base/GuiThread.h"
#include "base/OrvexFont.h"
#include "editor/TextCanvas.h"
#include "gui/StatusBar.h"

#include <cstdio>
#include <utility>

QStringList ListErrorBox::rowsFor(const QList<arbolex::ErrorMsg> &errors)
{
    QStringList rows;
    int count = 0;
    for (const arbolex::ErrorMsg &m : errors) {
        // At most MAX_ROWS messages become rows. Only when there is yet another message is the
        // TOO_MANY row added. Example: with MAX_ROWS 3, five messages give three rows plus
        // TOO_MANY, and exactly three messages give three rows only.
        if (count > MAX_ROWS - 1) {
            rows << TOO_MANY;
            break;
        }
        rows << m.toString().left(MAX_TEXT);
        ++count;
    }
    return rows;
}

QString ListErrorBox::otherFileNote(const arbolex::ErrorMsg &m)
{
    const arbolex::ErrorMsg::OtherFile *other = m.getOtherFile();
    // A null string here makes showNote remove an earlier note instead of showing one.
    if (!other)
        return QString();
    // the file as the parser read it: a URL (shown encoded unless it names
    // a local file) or a path
    const QUrl url = arbolex::urlOfReference(other->file);
    QString path;
    // A URL naming a local file shows as its path. If the reference does not parse as a URL, the
    // raw text is shown. Otherwise the URL is shown in its encoded form.
    const QString name = arbolex::localPathOf(url, path) ? arbolex::shownText(path)
                         : url.isEmpty()                  ? arbolex::shownText(other->file)
                                                          : arbolex::shownUrl(url);
    return OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.status.error.otherfile"), name,
                                     QString::number(m.getLine()), QVariant(), QVariant());
}

ListErrorBox::ListErrorBox(Editor *e, QObject *parent)
    : QObject(parent), orvex(e), modelListErrorBox(new QStringListModel(this))
{
    listErrorBox = new QListView;
    listErrorBox->setModel(modelListErrorBox);
    listErrorBox->setFont(OrvexFont::listErrorFont);
    listErrorBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listErrorBox->setSelectionMode(QAbstractItemView::SingleSelection);
    listErrorBox->setUniformItemSizes(true);
    // Selected rows are light yellow with black text, as in every list.
    QPalette pal = listErrorBox->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(255, 241, 151));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    listErrorBox->setPalette(pal);
    listErrorBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter watches the viewport, because mouse events on the rows arrive there, not at the
    // view itself.
    listErrorBox->viewport()->installEventFilter(this);
}

ListErrorBox::~ListErrorBox()
{
    // The list lives in the window that placed it; unplaced, it is ours.
    if (listErrorBox && !listErrorBox->parent())
        delete listErrorBox;
}

QWidget *ListErrorBox::getJComponent() const
{
    return listErrorBox;
}

void ListErrorBox::onGui(std::function<void()> fn)
{
    GuiThread::run(this, std::move(fn));
}

void ListErrorBox::setErrorMsg(const QList<arbolex::ErrorMsg> &errors)
{
    onGui([this, errors] {
        clear();
        addErrorMsg(errors);
    });
}

void ListErrorBox::addErrorMsg(const QList<arbolex::ErrorMsg> &errors)
{
    std::printf("에러 개수 = %lld\n", static_cast<long long>(errors.size()));
    std::fflush(stdout);
    onGui([this, errors] {
        // The list shown before may hold hundreds of thousands of messages
        // that nothing else holds any more: they are freed off the GUI
        // thread.
        QList<arbolex::ErrorMsg> previous = std::exchange(ErrorMsg, errors);
        // The old list is handed off only when it holds more than 1000 messages and no other copy
        // shares it. Then the pool thread drops the last reference, and the messages are destroyed
        // there.
        if (previous.size() > 1000 && previous.isDetached())
            QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous = {}; });
        QStringList all = modelListErrorBox->stringList();
        all += rowsFor(errors);
        modelListErrorBox->setStringList(all);
        if (listErrorBox)
            listErrorBox->updateGeometry();
    });
}

void ListErrorBox::setErrorMsg(const QString &text)
{
    onGui([this, text] {
        clear();
        // A plain text row has no message behind it: ErrorMsg is emptied, so clicking this row
        // does nothing.
        ErrorMsg.clear();
        modelListErrorBox->setStringList({text});
    });
}

void ListErrorBox::addErrorMsg(const QString &text)
{
    onGui([this, text] {
        QStringList all = modelListErrorBox->stringList();
        all << text;
        modelListErrorBox->setStringList(all);
    });
}

void ListErrorBox::clear()
{
    onGui([this] {
        modelListErrorBox->setStringList({});
        if (listErrorBox)
            listErrorBox->updateGeometry();
    });
}

void ListErrorBox::setEditor(QWidget *e)
{
    editor = e;
}

QStringList ListErrorBox::rows() const
{
    return modelListErrorBox->stringList();
}

bool ListErrorBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && listErrorBox && watched == listErrorBox->viewport())
        clicked(static_cast<QMouseEvent *>(event)->position().toPoint());
    // The release is passed on after handling, so the view still selects the row as usual.
    return QObject::eventFilter(watched, event);
}

void ListErrorBox::showNote(const QString &note)
{
    StatusBar *bar = orvex ? orvex->getStatusBar() : nullptr;
    if (!bar)
        return;
    const QString shown = bar->messageCell()->text();
    // The note counts as shown only if the status line still shows exactly what this object put
    // there. If anything has overwritten it since, it is left alone.
    const bool noteShown = !m_note.isNull() && shown == m_note;
    if (!note.isNull()) {
        // Showing a new note over one of ours keeps the text saved under the first note. Example:
        // the status says "Ready", note A shows, then note B shows; clearing brings back "Ready",
        // not A.
        if (!noteShown)
            m_underNote = shown;
        bar->setMessage(note);
        m_note = note;
    } else {
        // A row of the document itself: the note of an earlier row goes,
        // and what the status line said before it comes back.
        if (noteShown)
            bar->setMessage(m_underNote);
        m_note = QString();
    }
}

void ListErrorBox::clicked(const QPoint &pos)
{
    const QModelIndex index = listErrorBox ? listErrorBox->indexAt(pos) : QModelIndex();
    clickedRow(index.isValid() ? index.row() : -1);
}

void ListErrorBox::clickedRow(int row)
{
    // The row must fall within both the stored messages and the shown rows. Anything else,
    // including a click below the last row, is reported on stderr and ignored.
    if (row < 0 || row >= ErrorMsg.size() || row >= modelListErrorBox->rowCount()) {
        std::fputs("incorrect selection!\n", stderr);
        std::fflush(stderr);
        return;
    }
    const arbolex::ErrorMsg m = ErrorMsg.at(row);
    if (!orvex)
        return;
    // Document mode is set before the text view is fetched, so the caret moves in the view the
    // user will see.
    orvex->changeEditingMode(Editor::DOC_MODE);
    TextCanvas *view = orvex->getMyEditor();
    // An error in another file: the caret goes to the reference to it (when
    // known), never to the error's line, which is that file's.
    const arbolex::ErrorMsg::OtherFile *other = m.getOtherFile();
    // For an error in another file with no known reference line, the caret stays where it is.
    if (view && (!other || other->refLine > 0))
        view->setCaretPosition(m.getDocumentLine(), m.getDocumentColumn(), true);
    showNote(otherFileNote(m));
    if (QMainWindow *frame = orvex->getFrame()) {
        frame->activateWindow();
        frame->setFocus();
    }
    // The text view takes focus last, after the main window is activated, so typing goes to the
    // document.
    if (view)
        view->setFocus();
}
