#include "validate/DTDElementNode.h"

#include "arbolex/util/Name.h"

void DTDElementNode::addChildName(const arbolex::Name *name)
{
    if (!name || name == m_last)
        return;
    m_last = name;
    if (m_names.contains(name))
        return;
    m_names.insert(name);
    const QString text = name->toString();
    // The same text under another Name object (another namespace atom) is
    // still one name of the model.
    if (!Token.contains(text))
        Token.append(text);
}

void DTDElementNode::addText()
{
    if (m_text)
        return;
    m_text = true;
    if (!Token.contains(QStringLiteral("#PCDATA")))
        Token.prepend(QStringLiteral("#PCDATA"));
}
