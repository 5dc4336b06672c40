#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;
class QStackedWidget;
class WizardPage;

// A modal wizard: pages shown one at a time in one place, with Previous,
// Next, Finish and Cancel below them. The wizard knows nothing of what the
// pages hold; each page answers whether it may be left, whether it is
// passed over, what to do on arrival and whether the wizard may finish on
// it. Escape and the window's close button act as Cancel. The caller adds
// the pages, calls showPage once and then exec.
//
// A page that must wait for work (reading a DTD, parsing the new text) runs
// it with runBusy: the work runs on a worker while the wizard keeps taking
// input with only Cancel enabled; Cancel then asks the work to stop, and the
// wizard closes once the work has ended.
class JWizard : public QDialog
{
    Q_OBJECT
public:
    // The button labels, read again from the message tables by every wizard.
    static inline QString NEXT;
    static inline QString PREVIOUS;
    static inline QString FINISH;
    static inline QString CANCEL;

    explicit JWizard(QWidget *owner);
    ~JWizard() override;

    // Builds the dialog from the pages added so far: the pages' components,
    // the button row, the size, the buttons' state and the focus on Next.
    virtual void showPage();
    // Appends a page; the wizard owns it.
    virtual void addPage(WizardPage *p);
    // The page at the 1-based position i, or none.
    virtual WizardPage *getWizardPage(int i) const;

    // What the buttons run.
    virtual void Next();
    virtual void Previous();
    virtual void Finish();
    virtual void Cancel();
    // The shown page's isLast decides Next and Finish.
    virtual void checkLast();
    // The first and the last position of the wizard.
    virtual bool isFirst() const;
    virtual bool isLast() const;
    // Gives the keyboard focus to Next (after a page's own dialog closed).
    virtual void setFocusOnNext();

    // Runs work on a worker and returns once it has ended; meanwhile the
    // wizard handles every event, its buttons but Cancel and its pages
    // disabled. Cancel, Escape or the close button call stop (any thread's
    // work is asked to end by it) and close the wizard after the work has
    // ended. True when the work ran without Cancel.
    bool runBusy(const std::function<void()> &work, const std::function<void()> &stop);
    // Cancel was pressed while work ran.
    bool isCancelled() const { return cancelled; }

    // The 1-based position of the page shown.
    int getStep() const { return step; }
    int pageCount() const { return int(pages.size()); }
    QPushButton *nextButton() const { return next; }
    QPushButton *previousButton() const { return previous; }
    QPushButton *finishButton() const { return finish; }
    QPushButton *cancelButton() const { return cancel; }

public slots:
    // Escape and the close button.
    void reject() override;

protected:
    void showCard();

    QList<WizardPage *> pages;
    int step = 1;
    QWidget *container = nullptr;
    QPushButton *next = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *finish = nullptr;
    QPushButton *cancel = nullptr;
    QStackedWidget *cardPanel = nullptr;
    // runBusy is waiting for its work; what stops it.
    bool busy = false;
    bool cancelled = false;
    std::function<void()> stopWork;
};
