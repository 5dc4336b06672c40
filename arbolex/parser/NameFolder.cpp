/*
 * Lowers the A to Z of markup names as the bytes of a stream go by, one byte at a time, through a
 * state machine in handle() whose mode says where in the markup the byte stands. A name that may
 * be folded is not written at once: it is gathered in m_token and written by flushToken() when a
 * byte that cannot extend it arrives, or when fold() is passed final. The declaration keyword, the
 * entity flags and the literal count set at "<!" decide which literal of an ENTITY declaration is
 * replacement text. Inside that literal, a sub-state follows its tags or its declarations.
 */
#include "arbolex/parser/NameFolder.h"

#include <cstring>

namespace arbolex {

namespace {

// Every byte from 0x80 up counts, so the bytes of a UTF-8 name stay in one token and are written
// unchanged.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isKeyword(const QByteArray &t)
{
    // Compared exactly, so only the upper-case spelling is kept; any other spelling is lowered
    // like a name.
    static const char *const words[] = {"#PCDATA", "EMPTY",    "ANY",      "CDATA",     "ID",       "IDREF",
                                        "IDREFS",  "ENTITY",   "ENTITIES", "NMTOKEN",   "NMTOKENS", "NOTATION",
                                        "#REQUIRED", "#IMPLIED", "#FIXED",  "SYSTEM",    "PUBLIC",   "NDATA",
                                        "INCLUDE", "IGNORE"};
    for (const char *w : words)
        if (t == w)
            return true;
    return false;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

void NameFolder::flushToken(QByteArray &out)
{
    // SYSTEM or PUBLIC is noted even in an ENTITY declaration, whose tokens are not folded, so
    // that a literal after it is not taken for replacement text.
    if (m_token.isEmpty())
        return;
    if (m_token == "SYSTEM" || m_token == "PUBLIC")
        m_sawExternal = true;
    if (m_tokenFold && !isKeyword(m_token)) {
        for (char &c : m_token)
            c = lower(c);
    }
    out += m_token;
    m_token.clear();
}

QByteArray NameFolder::fold(const QByteArray &piece, bool final)
{
    QByteArray out;
    // The held-back name from the previous piece is written at the front of this result, hence its
    // size.
    out.reserve(piece.size() + m_token.size());
    for (char c : piece)
        handle(c, out);
    if (final)
        flushToken(out);
    return out;
}

void NameFolder::handle(char c, QByteArray &out)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // A name in a tag or declaration is held back until it ends.
    if (!m_token.isEmpty()) {
        // "#" followed by capitals is still a token, so "#PCDATA" reaches isKeyword whole instead
        // of being cut after '#'.
        if (isNameChar(u) || (m_token == "#" && u >= 'A' && u <= 'Z')) {
            m_token += c;
            return;
        }
        flushToken(out);
    }
    auto startToken = [&](bool fold) {
        m_token = QByteArray(1, c);
        m_tokenFold = fold;
    };
    // Keeps only the last 8 bytes, which is enough to find "-->", "?>" and "]]>" even when a
    // terminator is split between pieces.
    auto tailEnds = [&](const char *s) {
        m_tail += c;
        if (m_tail.size() > 8)
            m_tail.remove(0, m_tail.size() - 8);
        return m_tail.endsWith(s);
    };
    // While a token grows, the code returns before this update, so prev is the byte before the
    // current one, or the first byte of the token just flushed.
    const char prev = m_prev;
    m_prev = c;
    switch (m_mode) {
    case TEXT:
        if (c == '<')
            m_mode = LT;
        out += c;
        return;
    case LT:
        if (c == '/') {
            out += c;
            m_mode = TAG_NAME;
            return;
        }
        if (c == '!') {
            out += c;
            m_mode = BANG;
            m_keyword.clear();
            return;
        }
        if (c == '?') {
            out += c;
            m_mode = PI;
            m_tail.clear();
            return;
        }
        if (isNameStart(u)) {
            m_mode = IN_TAG;
            startToken(true);
            return;
        }
        // Anything else after '<' is not markup: the byte is handled again as text.
        m_mode = TEXT;
        handle(c, out);
        return;
    case TAG_NAME:
        if (isNameStart(u)) {
            m_mode = IN_TAG;
            startToken(true);
            return;
        }
        // "</" not followed by a name start is passed on unchanged.
        m_mode = IN_TAG;
        handle(c, out);
        return;
    case IN_TAG:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_mode = ATTR_VALUE;
        } else if (c == '>') {
            m_mode = TEXT;
        } else if (isNameStart(u)) {
            startToken(true);
            return;
        }
        out += c;
        return;
    case ATTR_VALUE:
        if (c == m_quote)
            m_mode = IN_TAG;
        out += c;
        return;
    case COMMENT:
        out += c;
        if (tailEnds("-->"))
            m_mode = m_litFold == 1 ? LITERAL : TEXT;
        return;
    case PI:
        out += c;
        if (tailEnds("?>"))
            m_mode = m_litFold == 1 ? LITERAL : TEXT;
        return;
    case CDATA:
        out += c;
        if (tailEnds("]]>"))
            m_mode = TEXT;
        return;
    case BANG:
        out += c;
        // In BANG, each byte has already been written. The keyword only records what was seen,
        // such as "-" then a second '-' for a comment, or "[CDATA" then '[' for a CDATA section.
        if (m_keyword.isEmpty() && c == '-') {
            m_keyword = "-";
            return;
        }
        if (m_keyword == "-" && c == '-') {
            m_mode = COMMENT;
            m_tail.clear();
            return;
        }
        if (c == '[') {
            // "<![CDATA[" in content; a conditional section in a DTD
            if (m_keyword.isEmpty()) {
                m_keyword = "[";
                return;
            }
            if (m_keyword == "[CDATA") {
                m_mode = CDATA;
                m_tail.clear();
                return;
            }
            m_mode = DECL;
            return;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            m_keyword += c;
            return;
        }
        // Any other '[' form, such as a conditional section with blanks or a PE reference, goes
        // straight to DECL.
        if (m_keyword == "[" || m_keyword.startsWith('[')) {
            // "<![ %x; [" or "<![INCLUDE[" with blanks
            m_mode = DECL;
            return;
        }
        // end of the keyword: ELEMENT, ATTLIST, ENTITY, DOCTYPE, NOTATION
        m_entityDecl = m_keyword == "ENTITY";
        m_peDecl = false;
        m_sawExternal = false;
        m_literalCount = 0;
        m_mode = DECL;
        if (c == '>')
            m_mode = TEXT;
        return;
    case DECL:
        // After '[' the internal subset's declarations start with "<!" again, so plain TEXT mode
        // finds them.
        if (c == '>' || c == '[') {
            // the end of the declaration, or the internal subset of a
            // DOCTYPE, whose declarations start with "<!" again
            out += c;
            m_mode = TEXT;
            return;
        }
        if (c == '"' || c == '\'') {
            m_quote = c;
            ++m_literalCount;
            // The replacement text of an entity: markup (general) or
            // declarations (parameter) to fold; other literals stay.
            if (m_entityDecl && !m_sawExternal && m_literalCount == 1)
                m_litFold = m_peDecl ? 2 : 1;
            else
                m_litFold = 0;
            m_mode = LITERAL;
            m_litMode = 0;
            out += c;
            return;
        }
        if (c == '%') {
            // In "<!ENTITY % name" the '%' is followed by a blank. If a name follows it at once
            // instead, it is a reference, and the branch below clears the flag again.
            if (m_entityDecl)
                m_peDecl = true; // "<!ENTITY % name": a reference has no blank after '%'
            out += c;
            return;
        }
        if (isNameStart(u) || c == '#') {
            if (prev == '%') {
                // a parameter entity reference, or the PE name of a PE declaration
                startToken(false);
                if (m_entityDecl)
                    m_peDecl = false;
                return;
            }
            // In an ENTITY declaration only the keywords matter; the name is
            // an entity name and is kept.
            startToken(!m_entityDecl);
            return;
        }
        out += c;
        return;
    case LITERAL:
        // A quote closes the literal only outside a tag in the replacement text, since attribute
        // values there use the other quote.
        if (c == m_quote && (m_litMode == 0)) {
            m_mode = DECL;
            m_litFold = 0;
            out += c;
            return;
        }
        if (m_litFold == 2) {
            if (isNameStart(u) || c == '#') {
                // Declaration names in a parameter entity's text are folded, but the name right
                // after '%' is a reference and is kept.
                startToken(prev != '%');
                return;
            }
            out += c;
            return;
        }
        if (m_litFold == 1) {
            // markup inside the replacement text of a general entity
            if (m_litMode == 0) {
                if (c == '<')
                    m_litMode = 1;
                out += c;
                return;
            }
            // After '<' a '/' stays in this state so that the end tag's name folds. A '!' or '?'
            // is passed through and its contents are not folded.
            if (m_litMode == 1) { // after '<'
                if (c == '/') {
                    out += c;
                    return;
                }
                if (c == '!' || c == '?') {
                    m_litMode = 0;
                    out += c;
                    return;
                }
                m_litMode = isNameStart(u) ? 2 : 0;
                if (m_litMode == 2) {
                    startToken(true);
                    return;
                }
                out += c;
                return;
            }
            // in a tag: attribute names fold, values (in the other quote) stay
            if (c == '>') {
                m_litMode = 0;
            } else if (c == '"' || c == '\'') {
                // Only the quote other than the literal's own can open or close an attribute
                // value; sub-state 3 keeps attribute values unfolded.
                if (c != m_quote)
                    m_litMode = m_litMode == 3 ? 2 : 3;
            } else if (m_litMode == 2 && isNameStart(u)) {
                startToken(true);
                return;
            }
            out += c;
            return;
        }
        out += c;
        return;
    }
}

} // namespace arbolex
