#pragma once

#include "editor/LineVector.h"
#include "editor/LineView.h"

#include <QByteArrayView>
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
    // The same, when the caller knows whether the text fits in Latin-1.
    void append(QStringView text, bool latin1);
    // Appends one line given as Latin-1 bytes.
    void appendLatin1(const char *text, qsizetype length);
    // Reading a file: the bytes that line (0-based, among the lines appended
    // so far) was read from, without its line end, kept because its text
    // would not write them back (see LineInfo::keptBytes). At most once per
    // line, in any order. Called right after the line's append, it costs the
    // bytes and a byte or two; for an earlier line the line's characters
    // move next to the bytes.
    void keepBytes(int line, QByteArrayView bytes);

    // The text of line (0-based, among the lines appended so far), valid
    // until the list changes.
    LineView text(int line) const;

    int size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The records built so far; the list is empty afterwards.
    LineVector take();

private:
    // A block being filled (our reference) and the bytes used in it.
    struct Fill
    {
        TextBlock *block = nullptr;
        qsizetype used = 0;
    };
    char *place(Fill &fill, qsizetype bytes, qsizetype align, TextBlock **block, quint32 *offset);
    static void release(Fill &fill);

    LineVector m_lines;
    // New lines go to m_text. Lines that get their kept bytes after other
    // lines were appended move to m_moved, so that a block of m_text whose
    // lines all moved is freed once it is filled.
    Fill m_text;
    Fill m_moved;
    qsizetype m_expected = 0;
};
