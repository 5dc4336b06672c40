#pragma once

#include "editor/Hilite.h"

// XML colouring: character data, markup punctuation and quoted values, and
// names; the words ENTITY, NOTATIONS and XML in any case as keywords. Only
// whether a line ends in character data or in markup carries over to the
// next line; quotes are per line. A backslash before '<', '>' or a quote
// stops it from acting.
class HiliteXML : public Hilite
{
public:
    // Lines at least this long are rescanned only around an edit.
    static constexpr int RESCAN_LENGTH = 4096;

    HiliteXML(LineMan *lines, int tabSize, bool inactive);
    void scanLine(int n) override;

protected:
    void rescanLine(int n, const Edit &edit) override;

private:
    // Where a scan stands in a line.
    struct State
    {
        bool data = false;  // in character data (else in markup)
        bool quote = false; // in a quoted value
        bool inWord = false;
        qint64 wordStart = 0;
        qsizetype wordIndex = 0;
        qint64 dataStart = 0;
        qint64 col = 0;     // expanded column of the next character
        qint64 seconds = 0; // second halves of pairs before it (for tab stops)
        char16_t prev = 0;  // the character before it
    };

    // Scans characters from..n of s from state st, collecting runs, and
    // ends the line; stops early, answering true, when stop(i, data) says
    // so for a run that would start at index i (a word, or character data
    // when data is set).
    template <class Ch, class Stop>
    bool scanChars(const Ch *s, qsizetype n, qsizetype from, State &st, Stop &&stop);
    template <class Ch>
    void scanAll(const Ch *s, qsizetype n);
};
