#pragma once

#include <QString>
#include <QUrl>

#include <atomic>

namespace arbolex {
class TextInputStream;
}

// The last look at the text a tree is written as, before a save of the tree
// writes it to a file or Write Tree to Text puts it in the source view: the
// text is parsed as Open and Validate parse a file that holds it at place
// (the same parse; the DTD the text names and the entities it and the
// internal subset declare read through the same loader, by the same rules;
// a relative DTD found from place), for well-formedness alone, building
// nothing. A text that does not parse is refused with the first problem,
// where the text has it.
//
// Where the DTD cannot be read (or has errors of its own), the entities the
// text may use are not known: the text is not refused for that; Open and
// Validate say what is wrong with the DTD.
//
// The parse may read a DTD over the network as Open would: it runs on any
// thread but the GUI thread.
class WellFormedGuard
{
public:
    struct Verdict
    {
        bool refused = false;
        // A stop request ended the parse first: nothing is known.
        bool stopped = false;
        // The first problem: where it stands in the text (for one inside an
        // external entity, the reference to it) and what it is.
        int line = 0;
        int column = 0;
        QString reason;
    };

    // Parses in (setEncoding: the encoding the text is saved in) as a file
    // at place would be parsed; place empty: a text without a place of its
    // own. ignoreCase: names are read as the document's record reads them.
    // A set stop flag ends the parse early. Raises std::bad_alloc when
    // memory runs out.
    static Verdict check(arbolex::TextInputStream &in, const QUrl &place, bool ignoreCase,
                         const std::atomic<bool> *stop = nullptr);

    // The message of the main table under key for a refusal, given the
    // line, the column and the reason.
    static QString message(const char *key, const Verdict &v);
};
