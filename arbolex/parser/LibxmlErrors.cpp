// Recording errors for LibxmlErrors.h: the texts libxml2 gives turned into
// the parse's errors at their places, and the errors the entity loader
// reports through State.

#include "arbolex/parser/LibxmlErrors.h"

#include "arbolex/parser/LibxmlTreeBuilder.h"
#include "arbolex/util/ShownText.h"

#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace arbolex {
namespace libxmlparse {

namespace {

// The bytes of the input named file that could not be decoded, when that
// input was decoded here. The document's own input is nameless when it has
// no place.
DecodingFault *faultOf(State *st, const char *file)
{
    const bool document = file ? !st->mainFile.isEmpty() && st->mainFile == file : st->mainFile.isEmpty();
    if (document)
        return st->feeder->fault().line > 0 ? &st->feeder->fault() : nullptr;
    if (!file || !st->loader)
        return nullptr;
    auto it = st->loader->decodingFaults().find(QByteArray(file));
    return it != st->loader->decodingFaults().end() ? &it.value() : nullptr;
}

// When the parser stands on something that is no character, what it says
// of that where it looks for a character: bytes that are not UTF-8 (the
// byte put in place of bytes that could not be decoded, or a byte of a text
// that could not be decoded and was kept as it was), or the form of a lone
// surrogate (a 16-bit unit that could not be decoded, kept as it was).
bool atNoCharacter(xmlParserCtxtPtr ctxt, QString &text)
{
    const xmlParserInputPtr in = ctxt ? ctxt->input : nullptr;
    if (!in || !in->cur || !in->end || in->cur >= in->end || *in->cur < 0x80)
        return false;
    int len = int(std::min<std::ptrdiff_t>(4, in->end - in->cur));
    const int c = xmlGetUTF8Char(in->cur, &len);
    if (c >= 0xD800 && c <= 0xDFFF) {
        text = QStringLiteral("Char 0x%1 out of allowed range").arg(QString::number(c, 16).toUpper());
        return true;
    }
    if (c >= 0)
        return false;
    text = QStringLiteral("Input is not proper UTF-8, indicate encoding ! Bytes:");
    for (const xmlChar *p = in->cur; p < in->end && p < in->cur + 4; ++p)
        text += QStringLiteral(" 0x") + QString::number(*p, 16).toUpper().rightJustified(2, u'0');
    return true;
}

} // namespace

void addError(State *st, const ErrorMsg &e, bool fatal, bool inDTD, const QString &file)
{
    ParseJob &job = st->job;
    if (job.stopOnErrorHit)
        return;
    if (inDTD) {
        job.dtdErrors.append(e);
        QString where = file.isEmpty() ? QString() : QUrl(file).fileName();
        if (where.isEmpty())
            where = file;
        where = shownText(where);
        // one arg() for all: a file name or a message may hold "%2"
        job.dtdErrorTexts.append(QStringLiteral("%1, Line %2, Column %3: %4")
                                     .arg(where, QString::number(e.getLine()), QString::number(e.getColumn()),
                                          e.getText()));
    } else {
        job.errors.append(e);
        if (fatal) {
            job.wellFormed = false;
            if (job.fatalMessage.isEmpty()) {
                job.fatalMessage = e.toString();
                job.firstFatal = e;
            }
        }
    }
    if (job.stopOnError) {
        job.stopOnErrorHit = true;
        job.firstError = e;
        st->stopPending = true;
    }
}
void onError(void *, xmlErrorPtr err)
{
    State *st = tl_state;
    if (!st || !err)
        return;
    ParseJob &job = st->job;
    if (job.stopped || job.relativeDTD || job.dtdNotFound || st->halted)
        return;
    if (err->code == XML_ERR_NO_MEMORY) {
        job.outOfMemory = true;
        halt(st);
        return;
    }
    if (err->level == XML_ERR_WARNING || err->domain == XML_FROM_NAMESPACE)
        return;
    if (err->code == XML_ERR_USER_STOP)
        return;
    auto *ec = static_cast<xmlParserCtxtPtr>(err->ctxt);
    // an identifier libxml2 takes for no URI that the loader reads escaped
    if (err->domain == XML_FROM_PARSER && err->code == XML_ERR_INVALID_URI && st->loader) {
        bool taken = false;
        const QByteArray systemId(err->str1 ? err->str1 : "");
        guarded(st, [&] { taken = st->loader->identifierNotTaken(ec, BAD_CAST systemId.constData()); });
        if (taken)
            return;
    }
    const char *file = err->file;
    int line = err->line;
    int col = err->int2;
    if (!ec && line <= 0 && st->main) {
        // Raised outside a parser (while libxml2 declares something or
        // converts bytes) and placed nowhere: where the parser reads now.
        ec = st->main;
        file = ec->input ? ec->input->filename : nullptr;
        const Pos p = current(ec);
        line = p.line;
        col = p.col;
    } else if (ec && ec != st->main && !file) {
        // A problem in the text of an internal entity, which has no file
        // (its lines count from the entity's text): at its reference.
        ec = st->fileContext(ec);
        file = ec->input ? ec->input->filename : nullptr;
        const Pos p = current(ec);
        line = p.line;
        col = p.col;
    }
    QString text = st->messageText(err->message);
    // libxml2 quotes the identifier whole, and one with blanks is no run a
    // row would cut
    if (err->domain == XML_FROM_PARSER && err->code == XML_ERR_INVALID_URI && err->str1)
        text = QStringLiteral("Invalid URI: %1").arg(shownText(QString::fromUtf8(err->str1)));
    bool fault = false;
    // Where the parser stands on what is no character, the problem is that,
    // whatever the parser expected there: after the root element it says
    // "Extra content", after a DTD's last declaration that the DTD goes on.
    QString instead;
    if (err->domain == XML_FROM_PARSER && err->level == XML_ERR_FATAL && err->code != XML_ERR_INVALID_CHAR &&
        atNoCharacter(ec, instead))
        text = instead;
    if ((err->code == XML_ERR_INVALID_CHAR || !instead.isEmpty()) &&
        text.startsWith(QLatin1String("Input is not proper UTF-8"))) {
        // the byte put in place of what could not be decoded
        if (DecodingFault *f = faultOf(st, file)) {
            text = f->message.isEmpty()
                       ? QStringLiteral("Bytes invalid in the encoding %1").arg(QString::fromLatin1(f->encoding))
                       : f->message;
            f->reported = true;
            fault = true;
            // where the fault stands (the parser is a character past the
            // end of a declaration at fault)
            line = f->line;
            col = f->column;
            if (f == &st->feeder->fault() && job.mode == ParseJob::SUB_DOCUMENT && line == 1)
                col += st->prefixLen;
        }
    }
    const bool otherFile = file && (st->mainFile.isEmpty() || st->mainFile != file);
    const bool inDTD = otherFile && ((ec && ec->inSubset != 0) || st->inExternalSubset);
    if (!otherFile && job.mode == ParseJob::SUB_DOCUMENT && line == 1) {
        if (col <= st->prefixLen)
            return; // a problem of the start tag we put in front
        col -= st->prefixLen;
    }
    if (job.mode == ParseJob::DTD_FILE && !inDTD)
        return; // the stand-in document around the DTD
    if (otherFile && !inDTD) {
        // a problem in the text of an external entity: it names its file
        text = inEntityFile(QString::fromUtf8(file), text);
        addError(st, ErrorMsg(line, col > 0 ? col : 0, text, st->otherFile(file)), err->level == XML_ERR_FATAL,
                 false, QString());
    } else {
        // The file is named only for a problem of the DTD.
        addError(st, ErrorMsg(line, col > 0 ? col : 0, text), err->level == XML_ERR_FATAL, inDTD,
                 inDTD ? QString::fromUtf8(file ? file : "") : QString());
    }
    // One fault, one row: what the parser says after it is about the bytes
    // it was handed in the fault's place.
    if (fault || st->stopPending)
        halt(st, ec);
}

QString inEntityFile(const QString &file, const QString &text)
{
    return QStringLiteral("%1: %2").arg(shownText(QUrl(file).fileName()), text);
}

QString State::messageText(const char *message)
{
    if (!message)
        message = "";
    const qsizetype size = qsizetype(std::strlen(message));
    for (const RecentMessage &m : recentMessages) {
        if (m.raw.size() == size && std::memcmp(m.raw.constData(), message, size_t(size)) == 0)
            return m.text;
    }
    RecentMessage &m = recentMessages[nextRecent++ % recentMessages.size()];
    m.raw = QByteArray(message, size);
    m.text = QString::fromUtf8(m.raw).trimmed();
    // libxml2 writes the bytes of this one on a line of their own; a row is
    // one line (what else a message holds of a line break is the
    // document's, and is shown escaped)
    static const QString twoLines = QStringLiteral("indicate encoding !\n");
    if (m.text.startsWith(QLatin1String("Input is not proper UTF-8, ")) && m.text.contains(twoLines))
        m.text.replace(twoLines, QStringLiteral("indicate encoding ! "));
    return m.text;
}

std::shared_ptr<const ErrorMsg::OtherFile> State::otherFile(const char *file)
{
    // The document's parser stands just after the reference ("&name;").
    const Pos now = main ? current(main) : Pos{};
    const QByteArray key(file);
    auto it = otherFiles.constFind(key);
    if (it != otherFiles.constEnd() && it->at == now)
        return it->otherFile;
    Pos ref;
    if (!main || !scanBack(main, "&", ref))
        ref = now;
    ref = adjust(this, ref);
    auto made =
        std::make_shared<const ErrorMsg::OtherFile>(ErrorMsg::OtherFile{QString::fromUtf8(file), ref.line, ref.col});
    otherFiles.insert(key, OtherFileAt{now, made});
    return made;
}

void State::dtdNotRead(const QString &why)
{
    job.dtdNotFound = true;
    // One error that names the DTD as the document wrote it, at the
    // declaration that names it (the stand-in around a DTD read on its own
    // has no place the user sees).
    const Pos at = job.mode == ParseJob::DOCUMENT ? doctypePos : Pos{};
    const QString named = shownText(job.dtdURL.isEmpty() ? job.publicId : job.dtdURL);
    job.dtdNotRead = ErrorMsg(at.line, at.col, QStringLiteral("The DTD \"%1\" cannot be read: %2").arg(named, why));
    job.errors.append(job.dtdNotRead);
}

void State::entityNotRead(xmlParserCtxtPtr ctxt, const QString &text)
{
    // An external entity in content is read in a parser context of its own,
    // which has no input yet: the place is that of the reference.
    xmlParserCtxtPtr at = (ctxt && ctxt->input) ? ctxt : main;
    const Pos p = at ? current(at) : Pos{};
    const QString file =
        (at && at->input && at->input->filename) ? QString::fromUtf8(at->input->filename) : QString();
    const bool inDTD = inExternalSubset || (at && at->inSubset != 0);
    addError(this, ErrorMsg(p.line, p.col, text), false, inDTD && file.toUtf8() != mainFile, file);
    if (stopPending)
        halt(this, ctxt);
}

void State::raised(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
        job.outOfMemory = true;
    } catch (...) {
        if (!job.exception)
            job.exception = std::current_exception();
    }
    halt(this);
}

void State::textHanded(const char *asked, qsizetype size)
{
    const QByteArray name(asked ? asked : "");
    if (!textsHanded.contains(name)) {
        textsHanded.insert(name);
        textRead += size;
    }
    if (!externalReferenced.isNull() && externalReferenced == name)
        textExpanded += size;
    externalReferenced = QByteArray();
}

QList<xmlParserCtxtPtr> State::contextsOf(xmlParserCtxtPtr ctxt)
{
    // A context libxml2 has just made for an external entity's text asks
    // for that text before it is noted: its _private is then the context
    // that made it, which was noted at the reference (madeBy).
    QList<xmlParserCtxtPtr> chain;
    for (xmlParserCtxtPtr c = ctxt; c;) {
        // libxml2 nests entities far less deep
        if (chain.contains(c) || chain.size() > 1000)
            return {};
        chain.append(c);
        if (c == main)
            return chain;
        c = c->_private != c ? static_cast<xmlParserCtxtPtr>(c->_private) : madeBy.value(c, nullptr);
    }
    return {};
}

void stopExpansion(State *st, xmlParserCtxtPtr ctxt)
{
    // The place is in the nearest input read from a file: the text of an
    // internal entity has none of its own.
    xmlParserInputPtr at = ctxt->input;
    for (int i = ctxt->inputNr - 1; i >= 0 && !(at && at->filename); --i)
        at = ctxt->inputTab[i];
    const char *file = at ? at->filename : nullptr;
    const bool otherFile = file && (st->mainFile.isEmpty() || st->mainFile != file);
    const QString text = QStringLiteral("Parameter entities expand to too much text: more than %1 bytes and %2 times "
                                        "the text read so far")
                             .arg(QString::number(EXPANSION_ALLOWANCE), QString::number(EXPANSION_RATIO));
    addError(st, ErrorMsg(at ? at->line : 0, at ? at->col : 0, text), true, otherFile,
             otherFile ? QString::fromUtf8(file) : QString());
    halt(st, ctxt);
}

void reportUnseenFaults(State *st)
{
    if (st->halted || st->job.stopped)
        return;
    const QString text = QStringLiteral("Bytes invalid in the encoding %1");
    DecodingFault &main = st->feeder->fault();
    if (main.line > 0 && !main.reported)
        addError(st,
                 ErrorMsg(main.line, main.column,
                          main.message.isEmpty() ? text.arg(QString::fromLatin1(main.encoding)) : main.message),
                 true, false, QString());
    for (auto it = st->loader->decodingFaults().cbegin(); it != st->loader->decodingFaults().cend(); ++it) {
        const DecodingFault &f = it.value();
        if (f.reported)
            continue;
        const QString file = QString::fromUtf8(it.key());
        QString message = f.message.isEmpty() ? text.arg(QString::fromLatin1(f.encoding)) : f.message;
        if (f.inDTD) {
            addError(st, ErrorMsg(f.line, f.column, message), true, true, file);
            continue;
        }
        // The text of an entity, placed at the reference it was last read
        // at when a problem was found in it before.
        message = inEntityFile(file, message);
        const auto known = st->otherFiles.constFind(it.key());
        addError(st,
                 ErrorMsg(f.line, f.column, message,
                          known != st->otherFiles.constEnd()
                              ? known->otherFile
                              : std::make_shared<const ErrorMsg::OtherFile>(ErrorMsg::OtherFile{file})),
                 true, false, QString());
    }
}

} // namespace libxmlparse
} // namespace arbolex
