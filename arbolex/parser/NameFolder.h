#pragma once

#include <QByteArray>

namespace arbolex {

// Folds the names of XML markup to lower case in UTF-8 text, so that a parse
// that matches names exactly matches them without regard to case: element
// and attribute names in tags, and the element and attribute names of
// declarations (keywords such as #PCDATA, EMPTY or CDATA stay). Text,
// attribute values, comments, processing instructions, CDATA sections,
// entity names and quoted literals stay as they are, except the replacement
// text of an entity, whose markup is folded as well. Only A to Z are folded,
// so lengths, lines and columns do not change. Works on a stream in pieces.
// Library-internal.
class NameFolder
{
public:
    // Folds the next piece. A name cut at the end of the piece is held back
    // and comes at the front of the next result; the last piece passes
    // final.
    QByteArray fold(const QByteArray &piece, bool final);

private:
    enum Mode {
        TEXT,        // character data
        LT,          // after '<'
        TAG_NAME,    // the name of a start or end tag
        IN_TAG,      // between the attributes of a tag
        ATTR_VALUE,  // inside a quoted attribute value
        COMMENT,     // <!-- ... -->
        PI,          // <? ... ?>
        CDATA,       // <![CDATA[ ... ]]>
        BANG,        // after "<!"
        DECL,        // inside a declaration
        LITERAL,     // a quoted literal inside a declaration
    };
    void flushToken(QByteArray &out);
    void handle(char c, QByteArray &out);

    Mode m_mode = TEXT;
    Mode m_litReturn = DECL;
    char m_quote = 0;
    int m_litFold = 0;       // 0 none, 1 as content (markup), 2 as declaration names
    int m_litMode = 0;       // TEXT-like sub-state inside a literal folded as content
    QByteArray m_token;      // the name being read (held back until it ends)
    bool m_tokenFold = false;
    QByteArray m_keyword;    // the declaration keyword after "<!"
    QByteArray m_tail;       // the last bytes seen, to find "-->", "?>", "]]>"
    char m_prev = 0;
    bool m_entityDecl = false;
    bool m_peDecl = false;
    bool m_sawExternal = false;
    int m_literalCount = 0;
};

} // namespace arbolex
