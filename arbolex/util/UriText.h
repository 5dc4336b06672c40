#pragma once

#include <QString>
#include <QUrl>

namespace arbolex {

// A URL as a parser takes it: fully encoded, with the brackets of its path,
// query and fragment escaped. A parser takes brackets in a URI only around
// an address in a host name, so those of a file or folder name are written
// as their escapes; the scheme and the host stay as they are.
QString uriText(const QUrl &url);

} // namespace arbolex
