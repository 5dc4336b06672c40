#pragma once

#include <QString>
#include <QUrl>

namespace arbolex {

// A URL as a parser takes it: fully encoded, with the brackets of its path,
// query and fragment escaped. A parser takes brackets in a URI only around
// an address in a host name, so those of a file or folder name are written
// as their escapes; the scheme and the host stay as they are.
QString uriText(const QUrl &url);

// An absolute URL or path with its "." and ".." segments removed as a read
// of it removes them, every other character left as it was written (the
// system catalog compares written text). A relative reference is returned
// as it is: there is nothing to read it against.
QString withoutDotSegments(const QString &reference);

// A system identifier as a URI reference, as XML reads one: each character
// outside printable ASCII as the %HH escapes of its UTF-8 bytes, and so a
// blank and the characters a URI may not hold ("<>\\^`{|} and the double
// quote); every other character as written, an escape written as %HH
// among them.
QString escapedSystemId(const QString &systemId);
// The URI a system identifier names, written in a text whose place is base
// (a URI as the parser is handed it; empty when the text has none):
// escaped first (escapedSystemId), then resolved against base as a
// relative reference. A file: URL with a relative path is a relative
// reference too when base is a file: URL (it names a file beside the text,
// never one in the program's working folder). Without a base a relative
// reference stays relative, and an absolute path becomes a file: URL. A
// null string when the identifier is no URI reference even so, or when it
// holds %00, which a read would take for its end (referenceFault).
QString resolvedSystemId(const QString &systemId, const QString &base);

// Where a reference as libxml2 hands it over points: a URL, or an absolute
// path without a scheme.
QUrl urlOfReference(const QString &reference);
// True when the URL's scheme is http (the one scheme read from the network).
bool isHttpUrl(const QUrl &url);

// Sets path to the local file a place names: a valid file: URL with no
// host or the host "localhost" (and nothing else between "//" and the
// path), or a URL without a scheme (a path), whose path is absolute and
// holds no NUL. False, with the reason in why, for any other place: another
// scheme, a file: URL on another host, which names a file on another
// computer, one QUrl takes for invalid (it reads a host it refuses as none,
// and the path as if there were none), a relative path, which would be read
// against the program's working folder, or a path a NUL (%00) would cut
// short. The one judge of whether a place is a local file.
bool localPathOf(const QUrl &url, QString &path, QString *why = nullptr);

// Why a reference (a URL, or an absolute path as urlOfReference takes it)
// names nothing that may be read, whatever its scheme: a URL that is not
// valid, or one that holds %00, at which a read would cut it short. An
// empty string for any other reference. Quotes the reference as a message
// shows outside text.
QString referenceFault(const QString &reference);

} // namespace arbolex
