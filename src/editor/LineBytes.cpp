/*
 * Lists the original bytes per text while reading; a Taker hands them back in file order, counting
 * how many lines of each text it has served.
 */
#include "editor/LineBytes.h"

void LineBytes::add(const QString &text, const QByteArray &bytes, int before)
{
    auto it = m_bytes.find(text);
    if (it == m_bytes.end())
        it = m_bytes.insert(text, QList<QByteArray>(before));
    it->append(bytes);
}

void LineBytes::addPlain(const QString &text)
{
    if (m_bytes.isEmpty())
        return;
    const auto it = m_bytes.find(text);
    if (it != m_bytes.end())
        it->append(QByteArray());
}

const QByteArray *LineBytes::Taker::next(const QString &text)
{
    const auto it = m_bytes.m_bytes.constFind(text);
    if (it == m_bytes.m_bytes.constEnd())
        return nullptr;
    const qsizetype k = m_taken[text]++;
    // Past the list's end or at a null entry, the line is written from its text.
    if (k >= it->size() || it->at(k).isNull())
        return nullptr;
    return &it->at(k);
}
