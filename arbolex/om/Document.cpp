#include "arbolex/om/Document.h"

#include "arbolex/om/ElementFactory.h"

#include <mutex>

namespace arbolex {

namespace {
std::mutex languageLock;
QString &language()
{
    static QString code = QStringLiteral("en");
    return code;
}
} // namespace

Document::Document(std::shared_ptr<ElementFactory> factory)
    : ElementImpl(nullptr, DOCUMENT), m_factory(std::move(factory))
{
}

Document::~Document() = default;

void Document::setLanguage(const QString &code)
{
    std::lock_guard<std::mutex> lock(languageLock);
    language() = code;
}

QString Document::getLanguage()
{
    std::lock_guard<std::mutex> lock(languageLock);
    return language();
}

Element *Document::getRoot() const
{
    const int n = numElements();
    for (int i = 0; i < n; ++i) {
        Element *c = getChild(i);
        if (c->getType() == ELEMENT)
            return c;
    }
    return nullptr;
}

void Document::setDTD(std::shared_ptr<DTD> dtd)
{
    m_dtd = std::move(dtd);
}

} // namespace arbolex
