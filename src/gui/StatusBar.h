#pragma once

#include <QMutex>
#include <QString>
#include <QWidget>

#include "editor/ProgressSink.h"

#include <atomic>
#include <functional>

class Editor;
class QHBoxLayout;
class QLabel;
class QProgressBar;

// The status line at the bottom of the main window: the message cell (a
// progress bar takes its place while a file is read or written), the
// in-step and validated indicators and the caret's line and column.
//
// Every operation may be called from any thread: the flags and the progress
// values change at once, and what is shown changes on the GUI thread, in the
// order of the calls. Messages that arrive while the progress bar shows are
// dropped. The two progress setters hold the bar's lock. Reading and writing
// a file report their progress to it as a ProgressSink.
class StatusBar : public QWidget, public ProgressSink
{
    Q_OBJECT
public:
    static inline const QString LINE = QStringLiteral("Line");
    static inline const QString COL = QStringLiteral("Col.");
    static inline const QString WELCOME = QStringLiteral(" Welcome to ORVEX! XML Editor");

    explicit StatusBar(Editor *panel);
    ~StatusBar() override;

    // The message cell shows text, unless the progress bar is showing.
    virtual void setMessage(const QString &text);
    // The column cell shows "Col. column", the line cell "Line line"; the
    // column counts characters (the view counts them).
    virtual void setCaretPosition(int column, int line);

    // Puts the progress bar in place of the message cell, with that range.
    virtual void setProgressBar(qint64 min, qint64 max);
    // Takes out what stands first in the bar and puts the message cell back.
    virtual void removeProgressBar();
    void setProgressMaxValue(qint64 max) override;
    void setProgressValue(qint64 value) override;
    virtual qint64 getProgressValue() const;

    // The indicators show their icons when on and nothing when off; their
    // cells keep their place.
    virtual void setValidated(bool on);
    virtual void setSynchronized(bool on);
    // A flag for the commands that write the tree out; nothing shows it.
    virtual void setBuildIcon(bool on);
    virtual bool isBuildIcon() const;

    bool isProgressing() const { return progressing.load(); }
    bool isValidated() const { return validated.load(); }
    bool isSynchronized() const { return synched.load(); }
    qint64 getProgressMaxValue() const;

    // The cells, for the main panel and for tests.
    QLabel *messageCell() const { return labelMessage; }
    QProgressBar *progressCell() const { return progress; }
    QLabel *lineCell() const { return lineNum; }
    QLabel *columnCell() const { return colNum; }
    QLabel *synchronizedCell() const { return synzedLabel; }
    QLabel *validatedCell() const { return valid; }

private:
    // Runs fn now on the GUI thread, otherwise queues it there.
    void onGui(std::function<void()> fn);
    void showProgressBar();
    void showMessageCell();
    void showProgressRange();
    void showProgressValue();

    Editor *orvex;
    QHBoxLayout *layout;
    QLabel *labelMessage;
    QLabel *lineNum;
    QLabel *colNum;
    QLabel *synzedLabel;
    QLabel *valid;
    QProgressBar *progress;

    std::atomic<bool> progressing{false};
    std::atomic<bool> validated{false};
    std::atomic<bool> synched{false};
    std::atomic<bool> buildIcon{false};

    // The progress values, kept here so that a worker reads back what it
    // set; the bar shows them scaled into its integer range.
    mutable QMutex lock;
    qint64 minimum = 0;
    qint64 maximum = 100;
    qint64 value = 0;
    std::atomic<bool> valuePending{false};
};
