#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The bytes lines were read from, for the lines whose text would be written
// as other bytes (two byte sequences that decode to one character, or an
// encoding whose bytes depend on the bytes before them), so that an
// unchanged line is saved as it was read. The bytes are found by the line's
// text, not by a line record: undo and redo give back text. For each such
// text they are listed per line that held it, in the order of the file; a
// null entry stands for a line of that text that wrote its own bytes.
class LineBytes
{
public:
    // Reading, line after line. A line that holds text read from bytes its
    // text does not write; `before` earlier lines held that text.
    void add(const QString &text, const QByteArray &bytes, int before);
    // A line whose text writes the bytes it was read from.
    void addPlain(const QString &text);
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // True when some line holding text was read from bytes it does not write.
    bool holds(const QString &text) const { return m_bytes.contains(text); }

    // Saving: the bytes for each line in turn.
    class Taker
    {
    public:
        explicit Taker(const LineBytes &bytes) : m_bytes(bytes) {}
        // The bytes to write for the next line holding text, or nullptr
        // when it is written from its text.
        const QByteArray *next(const QString &text);

    private:
        const LineBytes &m_bytes;
        QHash<QString, qsizetype> m_taken;
    };

private:
    QHash<QString, QList<QByteArray>> m_bytes;
};
