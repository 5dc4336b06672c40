#pragma once

#include "arbolex/util/XMLOutputStream.h"

#include <QString>

// An XML output stream that collects what is written in memory: the tree of
// an element, a subtree or a whole document as text. Nothing is written
// anywhere else. Made for an encoding, the text holds what a save of the
// tree in it writes: a character the encoding cannot hold is a character
// reference where one can stand; otherwise every character is as it is.
class XMLOutputString : public arbolex::XMLOutputStream
{
public:
    explicit XMLOutputString(const QByteArray &encoding = QByteArray());

    // Everything written so far; the buffer is kept.
    QString toString() const { return m_buffer; }
    void flush() override {}
    void close() override {}

protected:
    void writeRaw(QStringView s) override { m_buffer.append(s); }

private:
    QString m_buffer;
};
