#pragma once

#include "editor/LineVector.h"

#include <QStringView>

class TextBlock;

// Builds new line records in bulk (reading a file, replacing the text,
// inserting text that holds line ends): the characters of many lines share
// a few large storage blocks instead of one allocation each. The records are
// then handed to the line store in one move.
class LineList
{
public:
    // expectedBytes: about how much text will follow (sizes the blocks).
    explicit LineList(qsizetype expectedBytes = 0);
    ~LineList();
    LineList(LineList &&other) noexcept;
    LineList &operator=(LineList &&other) noexcept;
    LineList(const LineList &) = delete;
    LineList &operator=(const LineList &) = delete;

    // Appends one line (text without a line end).
    void append(QStringView text);
    // Appends one line given as Latin-1 bytes.
    void appendLatin1(const char *text, qsizetype length);

    int size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The records built so far; the list is empty afterwards.
    LineVector take();

private:
    char *place(qsizetype bytes, qsizetype align, TextBlock **block, quint32 *offset);
    void releaseBlock();

    LineVector m_lines;
    TextBlock *m_block = nullptr; // the block being filled (our reference)
    qsizetype m_used = 0;
    qsizetype m_expected = 0;
};
