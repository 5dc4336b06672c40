#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// One piece of a file being read, as the decoding thread hands it on: the
// bytes read and, unless they go to the lines as they are (Latin-1, or
// ASCII read as UTF-8), the text they decoded to and where in the file the
// decoder ended lines.
struct ReadPiece
{
    QByteArray bytes;
    QString text;
    QList<qint64> lineEnds;
    bool latin1 = false;
    qint64 read = 0; // the file's bytes read up to the end of this piece
};

// Reading a file in two threads: a thread of the queue's own reads and
// decodes, and puts the pieces here in order; the thread that made the
// queue takes each in turn (cutting the text into lines and storing them),
// so that decoding and storing overlap and the lines are made where the
// reader's memory is. A few pieces wait at most: a decoder ahead of the
// taker waits for room.
class ReadPieces
{
public:
    // produce: runs on the queue's thread; it hands on each piece with put().
    explicit ReadPieces(std::function<void(ReadPieces &)> produce);
    // Stops the producer at its next put() and waits for its end.
    ~ReadPieces();
    ReadPieces(const ReadPieces &) = delete;
    ReadPieces &operator=(const ReadPieces &) = delete;

    // For the producer: hands on the next piece. False once the taker has
    // given up: the producer stops.
    bool put(ReadPiece &&piece);
    // For the taker: the next piece; false after the last.
    bool take(ReadPiece &piece);
    // After the last piece: waits for the producer's end and throws what
    // it threw, if it did.
    void finish();

private:
    void run();
    void stop();

    static constexpr int MAX_WAITING = 8;

    std::function<void(ReadPieces &)> m_produce;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReadPiece> m_pieces;
    bool m_produced = false; // the producer ended
    bool m_stopped = false;  // the taker gave up
    std::exception_ptr m_error;
    std::thread m_thread; // last: it starts once the rest is made
};
