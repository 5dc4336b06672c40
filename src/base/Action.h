#pragma once

#include <QObject>
#include <QString>

#include <functional>

// A named command. Menu items, tool-bar buttons and context-menu items are
// wired to the command of their name through the main panel's command table;
// a menu item follows the command's name and enabled state through the
// signals below.
class Action : public QObject
{
    Q_OBJECT
public:
    explicit Action(const QString &name, QObject *parent = nullptr);
    ~Action() override;

    QString getName() const { return m_name; }
    void setName(const QString &name);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Carries out the command. `command` is the action command of the item
    // that was activated (its item key or the command's name).
    virtual void actionPerformed(const QString &command) = 0;

    // Runs actionPerformed and keeps any exception from leaving the event
    // handler: what escapes is written to standard error.
    void trigger(const QString &command = QString());

signals:
    void nameChanged(const QString &name);
    void enabledChanged(bool enabled);

private:
    QString m_name;
    bool m_enabled = true;
};

// A named command whose work is a function; used where a command has no
// state of its own.
class FunctionAction : public Action
{
    Q_OBJECT
public:
    using Fn = std::function<void(const QString &)>;
    FunctionAction(const QString &name, Fn fn, QObject *parent = nullptr);
    void actionPerformed(const QString &command) override;

private:
    Fn m_fn;
};
