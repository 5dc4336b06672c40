#pragma once

#include "arbolex/util/XMLOutputStream.h"

#include <QString>

// An XML output stream that collects what is written in memory: the tree of
// an element, a subtree or a whole document as text. Nothing is written
// anywhere else, and no character needs a reference for an encoding.
class XMLOutputString : public arbolex::XMLOutputStream
{
public:
    XMLOutputString();

    // Everything written so far; the buffer is kept.
    QString toString() const { return m_buffer; }
    void flush() override {}
    void close() override {}

protected:
    void writeRaw(QStringView s) override { m_buffer.append(s); }
    bool canEncode(char32_t) override { return true; }

private:
    QString m_buffer;
};
