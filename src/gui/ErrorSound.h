#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The error sound that a failed parse plays: "sounds/error.au" beside the
// program. Playing never blocks and never fails: without the file, an audio
// device or a sound it can decode, nothing is heard. The player is
// replaceable, so that tests see what was requested.
class ErrorSound
{
public:
    static inline const QString SOUND_FILE = QStringLiteral("sounds/error.au");

    // Plays a sound resource.
    class Player
    {
    public:
        virtual ~Player() = default;
        // Called on the thread that asks for the sound; returns at once.
        virtual void play(const QString &resourceName) = 0;
    };

    // Replaces the player while it lives (tests).
    class ScopedPlayer
    {
    public:
        explicit ScopedPlayer(Player *player);
        ~ScopedPlayer();
        ScopedPlayer(const ScopedPlayer &) = delete;
        ScopedPlayer &operator=(const ScopedPlayer &) = delete;

    private:
        Player *previous;
    };

    // Plays the error sound. Any thread.
    static void play();
    // The player in use; never none.
    static Player *player();
    // Sets the player; none restores the program's own. Returns the one
    // that was set before.
    static Player *setPlayer(Player *player);

    // A sound in the AU format, decoded to 16-bit samples in the machine's
    // byte order, channels interleaved.
    struct Pcm
    {
        int sampleRate = 0;
        int channels = 0;
        QByteArray samples;
    };
    // Decodes 8-bit mu-law, 8-bit and 16-bit linear AU data; none for
    // anything else or a damaged file.
    static std::optional<Pcm> decodeAu(const QByteArray &data);
};
