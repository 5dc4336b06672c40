#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace arbolex {

// Text that comes from outside the program (a document, a file name, a
// server) as a message shows it. A row or a reason must not let such text
// break its line, pass for a line of its own, or turn the words around it
// backwards, nor grow without bound.

// The most characters of outside text a message shows in one place.
constexpr qsizetype SHOWN_TEXT_MAX = 200;

// True for a character a message shows as its escape: a control character
// (line breaks among them, U+2028 and U+2029 too) and a character that
// changes the direction of the text around it.
bool isEscapedWhenShown(char32_t c);

// text with each such character written as \uXXXX, cut after maxLength
// characters with an ellipsis (an escape is not cut in two, nor a pair of
// surrogates).
QString shownText(QStringView text, qsizetype maxLength = SHOWN_TEXT_MAX);
// A URL as a message shows it: its encoded form, cut as shownText cuts.
QString shownUrl(const QUrl &url);
// text with each such character escaped and nothing cut: for a whole
// message, whose parts from outside were cut as they went in. Returns text
// itself when it holds none.
QString withEscapedControls(const QString &text);
// A whole message as a row or a status line shows it: withEscapedControls,
// and every run of characters without a blank that is longer than a part cut
// as it went in (SHOWN_TEXT_MAX characters, an ellipsis, the quotes around
// them and a mark after) cut after SHOWN_TEXT_MAX characters with an ellipsis. So text
// that a message quotes whole (libxml2 quotes names and values as they
// stand) cannot make it grow without bound.
QString shownMessage(const QString &text);
// A message of several lines as a box shows it: each line as shownMessage
// shows it, the line breaks ("\n") that the program wrote between them
// kept. Text from outside was escaped as it went in, its own line breaks
// with it.
QString shownLines(const QString &text);

} // namespace arbolex
