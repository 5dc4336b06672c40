#include "validate/SubDocDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QThreadPool>
#include <QTreeView>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLInputScreen.h"
#include "arbolex/om/Attribute.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/Element.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/OrvexTextEditor.h"
#include "editor/TextCanvas.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/ListErrorBox.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <new>
#include <system_error>
#include <vector>

using namespace arbolex;

namespace {

// The lines of a text with the element's end tag joined to the last one:
// the edited text as the parse reads it, ending where the text ends (a line
// end the text ends with is an empty last line); the editor's own text is
// never changed.
class LinesWithEndTag : public TextLineSource
{
public:
    LinesWithEndTag(const TextLineSource &lines, const QString &endTag) : m_lines(lines), m_endTag(endTag) {}
    int size() const override { return std::max(m_lines.size(), 1); }
    QString getString(int i) const override
    {
        if (i + 1 < m_lines.size())
            return m_lines.getString(i);
        return (m_lines.size() ? m_lines.getString(m_lines.size() - 1) : QString()) + m_endTag;
    }

private:
    const TextLineSource &m_lines;
    QString m_endTag;
};

// Whether e is a node of the tree below d.
bool isIn(const Element *e, const Document *d)
{
    const Element *top = e;
    while (top && top->getParent())
        top = top->getParent();
    return d && top == d;
}

// Lets go of a subtree: on a pool thread when no node of it is held by
// anything but its parent (a large one takes a while to free), here
// otherwise.
void release(Ref<Element> e)
{
    if (!e || e->refCount() != 1)
        return;
    std::vector<const Element *> todo{e.get()};
    while (!todo.empty()) {
        const Element *n = todo.back();
        todo.pop_back();
        for (int i = 0, count = n->numElements(); i < count; ++i) {
            const Element *c = n->getChild(i);
            if (c->refCount() != 1)
                return;
            todo.push_back(c);
        }
    }
    QThreadPool::globalInstance()->start([keep = std::move(e)]() mutable { keep = nullptr; });
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFont(OrvexFont::smallFont);
    b->setFixedSize(88, 21);
    b->setAutoDefault(false);
    return b;
}

QLabel *smallLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(OrvexFont::smallFont);
    return l;
}

// w inside a panel with the shared bevel border, at least size big.
QWidget *bevelled(QWidget *w, const QSize &size, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    OrvexBorder::bevelBorder.install(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(OrvexBorder::bevelBorder.insets());
    layout->addWidget(w);
    panel->setMinimumSize(size);
    return panel;
}

} // namespace

// --- The error list ---

SubDocDialog::ListError::ListError(SubDocDialog *o) : QListWidget(o), owner(o)
{
    setFont(OrvexFont::listErrorFont);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(255, 241, 151));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(pal);
}

void SubDocDialog::ListError::setErrorMsg(const QList<arbolex::ErrorMsg> &messages)
{
    clearLines();
    addErrorMsg(messages);
}

void SubDocDialog::ListError::addErrorMsg(const QList<arbolex::ErrorMsg> &messages)
{
    ErrorMsg = messages;
    addItems(ListErrorBox::rowsFor(messages));
    updateGeometry();
    update();
}

void SubDocDialog::ListError::showSuccessfulMessage()
{
    clearLines();
    // Nothing of an earlier failure stands behind the line.
    ErrorMsg.clear();
    addItem(SUCCESS);
}

void SubDocDialog::ListError::clearLines()
{
    QListWidget::clear();
}

QStringList SubDocDialog::ListError::rows() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void SubDocDialog::ListError::clickedRow(int i)
{
    if (i < 0 || i >= ErrorMsg.size()) {
        std::fputs("incorrect selection!\n", stderr);
        std::fflush(stderr);
        return;
    }
    const arbolex::ErrorMsg &m = ErrorMsg.at(i);
    std::printf("%s\n", qPrintable(m.toString()));
    std::fflush(stdout);
    TextCanvas *view = owner->getEditor();
    // An error in another file (an external entity the text reads): the
    // caret goes to the reference to it, and the status line names the file.
    if (m.getDocumentLine() > 0 && m.getDocumentColumn() > 0)
        view->setCaretPosition(m.getDocumentLine(), m.getDocumentColumn());
    const QString note = ListErrorBox::otherFileNote(m);
    if (!note.isNull())
        owner->status(note);
    view->activateWindow();
    view->setFocus();
}

void SubDocDialog::ListError::mousePressEvent(QMouseEvent *e)
{
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    // A click on a line that stands for no message (the success line, the
    // "Too many errors" line) does nothing.
    if (at.isValid() && at.row() < std::min(int(ErrorMsg.size()), ListErrorBox::MAX_ROWS))
        clickedRow(at.row());
}

// --- The window ---

SubDocDialog::SubDocDialog(QWidget *owner, Orvex *o) : QDialog(owner), orvex(o)
{
    setWindowTitle(TITLE);
    setModal(false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(2);

    auto *messagePanel = new QWidget(this);
    auto *grid = new QGridLayout(messagePanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->addWidget(smallLabel(QStringLiteral("Document Location : "), messagePanel), 0, 0);
    locationField = new QLineEdit(messagePanel);
    locationField->setReadOnly(true);
    locationField->setFont(OrvexFont::smallFont);
    locationField->setBackgroundRole(QPalette::Button);
    QPalette pal = locationField->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    locationField->setPalette(pal);
    locationField->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(locationField, 0, 1);
    grid->addWidget(smallLabel(QStringLiteral("Document Content : "), messagePanel), 1, 0, 1, 2,
                    Qt::AlignLeft | Qt::AlignTop);
    textEditor = new OrvexTextEditor(orvex, messagePanel);
    editor = textEditor->getEditor();
    // The text is not the document's: editing it marks nothing.
    editor->setMarksRecord(false);
    grid->addWidget(bevelled(textEditor, QSize(430, 180), messagePanel), 2, 0, 1, 2);
    grid->addWidget(smallLabel(QStringLiteral("Error List : "), messagePanel), 3, 0, 1, 2);
    listErrorBox = new ListError(this);
    QWidget *listPanel = bevelled(listErrorBox, QSize(430, 80), messagePanel);
    listPanel->setMaximumHeight(80);
    grid->addWidget(listPanel, 4, 0, 1, 2);
    grid->setRowStretch(2, 1);
    content->addWidget(messagePanel, 1);

    auto *buttonRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    validateButton = button(QStringLiteral("&Validate"), buttonRow);
    apply = button(QStringLiteral("&Apply"), buttonRow);
    apply->setToolTip(QStringLiteral("Apply to Structure"));
    apply->setEnabled(false);
    okButton = button(QStringLiteral("&OK"), buttonRow);
    cancelButton = button(QStringLiteral("&Cancel"), buttonRow);
    for (QPushButton *b : {validateButton, apply, okButton, cancelButton})
        buttons->addWidget(b);
    content->addWidget(buttonRow);

    connect(validateButton, &QPushButton::clicked, this, &SubDocDialog::validate);
    connect(apply, &QPushButton::clicked, this, &SubDocDialog::applyEdits);
    connect(okButton, &QPushButton::clicked, this, &SubDocDialog::ok);
    connect(cancelButton, &QPushButton::clicked, this, &SubDocDialog::closeDialog);
    connect(editor, &TextCanvas::edited, this, &SubDocDialog::edited);
    adjustSize();
}

SubDocDialog::~SubDocDialog() = default;

void SubDocDialog::setLocation()
{
    const QSize size(WIDTH, HEIGHT);
    QPoint topLeft;
    if (QMainWindow *frame = orvex ? orvex->getFrame() : nullptr) {
        const QRect f = frame->frameGeometry();
        topLeft = QPoint(f.x() + (f.width() - size.width()) / 2, f.y() + (f.height() - size.height()) / 2);
    }
    setFixedSize(size);
    move(QPoint(std::max(0, topLeft.x()), std::max(0, topLeft.y())));
}

quint64 SubDocDialog::textGeneration() const
{
    return editor->getLineMan().generation();
}

void SubDocDialog::setSubDocument(const QString &text)
{
    opening = true;
    // The line store keeps no line end after its last line: a content that
    // ends with one shows it as an empty last line, so that the text the
    // parse reads back is the content as it was. The line end added is
    // the one it ends with, so that a lone CR does not become half of a
    // CR LF pair.
    const bool endsWithLineEnd = text.endsWith(u'\n') || text.endsWith(u'\r');
    editor->setText(endsWithLineEnd ? text + text.back() : text);
    opening = false;
    listErrorBox->setErrorMsg({});
    applyPending = false;
    newSubDocRoot = nullptr;
    appliedGeneration = checkedGeneration = textGeneration();
    validGeneration = 0;
}

void SubDocDialog::setPath(const QModelIndex &path)
{
    pressedOK = false;
    forgetHostIds();
    TOCTree *tree = orvex ? orvex->tocTree : nullptr;
    const ElementTreeNode *node =
        path.isValid() && tree && path.model() == tree->getModel() ? tree->getModel()->nodeFromIndex(path) : nullptr;
    origSubDocRoot = node ? node->getElement() : nullptr;
    parentElement = origSubDocRoot ? origSubDocRoot->getParent() : nullptr;
    QString location = origSubDocRoot && origSubDocRoot->getTagName() ? origSubDocRoot->getTagName()->toString()
                                                                     : QString();
    // Up to the root element; the document itself is left out.
    for (const Element *e = parentElement.get(); e && e->getParent(); e = e->getParent())
        location = (e->getTagName() ? e->getTagName()->toString() : QString()) + QStringLiteral(" > ") + location;
    locationField->setText(u' ' + location);
    locationField->setCursorPosition(0);
    apply->setEnabled(false);
    editor->setCaretPosition(1, 1);
}

void SubDocDialog::status(const QString &text) const
{
    if (StatusBar *bar = orvex ? orvex->getStatusBar() : nullptr)
        bar->setMessage(text);
}

void SubDocDialog::edited()
{
    if (opening)
        return;
    // What waits to be applied is no longer the text shown.
    if (applyPending) {
        applyPending = false;
        apply->setEnabled(false);
        status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.validate.again")));
    }
}

bool SubDocDialog::hasUnappliedEdits() const
{
    return isVisible() && origSubDocRoot && textGeneration() != appliedGeneration;
}

bool SubDocDialog::stopsForUnappliedEdits()
{
    if (!hasUnappliedEdits())
        return false;
    raise();
    activateWindow();
    editor->setFocus();
    status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    return true;
}

bool SubDocDialog::parseSubDocument()
{
    applyPending = false;
    apply->setEnabled(false);
    const DocumentRef d = orvex ? orvex->getDocument() : nullptr;
    if (!d || !d->getRoot() || !origSubDocRoot || !origSubDocRoot->getTagName()) {
        status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.no.document")));
        return false;
    }
    if (!isIn(origSubDocRoot.get(), d.get())) {
        status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.element.gone")));
        return false;
    }
    const quint64 generation = textGeneration();
    checkedGeneration = generation;
    // The element an earlier validation built goes once this one is done:
    // let go of during the parse, its memory would be handed back while the
    // parse asks for more.
    Ref<Element> previous = std::move(newSubDocRoot);
    newSubDocRoot = nullptr;
    Ref<Element> built = cloneElement(origSubDocRoot.get());

    // The text with the element's end tag right after its last character,
    // and nothing after the end tag.
    const LineSnapshot lines = editor->snapshot();
    const LinesWithEndTag withEnd(lines, QStringLiteral("</") + built->getTagName()->toString() + u'>');
    XMLInputScreen in(withEnd, false);
    // The document's IDs outside the element, kept while the tree stays as
    // it is. When they are to be walked, a thread of their own walks them
    // while the text is parsed: the tree does not change meanwhile, since
    // this thread is in the parse, and the parse waits for them before it
    // uses them.
    XMLDocument *record = orvex->xman->getTop();
    const quint64 treeChanges = record->getChangeCount(Editor::TREE_MODE);
    bool idsKnown = hostIdsDocument == d.get() && hostIdsChanges == treeChanges;
    std::future<void> gathering;
    if (!idsKnown) {
        forgetHostIds();
        // Without a DTD no attribute is an ID: none to walk for.
        idsKnown = !d->getDTD();
        if (const std::shared_ptr<DTD> dtd = d->getDTD()) {
            try {
                gathering = std::async(std::launch::async, [this, dtd, root = d->getRoot(), left = origSubDocRoot.get()] {
                    Parser::collectIds(*dtd, root, left, hostIds);
                });
            } catch (const std::system_error &) {
                // No thread to be had: the parse walks the tree itself.
            }
        }
    }
    Parser parser;
    parser.setHostIds([&gathering, &idsKnown, this]() -> const QSet<QString> * {
        if (gathering.valid()) {
            gathering.get();
            idsKnown = true;
        }
        return idsKnown ? &hostIds : nullptr;
    });
    bool result = false;
    QList<arbolex::ErrorMsg> errors;
    try {
        if (d->getDTD())
            d->getDTD()->clear();
        parser.parseSubDocument(in, d->getFactory().get(), d->getDTD().get(), d->getRoot(), built.get(),
                                d->getSubDocumentFlag(), origSubDocRoot.get());
        errors = parser.getErrorMsg();
        result = errors.isEmpty();
    } catch (const ParseException &e) {
        // The text is not well-formed: said here, and the document and the
        // tree stay as they are.
        std::fprintf(stderr, "d.load() : %s\n", qPrintable(e.message()));
        std::fflush(stderr);
        status(QStringLiteral("d.load() : ") + e.message());
        errors = parser.getErrorMsg();
        if (errors.isEmpty())
            errors << arbolex::ErrorMsg(0, 0, e.message());
    } catch (const XMLException &e) {
        status(QStringLiteral("d.load() : ") + e.message());
        errors = parser.getErrorMsg();
        if (errors.isEmpty())
            errors << arbolex::ErrorMsg(0, 0, e.message());
    } catch (const std::bad_alloc &) {
        built = nullptr;
        const QString text = OrvexResource::getMessage(QStringLiteral("orvex.msg.parsing.outofmemory"));
        errors << arbolex::ErrorMsg(0, 0, text);
        status(text);
        orvex->setMessage(QStringLiteral("orvex.msg.parsing.outofmemory"));
    }
    // The walk is over before anything can change the tree again (a walk
    // that failed is done again next time).
    if (gathering.valid()) {
        try {
            gathering.get();
            idsKnown = true;
        } catch (...) {
        }
    }
    if (idsKnown) {
        hostIdsDocument = d.get();
        hostIdsChanges = treeChanges;
    } else {
        forgetHostIds();
    }
    release(std::move(previous));
    if (result) {
        newSubDocRoot = std::move(built);
        applyPending = true;
        validGeneration = generation;
        listErrorBox->showSuccessfulMessage();
        apply->setEnabled(true);
        status(SUCCESS);
    } else {
        release(std::move(built));
        setErrorMessage(errors);
    }
    return result;
}

void SubDocDialog::setErrorMessage(const QList<arbolex::ErrorMsg> &messages)
{
    if (messages.isEmpty())
        return;
    std::puts("Validation is failed!");
    std::fflush(stdout);
    listErrorBox->setErrorMsg(messages);
}

bool SubDocDialog::updateTOCTree(bool closeAfter)
{
    if (!applyPending || !newSubDocRoot) {
        if (closeAfter)
            closeDialog();
        return false;
    }
    const DocumentRef d = orvex ? orvex->getDocument() : nullptr;
    TOCTree *tree = orvex ? orvex->tocTree : nullptr;
    // The element is put in only where the document still holds the one
    // that was edited.
    if (!d || !tree || !isIn(origSubDocRoot.get(), d.get()) || origSubDocRoot->getParent() != parentElement.get()) {
        apply->setEnabled(false);
        applyPending = false;
        status(OrvexResource::getMessage(d ? QStringLiteral("orvex.msg.subdoc.element.gone")
                                        : QStringLiteral("orvex.msg.subdoc.no.document")));
        return false;
    }
    XMLDocument *record = orvex->xman->getTop();
    // The IDs outside the element stay what they are: the element alone changes.
    const bool idsKept = hostIdsDocument == d.get() && hostIdsChanges == record->getChangeCount(Editor::TREE_MODE);
    TOCTree::TOCTreeModel *model = tree->getModel();
    const QModelIndex at = tree->parseTreePathToJTreePath(origSubDocRoot.get());
    ElementTreeNode *node = at.isValid() ? model->nodeFromIndex(at) : nullptr;
    if (!node || !node->getParent()) {
        status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.element.gone")));
        return false;
    }
    Ref<Element> old = origSubDocRoot;
    const Ref<Element> replacement = newSubDocRoot;
    ElementTreeNode *parentNode = node->getParent();
    const int row = node->row();

    apply->setEnabled(false);
    applyPending = false;
    model->removeNodeFromParent(node);
    parentElement->addChild(replacement.get(), old.get());
    parentElement->removeChild(old.get());
    const ElementTreeNodeRef added(new ElementTreeNode(orvex, replacement.get()));
    model->insertNodeInto(added.get(), parentNode, row);
    if (ElementDialog *components = orvex->getElementDialog())
        components->changeLockElement(old.get(), replacement.get());
    record->setUpdated(Editor::TREE_MODE, true, true);

    const QModelIndex shown = tree->parseTreePathToJTreePath(replacement.get());
    if (shown.isValid()) {
        tree->getJTree()->setCurrentIndex(shown);
        tree->getJTree()->scrollTo(shown);
    }
    // A later Apply replaces the element just put in.
    origSubDocRoot = replacement;
    newSubDocRoot = nullptr;
    appliedGeneration = validGeneration;
    if (idsKept)
        hostIdsChanges = record->getChangeCount(Editor::TREE_MODE);
    else
        forgetHostIds();
    release(std::move(old));
    if (closeAfter)
        closeDialog();
    return true;
}

void SubDocDialog::validate()
{
    parseSubDocument();
}

void SubDocDialog::applyEdits()
{
    apply->setEnabled(false);
    updateTOCTree(false);
}

void SubDocDialog::ok()
{
    pressedOK = true;
    const quint64 now = textGeneration();
    if (applyPending && now == validGeneration) {
        updateTOCTree(true);
        return;
    }
    // Nothing typed since the opening, the last Apply or a failed
    // validation: the window closes, changing nothing.
    if (now == checkedGeneration || now == appliedGeneration) {
        closeDialog();
        return;
    }
    // Edits not yet validated: validated first, put in only when they pass.
    if (parseSubDocument())
        updateTOCTree(true);
}

void SubDocDialog::closeDialog()
{
    if (orvex) {
        if (ElementDialog *components = orvex->getElementDialog()) {
            components->removeLockElement();
            components->setValidMode(prevValidMode);
        }
    }
    applyPending = false;
    release(std::move(newSubDocRoot));
    newSubDocRoot = nullptr;
    forgetHostIds();
    hide();
}

void SubDocDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
    closeDialog();
}

void SubDocDialog::reject()
{
    closeDialog();
}

Ref<Element> SubDocDialog::cloneElement(const Element *e)
{
    if (!e)
        return {};
    ElementViewFactory factory;
    // An element's text is that of its children, which the copy does not
    // take (and setText changes nothing there): not worth gathering.
    const int type = e->getType();
    const bool ownText = type != Element::ELEMENT && type != Element::DOCUMENT;
    Ref<Element> copy = factory.createElement(nullptr, type, e->getTagName(), ownText ? e->getText() : QString(),
                                              e->getLine(), e->getColumn());
    if (const Attributes *list = e->getAttributeList()) {
        copy->reserveAttributes(list->size());
        for (const Attribute &a : *list)
            copy->setAttribute(a.getName(), a.getValue());
    }
    return copy;
}
