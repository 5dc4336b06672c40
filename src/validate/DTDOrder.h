#pragma once

#include <QtGlobal>

// Where something met during DTD generation stands in the order of the
// generated text: the declarations follow a walk that visits an element,
// then handles all its children on its behalf, and only then goes down into
// the first child. `at` names the step of that walk (see DTDGenerator) and
// `seq` orders what was recorded within one step.
struct DTDOrder
{
    quint64 at = 0;
    quint64 seq = 0;

    // A place first recorded at step `step`, numbered on from counter.
    static DTDOrder record(quint64 step, quint64 &counter) { return {step, ++counter}; }

    friend bool operator<(const DTDOrder &a, const DTDOrder &b)
    {
        return a.at < b.at || (a.at == b.at && a.seq < b.seq);
    }
    // Met again at step `step`: an earlier step becomes the place. Within
    // one step, what was recorded first stays first.
    void lower(quint64 step, quint64 &counter)
    {
        if (step < at)
            *this = record(step, counter);
    }
};
