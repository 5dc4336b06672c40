#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "arbolex/om/Element.h"

class TreeEnumeration;

namespace arbolex {
class Name;
}

// One search condition over a parsed document's node tree, and the nodes
// after a start node that meet it, one call at a time. Three kinds:
//   0: elements by tag name and contained text;
//   1: text, comment, processing-instruction, CDATA and entity nodes by
//      kind and contained text;
//   2: elements by tag name and by an attribute's name and value.
// Texts are trimmed; a condition that is blank counts as not given. Without
// case sensitivity both sides are compared in lower case. Tag names are
// compared whole on their local part, everything else by containment.
//
// A long walk hands control to the pause function now and then (the window
// lets the screen be drawn there, without user input). GUI thread only.
class FindElement
{
public:
    // Node kinds of a kind-1 condition (the codes of Element::getType).
    static constexpr int iPCDATA = arbolex::Element::PCDATA;
    static constexpr int iCOMMENT = arbolex::Element::COMMENT;
    static constexpr int iPI = arbolex::Element::PI;
    static constexpr int iCDATA = arbolex::Element::CDATA;
    static constexpr int iENTITY = arbolex::Element::ENTITY;

    // How often a long walk pauses.
    static constexpr int PAUSE_EVERY_MS = 10;

    FindElement();
    ~FindElement();
    FindElement(const FindElement &) = delete;
    FindElement &operator=(const FindElement &) = delete;

    // Each sets a new condition and a new forward walk from start; the case
    // flag goes off and an included start is dropped, so callers set those
    // afterwards.
    // Kind 0: elements named name (any name when blank) whose text contains text.
    void setCondition(arbolex::Element *start, const QString &name, const QString &text);
    // Kind 2: elements named name with an attribute whose qualified name
    // contains attrName and whose value contains attrValue (one attribute
    // meeting every condition given; nothing matches when neither is given).
    void setCondition(arbolex::Element *start, const QString &name, const QString &attrName,
                      const QString &attrValue);
    // Kind 1: nodes of the kinds listed whose text contains text (every node
    // of those kinds when text is none or blank).
    void setCondition(arbolex::Element *start, const QList<int> &kinds, const QString &text);
    void setCaseSensitive(bool b);
    void setForward(bool b);
    // The walk tests its start node too: forwards first, backwards last
    // (it then begins at the last node inside the start node).
    void setStartIncluded(bool b);
    // Called now and then during a long walk; none: never.
    void setPause(std::function<void()> pause, int everyMs = PAUSE_EVERY_MS);

    // The next node of the walk that meets the condition, or none when the
    // walk is exhausted; each call continues where the last one stopped.
    arbolex::ElementRef find();
    // find() until it gives none: every further hit in the order found.
    QList<arbolex::ElementRef> findAll();

    int findType = 0;
    bool caseSensitive = false;
    QString findName;
    QString findNameLowerCase;
    // The kinds of a kind-1 condition.
    QList<int> findTypes;
    // Kind 0: the empty string when no text is given; kind 1: a null
    // string when none is given; kind 2: empty, unused.
    QString findText;
    QString findTextLowerCase;
    QString findAttrName;
    QString findAttrNameLowerCase;
    QString findAttrValue;
    QString findAttrValueLowerCase;
    std::unique_ptr<TreeEnumeration> treeEnum;

private:
    class TextIndex;

    void newWalk(arbolex::Element *start);
    // The condition's texts as stored: trimmed, and lower-cased then trimmed.
    static void store(const QString &given, QString &exact, QString &lower);
    bool nameMatches(const arbolex::Name *name);
    bool nameMatchesNew(const arbolex::Name *name);
    void forgetNames();
    bool attributeMatches(const arbolex::Element *e);
    bool contains(const QString &text, const QString &exact, const QString &lower) const;
    // One search with the work it needs prepared once (the text of a kind-0
    // condition is found in one pass over the document's text).
    arbolex::ElementRef findNext(TextIndex *index);
    template <typename Walk>
    decltype(auto) withTest(const TextIndex *index, Walk &&walk);
    // The test of a kind-1 or kind-2 condition.
    bool accepts(arbolex::Element *n);
    std::unique_ptr<TextIndex> prepareIndex();
    bool pauseDue();
    void doPause();

    bool m_startIncluded = false;
    // Answers of the name test by interned name: a table of the names met,
    // open addressing on the name's address (an empty slot answers no, as
    // for a missing name).
    struct NameAnswer
    {
        const arbolex::Name *name = nullptr;
        bool yes = false;
    };
    std::vector<NameAnswer> m_names;
    int m_namesUsed = 0;
    int m_namesShift = 64;
    void place(const NameAnswer &answer);
    size_t slotOf(const arbolex::Name *name) const
    {
        return size_t((quint64(quintptr(name)) * 0x9E3779B97F4A7C15ull) >> m_namesShift);
    }
    QHash<const arbolex::Name *, bool> m_attrNameAnswers;
    quint32 m_kindMask = 0;
    std::function<void()> m_pause;
    int m_pauseEvery = PAUSE_EVERY_MS;
    QElapsedTimer m_clock;
};
