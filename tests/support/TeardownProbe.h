#pragma once

// Watches a widget of class Watched go. Its parts go after its own
// destructor has run, while the rest of it is still being taken apart: as
// the first of them goes, the probe counts the connections that still lead
// from its parts to it (or to one of the other receivers named), which could
// still reach it there.

#include <QList>
#include <QObject>
#include <QPointer>

template <class Watched>
class TeardownProbe : public QObject
{
public:
    explicit TeardownProbe(Watched *watched, QList<const QObject *> alsoReaching = {})
        : m_watched(watched), m_receivers(std::move(alsoReaching))
    {
        m_receivers.prepend(watched);
        for (QObject *part : watched->template findChildren<QObject *>()) {
            m_parts.append(part);
            connect(part, &QObject::destroyed, this, [this] { look(); }, Qt::DirectConnection);
        }
    }

    // Whether a part went once the widget's own destructor had run.
    bool fired() const { return m_left >= 0; }
    // The connections still there then.
    int left() const { return m_left; }

private:
    void look()
    {
        // A part that goes while the widget is still whole (a model that a
        // list replaced) is none of this. During its destruction the widget
        // is no longer of its class once its own destructor has run.
        if (m_left >= 0 || qobject_cast<Watched *>(m_watched))
            return;
        m_left = 0;
        for (const QPointer<QObject> &part : m_parts) {
            for (const QObject *receiver : m_receivers) {
                if (part && QObject::disconnect(part, nullptr, receiver, nullptr))
                    ++m_left;
            }
        }
    }

    QObject *m_watched;
    QList<const QObject *> m_receivers;
    QList<QPointer<QObject>> m_parts;
    int m_left = -1;
};
