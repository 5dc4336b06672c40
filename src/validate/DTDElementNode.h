#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

#include "validate/DTDOrder.h"

namespace arbolex {
class Name;
}

// One element name of a generated DTD: the names that occur in its content
// (child element names and "#PCDATA"), each once, in order of first
// appearance with "#PCDATA" in front.
//
// While the document is walked the names are recorded with the place each
// was met first (addChildName, addText); finish() then puts them into Token.
class DTDElementNode
{
public:
    explicit DTDElementNode(arbolex::Name *name = nullptr) : eName(name) {}

    QString elementAt(int i) const { return Token.value(i); }
    void addElement(const QString &name) { Token.append(name); }
    void insertElementAt(const QString &name, int i) { Token.insert(i, name); }
    int indexOf(const QString &name) const { return int(Token.indexOf(name)); }
    int size() const { return int(Token.size()); }

    // Records a child element's name met at step `at` (seq numbers what is
    // recorded); a name met again keeps the earlier of its places.
    Q_ALWAYS_INLINE void addChildName(const arbolex::Name *name, quint64 at, quint64 &seq)
    {
        // Children tend to repeat the name before or follow the order in
        // which the names were first met.
        const size_t n = m_names.size();
        size_t i = m_last;
        if (i >= n || m_names[i] != name) {
            i = i + 1 < n ? i + 1 : 0;
            if (i >= n || m_names[i] != name) {
                addOtherChildName(name, at, seq);
                return;
            }
            m_last = i;
        }
        m_at[i].lower(at, seq);
    }
    // Text occurred in some occurrence.
    void addText() { m_text = true; }
    // Fills Token: "#PCDATA" first if text occurred, then the names in
    // order of their first places, the same text once.
    void finish();

    arbolex::Name *eName;
    QStringList Token;
    // Some occurrence held content that is neither an element nor text:
    // comments, processing instructions or blanks the parse dropped.
    bool otherContent = false;
    // Where the name was first met.
    DTDOrder first;

private:
    void addOtherChildName(const arbolex::Name *name, quint64 at, quint64 &seq);

    static constexpr size_t FEW = 24;
    // The names and their places.
    std::vector<const arbolex::Name *> m_names;
    std::vector<DTDOrder> m_at;
    // Positions in m_names, once there are more than FEW names (fewer are
    // scanned).
    QHash<const arbolex::Name *, size_t> m_index;
    // Where the name met last is.
    size_t m_last = 0;
    bool m_text = false;
};
