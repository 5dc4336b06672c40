/*
 * Default behaviour for a wizard page: the subclass's createComponent builds the component once,
 * on first request. The default answers let the user leave the page, never skip it and never
 * finish on it.
 */
#include "app/file/WizardPage.h"

#include <QWidget>

WizardPage::WizardPage() = default;

WizardPage::~WizardPage()
{
    // A component that never went into a wizard is the page's own.
    if (page && !page->parent())
        delete page.data();
}

QWidget *WizardPage::getComponent()
{
    // m_built is set before building, so a getComponent call made during createComponent returns
    // the current page rather than building again; if createComponent stores nothing, the page
    // stays null for good.
    if (!m_built) {
        m_built = true;
        createComponent();
    }
    return page;
}

void WizardPage::actionPerformed(const QString &) {}

void WizardPage::setComponent(QWidget *component)
{
    page = component;
}

bool WizardPage::start()
{
    return true;
}

bool WizardPage::stop()
{
    return true;
}

bool WizardPage::skip()
{
    return false;
}

bool WizardPage::isLast()
{
    return false;
}

void WizardPage::setErrorMsg(const QString &message)
{
    errorMsg = message;
}

QString WizardPage::getErrorMsg() const
{
    return errorMsg;
}
