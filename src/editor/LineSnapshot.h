#pragma once

#include "editor/TextLineSource.h"

#include "editor/LineView.h"

#include <QByteArrayView>

#include <memory>

class LineVector;

// A frozen copy of the lines of a line store, taken on the GUI thread and
// read anywhere: validation and saving read a snapshot, never the live store.
// Taking one copies a small entry per line and shares the characters with
// the store; copies of a snapshot share everything.
class LineSnapshot : public TextLineSource
{
public:
    // No lines.
    LineSnapshot();
    ~LineSnapshot() override;
    LineSnapshot(const LineSnapshot &) = default;
    LineSnapshot &operator=(const LineSnapshot &) = default;
    // A moved snapshot leaves its storage to the new one (room, too) and
    // has no lines.
    LineSnapshot(LineSnapshot &&) noexcept = default;
    LineSnapshot &operator=(LineSnapshot &&) noexcept = default;
    // No lines, with room made ready for about lines lines: a worker
    // prepares one and has the GUI thread take the snapshot into it, which
    // then only copies (preparing the memory of millions of entries is what
    // would hold the GUI thread up).
    static LineSnapshot withRoom(int lines);

    int size() const override;
    QString getString(int i) const override;
    // Read access without a copy (i must be in range).
    LineView view(int i) const;
    // The bytes line i kept from its file when the snapshot was taken (see
    // LineInfo::keptBytes), valid while the snapshot lives (i must be in range).
    bool hasKeptBytes(int i) const;
    QByteArrayView keptBytes(int i) const;
    // The store's change count when the snapshot was taken.
    quint64 generation() const;

private:
    friend class LineMan;
    struct Data;
    // Takes the snapshot into room's storage when room holds it alone.
    LineSnapshot(const LineVector &lines, quint64 generation, LineSnapshot &&room);
    std::shared_ptr<const Data> d;
};
