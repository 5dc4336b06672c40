#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace arbolex {

// An input or output failure: a device that refuses bytes, a text source
// that no longer holds the place asked for, an encoding nobody knows.
class IOException : public std::runtime_error
{
public:
    explicit IOException(const QString &what) : std::runtime_error(what.toStdString()) {}
    explicit IOException(const std::string &what) : std::runtime_error(what) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace arbolex
