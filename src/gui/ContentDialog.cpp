/*
 * The Interaction Manager: a non-modal dialog with four tabs (attributes, text content, find
 * results, validation errors). It publishes these parts in the Editor's fields so other code can
 * reach them, and clears those fields again in its destructor. The text tab edits one node chosen
 * by setContentNode. Its text is committed when the area loses the focus, on Ctrl+Enter, or when
 * the user leaves that tab. commit checks the text against the node's kind and refuses it with a
 * message when the node cannot hold it. Otherwise it stores the text and marks the document's tree
 * as changed. Closing only hides the window.
 */
#include "gui/ContentDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Editor.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/XmlChars.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "gui/AttributeTable.h"
#include "gui/ElementDialog.h"
#include "gui/FindResultTable.h"
#include "gui/ListErrorBox.h"

#include "gui/TOCTree.h"

#include <cstdio>

namespace {

QString message(const char *key)
{
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

// A panel in the control colour with the compound border around one part.
QWidget *borderedPanel(QWidget *content)
{
    auto *panel = new QWidget;
    panel->setBackgroundRole(QPalette::Button);
    panel->setAutoFillBackground(true);
    OrvexBorder::compoundBorder.install(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(OrvexBorder::compoundBorder.insets());
    layout->addWidget(content);
    return panel;
}

// The document that node belongs to, if any.
const arbolex::Element *documentOf(const arbolex::Element *node)
{
    // This walks parent links to the root; a node cut off from its document ends at a root that is
    // not DOCUMENT and gives null.
    const arbolex::Element *top = node;
    while (top && top->getParent())
        top = top->getParent();
    return top && top->getType() == arbolex::Element::DOCUMENT ? top : nullptr;
}

} // namespace

ContentDialog::PcdataContentAction::PcdataContentAction(ContentDialog *o)
    : Action(QStringLiteral("Ctrl+Enter"), o), owner(o)
{
}

void ContentDialog::PcdataContentAction::actionPerformed(const QString &)
{
    // The command commits with messages shown, unlike the quiet commits made on a focus loss or a
    // tab change.
    owner->setContent();
}

QRect ContentDialog::placement(const QRect &frame, int screenHeight, int width)
{
    // Example with HEIGHT 200 on a 768-pixel screen: a frame at y 50 and height 600 gives y 650;
    // 850 exceeds 768, so y becomes 568 and the window stays on screen.
    int y = frame.y() + frame.height();
    if (y + HEIGHT > screenHeight)
        y = screenHeight - HEIGHT;
    return {frame.x(), y, width, HEIGHT};
}

ContentDialog::ContentDialog(QWidget *frame, Editor *editor) : QDialog(frame), orvex(editor), m_editor(editor)
{
    setWindowTitle(TITLE);
    setModal(false);
    loadComponent();
    adjustSize();
}

ContentDialog::~ContentDialog()
{
    // Tabs and parts going away are no user actions: nothing they emit while
    // the window is taken apart reaches it, nor its content command.
    for (QObject *part : findChildren<QObject *>()) {
        part->disconnect(this);
        if (pcdataAction)
            part->disconnect(pcdataAction);
    }
    // The parts go with the window: the panel no longer reaches them.
    if (Editor *e = m_editor) {
        // The area filters its events through this dialog; removing the filter keeps a focus-out
        // during child deletion from calling back into the partly destroyed dialog.
        if (e->pcdataContent)
            e->pcdataContent->removeEventFilter(this);
        e->tpResult = nullptr;
        e->attrTable = nullptr;
        e->pcdataContent = nullptr;
        e->findResultTable = nullptr;
        e->ErrorBox = nullptr;
        e->listErrorBox = nullptr;
        if (e->contentDialog == this)
            e->contentDialog = nullptr;
    }
}

QSize ContentDialog::getPreferredSize() const
{
    return {Editor::orvexWidth, HEIGHT};
}

void ContentDialog::loadComponent()
{
    Editor::setProgressText(QStringLiteral("Creating Interaction Manager"));

    auto *tabs = new QTabWidget;
    orvex->tpResult = tabs;
    tabs->setTabPosition(QTabWidget::North);
    tabs->setBackgroundRole(QPalette::Button);
    // A tab change is caught here so that text typed in the content tab is committed before
    // another tab shows.
    connect(tabs, &QTabWidget::currentChanged, this, &ContentDialog::stateChanged);

    auto *errors = new ListErrorBox(orvex, this);
    orvex->ErrorBox = errors;
    orvex->listErrorBox = errors->getJComponent();
    orvex->listErrorBox->setFont(OrvexFont::smallFont);
    if (auto *frame = qobject_cast<QFrame *>(orvex->listErrorBox))
        frame->setFrameShape(QFrame::NoFrame);
    errors->getList()->setFont(OrvexFont::listErrorFont);
    QWidget *errorPanel = borderedPanel(orvex->listErrorBox);

    // Tabs are inserted in the order of Editor's index constants, so each index lands where the
    // tool-tips and stateChanged expect it.
    tabs->insertTab(Editor::ATTRIBUTE, buildAttributeTab(), message("orvex.text.ed.result.attr"));

    auto *content = new QPlainTextEdit;
    orvex->pcdataContent = content;
    content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    content->document()->setDocumentMargin(2);
    content->setFont(OrvexFont::pcdataFont);
    content->setFrameShape(QFrame::NoFrame);
    // The dialog watches the area's events so it can commit the text when the area loses the
    // focus.
    content->installEventFilter(this);
    pcdataAction = new PcdataContentAction(this);
    // Ctrl with Return or with the keypad Enter commits; WidgetShortcut limits both to when the
    // text area has the focus.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, content, nullptr, nullptr, Qt::WidgetShortcut);
        // The connection's context is pcdataAction, so the shortcut stops reaching it once the
        // action is gone.
        connect(shortcut, &QShortcut::activated, pcdataAction, [this] { pcdataAction->trigger(pcdataAction->getName()); });
    }
    Util::toMetalLookAndFeel();
    QWidget *contentPanel = borderedPanel(content);
    Util::toDefaultLookAndFeel();
    tabs->insertTab(Editor::PCDATACONTENT, contentPanel, message("orvex.text.ed.result.content"));

    auto *found = new FindResultTable(orvex);
    orvex->findResultTable = found;
    tabs->insertTab(Editor::FINDRESULT, found, message("orvex.text.ed.result.find"));

    tabs->tabBar()->setFont(OrvexFont::tabFont);
    tabs->insertTab(Editor::VALIDATION, errorPanel, message("orvex.text.ed.result.val"));

    tabs->setTabToolTip(Editor::ATTRIBUTE, message("orvex.text.ed.result.attr.tooltip"));
    tabs->setTabToolTip(Editor::PCDATACONTENT, message("orvex.text.ed.result.content.tooltip"));
    tabs->setTabToolTip(Editor::FINDRESULT, message("orvex.text.ed.result.find.tooltip"));
    tabs->setTabToolTip(Editor::VALIDATION, message("orvex.text.ed.result.val.tooltip"));

    auto *outer = new QWidget;
    outer->setBackgroundRole(QPalette::Button);
    outer->setAutoFillBackground(true);
    OrvexBorder::bevelBorder.install(outer);
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(OrvexBorder::bevelBorder.insets());
    outerLayout->addWidget(tabs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outer);
    // The starting tab, or 0 when there is none, is recorded so the first tab change knows which
    // tab it left.
    fromMode = tabs->currentIndex() < 0 ? 0 : tabs->currentIndex();
}

QWidget *ContentDialog::buildAttributeTab()
{
    auto *table = new AttributeTable(orvex);
    orvex->attrTable = table;
    attributes = table->getJTable();
    return table;
}

void ContentDialog::setLocation()
{
    QWidget *frame = orvex ? static_cast<QWidget *>(orvex->getFrame()) : nullptr;
    const QRect frameRect = frame ? frame->frameGeometry() : QRect();
    QScreen *screen = frame && frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    // Without any screen, this height makes the clamp put the window's top at the frame's bottom
    // row.
    const int screenHeight = screen ? screen->geometry().height() : frameRect.bottom() + HEIGHT;
    const QRect r = placement(frameRect, screenHeight, Editor::orvexWidth);
    resize(r.size());
    move(r.topLeft());
    std::printf("Orvex Width = %d\n", Editor::orvexWidth);
    std::printf("Content Dialog = %d, %d\n", r.x(), r.y());
    std::fflush(stdout);
}

void ContentDialog::setEnableTab(bool enable)
{
    if (attributes)
        attributes->setEnabled(enable);
}

void ContentDialog::stateChanged(int index)
{
    // Leaving the content tab commits quietly, with no message when no node is selected.
    if (fromMode == Editor::PCDATACONTENT)
        setContent(false);
    fromMode = index;
}

void ContentDialog::setContentNode(arbolex::Element *node)
{
    contentNode = node;
}

QString ContentDialog::contentText() const
{
    if (!orvex || !orvex->pcdataContent)
        return QString();
    // Raw: non-breaking spaces stay what they are; paragraph breaks are line feeds.
    QString text = orvex->pcdataContent->document()->toRawText();
    // The document's raw text separates blocks with U+2029; turning those into line feeds keeps
    // line breaks as the node stores them.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

arbolex::Element *ContentDialog::shownNode() const
{
    XMLDocument *record = orvex && orvex->xman ? orvex->xman->getTop() : nullptr;
    const arbolex::DocumentRef doc = record ? record->getDocument() : nullptr;
    // The node the area shows, while it still belongs to the open document.
    if (contentNode && doc && documentOf(contentNode.get()) == doc.get())
        return contentNode.get();
    return nullptr;
}

arbolex::Element *ContentDialog::targetNode() const
{
    // The node the area shows comes first; only when it is unset or has left the open document
    // does the tree's selection get the text.
    if (arbolex::Element *shown = shownNode())
        return shown;
    if (orvex && orvex->tocTree)
        return orvex->tocTree->getSelectedElement();
    return nullptr;
}

void ContentDialog::setContent(bool showMessages)
{
    const arbolex::ElementRef node(targetNode());
    if (!node) {
        if (showMessages)
            orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return;
    }
    commit(node.get());
}

void ContentDialog::commitShownContent()
{
    const arbolex::ElementRef node(shownNode());
    if (node)
        commit(node.get());
}

QString ContentDialog::contentOf(const arbolex::Element *node)
{
    if (!node)
        return QString();
    // The XML declaration is a PI whose content is shown as its parsed body written back out, not
    // as its raw text.
    return arbolex::DeclarationBody::isDeclaration(node) ? arbolex::DeclarationBody::of(node).toString()
                                                          : node->getText();
}

std::optional<arbolex::DeclarationBody> ContentDialog::declarationBody(const QString &typed)
{
    std::optional<arbolex::DeclarationBody> body = arbolex::DeclarationBody::read(typed);
    // A save writes the document in the encoding its declaration names.
    if (body && !body->encoding.isNull()
        && arbolex::EncodingTable::kindOf(body->encoding.toLatin1()) == arbolex::EncodingTable::Kind::Unknown)
        return std::nullopt;
    return body;
}

QString ContentDialog::refusal(const arbolex::Element *node, const QString &typed)
{
    if (!node)
        return QString();
    // Characters XML does not allow are checked first, for every node kind, and the message names
    // the first one found.
    if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(typed))
        return OrvexResource::getMessage(QStringLiteral("orvex.msg.el.text.character"),
                                         arbolex::characterCode(bad.code));
    switch (node->getType()) {
    case arbolex::Element::COMMENT:
        // A comment may not contain "--" or end with "-", since either would break the comment's
        // closing delimiter.
        if (typed.contains(QLatin1String("--")) || typed.endsWith(u'-'))
            return message("orvex.msg.el.comment.text");
        return QString();
    case arbolex::Element::PI:
        if (arbolex::DeclarationBody::isDeclaration(node))
            return declarationBody(typed) ? QString() : message("orvex.msg.el.xml.declaration");
        // "?>" inside the text would end the processing instruction early.
        if (typed.contains(QLatin1String("?>")))
            return message("orvex.msg.el.pi.text");
        return QString();
    default:
        return QString();
    }
}

void ContentDialog::commit(arbolex::Element *node)
{
    const QString text = contentText();
    const int type = node->getType();
    // Only these four kinds are checked against their current content; any other kind skips the
    // checks and returns at the switch's default without repainting anything.
    const bool textNode = type == arbolex::Element::PCDATA || type == arbolex::Element::CDATA
                          || type == arbolex::Element::COMMENT || type == arbolex::Element::PI;
    if (textNode && text != contentOf(node)) {
        // Text inside the element open in the sub-document editor is that
        // editor's to change: the pane shows the node's own text again.
        if (ElementDialog *components = orvex->getElementDialog(); components && components->refuseLocked(node)) {
            orvex->setPcdataContent(contentOf(node));
            return;
        }
        // Text the node cannot hold is refused and the node keeps its own.
        // The area shows that again before the message opens: the box takes
        // the focus, and the area losing it commits what it shows.
        if (const QString why = refusal(node, text); !why.isNull()) {
            orvex->setPcdataContent(contentOf(node));
            Util::showMessageBox(orvex, why);
            return;
        }
    }
    bool changed = false;
    switch (node->getType()) {
    case arbolex::Element::PCDATA:
    case arbolex::Element::CDATA:
        if (text != node->getText()) {
            node->setText(text);
            changed = true;
        }
        break;
    case arbolex::Element::PI:
        if (arbolex::DeclarationBody::isDeclaration(node)) {
            // An unchanged declaration stops here, before any parsing.
            if (text == contentOf(node))
                break;
            // Refused above unless it is a declaration in form.
            const std::optional<arbolex::DeclarationBody> body = declarationBody(text);
            // Changed text reaching this point passed refusal, so it parsed; it is applied only
            // when the parsed body differs from the node's.
            if (body && *body != arbolex::DeclarationBody::of(node)) {
                body->applyTo(node);
                changed = true;
            }
            break;
        }
        [[fallthrough]];
    case arbolex::Element::COMMENT:
        if (text != node->getText()) {
            // The text goes to the node's first child when it has one, otherwise to the node
            // itself.
            if (arbolex::Element *first = node->getChild(0))
                first->setText(text);
            else
                node->setText(text);
            changed = true;
        }
        break;
    default:
        return;
    }
    // For these kinds the tree is laid out and repainted whether or not anything changed; only a
    // real change marks the document updated in tree mode.
    if (orvex->tocTree) {
        if (QTreeView *tree = orvex->tocTree->getJTree()) {
            tree->doItemsLayout();
            tree->viewport()->update();
        }
    }
    if (changed)
        orvex->xman->getTop()->setUpdated(Editor::TREE_MODE, true);
}

void ContentDialog::reject()
{
    // Escape does not close the window.
}

void ContentDialog::closeEvent(QCloseEvent *event)
{
    if (orvex) {
        if (QAction *item = orvex->getCheckMenuItem(QStringLiteral("resultWindow")))
            item->setChecked(false);
    }
    // Ignoring the event keeps the dialog and its parts alive, and the menu's check item is
    // cleared so it shows the window as hidden.
    hide();
    event->ignore();
}

bool ContentDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Losing the focus from the text area commits quietly; the event still passes on to the base
    // filter.
    if (event->type() == QEvent::FocusOut && orvex && watched == orvex->pcdataContent)
        setContent(false);
    return QDialog::eventFilter(watched, event);
}
