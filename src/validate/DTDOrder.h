#pragma once

#include <QtGlobal>

// Where something met during DTD generation stands in the order of the
// generated text: the declarations follow a walk that visits an element,
// then handles all its children on its behalf, and only then goes down into
// the first child. `at` names the step of that walk (see DTDGenerator) and
// `seq` orders what was met within one step.
struct DTDOrder
{
    quint64 at = 0;
    quint64 seq = 0;

    friend bool operator<(const DTDOrder &a, const DTDOrder &b)
    {
        return a.at < b.at || (a.at == b.at && a.seq < b.seq);
    }
    // Keeps the earlier of the two.
    void lower(const DTDOrder &o)
    {
        if (o < *this)
            *this = o;
    }
};
