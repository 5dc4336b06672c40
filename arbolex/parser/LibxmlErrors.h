#pragma once

// Errors of a parse, and the ways it ends early. Every problem the parse
// finds goes through addError, whether libxml2 reports it (to onError, its
// structured error handler), the entity loader does (State's Client
// methods) or our own checks do; addError keeps the document's errors apart
// from the DTD's and stops at the first with stopOnError. The places errors
// are reported at are worked out here. halt, checkStop and guarded are what
// every SAX callback uses to end the parse safely.
// Internal to the parser.

#include "arbolex/om/ErrorMsg.h"
#include "arbolex/parser/LibxmlParseState.h"
#include "arbolex/parser/LibxmlPosition.h"

#include <QString>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <exception>
#include <new>
#include <stdexcept>

namespace arbolex {
namespace libxmlparse {

// Records an error of the document, or with inDTD of its DTD (file names
// the part of the DTD it is in). fatal: the document is not well-formed.
void addError(State *st, const ErrorMsg &e, bool fatal, bool inDTD, const QString &file);

// The text of a problem in an external entity's file, which it names.
QString inEntityFile(const QString &file, const QString &text);

// Ends the parse without pulling the input from under libxml2 (which
// xmlStopParser does, and libxml2 and the callback that stops may still read
// from it): no event reaches us any more, and the read callback ends the
// input when libxml2 next asks for more.
inline void halt(State *st, xmlParserCtxtPtr ctxt = nullptr)
{
    st->stopPending = true;
    st->halted = true;
    if (ctxt)
        ctxt->disableSAX = 1;
    if (st->main)
        st->main->disableSAX = 1;
}

// Ends the parse at the next safe point when asked to.
inline bool checkStop(State *st)
{
    if (st->stopRequested()) {
        st->job.stopped = true;
        halt(st);
        return true;
    }
    if (st->stopPending) {
        halt(st);
        return true;
    }
    return false;
}

// Catches what our own code throws inside a libxml2 callback: nothing may
// cross libxml2's frames. The parse ends and the failure is raised after it.
template <typename F>
void guarded(State *st, F f)
{
    try {
        f();
    } catch (const std::length_error &) {
        const Pos p = current(st->main);
        addError(st, ErrorMsg(p.line, p.col, QStringLiteral("Entity expansion in an attribute value is too large")), true,
                 false, QString());
        halt(st);
    } catch (const std::bad_alloc &) {
        st->job.outOfMemory = true;
        halt(st);
    } catch (...) {
        if (!st->job.exception)
            st->job.exception = std::current_exception();
        halt(st);
    }
}

// libxml2's structured error handler: the errors of the parse running on
// the calling thread, those its parsers raise and, while it runs, those
// raised outside any parser (the thread's handler), which are placed where
// the document's parser reads.
void onError(void *, xmlErrorPtr err);

// Parameter entities have produced more text than a parse may
// (State::expansionExceeded): says so where ctxt reads, in the DTD or the
// document, and ends the parse.
void stopExpansion(State *st, xmlParserCtxtPtr ctxt);

// Bytes that could not be decoded where the parser never looked (an ignored
// section of a DTD, the end of an input): reported all the same.
void reportUnseenFaults(State *st);

} // namespace libxmlparse
} // namespace arbolex
