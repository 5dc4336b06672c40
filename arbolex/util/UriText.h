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

// Where a reference as libxml2 hands it over points: a URL, or an absolute
// path without a scheme.
QUrl urlOfReference(const QString &reference);
// True when the URL's scheme is http (the one scheme read from the network).
bool isHttpUrl(const QUrl &url);

// Sets path to the local file a place names: a file: URL whose host is empty
// or "localhost", or a URL without a scheme (a path). False, with the reason
// in why, for any other place: another scheme, or a file: URL on another
// host, which names a file on another computer.
bool localPathOf(const QUrl &url, QString &path, QString *why = nullptr);

} // namespace arbolex
