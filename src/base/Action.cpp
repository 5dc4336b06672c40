/*
 * Named commands: the setters emit their change signal only when the value actually changes.
 * trigger runs the command's work and writes any escaping exception to standard error.
 * FunctionAction forwards the work to a stored function.
 */
#include "base/Action.h"

#include <cstdio>
#include <exception>

Action::Action(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

Action::~Action() = default;

void Action::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged(m_name);
}

void Action::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(m_enabled);
}

void Action::trigger(const QString &command)
{
    try {
        // Only a null command (the default) becomes the command's name; an empty but non-null
        // command is passed on unchanged.
        actionPerformed(command.isNull() ? m_name : command);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ERROR! : %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ERROR! : unknown failure in command %s\n", qPrintable(m_name));
    }
}

FunctionAction::FunctionAction(const QString &name, Fn fn, QObject *parent)
    : Action(name, parent), m_fn(std::move(fn))
{
}

void FunctionAction::actionPerformed(const QString &command)
{
    // An empty function makes the command do nothing.
    if (m_fn)
        m_fn(command);
}
