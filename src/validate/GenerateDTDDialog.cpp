/*
 * A non-modal dialog that shows a DTD derived from a document, lets the user edit it and saves it
 * to a file. generate runs a DTDGenerator on the GUI thread, keeps the element, attribute and
 * entity lists it built, and shows the text. If generation throws, the message goes to stderr and
 * the dialog shows empty text. Saving takes the shown or edited text, rewrites external entity
 * declarations for the chosen file's folder, writes every line end as LF and encodes the text as
 * UTF-8. Closing only hides the dialog, and clear resets it until the next generate.
 */
#include "validate/GenerateDTDDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLOutputString.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "validate/DTDGenerator.h"

#include <cstdio>
#include <exception>

GenerateDTDDialog::GenerateDTDDialog(QWidget *frame, Orvex *o) : QDialog(frame), orvex(o)
{
    setModal(false);
    setWindowTitle(TITLE);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *label = new QLabel(LABEL);
    label->setFont(OrvexFont::smallFont);
    layout->addWidget(label);

    auto *panel = new QWidget;
    OrvexBorder::compoundBorder.install(panel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(OrvexBorder::compoundBorder.insets());
    contentArea = new QPlainTextEdit;
    contentArea->setLineWrapMode(QPlainTextEdit::NoWrap);
    contentArea->setFont(OrvexFont::dtdTextFont);
    contentArea->document()->setDocumentMargin(2);
    // The text area and both buttons stay disabled until setDTDText has text to show.
    contentArea->setEnabled(false);
    // setPlainText fires this too, so setDTDText resets the flag afterwards and only the user's
    // changes count as edits.
    connect(contentArea->document(), &QTextDocument::contentsChanged, this, [this] { m_edited = true; });
    panelLayout->addWidget(contentArea);
    layout->addWidget(panel, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    for (QPushButton *b : {m_save, m_ok}) {
        b->setFont(OrvexFont::smallFont);
        b->setFixedSize(88, 21);
        // Without auto-default, a focused button does not become the dialog's default, so Enter
        // does not press it.
        b->setAutoDefault(false);
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { close(); });
    setLocation();
}

GenerateDTDDialog::~GenerateDTDDialog() = default;

void GenerateDTDDialog::getDTDText(bool attributes, arbolex::XMLOutputStream &out)
{
    DTDGenerator generator(d);
    // The tree belongs to the GUI thread: it is walked here, and the
    // windows are drawn between stretches.
    generator.setPause([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    generator.getDTDText(attributes, out);
    // The lists are moved out before the generator is destroyed on return, and save later uses
    // EntList.
    ElementList = std::move(generator.ElementList);
    AttList = std::move(generator.AttList);
    EntList = std::move(generator.EntList);
}

void GenerateDTDDialog::generate(const arbolex::DocumentRef &document)
{
    d = document;
    QString text;
    try {
        XMLOutputString out;
        out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
        getDTDText(true, out);
        out.flush();
        text = out.toString();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        // On failure the dialog is still enabled, showing empty text.
        text.clear();
    }
    setDTDText(text);
}

void GenerateDTDDialog::setDTDText(const QString &text)
{
    m_text = text;
    contentArea->setPlainText(text);
    // Changes are edits from here on.
    m_edited = false;
    contentArea->setEnabled(true);
    m_save->setEnabled(true);
    m_ok->setEnabled(true);
    contentArea->update();
}

QString GenerateDTDDialog::getText() const
{
    // Unedited text is returned exactly as generated.
    if (!m_edited)
        return m_text;
    const QTextDocument *doc = contentArea->document();
    // The blocks' own text: the document's plain text would turn no-break
    // spaces into spaces and line separators into line ends.
    QString text;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Each block after the first is preceded by a single LF, so lines are joined with no
        // trailing line end.
        if (block != doc->begin())
            text += u'\n';
        text += block.text();
    }
    return text;
}

// Each external entity's declaration, as generated, is replaced by its form for the target folder
// at every place it occurs. A declaration the user has edited no longer matches and is left as it
// stands.
QString GenerateDTDDialog::textToSave(const QString &text, const QList<DTDEntityNode> &entities, const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    QString out = text;
    for (const DTDEntityNode &e : entities) {
        if (!e.external)
            continue;
        const QString shown = e.declaration();
        const QString saved = e.declaration(folder);
        if (saved != shown)
            out.replace(shown, saved);
    }
    return out;
}

// CR, LF and CRLF each become one LF, and every line, the last included, ends with LF. For example
// "a\r\nb\rc" becomes "a\nb\nc\n". Empty text gives no bytes, and "a\n" stays "a\n" because the
// loop stops once start reaches the size.
QByteArray GenerateDTDDialog::savedBytes(const QString &text)
{
    QString out;
    out.reserve(text.size() + 1);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        out += QStringView(text).mid(start, end - start);
        out += u'\n';
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return out.toUtf8();
}

QString GenerateDTDDialog::writeFile(const QString &file, const QByteArray &bytes)
{
    QString why;
    // An empty result means the write succeeded; otherwise it is the reason given.
    return FileIOThread::writeFile(file, bytes, &why) ? QString() : why;
}

bool GenerateDTDDialog::save()
{
    // With no file menu, or when the file dialog returns no name, nothing is written and false is
    // returned.
    const QString file = orvex && orvex->fileMenu ? orvex->fileMenu->showFileDialog(FileMenu::SAVEDTD) : QString();
    if (file.isEmpty())
        return false;
    const QString error = writeFile(file, savedBytes(textToSave(getText(), EntList, file)));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::fflush(stderr);
        Util::showMessageBox(this, OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.msg.gendtd.save.failed"), file,
                                                             error, QVariant(), QVariant()));
        return false;
    }
    if (orvex)
        orvex->setStatus(QStringLiteral("orvex.status.save.successful"), QFileInfo(file).absoluteFilePath());
    return true;
}

void GenerateDTDDialog::close()
{
    // Hiding keeps the text and the lists, so showing the dialog again shows the same DTD.
    hide();
}

void GenerateDTDDialog::clear()
{
    hide();
    // Dropping the document reference and the lists leaves nothing to save until generate runs
    // again.
    d = nullptr;
    ElementList.clear();
    AttList.clear();
    EntList.clear();
    contentArea->clear();
    contentArea->setEnabled(false);
    m_save->setEnabled(false);
    m_ok->setEnabled(false);
}

void GenerateDTDDialog::setLocation()
{
    resize(WIDTH, HEIGHT);
    Util::centerDialog(this);
}

void GenerateDTDDialog::closeEvent(QCloseEvent *event)
{
    close();
    // The close event is ignored, so the window only hides and is never closed.
    event->ignore();
}

void GenerateDTDDialog::reject()
{
    // Escape also only hides the dialog, in the same way as OK.
    close();
}
