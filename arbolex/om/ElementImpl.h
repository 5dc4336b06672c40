#pragma once

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/om/NodeHeap.h"

#include <memory>

namespace arbolex {

// The library's node. The program derives its own node class from it.
//
// A node is kept small, since documents run to millions of nodes: children,
// attributes and the content text of a declaration-tree node are allocated
// only when the node gets them. Nodes (of every derived class too) and
// their parts live on the NodeHeap.
class ElementImpl : public Element
{
public:
    static void *operator new(std::size_t size)
    {
        static_assert(alignof(ElementImpl) <= NodeHeap::ALIGNMENT);
        return size <= NodeHeap::MAX_SIZE ? NodeHeap::allocate(size) : ::operator new(size);
    }
    static void operator delete(void *p, std::size_t size) noexcept
    {
        if (size <= NodeHeap::MAX_SIZE)
            NodeHeap::release(p, size);
        else
            ::operator delete(p, size);
    }

    ElementImpl();
    ElementImpl(Name *tag, int type);
    // The two integers are kept unchanged (see getLine and getColumn).
    ElementImpl(Name *tag, int type, int line, int column);
    ~ElementImpl() override;

    Name *getTagName() const override { return m_tag; }
    void setTagName(Name *tag) { m_tag = tag; }
    int getType() const override { return m_type; }

    QString getText() const override;
    void setText(const QString &text) override;

    int numElements() const override;
    Element *getChild(int i) const override;
    int getIndex(const Element *child) const override;
    bool addChild(Element *child, Element *sibling = nullptr) override;
    bool addChild(Element *child, int index, Element *sibling) override;
    bool removeChild(Element *child) override;
    void appendChildren(Ref<Element> *children, std::size_t count) override;

    const Attributes *getAttributeList() const override;
    QString getAttribute(const Name *name) const override;
    QString getAttribute(QStringView qualifiedName) const override;
    void setAttribute(Name *name, const QString &value) override;
    void setAttribute(const QString &qualifiedName, const QString &value) override;
    bool removeAttribute(const Name *name) override;
    bool removeAttribute(QStringView qualifiedName) override;
    void reserveAttributes(int n) override;

    bool isANY() const override { return m_any == 2; }
    int getANY() const override { return m_any; }
    void setANY(int kind) override { m_any = qint8(kind); }

    int getComposite() const override { return m_composite; }
    void setComposite(int composite) override { m_composite = qint8(composite); }
    int getRepeator() const override { return m_repeator; }
    void setRepeator(int repeator) override { m_repeator = qint8(repeator); }
    QString getElementContent() const override;
    void setElementContent(const QString &text) override;

    // The parse dropped blanks of this element's content as ignorable: the
    // DTD declares element content and the blanks stood between the
    // children (or were all the content there was).
    bool hasIgnorableBlanks() const { return m_ignorableBlanks; }
    void setIgnorableBlanks(bool on) { m_ignorableBlanks = on; }

    int getLine() const override { return m_line; }
    int getColumn() const override { return m_column; }
    void setPosition(int line, int column) override
    {
        m_line = line;
        m_column = column;
    }

    using Element::save;
    // Serialises by node type. Inside element-only content, the PRETTY style
    // of the stream puts every child on a line of its own, indented one level
    // per depth; content that holds text, mixed content by the DTD and the
    // content of an element with xml:space="preserve" (written, or the DTD's
    // default) are written exactly as they are (XMLOutputStream::keepsContent).
    void save(XMLOutputStream &out) const override;

    // The tag names of the element children, each once, in order.
    QList<Name *> getElementNames() const;
    // The name xml:space.
    static Name *nameXMLSPACE();

protected:
    void takeChildren(std::vector<Ref<Element>> &out) override;

private:
    struct Extra
    {
        static void *operator new(std::size_t size) { return NodeHeap::allocate(size); }
        static void operator delete(void *p, std::size_t size) noexcept { NodeHeap::release(p, size); }

        std::vector<Ref<Element>, NodeAllocator<Ref<Element>>> children;
        Attributes attributes;
        std::unique_ptr<QString> content;
    };
    Extra &extra();
    void renumber(size_t from);
    void saveElement(XMLOutputStream &out) const;
    void saveChildren(XMLOutputStream &out) const;
    void saveAttributes(XMLOutputStream &out) const;

    Name *m_tag = nullptr;
    std::unique_ptr<Extra> m_extra;
    QString m_text;
    int m_line = 0;
    int m_column = 0;
    // Small codes, so that a node is 80 bytes and a derived class can put a
    // flag into the padding after them.
    qint8 m_type = ELEMENT;
    qint8 m_composite = NONE;
    qint8 m_repeator = ONCE;
    qint8 m_any = 0;
    bool m_ignorableBlanks = false;
};

} // namespace arbolex
