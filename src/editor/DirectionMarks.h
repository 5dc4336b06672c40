#pragma once

#include <QChar>
#include <QColor>
#include <QString>
#include <QStringView>

// The characters that set or end the direction of the text around them
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as the source
// view shows them. Laid out as they stand, they would reorder the line: a
// DOCTYPE naming "gone" U+202E "dtd.exe" would read "goneexe.dtd", and no
// column would lie where the ruler measures it. The view draws and measures
// each of them as a mark of its own instead: a visible glyph, neutral in
// direction, one code unit for one, so that columns, the caret and the
// selection stay where they are. The text keeps the characters themselves.
class DirectionMarks
{
public:
    // The view draws a mark in red on a pale box framed in red.
    static constexpr QRgb BOX = qRgb(255, 224, 224);
    static constexpr QRgb INK = qRgb(200, 0, 0);

    // True for a character that sets or ends a direction.
    static bool isDirectionControl(char16_t c);
    // The glyph that stands for c in the view; c itself when it is none of them.
    static QChar markFor(char16_t c);
    // text with each direction control replaced by its mark.
    static QString marked(QStringView text);
    // Replaces them in place; text is left alone when it holds none.
    static void mark(QString &text);
};
