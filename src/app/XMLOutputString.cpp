#include "app/XMLOutputString.h"

#include "arbolex/om/Document.h"
#include "arbolex/util/DeclarationBody.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/TextFile.h"
#include "editor/TextFormat.h"

#include <QElapsedTimer>

#include <utility>

namespace {

// A text cut into lines as the source view cuts it.
LineSnapshot linesOf(QStringView text)
{
    LineList list(text.size());
    LineSplitter splitter(list);
    splitter.feed(text);
    splitter.finish();
    LineMan store;
    store.setLines(std::move(list));
    return store.snapshot();
}

// The text is handed on as it is written, a piece at a time; control is
// handed back now and then.
class PieceOutput : public XMLOutputString
{
public:
    PieceOutput(const QByteArray &encoding, const std::function<void(QString &&)> &take,
                const std::function<void()> &pause)
        : XMLOutputString(encoding), m_take(take), m_pause(pause)
    {
        m_piece.reserve(PIECE + 1024);
        m_clock.start();
    }
    void flush() override
    {
        if (m_piece.isEmpty())
            return;
        m_take(std::exchange(m_piece, QString()));
        m_piece.reserve(PIECE + 1024);
    }

protected:
    void writeRaw(QStringView s) override
    {
        m_piece.append(s);
        if (m_piece.size() < PIECE)
            return;
        flush();
        if (m_pause && m_clock.elapsed() >= PAUSE_EVERY_MS) {
            m_pause();
            m_clock.restart();
        }
    }

private:
    static constexpr qsizetype PIECE = 1 << 15;
    static constexpr int PAUSE_EVERY_MS = 10;
    QString m_piece;
    const std::function<void(QString &&)> &m_take;
    const std::function<void()> &m_pause;
    QElapsedTimer m_clock;
};

} // namespace

XMLOutputString::XMLOutputString(const QByteArray &encoding) : arbolex::XMLOutputStream(encoding)
{
    setIndentString(QStringLiteral("  "));
}

void XMLOutputString::saveDocument(const arbolex::Document &document)
{
    setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    setDTD(document.getDTD());
    document.save(*this);
    flush();
}

QByteArray XMLOutputString::saveEncoding(const arbolex::Document &document, const TextFormat &format)
{
    // A read finds the declaration at the very start of the text, and looks
    // no further than its end. The document's first node is written first:
    // where it is the declaration, its text is all the read looks at; any
    // other node starts with no declaration ("<?xml" and a blank).
    XMLOutputString head;
    if (document.numElements() > 0 && arbolex::DeclarationBody::isDeclaration(document.getChild(0)))
        document.getChild(0)->save(head);
    return TextFile::writtenUnder(linesOf(head.toString()), format);
}

void XMLOutputString::writeDocument(const arbolex::Document &document, const TextFormat &format,
                                    const std::function<void(QString &&)> &take, const std::function<void()> &pause)
{
    PieceOutput out(saveEncoding(document, format), take, pause);
    out.saveDocument(document);
}

QString XMLOutputString::documentText(const arbolex::Document &document, const TextFormat &format)
{
    QString text;
    writeDocument(document, format, [&](QString &&piece) { text += piece; });
    return text;
}

LineList XMLOutputString::documentLines(const arbolex::Document &document, const TextFormat &format,
                                        const std::function<void()> &pause)
{
    // The text is about as long as the document: storage in the largest blocks.
    LineList lines(qsizetype(1) << 30);
    LineSplitter splitter(lines);
    writeDocument(document, format, [&](QString &&piece) { splitter.feed(piece); }, pause);
    splitter.finish();
    return lines;
}
