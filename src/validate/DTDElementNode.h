#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace arbolex {
class Name;
}

// One element name of a generated DTD: the names that occur in its content
// (child element names and "#PCDATA"), each once, in order of first
// appearance with "#PCDATA" in front.
class DTDElementNode
{
public:
    explicit DTDElementNode(arbolex::Name *name = nullptr) : eName(name) {}

    QString elementAt(int i) const { return Token.value(i); }
    void addElement(const QString &name) { Token.append(name); }
    void insertElementAt(const QString &name, int i) { Token.insert(i, name); }
    int indexOf(const QString &name) const { return int(Token.indexOf(name)); }
    int size() const { return int(Token.size()); }

    // Adds a child element's name unless it is there already.
    void addChildName(const arbolex::Name *name);
    // Puts "#PCDATA" in front unless it is there already.
    void addText();

    arbolex::Name *eName;
    QStringList Token;
    // Some occurrence held content that is neither an element nor text:
    // comments, processing instructions or blanks the parse dropped.
    bool otherContent = false;

private:
    static constexpr size_t FEW = 24;
    std::vector<const arbolex::Name *> m_few;
    // Used instead of m_few once there are more than FEW names.
    QSet<const arbolex::Name *> m_names;
    // The name added last: children of one kind tend to follow each other.
    const arbolex::Name *m_last = nullptr;
    bool m_text = false;
};
