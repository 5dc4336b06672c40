#pragma once

#include <memory>

class Editor;
class XMLDocument;

// The registry of the open document: it holds exactly one record, created
// with the registry.
class XMLDocumentMan
{
public:
    explicit XMLDocumentMan(Editor *editor);
    ~XMLDocumentMan();
    XMLDocumentMan(const XMLDocumentMan &) = delete;
    XMLDocumentMan &operator=(const XMLDocumentMan &) = delete;

    XMLDocument *getTop() const { return xml.get(); }

private:
    std::unique_ptr<XMLDocument> xml;
    Editor *orvex;
};
