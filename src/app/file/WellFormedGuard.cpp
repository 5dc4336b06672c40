/*
 * Runs the parser's well-formedness check on a text and turns its verdict into the guard's
 * Verdict. A stop sets stopped, and a parse failure sets refused with the error's line, column and
 * text. A DTD that could not be read leaves the text accepted, after a line on standard error.
 * message fills a main-table message from such a verdict.
 */
#include "app/file/WellFormedGuard.h"

#include "app/OrvexResource.h"
#include "arbolex/parser/Parser.h"

#include <cstdio>

WellFormedGuard::Verdict WellFormedGuard::check(arbolex::TextInputStream &in, const QUrl &place, bool ignoreCase,
                                                const std::atomic<bool> *stop)
{
    const arbolex::Parser::Verdict parsed =
        arbolex::Parser::checkWellFormed(in, place, place.isEmpty(), ignoreCase, stop);
    // A default Verdict, neither refused nor stopped, is what WELL_FORMED and DTD_UNREAD return.
    Verdict v;
    switch (parsed.kind) {
    case arbolex::Parser::Verdict::WELL_FORMED:
        break;
    case arbolex::Parser::Verdict::STOPPED:
        v.stopped = true;
        break;
    case arbolex::Parser::Verdict::DTD_UNREAD:
        // Not the text's fault, and nothing to judge it by: Open and
        // Validate say so, with the reason.
        std::fprintf(stderr, "The text was not checked: %s\n", qPrintable(parsed.error.toString()));
        std::fflush(stderr);
        break;
    case arbolex::Parser::Verdict::NOT_WELL_FORMED:
        v.refused = true;
        v.line = parsed.error.getDocumentLine();
        v.column = parsed.error.getDocumentColumn();
        v.reason = parsed.error.getText();
        break;
    }
    return v;
}

QString WellFormedGuard::message(const char *key, const Verdict &v)
{
    return OrvexResource::getMessage(OrvexResource::ORVEX, QString::fromLatin1(key), v.line, v.column, v.reason,
                                     QVariant());
}
