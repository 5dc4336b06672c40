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
    HiliteXML(LineMan *lines, int tabSize, bool inactive);
    void scanLine(int n) override;

private:
    template <class Ch>
    void scanChars(const Ch *s, qsizetype n);
};
