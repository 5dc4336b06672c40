#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace arbolex {

// For an encoding the system's converter reads without a state (kinds
// SingleByte and MultiByte of EncodingTable), which byte sequences read
// back as themselves: decoded, and the text encoded again, they give the
// same bytes. Two sequences may decode to one character (Big5 A2 CC and
// A4 51 are both U+5341), and then only one of them comes back. The table
// is made once per encoding, at first use, from every byte and every pair
// of bytes that starts with a lead byte; longer sequences (EUC-TW's 8E A1
// prefix, GB18030's four bytes) count as ones that may not come back.
//
// It answers two questions fast, without the converter: do the bytes of a
// line read back as themselves (reading: a line whose bytes do not is
// compared with its text encoded again), and does every character of a
// text read back as itself once encoded (saving: a text that does not is
// read back).
class RoundTripTable
{
public:
    // The table of an encoding the name table knows as SingleByte or
    // MultiByte; nullptr for other encodings, and for those whose converter
    // holds a character back to join it to the next (windows-1258, TCVN):
    // their bytes are not read a character at a time. Safe from any thread.
    static const RoundTripTable *of(const QByteArray &name);

    // True when the bytes of whole lines, with or without line ends, decoded
    // as a read decodes them (bytes that cannot be decoded are kept) and
    // encoded again, give the same bytes. False: they may not.
    bool bytesReadBack(QByteArrayView bytes) const;
    // True when every character of text, encoded, reads back as itself:
    // each is one the table found as the text of a sequence that reads
    // back, here and, for a name read more leniently here than by its
    // standard reader (EUC-KR), there too. False: some may not (a kept
    // byte, a character outside the Basic Multilingual Plane, or one whose
    // bytes read as another).
    bool textReadsBack(QStringView text) const;

private:
    enum Kind : std::uint8_t {
        Same,  // reads back as itself (one byte, or a lead and the byte after it)
        Kept,  // a byte that cannot be decoded, kept as it is
        Lead,  // one byte: starts a sequence of more (see m_pairs)
        Split, // a lead and a byte that do not go together: the lead is kept, the byte read on its own
        Other, // may not read back as itself
    };
    RoundTripTable() = default;
    static RoundTripTable *build(const QByteArray &name);

    Kind m_single[256] = {};
    std::vector<std::uint8_t> m_pairs; // lead * 256 + next, for leads only
    std::vector<std::uint8_t> m_safe;  // 1 for each BMP character that reads back
    bool m_asciiSame = false;          // every byte below 0x80 reads back as itself
    // A byte that may stand in a sequence that does not read back: one of
    // those itself, or a lead byte that starts one.
    std::uint8_t m_suspect[256] = {};
};

} // namespace arbolex
