#pragma once

#include "arbolex/util/TextInputStream.h"

#include <QString>

namespace arbolex {

// A TextInputStream over a string held in memory.
class StringInputStream : public TextInputStream
{
public:
    explicit StringInputStream(const QString &text) : m_text(text) {}

protected:
    qsizetype readData(char16_t *buf, qsizetype max) override;

private:
    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace arbolex
