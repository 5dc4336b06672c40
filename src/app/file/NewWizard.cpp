/*
 * Builds the new-document wizard's six pages on top of JWizard and keeps each answer in a
 * NewWizard field: the kind of document (choice is 2 for valid, 1 for well-formed, or
 * EMPTY_DOCUMENT), the DTD's element and root names, the entity lines, the XML declaration and
 * DOCTYPE values, and whether to build a tree. The pages read and write these fields through their
 * wizard pointer, and values() copies them into a NewWizardText, which checks and writes the text.
 * Pages 3 to 5 skip themselves for an empty document, and page 2 also skips for a well-formed one.
 * Page 5 finishes a document the wizard builds; page 6 finishes an empty one. The DTD parse and
 * the parse of the new text run through runBusy, so Cancel can stop them.
 */
#include "app/file/NewWizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileMenu.h"
#include "app/file/HeaderCellRenderer.h"
#include "app/file/NewWizardText.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/UriText.h"
#include "base/OrvexFont.h"
#include "editor/TextCanvas.h"
#include "validate/ValMenu.h"

#include <cstdio>
#include <exception>
#include <new>

using arbolex::Name;

namespace {

void printLine(const QString &text)
{
    std::puts(qPrintable(text));
    std::fflush(stdout);
}

void printError(const char *text)
{
    // stdout is flushed first so the error appears after the lines already printed.
    std::fflush(stdout);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString message(const char *key, const QVariant &a0 = QVariant(), const QVariant &a1 = QVariant())
{
    // Looks up key in the ORVEX message table and fills in up to two arguments.
    return OrvexResource::getMessage(OrvexResource::ORVEX, QString::fromLatin1(key), a0, a1, QVariant(), QVariant());
}

QRadioButton *smallRadio(const QString &text)
{
    auto *b = new QRadioButton(text);
    b->setFont(OrvexFont::smallFont);
    return b;
}

QLabel *formLabel(const char *key)
{
    auto *l = new QLabel(message(key));
    l->setFont(OrvexFont::smallFont);
    l->setMinimumSize(60, 19);
    return l;
}

} // namespace

// --- The wizard ---

const QPixmap &NewWizard::wizardBanner()
{
    // The image is loaded once and shared by the banner on every page.
    static const QPixmap banner = OrvexIcon::getImage(QStringLiteral("images/wizardBanner.jpg"));
    return banner;
}

NewWizard::NewWizard(QWidget *owner, Orvex *main, FileMenu *f)
    : JWizard(owner), fileMenu(f), version(QStringLiteral("1.0")), standalone(QStringLiteral("yes"))
{
    orvex = main;
    // 2 matches the valid button, which page 1 checks at the start.
    choice = 2;
    createTree = true;
}

NewWizard::~NewWizard() = default;

QSize NewWizard::sizeHint() const
{
    // JWizard::showPage fixes the dialog to this size.
    return QSize(450, 320);
}

void NewWizard::showPage()
{
    // The list order fixes the positions 1 to 6 that step uses, and addPage passes ownership of
    // each page to JWizard.
    m_first = new WizardOrEmptyPage(this);
    m_dtd = new DTDPage(this);
    m_entity = new EntityPage(this);
    m_doctype = new DoctypePage(this);
    m_create = new CreateXMLPage(this);
    m_last = new LastEmptyPage(this);
    for (WizardPage *p : std::initializer_list<WizardPage *>{m_first, m_dtd, m_entity, m_doctype, m_create, m_last})
        addPage(p);
    JWizard::showPage();
}

NewWizardText NewWizard::values() const
{
    // docType is not copied here; write and readsBack receive the root name as an argument
    // instead.
    NewWizardText t;
    t.choice = choice;
    t.urlDTD = urlDTD;
    t.relDTDPath = relDTDPath;
    t.entityText = entityText;
    t.version = version;
    t.standalone = standalone;
    t.encoding = encoding;
    t.desc = desc;
    t.author = author;
    return t;
}

// Puts the banner at the top left, with the message and the optional controls to its right. The
// final stretch keeps them at the top.
QWidget *NewWizard::makePage(const char *messageKey, QWidget *controls, bool smallMessage)
{
    auto *component = new QWidget;
    auto *row = new QHBoxLayout(component);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *banner = new QLabel;
    banner->setPixmap(wizardBanner());
    banner->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    banner->setContentsMargins(5, 5, 5, 5);
    row->addWidget(banner, 0, Qt::AlignTop);

    auto *right = new QWidget;
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(5, 5, 5, 5);
    auto *text = new QLabel(message(messageKey));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (smallMessage)
        text->setFont(OrvexFont::smallFont);
    column->addWidget(text);
    if (controls)
        column->addWidget(controls);
    column->addStretch(1);
    row->addWidget(right, 1);
    return component;
}

void NewWizard::newDocument()
{
    // With a FileMenu, its newDocument does the work. Without one, the same steps run here: a
    // fresh record, the tree tab turned off, the source mode shown, and focus on the source view.
    if (fileMenu) {
        fileMenu->newDocument();
        return;
    }
    if (Orvex *o = orvex) {
        o->xman->getTop()->initNewFile();
        o->setEnableTab(Editor::TREE_MODE, false);
        o->changeEditingMode(Editor::DOC_MODE);
        if (QMainWindow *frame = o->getFrame())
            frame->setFocus();
        o->focusSourceView();
    }
}

// An existing "/tmp/../tmp/a.xml" gives "/tmp/a.xml". A "/tmp/new.xml" that does not exist yet
// gives the canonical folder plus "new.xml", and a file directly in "/" does not get a doubled
// slash. If the folder is missing, the result is empty.
QString NewWizard::canonicalPath(const QString &file)
{
    if (file.isEmpty())
        return QString();
    const QFileInfo info(file);
    const QString path = info.canonicalFilePath();
    if (!path.isEmpty())
        return path;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || info.fileName().isEmpty())
        return QString();
    return folder == QLatin1String("/") ? folder + info.fileName() : folder + u'/' + info.fileName();
}

NewWizard::ParsedDTD NewWizard::parseDTD(const QUrl &url, bool ignoreCase)
{
    return parseDTD(url, ignoreCase, arbolex::makeRef<arbolex::Document>());
}

NewWizard::ParsedDTD NewWizard::parseDTD(const QUrl &url, bool ignoreCase, const arbolex::DocumentRef &d)
{
    using namespace arbolex;
    ParsedDTD parsed;
    // Tag names from an earlier parse are cleared before this one starts.
    Name::clearTagNames();
    Document::setLanguage(Orvex::lang);
    d->setFullParse(true);
    d->setIgnoreCase(ignoreCase);
    // A DTD with an error counts as not read, so dtd stays null.
    d->setStopOnError(true);
    try {
        d->parseDTD(url);
    } catch (const ParseException &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "d.load() : %s\n", e.what());
        std::fflush(stderr);
        parsed.why = e.message();
        return parsed;
    } catch (const XMLException &e) {
        parsed.why = e.message();
        return parsed;
    } catch (const std::bad_alloc &) {
        printError("d.load() : out of memory");
        return parsed;
    } catch (const std::exception &) {
        return parsed;
    }
    if (!d->getDTD())
        return parsed;
    const QList<ElementDecl *> &decls = d->getDTD()->elementDeclarations();
    for (const ElementDecl *decl : decls)
        parsed.elementName.append(decl->getName());
    // A name mentioned n times takes n occurrences out of the list.
    QHash<Name *, int> mentions;
    for (const ElementDecl *decl : decls) {
        for (Name *mentioned : decl->getContent().getElementNames())
            ++mentions[mentioned];
    }
    for (Name *n : std::as_const(parsed.elementName)) {
        auto it = mentions.find(n);
        if (it != mentions.end() && *it > 0)
            --*it;
        else
            parsed.rootName.append(n);
    }
    for (const Name *n : std::as_const(parsed.rootName))
        printLine(QStringLiteral("DocType = ") + n->toString());
    parsed.dtd = d->getDTD();
    return parsed;
}

// Roots come first, followed by every declared name whose occurrence was not taken. Example:
// elementName [a, b, c] with rootName [a] gives ["a", "b", "c"], because a's one occurrence is
// taken by the root entry. This puts a root at index 0, which DoctypePage selects.
QStringList NewWizard::rootChoices(const QList<Name *> &elementName, const QList<Name *> &rootName)
{
    // Each candidate takes one occurrence of its name out of the rest.
    QHash<Name *, int> taken;
    QStringList choices;
    for (Name *n : rootName) {
        choices << n->getName();
        ++taken[n];
    }
    for (Name *n : elementName) {
        auto it = taken.find(n);
        if (it != taken.end() && *it > 0)
            --*it;
        else
            choices << n->getName();
    }
    return choices;
}

// --- Page 1 ---

NewWizard::WizardOrEmptyPage::WizardOrEmptyPage(NewWizard *w) : wizard(w) {}

void NewWizard::WizardOrEmptyPage::createComponent()
{
    auto *controls = new QWidget;
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    valid = smallRadio(message("orvex.text.newwiz.choice.valid"));
    wellformed = smallRadio(message("orvex.text.newwiz.choice.wellformed"));
    empty = smallRadio(message("orvex.text.newwiz.choice.empty"));
    auto *group = new QButtonGroup(controls);
    for (QRadioButton *b : {valid, wellformed, empty}) {
        group->addButton(b);
        column->addWidget(b);
    }
    // Checked at the start to match the choice of 2 set in the constructor.
    valid->setChecked(true);
    QObject::connect(valid, &QRadioButton::clicked, this, [this] { choose(2); });
    QObject::connect(wellformed, &QRadioButton::clicked, this, [this] { choose(1); });
    QObject::connect(empty, &QRadioButton::clicked, this, [this] { choose(EMPTY_DOCUMENT); });
    setComponent(makePage("orvex.text.newwiz.page1.msg", controls));
}

void NewWizard::WizardOrEmptyPage::choose(int c)
{
    wizard->choice = c;
    // The matching button is checked as well, so choose keeps the buttons right even when it is
    // not called from a click.
    QRadioButton *b = c == 2 ? valid : c == 1 ? wellformed : empty;
    if (b && !b->isChecked())
        b->setChecked(true);
    printLine(c == EMPTY_DOCUMENT ? QStringLiteral("Empty") : QStringLiteral(" Wizard"));
}

bool NewWizard::WizardOrEmptyPage::start()
{
    printLine(QStringLiteral("start of first"));
    return true;
}

bool NewWizard::WizardOrEmptyPage::stop()
{
    printLine(QStringLiteral("stop of first"));
    // For a well-formed choice, page 2 is skipped, so these stay empty and page 4 offers no names.
    wizard->elementName.clear();
    wizard->rootName.clear();
    return true;
}

// --- Page 2 ---

NewWizard::DTDPage::DTDPage(NewWizard *w) : wizard(w) {}

void NewWizard::DTDPage::createComponent()
{
    auto *controls = new QWidget;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    urlText = new QLineEdit;
    // Wide enough for about 25 average characters.
    urlText->setMinimumWidth(urlText->fontMetrics().averageCharWidth() * 25);
    auto *browseButton = new QPushButton(message("orvex.text.newwiz.dtdpage.browse"));
    browseButton->setFixedSize(88, 21);
    browseButton->setFont(OrvexFont::smallFont);
    row->addWidget(urlText, 1);
    row->addWidget(browseButton);
    QObject::connect(browseButton, &QPushButton::clicked, this, [this] {
        printLine(QStringLiteral("You push Browse button!"));
        browse();
        // The file dialog may have taken the activation, so the wizard is raised again with Next
        // focused.
        wizard->show();
        wizard->activateWindow();
        wizard->setFocusOnNext();
    });
    setComponent(makePage("orvex.text.newwiz.dtdpage.msg", controls));
}

bool NewWizard::DTDPage::skip()
{
    return wizard->choice == 1 || wizard->choice == EMPTY_DOCUMENT;
}

bool NewWizard::DTDPage::start()
{
    printLine(QStringLiteral("start of first"));
    return true;
}

void NewWizard::DTDPage::browse()
{
    if (!NewWizard::orvex) {
        printLine(QStringLiteral("orvex is null"));
        return;
    }
    if (!wizard->fileDialog) {
        // Created once and kept in the wizard, so later Browse presses reuse the same dialog.
        wizard->fileDialog = new QFileDialog(NewWizard::orvex->getFrame(), QStringLiteral("*.dtd"));
        wizard->fileDialog->setNameFilters({QStringLiteral("DTDs (*.dtd)"), QStringLiteral("All files (*)")});
    }
    QFileDialog *dialog = wizard->fileDialog;
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Clears the earlier selection before the dialog opens.
    dialog->selectFile(QString());
    const QString chosen = FileMenu::choose(*dialog);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // Only an existing file's canonical path goes into the field, and stop reads the field, not
    // urlDTD.
    if (info.exists()) {
        printLine(info.absoluteFilePath() + QStringLiteral(" is existed!"));
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty() && urlText)
            urlText->setText(canonical);
    } else {
        printLine(QStringLiteral("File does not existed!"));
        wizard->urlDTD = QUrl();
    }
}

bool NewWizard::DTDPage::stop()
{
    printLine(QStringLiteral("stop of DTD"));
    Orvex *o = NewWizard::orvex;
    const QString path = urlText ? urlText->text().trimmed() : QString();
    if (path.isEmpty()) {
        Util::showMessageBox(o, message("orvex.text.newwiz.dtdpage.not.dtdurl"), QStringLiteral("URL not Found"));
        return false;
    }
    printLine(QStringLiteral("urlText = ") + urlText->text());
    // The field's text, trimmed, is what sets urlDTD.
    wizard->urlDTD = Util::file2URL(path);
    // Nothing of an earlier DTD is left for this one.
    wizard->elementName.clear();
    wizard->rootName.clear();
    wizard->dtd.reset();
    bool loaded = false;
    QString why;
    if (!wizard->urlDTD.isEmpty()) {
        // setValidating(true) and setValidating(false) bracket the load, and the catch makes sure
        // the second call runs even when loadDTD throws.
        if (o)
            o->setValidating(true);
        try {
            loaded = loadDTD(wizard->urlDTD, why);
        } catch (...) {
            loaded = false;
        }
        if (o)
            o->setValidating(false);
    }
    if (loaded)
        return true;
    // Cancelled while the DTD was read: the wizard closes without a question.
    if (wizard->isCancelled())
        return false;
    // what the parse said first, then the question
    QString question = message("orvex.msg.newwiz.dtdpage.incorrect.dtd2");
    if (!why.isEmpty())
        question = why + QStringLiteral("\n\n") + question;
    // Only an answer of 0 lets the page be left even though no DTD was read.
    return Util::showConfirmDialog(o, question, QStringLiteral("Validating DTD"), 0) == 0;
}

bool NewWizard::DTDPage::loadDTD(const QUrl &url, QString &why)
{
    // The case rule follows the record's case sensitivity; without orvex the parse is
    // case-sensitive.
    const bool ignoreCase = NewWizard::orvex ? !NewWizard::orvex->xman->getTop()->isCaseSensitive() : false;
    ParsedDTD parsed;
    const arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>();
    // The stop function copies d, so requestStop reaches the same document the worker parses.
    // parsed is written on the worker and read only after runBusy has joined it.
    const bool ran = wizard->runBusy([&] { parsed = parseDTD(url, ignoreCase, d); }, [d] { d->requestStop(); });
    why = parsed.why;
    // A cancelled run counts as failed even if the parse had finished, and the wizard keeps the
    // cleared names and the null dtd.
    if (!ran || !parsed.dtd)
        return false;
    wizard->elementName = parsed.elementName;
    wizard->rootName = parsed.rootName;
    wizard->dtd = parsed.dtd;
    return true;
}

// --- Page 3 ---

NewWizard::EntityPage::EntityPage(NewWizard *w) : wizard(w) {}

void NewWizard::EntityPage::createComponent()
{
    // Every cell gets an item, so stop can read each row by name and value.
    enTable = new QTableWidget(ROWS, 2);
    file::HeaderCellRenderer::install(enTable);
    enTable->setHorizontalHeaderLabels(
        {message("orvex.text.newwiz.entpage.entity.name"), message("orvex.text.newwiz.entpage.entity.value")});
    enTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    enTable->verticalHeader()->hide();
    enTable->verticalHeader()->setDefaultSectionSize(enTable->fontMetrics().height() + 6);
    enTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Any trigger starts editing, so one click or a keypress opens a cell.
    enTable->setEditTriggers(QAbstractItemView::AllEditTriggers);
    enTable->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: black; border: 1px solid #404040; }"));
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < 2; ++c)
            enTable->setItem(r, c, new QTableWidgetItem(QString()));
    }
    setComponent(makePage("orvex.text.newwiz.entpage.msg", enTable));
}

bool NewWizard::EntityPage::skip()
{
    return wizard->choice == EMPTY_DOCUMENT;
}

bool NewWizard::EntityPage::start()
{
    // Each start clears every cell, so entities typed on an earlier pass are dropped when Next
    // arrives here again.
    if (!enTable)
        return true;
    for (int r = 0; r < enTable->rowCount(); ++r) {
        for (int c = 0; c < enTable->columnCount(); ++c) {
            if (QTableWidgetItem *item = enTable->item(r, c))
                item->setText(QString());
        }
    }
    return true;
}

bool NewWizard::EntityPage::stop()
{
    QList<QPair<QString, QString>> rows;
    if (enTable) {
        // A cell still being edited counts with what it holds now.
        enTable->setCurrentIndex(QModelIndex());
        for (int r = 0; r < enTable->rowCount(); ++r) {
            const QTableWidgetItem *name = enTable->item(r, 0);
            const QTableWidgetItem *value = enTable->item(r, 1);
            if (name && value)
                rows.append({name->text(), value->text()});
        }
    }
    NewWizardText::EntityRefusal refused;
    // Either the entity text for every row or nullopt; nullopt fills refused with the name, the
    // fault and its detail.
    const std::optional<QString> text = NewWizardText::entityLines(rows, &refused);
    if (!text) {
        // The refused name becomes the error that Next prints as "Error : " followed by the name.
        setErrorMsg(refused.name);
        QString said;
        switch (refused.fault) {
        case NewWizardText::PREDEFINED:
            said = message("orvex.msg.newwiz.entpage.predefined", refused.name, refused.detail);
            break;
        case NewWizardText::BAD_CHARACTER:
            said = message("orvex.msg.newwiz.entpage.character", refused.name, refused.detail);
            break;
        // Any other fault uses the message about the name.
        default:
            said = message("orvex.msg.newwiz.entpage.name", refused.name);
            break;
        }
        Util::showMessageBox(NewWizard::orvex, said, message("orvex.text.newwiz.entpage.refused.title"));
        return false;
    }
    wizard->entityText = *text;
    printLine(wizard->entityText);
    return true;
}

// --- Page 4 ---

NewWizard::DoctypePage::DoctypePage(NewWizard *w) : wizard(w) {}

void NewWizard::DoctypePage::createComponent()
{
    auto *controls = new QWidget;
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    auto *form = new QGridLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(2);

    auto *standalonePanel = new QWidget;
    auto *standaloneRow = new QHBoxLayout(standalonePanel);
    standaloneRow->setContentsMargins(0, 0, 0, 0);
    standaloneYes = smallRadio(QStringLiteral("Yes"));
    standaloneNo = smallRadio(QStringLiteral("No"));
    auto *group = new QButtonGroup(standalonePanel);
    group->addButton(standaloneYes);
    group->addButton(standaloneNo);
    standaloneYes->setChecked(true);
    standaloneRow->addWidget(standaloneYes);
    standaloneRow->addWidget(standaloneNo);
    standaloneRow->addStretch(1);
    for (QRadioButton *b : {standaloneYes, standaloneNo}) {
        // standaloneChosen records the user's own pick, so start stops changing it.
        QObject::connect(b, &QRadioButton::clicked, this, [this, b] {
            standaloneChosen = true;
            // The button texts "Yes" and "No" become "yes" and "no".
            wizard->standalone = b->text().toLower();
        });
    }

    xmlVersion = new QLineEdit(QStringLiteral("1.0"));
    // The version is always 1.0 and cannot be edited.
    xmlVersion->setReadOnly(true);
    cbEncoding = new QLineEdit;
    descFld = new QLineEdit;
    authorFld = new QLineEdit;
    cbDocType = new QComboBox;
    cbDocType->setEditable(true);
    // A typed name is used as it is and never added to the list.
    cbDocType->setInsertPolicy(QComboBox::NoInsert);
    cbDocType->setFont(OrvexFont::smallFont);
    cbDocType->setMinimumSize(60, 19);
    cbDocType->setItemDelegate(new ComboBoxCellRenderer(cbDocType));
    // Typing "article" must not become "articleinfo": names are offered, not filled in.
    if (QCompleter *completer = cbDocType->completer()) {
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseSensitive);
    }

    // Each entry is one row of the form: a label from its message key, then its field.
    const std::pair<const char *, QWidget *> rows[] = {
        {"orvex.text.newwiz.docpage.standalone", standalonePanel},
        {"orvex.text.newwiz.docpage.version", xmlVersion},
        {"orvex.text.newwiz.docpage.encoding", cbEncoding},
        {"orvex.text.newwiz.docpage.docinfo", descFld},
        {"orvex.text.newwiz.docpage.authorinfo", authorFld},
        {"orvex.text.newwiz.docpage.doctype", cbDocType},
    };
    int r = 0;
    for (const auto &[key, field] : rows) {
        form->addWidget(formLabel(key), r, 0);
        form->addWidget(field, r, 1);
        ++r;
    }
    form->setColumnStretch(1, 1);
    column->addLayout(form);
    setComponent(makePage("orvex.text.newwiz.docpage.msg", controls));
}

bool NewWizard::DoctypePage::skip()
{
    return wizard->choice == EMPTY_DOCUMENT;
}

void NewWizard::DoctypePage::init()
{
    if (cbDocType) {
        // The encoding field is not cleared, so it keeps its value between passes.
        cbDocType->clear();
        cbDocType->setEditText(QString());
    }
    if (descFld)
        descFld->clear();
    if (authorFld)
        authorFld->clear();
}

bool NewWizard::DoctypePage::start()
{
    printLine(QStringLiteral("start of DocType"));
    init();
    // Standalone "yes" would forbid the indentation of a valid document's
    // skeleton, whose elements the external DTD declares.
    if (!standaloneChosen && standaloneYes && standaloneNo) {
        // A valid document gets No and any other gets Yes, until the user clicks a button.
        const bool valid = wizard->choice == 2;
        (valid ? standaloneNo : standaloneYes)->setChecked(true);
        wizard->standalone = valid ? QStringLiteral("no") : QStringLiteral("yes");
    }
    // Without a DTD's names, the list stays empty and the root name has to be typed.
    if (wizard->elementName.isEmpty() || !cbDocType)
        return false;
    const QStringList choices = rootChoices(wizard->elementName, wizard->rootName);
    cbDocType->addItems(choices);
    if (choices.isEmpty())
        return false;
    // Selects the first choice, which rootChoices puts first as a root when there is one.
    cbDocType->setCurrentIndex(0);
    return true;
}

bool NewWizard::DoctypePage::stop()
{
    printLine(QStringLiteral("stop of DocType"));
    Orvex *o = NewWizard::orvex;
    const QString typed = cbDocType ? cbDocType->currentText().trimmed() : QString();
    // An empty text or one that is not an XML name is refused before anything else is checked.
    if (typed.isEmpty() || !Name::isXMLName(typed)) {
        printLine(QStringLiteral("DocType is null"));
        setErrorMsg(QStringLiteral("DocType is null"));
        Util::showMessageBox(o, message("orvex.msg.newwiz.docpage.doctype"), QStringLiteral("DOCTYPE"));
        return false;
    }
    const QString enc = cbEncoding ? cbEncoding->text().trimmed() : QString();
    if (!NewWizardText::isWritableEncoding(enc)) {
        setErrorMsg(enc);
        Util::showMessageBox(o, message("orvex.msg.newwiz.docpage.encoding", enc),
                             message("orvex.text.newwiz.docpage.encoding.refused.title"));
        return false;
    }
    // The description and the author go into a comment, as they are.
    const std::pair<QLineEdit *, const char *> commented[] = {{descFld, "orvex.text.newwiz.docpage.docinfo"},
                                                              {authorFld, "orvex.text.newwiz.docpage.authorinfo"}};
    // The description is checked before the author, and the first field refused ends the check.
    for (const auto &[field, label] : commented) {
        const NewWizardText::CommentRefusal refused =
            NewWizardText::commentRefusal(field ? field->text().trimmed() : QString());
        if (refused.fault == NewWizardText::COMMENT_OK)
            continue;
        const QString what = message(label);
        setErrorMsg(what);
        Util::showMessageBox(o,
                             refused.fault == NewWizardText::COMMENT_HYPHENS
                                 ? message("orvex.msg.newwiz.docpage.comment.hyphens", what)
                                 : message("orvex.msg.newwiz.docpage.comment.character", what, refused.detail),
                             what);
        return false;
    }
    // The fields are stored only after every check has passed; the read-back check below needs
    // them in values().
    wizard->docType = typed;
    printLine(QStringLiteral("DocType is (") + typed + u')');
    printLine(QStringLiteral("DocType is ") + typed);
    wizard->version = xmlVersion ? xmlVersion->text() : QStringLiteral("1.0");
    wizard->encoding = enc;
    wizard->desc = descFld ? descFld->text().trimmed() : QString();
    wizard->author = authorFld ? authorFld->text().trimmed() : QString();
    // The new text must read back from its file as it was written.
    if (!enc.isEmpty()) {
        // wizard->dtd is null when no DTD was read, as for a well-formed document.
        const NewWizardText::EncodingFault fault = wizard->values().readsBack(wizard->dtd.get(), Name::create(typed));
        if (fault != NewWizardText::ENCODING_OK) {
            setErrorMsg(enc);
            Util::showMessageBox(o,
                                 message(fault == NewWizardText::ENCODING_CHARACTERS
                                             ? "orvex.msg.newwiz.docpage.encoding.chars"
                                             : "orvex.msg.newwiz.docpage.encoding",
                                         enc),
                                 message("orvex.text.newwiz.docpage.encoding.refused.title"));
            return false;
        }
    }
    return true;
}

// --- Page 5 ---

NewWizard::CreateXMLPage::CreateXMLPage(NewWizard *w) : wizard(w) {}

void NewWizard::CreateXMLPage::createComponent()
{
    auto *controls = new QWidget;
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    // Both boxes start checked, which matches createTree being true in the constructor.
    createXML = new QCheckBox(message("orvex.text.newwiz.create.xml"));
    createTreeBox = new QCheckBox(message("orvex.text.newwiz.create.tree"));
    for (QCheckBox *b : {createXML, createTreeBox}) {
        b->setFont(OrvexFont::smallFont);
        b->setChecked(true);
        column->addWidget(b, 0, Qt::AlignLeft);
    }
    QObject::connect(createXML, &QCheckBox::clicked, this, [this] {
        printLine(QStringLiteral(" XML 문서 생성"));
        // The XML box cannot be cleared: every click checks it again.
        createXML->setChecked(true);
    });
    QObject::connect(createTreeBox, &QCheckBox::clicked, this, [this](bool on) {
        printLine(QStringLiteral(" Tree 생성"));
        wizard->createTree = on;
    });
    setComponent(makePage("orvex.text.newwiz.create.msg", controls));
}

bool NewWizard::CreateXMLPage::skip()
{
    return wizard->choice == EMPTY_DOCUMENT;
}

bool NewWizard::CreateXMLPage::isLast()
{
    // For a wizard-made document, Finish is enabled here; for an empty one, page 6 is where it
    // finishes.
    return wizard->choice != EMPTY_DOCUMENT;
}

bool NewWizard::CreateXMLPage::start()
{
    return !wizard->docType.isEmpty();
}

bool NewWizard::CreateXMLPage::stop()
{
    printLine(QStringLiteral("stop of first"));
    // After the file is made, the tree mode is shown only if a tree was wanted and the tree tab is
    // enabled in the state createNewFile left.
    createNewFile(wizard->docType);
    if (Orvex *o = NewWizard::orvex) {
        const bool treeShown = wizard->createTree && o->tpane && o->tpane->isTabEnabled(Editor::TREE_MODE);
        o->changeEditingMode(treeShown ? Editor::TREE_MODE : Editor::DOC_MODE);
    }
    return true;
}

void NewWizard::CreateXMLPage::templateDTD(const arbolex::DTD *dtd, Name *root, arbolex::XMLOutputStream &out)
{
    // Without a flag, a skeleton is written.
    templateDTD(dtd, root, out, true);
}

void NewWizard::CreateXMLPage::templateDTD(const arbolex::DTD *dtd, Name *root, arbolex::XMLOutputStream &out,
                                           bool skeleton)
{
    wizard->values().templateDTD(dtd, root, out, skeleton);
}

bool NewWizard::CreateXMLPage::createNewFile(const QString &docType)
{
    Orvex *o = NewWizard::orvex;
    if (!o)
        return false;
    QString file;
    // A valid document that gets a tree is first saved under a name chosen here, so its DTD can be
    // referred to relative to that file. With no name chosen, the DTD path is dropped and no tree
    // is built.
    if (wizard->choice == 2 && wizard->createTree) {
        file = wizard->fileMenu ? wizard->fileMenu->showFileDialog(FileMenu::SAVEAS) : QString();
        if (file.isEmpty()) {
            printError("DTD 파일을 저장해야 합니다");
            wizard->relDTDPath.clear();
            wizard->createTree = false;
        } else {
            // Both paths are made canonical. If either cannot be resolved, the relative path and
            // the tree are dropped.
            const QString base = canonicalPath(file);
            QString dtdFile;
            arbolex::localPathOf(wizard->urlDTD, dtdFile);
            const QString dtdPath = canonicalPath(dtdFile);
            if (base.isEmpty() || dtdPath.isEmpty()) {
                wizard->relDTDPath.clear();
                wizard->createTree = false;
            } else {
                wizard->relDTDPath = Util::makeBasePath(base, dtdPath);
            }
        }
    }

    // relDTDPath, set above, is part of values(), so the text is written only after it has been
    // decided.
    const QString text = wizard->values().write(wizard->dtd.get(), Name::create(docType));

    if (wizard->fileMenu)
        wizard->fileMenu->stopValidationOfReplaced();
    XMLDocument *record = o->xman->getTop();
    // The record is reset before the view receives the new text.
    record->initNewFile();
    if (TextCanvas *view = o->getMyEditor())
        view->setText(text);
    // The record takes the file's name once the file holds the text.
    bool saved = false;
    if (!file.isEmpty() && wizard->fileMenu) {
        // A failed save also drops the tree.
        saved = wizard->fileMenu->saveXMLDocument(FileMenu::DOCSAVE, Util::file2URL(file), false);
        if (!saved)
            wizard->createTree = false;
    }
    // Text that was not saved is marked as changed in the document mode.
    if (!saved)
        record->setUpdated(Editor::DOC_MODE, true);

    if (wizard->createTree && o->valMenu) {
        // The new text is parsed while the wizard waits; Cancel ends the parse
        // and the document stays text only.
        o->valMenu->parseXMLInScreen2([this](const std::function<void()> &parse, const arbolex::DocumentRef &doc) {
            wizard->runBusy(parse, [doc] { doc->requestStop(); });
        });
    } else
        o->setEnableTab(Editor::TREE_MODE, false);
    return true;
}

// --- Page 6 ---

NewWizard::LastEmptyPage::LastEmptyPage(NewWizard *w) : wizard(w) {}

void NewWizard::LastEmptyPage::createComponent()
{
    // A page with no controls, whose message uses the regular font.
    setComponent(makePage("orvex.text.newwiz.lastempty.msg", nullptr, false));
}

bool NewWizard::LastEmptyPage::isLast()
{
    return wizard->choice == EMPTY_DOCUMENT;
}

bool NewWizard::LastEmptyPage::stop()
{
    // Runs the same new-document steps as the file menu, or the fallback in newDocument.
    wizard->newDocument();
    return true;
}

// --- The root list's look ---

void NewWizard::ComboBoxCellRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? QColor(Qt::blue) : QColor(Qt::white));
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->setFont(OrvexFont::smallFont);
    // The leading space sets the text in from the left edge.
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, u' ' + index.data(Qt::DisplayRole).toString());
    painter->restore();
}
