#pragma once

#include <QtGlobal>

#include <utility>

namespace arbolex {

// What ends a line, for everything that cuts text into lines or counts
// them: the editor's line store (and the bytes matched to its lines), the
// text the parser is handed, its line ends made LF, and the lines and
// columns counted beside the parse. A line ends at LF, at CR and at a CR LF
// pair, which is one line end, also where the text comes in pieces and the
// pair is cut between two of them. Nothing else ends a line: NEL (U+0085)
// and U+2028 are characters of their line, as XML 1.0 reads them and as
// libxml2 counts its lines.
// One LineEnds follows one text from piece to piece.
class LineEnds
{
public:
    enum class Kind : quint8 {
        Lf,
        Cr,
        CrLf,
        // The LF of a CR LF pair whose CR ended the piece before. The line
        // end was found there, as a Cr: this only completes it.
        RestOfPair,
    };

    // The units a line end of this kind takes.
    static constexpr qsizetype length(Kind kind) { return kind == Kind::CrLf ? 2 : 1; }
    // Whether a line ends there (all but the rest of a pair).
    static constexpr bool endsLine(Kind kind) { return kind != Kind::RestOfPair; }

    // Goes through the next piece of the text, s[0, n) (UTF-16 units, or
    // bytes of ASCII, Latin-1 or UTF-8, whose line ends are the bytes 0x0A
    // and 0x0D), and calls found(at, kind) for each line end in it, in
    // order; at: where its first unit stands. A CR that ends the piece is a
    // Cr: its line ends there whatever comes next (and afterCR() is true
    // when it is found).
    template <class Ch, class Found>
    void scan(const Ch *s, qsizetype n, Found &&found)
    {
        if (n <= 0)
            return;
        qsizetype i = 0;
        m_pastLatin1 = false;
        if (m_afterCR) {
            m_afterCR = false;
            if (s[0] == Ch('\n')) {
                found(qsizetype(0), Kind::RestOfPair);
                i = 1;
            }
        }
        bool wide = false;
        while ((i = next(s, i, n, wide)) < n) {
            m_pastLatin1 = std::exchange(wide, false);
            if (s[i] == Ch('\n')) {
                found(i, Kind::Lf);
                ++i;
            } else if (i + 1 < n && s[i + 1] == Ch('\n')) {
                found(i, Kind::CrLf);
                i += 2;
            } else {
                m_afterCR = i + 1 == n;
                found(i, Kind::Cr);
                ++i;
            }
        }
    }

    // Goes through a piece whose line ends are found some other way: only
    // where it ends matters to the next piece.
    template <class Ch>
    void pass(const Ch *s, qsizetype n)
    {
        if (n > 0)
            m_afterCR = s[n - 1] == Ch('\r');
    }

    // Whether every line end in the piece would be found a lone LF (Kind::Lf):
    // the piece is then gone through, and not to be scanned. False: nothing
    // is done.
    bool lineFeedsOnly(const char *s, qsizetype n);

    // The last piece ended with a CR, whose pair the next piece may complete.
    bool afterCR() const { return m_afterCR; }

    // Asked in found, of UTF-16: whether the units before the line end
    // found, back to the line end before it or the start of the piece, hold
    // one past Latin-1 (which the search for line ends sees as it passes
    // them, so that a line need not be gone through again to be stored).
    bool pastLatin1() const { return m_pastLatin1; }

private:
    // The first unit at or after i that is LF or CR; n when none is. Most
    // units end no line: they are passed over a vector at a time. wide is
    // set when a unit passed over is past Latin-1 (UTF-16 only).
    static qsizetype next(const char16_t *s, qsizetype i, qsizetype n, bool &wide);
    static qsizetype next(const char *s, qsizetype i, qsizetype n, bool &wide);
    static qsizetype next(const uchar *s, qsizetype i, qsizetype n, bool &wide)
    {
        return next(reinterpret_cast<const char *>(s), i, n, wide);
    }

    bool m_afterCR = false;
    bool m_pastLatin1 = false;
};

} // namespace arbolex
