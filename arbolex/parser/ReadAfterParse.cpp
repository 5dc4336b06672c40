/*
 * Reads the text of an external entity outside a parse, under the same marks, catalog and load
 * rule a parse applies, and returns it decoded without its text declaration. readBytes decides
 * whether the read is allowed and fetches the bytes. entityText then detects the encoding, decodes
 * the bytes and strips the declaration, and on failure wraps the reason through
 * EntityLoader::notLoaded.
 */
#include "arbolex/parser/ReadAfterParse.h"

#include "arbolex/parser/Catalog.h"
#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/EntityMark.h"
#include "arbolex/parser/LoadRule.h"
#include "arbolex/parser/ParseReads.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/UriText.h"
#include "arbolex/util/XmlDeclaration.h"

#include <memory>

namespace arbolex {

namespace {

// Reads the bytes of what uri names, as its parse would; false with why.
bool readBytes(const QString &uri, const QString &publicId, bool inNetworkText, QByteArray &data, QString &target,
               QString &why)
{
    // The verdict stays REFUSED_UNJUDGED unless EntityMark::read sets it. target starts as uri and
    // may be replaced by what the mark holds.
    LoadRule::Verdict verdict = LoadRule::REFUSED_UNJUDGED;
    target = uri;
    EntityMark::read(uri, &verdict, nullptr, &target);
    // Nothing over the network; a local file as the rule knows one.
    const Catalog::Answer answer = Catalog::ask(publicId, target);
    // When the entity is referenced from network text, a READ verdict is judged again with network
    // trust of no known name, and a refusal adds where it was referenced.
    if (verdict == LoadRule::READ && inNetworkText) {
        verdict = LoadRule::referenced(LoadRule::Trust::network(QString()), target, answer);
        if (verdict != LoadRule::READ) {
            why = LoadRule::reason(verdict, target, answer) + QStringLiteral(": ") +
                  LoadRule::referencedIn(QString(), QString());
            return false;
        }
    }
    if (verdict != LoadRule::READ) {
        why = LoadRule::reason(verdict, target, answer);
        return false;
    }
    // The place is judged with local trust, and only catalog entries and local files pass; any
    // network origin is refused, even the same one.
    switch (LoadRule::place(LoadRule::Trust::local(), target, answer)) {
    case LoadRule::IN_CATALOG:
    case LoadRule::LOCAL_FILE:
        break;
    case LoadRule::SAME_ORIGIN:
    case LoadRule::OTHER_ORIGIN:
        verdict = LoadRule::REFUSED_NETWORK;
        break;
    case LoadRule::OTHER_SCHEME:
        verdict = LoadRule::REFUSED_SCHEME;
        break;
    case LoadRule::UNRESOLVED:
        verdict = LoadRule::REFUSED_UNRESOLVED;
        break;
    case LoadRule::NOT_A_URI:
        verdict = LoadRule::REFUSED_NOT_A_URI;
        break;
    }
    if (verdict != LoadRule::READ) {
        why = LoadRule::reason(verdict, target, answer);
        return false;
    }
    // The catalog's place is used when the catalog knows the entity, otherwise the URL of the
    // reference; text the catalog supplies is read as catalog text.
    const QUrl place = answer.known() ? answer.place : urlOfReference(target);
    ParseReads reads(nullptr, false);
    return reads.read(place, answer.supplied ? ParseReads::CATALOG_TEXT : ParseReads::OTHER_FILE, data, why);
}

} // namespace

bool ReadAfterParse::entityText(const QString &uri, const QString &publicId, QString &text, QString *why,
                                bool inNetworkText)
{
    EntityLoader::install();
    text.clear();
    QString target;
    QString error;
    QByteArray data;
    bool ok = readBytes(uri, publicId, inNetworkText, data, target, error);
    if (ok) {
        // The encoding is detected from the bytes; a name with no codec fails the read.
        const QByteArray encoding = TextCodec::detect(data);
        const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
        if (!codec) {
            ok = false;
            error = QStringLiteral("Unknown encoding %1").arg(shownText(QString::fromLatin1(encoding)));
        } else {
            const QString decoded = codec->decodeAll(data);
            // Any invalid byte fails the whole read rather than giving partial text.
            if (codec->hasDecodingError()) {
                ok = false;
                error = QStringLiteral("Bytes invalid in the encoding %1").arg(QString::fromLatin1(codec->name()));
            } else if (const XmlDeclaration declaration = XmlDeclaration::of(decoded); declaration.found()) {
                if (!declaration.closed()) {
                    ok = false;
                    error = QStringLiteral("The text declaration of %1 is not closed").arg(shownText(target));
                } else {
                    text = decoded.mid(declaration.length());
                }
            } else {
                text = decoded;
            }
        }
    }
    // text was cleared at the start and is only set on success, so it is empty whenever false is
    // returned. why names the uri asked for, not the resolved target.
    if (!ok && why)
        *why = EntityLoader::notLoaded(uri, error);
    return ok;
}

} // namespace arbolex
