#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// One page of a JWizard. A page builds its own component and answers the
// wizard's questions: may the user leave it (stop), is it passed over
// (skip), what happens on arrival (start), and may the wizard finish on it
// (isLast). The component is built on the first getComponent: a page's own
// constructor has run by then, so building may use the page's fields.
class WizardPage : public QObject
{
    Q_OBJECT
public:
    WizardPage();
    ~WizardPage() override;

    // The page's component, built on the first call.
    virtual QWidget *getComponent();
    // Builds the component and stores it with setComponent.
    virtual void createComponent() = 0;
    // What the page's controls do; nothing by default.
    virtual void actionPerformed(const QString &command);
    virtual void setComponent(QWidget *component);

    // Arrival moving forward; the wizard ignores the answer.
    virtual bool start();
    // Leaving with Next or Finish; false keeps the user here (the page has
    // said why).
    virtual bool stop();
    // Passed over, in both directions.
    virtual bool skip();
    // The wizard may finish here: Finish on, Next off.
    virtual bool isLast();

    virtual void setErrorMsg(const QString &message);
    virtual QString getErrorMsg() const;

protected:
    QPointer<QWidget> page;
    QString errorMsg;

private:
    bool m_built = false;
};
