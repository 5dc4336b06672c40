/*
 * Builds and reads frozen copies of a line store's text that other threads can read. Each copy's
 * Data holds one entry per line, pointing at the line's characters inside its TextBlock. It also
 * holds one reference on each block it points into, and the destructor releases them, so the
 * characters outlive later edits of the store. The private constructor, used by LineMan, fills a
 * room prepared by withRoom when that room is unshared and unused. Readers decode each entry as
 * Latin-1 or UTF-16 according to its wide flag.
 */
#include "editor/LineSnapshot.h"

#include "editor/LineInfo.h"
#include "editor/LineVector.h"
#include "editor/TextBlock.h"

#include <algorithm>
#include <vector>

struct LineSnapshot::Data
{
    // Kept bytes follow the characters in their block (see LineInfo).
    struct Entry
    {
        const char *text;
        int length;
        bool wide;
        bool kept;
    };
    std::vector<Entry> lines;
    std::vector<TextBlock *> blocks; // one reference each
    quint64 generation = 0;

    ~Data()
    {
        for (TextBlock *b : blocks)
            b->deref();
    }
};

LineSnapshot::LineSnapshot() : d(std::make_shared<Data>()) {}

LineSnapshot::~LineSnapshot() = default;

LineSnapshot LineSnapshot::withRoom(int lines)
{
    auto data = std::make_shared<Data>();
    // Touching the memory once makes the system hand it over now.
    data->lines.resize(size_t(std::max(lines, 0)) + size_t(std::max(lines, 0)) / 64 + 16);
    data->lines.clear();
    LineSnapshot room;
    room.d = std::move(data);
    return room;
}

LineSnapshot::LineSnapshot(const LineVector &lines, quint64 generation, LineSnapshot &&room)
{
    std::shared_ptr<Data> data;
    // The room is taken over only when this snapshot is its sole holder and it holds nothing yet,
    // which makes the cast away from const harmless; any other room is left alone and fresh
    // storage is made.
    if (room.d && room.d.use_count() == 1 && room.d->lines.empty() && room.d->blocks.empty())
        data = std::const_pointer_cast<Data>(std::move(room.d));
    else
        data = std::make_shared<Data>();
    data->generation = generation;
    data->lines.reserve(size_t(lines.size()));
    TextBlock *last = nullptr;
    // With an empty vector, last is -1, below first, so forRange calls nothing and the snapshot
    // has no lines.
    lines.forRange(0, lines.size() - 1, [&](int, const LineInfo *li) {
        data->lines.push_back({li->bytes(), li->length(), !li->isLatin1(), li->hasKeptBytes()});
        // Lines of one block mostly follow each other: one reference per run.
        if (li->m_block && li->m_block != last) {
            li->m_block->ref();
            data->blocks.push_back(li->m_block);
            last = li->m_block;
        }
    });
    d = std::move(data);
}

int LineSnapshot::size() const
{
    return d ? int(d->lines.size()) : 0;
}

LineView LineSnapshot::view(int i) const
{
    const Data::Entry &e = d->lines[size_t(i)];
    if (e.length == 0)
        return LineView();
    if (e.wide)
        return LineView(reinterpret_cast<const char16_t *>(e.text), e.length);
    return LineView(e.text, e.length);
}

bool LineSnapshot::hasKeptBytes(int i) const
{
    return d->lines[size_t(i)].kept;
}

QByteArrayView LineSnapshot::keptBytes(int i) const
{
    const Data::Entry &e = d->lines[size_t(i)];
    if (!e.kept)
        return QByteArrayView();
    // The kept bytes start right after the characters: five wide units put them 10 bytes past
    // text, five Latin-1 ones 5 bytes past.
    return LineInfo::keptAt(e.text + qsizetype(e.length) * (e.wide ? 2 : 1));
}

QString LineSnapshot::getString(int i) const
{
    if (i < 0 || i >= size())
        return QString();
    const Data::Entry &e = d->lines[size_t(i)];
    // An empty but non-null string, unlike the null one answered for an index outside the
    // snapshot.
    if (e.length == 0)
        return QString(QLatin1StringView("", qsizetype(0)));
    if (e.wide)
        return QString(reinterpret_cast<const QChar *>(e.text), e.length);
    return QString::fromLatin1(e.text, e.length);
}

quint64 LineSnapshot::generation() const
{
    return d ? d->generation : 0;
}
