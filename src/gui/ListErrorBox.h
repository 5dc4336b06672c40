#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "arbolex/om/ErrorMsg.h"

class Editor;
#include <QListView>
class QPoint;
class QStringListModel;
class QWidget;

// The list of validation errors in the Interaction Manager's validation
// tab: one row per error message (its text cut to 300 characters), at most
// MAX_ROWS of them and then the row "Too many errors". Row i stands for
// message i, so a click on a row (the last one too) switches to the source
// view and puts the caret on that message's line and column. A message that
// lies in another file (an external entity the document reads) takes the
// caret to the reference to that file instead, and the status line says
// where the error is, until a row of the document itself is clicked.
//
// Any thread: the rows change on the GUI thread, in call order.
class ListErrorBox : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_ROWS = 101;
    static constexpr int MAX_TEXT = 300;
    static inline const QString TOO_MANY = QStringLiteral("Too many errors");

    // The rows for a list of messages.
    static QStringList rowsFor(const QList<arbolex::ErrorMsg> &errors);
    // For a message that lies in another file: the status text that names
    // the file and the line there; a null string otherwise.
    static QString otherFileNote(const arbolex::ErrorMsg &m);

    // editor is the main panel.
    explicit ListErrorBox(Editor *editor, QObject *parent = nullptr);
    ~ListErrorBox() override;

    // The widget to place (the list with its scroll bars).
    QWidget *getJComponent() const;
    QListView *getList() const { return listErrorBox; }

    // Shows errors (clearing what was shown).
    void setErrorMsg(const QList<arbolex::ErrorMsg> &errors);
    // Appends the rows of errors; they become the messages behind the rows.
    void addErrorMsg(const QList<arbolex::ErrorMsg> &errors);
    // One line that stands for no message.
    void setErrorMsg(const QString &text);
    void addErrorMsg(const QString &text);
    void clear();
    // The editor the list belongs to; kept only.
    void setEditor(QWidget *editor);

    // The rows and the messages behind them (GUI thread).
    QStringList rows() const;
    const QList<arbolex::ErrorMsg> &messages() const { return ErrorMsg; }

    // A click at pos of the list: to the error of that row, or
    // "incorrect selection!" on standard error.
    void clicked(const QPoint &pos);
    // The same for a row (-1: no row).
    void clickedRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onGui(std::function<void()> fn);
    // Shows the note of a row that lies in another file in the status line;
    // for a null note (a row of the document) takes back one shown before.
    void showNote(const QString &note);

    Editor *orvex;
    QPointer<QListView> listErrorBox;
    QStringListModel *modelListErrorBox;
    QList<arbolex::ErrorMsg> ErrorMsg;
    QPointer<QWidget> editor;
    QString m_note;      // the note last shown in the status line, or null
    QString m_underNote; // what the status line said before it
};
