/*
 * Builds the non-modal find dialog with five tab pages and turns what is entered there into
 * searches. On the three tree pages, find() takes the element selected in the TOC tree as the
 * start and gives a condition to the dialog's FindElement. showNext then selects the next hit in
 * the tree, or showAll lists every hit in the find result table. The string and replace pages
 * search the editor text through TextCanvas::find. Each page's From selector, together with
 * oldWhere, turns a search from the beginning into a search from the cursor once it has found
 * something, so repeated presses walk on through the text.
 */
#include "find/FindDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Editor.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "base/OrvexFont.h"
#include "editor/TextCanvas.h"
#include "find/FindElement.h"
#include "find/FindMenu.h"
#include "gui/FindResultTable.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"

using arbolex::Element;
using arbolex::ElementRef;

// Lays out one tab page: on the left, rows of label and input (fields), an options row below them
// and a stretch; on the right, a top-aligned column of buttons. The layouts belong to panel
// through the grid, and the Page object is only a local helper used while a page is built.
struct FindDialog::Page
{
    explicit Page(QWidget *panel) : panel(panel)
    {
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        left->setSpacing(4);
        fields = new QGridLayout;
        fields->setSpacing(2);
        options = new QHBoxLayout;
        options->setSpacing(4);
        left->addLayout(fields);
        left->addLayout(options);
        left->addStretch(1);
        buttons = new QVBoxLayout;
        buttons->setContentsMargins(3, 3, 3, 3);
        buttons->setSpacing(3);
        grid->addLayout(left, 0, 0);
        grid->addLayout(buttons, 0, 1, Qt::AlignTop);
    }

    // Puts the label in column 0 and the input in column 1 of the next free row; row counts the
    // rows used so far, and code that adds a layout spanning both columns advances it directly.
    void addRow(QWidget *label, QWidget *input)
    {
        fields->addWidget(label, row, 0);
        fields->addWidget(input, row, 1, Qt::AlignLeft);
        ++row;
    }

    QWidget *panel;
    QGridLayout *fields;
    QHBoxLayout *options;
    QVBoxLayout *buttons;
    int row = 0;
};

namespace {

// A blank label that only takes up space; pages use it for padding rows, so each page has as many
// rows as the attribute page.
QLabel *emptyLabel(QSize size)
{
    auto *l = new QLabel(QStringLiteral(" "));
    l->setMinimumSize(size);
    return l;
}

} // namespace

FindDialog::FindDialog(QWidget *frame, Orvex *o) : QDialog(frame), orvex(o)
{
    setWindowTitle(TITLE);
    setModal(false);
    m_findElement = std::make_unique<FindElement>();
    // A long tree search lets the screen be drawn; input waits for its end.
    m_findElement->setPause([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    // SetFixedSize makes the dialog take exactly its content's size hint, so the user cannot
    // resize it.
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(5, 5, 5, 5);
    content->setSizeConstraint(QLayout::SetFixedSize);

    // Each create call also fills the member widgets that find(), replaceNext and skipNext read
    // later, so these calls must come before any search can run.
    QWidget *stringPanel = createStringPanel();
    QWidget *elementPanel = createElementPanel();
    QWidget *otherPanel = createOtherPanel();
    QWidget *attributePanel = createAttributePanel();
    QWidget *replacePanel = createReplacePanel();

    // The order of the tabs is the page numbering used everywhere else: selectInitialValue,
    // getSelectedWhere and setSelectedWhere index arrays in this order, and find() and
    // stateChanged compare the tab index with FindMenu page numbers.
    tabbedPane = new QTabWidget(this);
    tabbedPane->setFont(OrvexFont::tabFont);
    tabbedPane->addTab(elementPanel, getResource(QStringLiteral("orvex.text.find.element")));
    tabbedPane->addTab(otherPanel, getResource(QStringLiteral("orvex.text.find.comp")));
    tabbedPane->addTab(attributePanel, getResource(QStringLiteral("orvex.text.find.attr")));
    tabbedPane->addTab(stringPanel, getResource(QStringLiteral("orvex.text.find.string")));
    tabbedPane->addTab(replacePanel, getResource(QStringLiteral("orvex.text.replace")));
    // The pages keep the dialog's own font; only the tabs take the tab font.
    for (int i = 0; i < tabbedPane->count(); ++i)
        tabbedPane->widget(i)->setFont(font());
    // Listening starts now: the page selected while the pages were added
    // was no change.
    connect(tabbedPane, &QTabWidget::currentChanged, this, &FindDialog::stateChanged);
    content->addWidget(tabbedPane);

    // The size has to be known first, because setLocation centres the dialog using width() and
    // height().
    adjustSize();
    setLocation();
}

FindDialog::~FindDialog()
{
    // Pages going away are no page changes.
    if (tabbedPane)
        disconnect(tabbedPane, nullptr, this, nullptr);
}

// Centres the dialog over the main frame, or over the parent widget when there is no Orvex. For
// example, a frame at x 100 that is 800 wide, with a dialog 300 wide, gives x = 100 + 400 − 150 =
// 350. When neither widget exists, the position is left unchanged.
void FindDialog::setLocation()
{
    QWidget *f = orvex ? orvex->getFrame() : parentWidget();
    if (!f)
        return;
    const QRect r = f->frameGeometry();
    move(r.x() + r.width() / 2 - width() / 2, r.y() + r.height() / 2 - height() / 2);
}

// When the page actually changes, stateChanged runs first: it focuses a field of its own and
// switches the editing mode. selectInitialValue then sets the focus last.
void FindDialog::showTab(int page)
{
    tabbedPane->setCurrentIndex(page);
    selectInitialValue(page);
}

void FindDialog::selectInitialValue(int page)
{
    // One field per page, in tab order; on the attribute page the focus goes to the attribute name
    // field, not the element field. Page numbers outside 0..4 are ignored.
    QLineEdit *fields[] = {elementFindElement, otherFindText, attrFindAttrName, stringFindText, replaceFindText};
    if (page >= 0 && page < 5)
        fields[page]->setFocus();
}

QString FindDialog::getResource(const QString &key) const
{
    return OrvexResource::getMessage(OrvexResource::FIND, key);
}

// Closing only hides the dialog, so its fields and options keep their settings for the next time
// it is shown.
void FindDialog::cancel()
{
    hide();
}

// Escape and the window's close button reach QDialog::reject, which is sent here, so they hide the
// dialog the same way the Cancel buttons do.
void FindDialog::reject()
{
    cancel();
}

void FindDialog::stateChanged(int index)
{
    // Gives the focus to a line edit found on the page that has just been shown.
    if (QWidget *page = tabbedPane->widget(index)) {
        if (auto *first = page->findChild<QLineEdit *>())
            first->setFocus();
    }
    if (!orvex)
        return;
    // This relies on the three tree pages coming first, both in the tab order and in FindMenu's
    // page numbers: tree pages switch the editor to tree mode, and the text pages switch it to
    // document mode.
    if (index <= FindMenu::FINDATTRIBUTE)
        orvex->changeEditingMode(Editor::TREE_MODE, true);
    else
        orvex->changeEditingMode(Editor::DOC_MODE);
}

// The selector's current index is returned as the where value itself. A page outside 0..4 reads as
// FROM_CURSOR.
int FindDialog::getSelectedWhere(int page) const
{
    const QComboBox *selectors[] = {elementWhere, otherWhere, attrWhere, stringWhere, replaceWhere};
    if (page < 0 || page >= 5)
        return FindMenu::FROM_CURSOR;
    return selectors[page]->currentIndex();
}

// When the index changes on the string or replace page, the selector's change signal also resets
// oldWhere. Pages outside 0..4 are ignored.
void FindDialog::setSelectedWhere(int page, int index)
{
    QComboBox *selectors[] = {elementWhere, otherWhere, attrWhere, stringWhere, replaceWhere};
    if (page >= 0 && page < 5)
        selectors[page]->setCurrentIndex(index);
}

// --- Pages ---

QLabel *FindDialog::fieldLabel(const QString &key)
{
    // Every label gets the same minimum size, dName, so the input column lines up across all rows
    // and pages.
    auto *l = new QLabel(getResource(key));
    l->setMinimumSize(dName);
    return l;
}

QLineEdit *FindDialog::textField()
{
    auto *f = new QLineEdit;
    const QFontMetrics fm(f->font());
    // The width is measured in 'm' characters of the field's own font plus 8 pixels; if
    // FIELD_COLUMNS were 20 and an 'm' were 9 px wide, the field would be 188 px.
    f->setFixedWidth(FIELD_COLUMNS * fm.horizontalAdvance(QLatin1Char('m')) + 8);
    return f;
}

QComboBox *FindDialog::whereSelector()
{
    auto *c = new QComboBox;
    // The items are added in the order of FindMenu's where values, from the cursor first and then
    // from the beginning, because getSelectedWhere hands back the item index as the value.
    c->addItem(getResource(QStringLiteral("orvex.text.find.from.cursor")));
    c->addItem(getResource(QStringLiteral("orvex.text.find.from.begin")));
    c->setCurrentIndex(FindMenu::FROM_CURSOR);
    c->setFixedWidth(SELECTOR_SIZE.width());
    c->setMinimumHeight(SELECTOR_SIZE.height());
    return c;
}

QCheckBox *FindDialog::option(const QString &key, QChar mnemonic, bool checked)
{
    auto *b = new QCheckBox(Editor::menuText(getResource(key), mnemonic));
    b->setChecked(checked);
    b->setMinimumSize(dName);
    return b;
}

QPushButton *FindDialog::button(const QString &key, QChar mnemonic)
{
    auto *b = new QPushButton(Editor::menuText(getResource(key), mnemonic));
    // Enter belongs to the text fields, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFixedWidth(BUTTON_SIZE.width());
    b->setMinimumHeight(BUTTON_SIZE.height());
    return b;
}

// Next runs one search, All fills the result table (only when withAll is set) and Cancel hides the
// dialog. The string page passes false, so it has no All button.
void FindDialog::addFindButtons(Page &page, bool withAll)
{
    QPushButton *next = button(QStringLiteral("orvex.text.find.next"), u'N');
    connect(next, &QPushButton::clicked, this, [this] { find(false); });
    page.buttons->addWidget(next);
    if (withAll) {
        QPushButton *all = button(QStringLiteral("orvex.text.find.all"), u'A');
        connect(all, &QPushButton::clicked, this, [this] { find(true); });
        page.buttons->addWidget(all);
    }
    QPushButton *close = button(QStringLiteral("orvex.text.cancel"), u'C');
    connect(close, &QPushButton::clicked, this, &FindDialog::cancel);
    page.buttons->addWidget(close);
}

void FindDialog::addDirection(Page &page, QRadioButton *&up, QRadioButton *&down)
{
    // A QButtonGroup makes Up and Down exclusive. Down starts checked, so searches run downwards
    // until Up is picked. The two buttons are handed back to the caller through the references.
    auto *box = new QGroupBox(getResource(QStringLiteral("orvex.text.find.dir")));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    up = new QRadioButton(Editor::menuText(getResource(QStringLiteral("orvex.text.find.dir.up")), u'U'));
    down = new QRadioButton(Editor::menuText(getResource(QStringLiteral("orvex.text.find.dir.down")), u'D'));
    auto *group = new QButtonGroup(box);
    group->addButton(up);
    group->addButton(down);
    down->setChecked(true);
    row->addWidget(up);
    row->addWidget(down);
    page.options->addWidget(box);
}

QWidget *FindDialog::createElementPanel()
{
    Page page(new QWidget);
    elementFindElement = textField();
    elementFindText = textField();
    elementWhere = whereSelector();
    QLabel *textLabel = fieldLabel(QStringLiteral("orvex.text.find.text"));
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.findelement")), elementFindElement);
    page.addRow(textLabel, elementFindText);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.from")), elementWhere);
    // A padding row, which brings this page to four rows like the attribute page.
    page.addRow(emptyLabel(dName), emptyLabel(dName));

    elementCaseSensitive = option(QStringLiteral("orvex.text.find.case"), u'M', false);
    elementWithContent = option(QStringLiteral("orvex.text.find.with.content"), u'W', true);
    // Unchecking With content greys out the text field and its label, and find() then passes an
    // empty QString instead of the field's text.
    connect(elementWithContent, &QCheckBox::toggled, this, [this, textLabel](bool on) {
        elementFindText->setEnabled(on);
        textLabel->setEnabled(on);
    });
    page.options->addWidget(elementCaseSensitive);
    page.options->addWidget(elementWithContent);
    addDirection(page, elementUp, elementDown);

    addFindButtons(page, true);

    // Pressing Enter in the element field or the text field starts a search without a button
    // click.
    for (QLineEdit *f : {elementFindElement, elementFindText})
        connect(f, &QLineEdit::returnPressed, this, [this] { find(); });
    return page.panel;
}

QWidget *FindDialog::createOtherPanel()
{
    Page page(new QWidget);
    // Check boxes for node kinds. Their labels are plain literals, not looked up in the resources,
    // and KIND_SIZE keeps the three columns even.
    const auto kind = [](const char *text, QChar mnemonic, bool checked) {
        auto *b = new QCheckBox(Editor::menuText(QString::fromLatin1(text), mnemonic));
        b->setChecked(checked);
        b->setMinimumSize(KIND_SIZE);
        return b;
    };
    pcdata = kind("PCDATA", u'P', true);
    entity = kind("Entity", u'E', false);
    cdata = kind("CDATA", u'D', false);
    pi = kind("PI", u'I', false);
    comment = kind("Comment", u'O', false);
    // A grid of two rows by three columns, with a blank cell to complete the second row. It spans
    // both field columns of a single row, which is why row is advanced by hand.
    auto *kinds = new QGridLayout;
    kinds->setSpacing(2);
    kinds->addWidget(pcdata, 0, 0);
    kinds->addWidget(entity, 0, 1);
    kinds->addWidget(cdata, 0, 2);
    kinds->addWidget(pi, 1, 0);
    kinds->addWidget(comment, 1, 1);
    kinds->addWidget(emptyLabel(KIND_SIZE), 1, 2);
    page.fields->addLayout(kinds, page.row++, 0, 1, 2);

    otherFindText = textField();
    otherWhere = whereSelector();
    QLabel *textLabel = fieldLabel(QStringLiteral("orvex.text.find.comp.text"));
    page.addRow(textLabel, otherFindText);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.from")), otherWhere);

    otherCaseSensitive = option(QStringLiteral("orvex.text.find.case"), u'M', false);
    otherWithContent = option(QStringLiteral("orvex.text.find.with.content"), u'W', true);
    // As on the element page, With content switches the text field and its label on and off.
    connect(otherWithContent, &QCheckBox::toggled, this, [this, textLabel](bool on) {
        otherFindText->setEnabled(on);
        textLabel->setEnabled(on);
    });
    page.options->addWidget(otherCaseSensitive);
    page.options->addWidget(otherWithContent);
    addDirection(page, otherUp, otherDown);

    addFindButtons(page, true);

    connect(otherFindText, &QLineEdit::returnPressed, this, [this] { find(); });
    return page.panel;
}

QWidget *FindDialog::createAttributePanel()
{
    Page page(new QWidget);
    attrFindElement = textField();
    attrFindAttrName = textField();
    attrFindAttrValue = textField();
    attrWhere = whereSelector();
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.findelement")), attrFindElement);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.attr.name")), attrFindAttrName);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.attr.value")), attrFindAttrValue);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.from")), attrWhere);

    attrCaseSensitive = option(QStringLiteral("orvex.text.find.case"), u'M', false);
    page.options->addWidget(attrCaseSensitive);
    addDirection(page, attrUp, attrDown);

    addFindButtons(page, true);

    // Enter searches from the element field and the value field; the attribute name field has no
    // Enter connection.
    for (QLineEdit *f : {attrFindElement, attrFindAttrValue})
        connect(f, &QLineEdit::returnPressed, this, [this] { find(); });
    return page.panel;
}

QWidget *FindDialog::createStringPanel()
{
    Page page(new QWidget);
    stringFindText = textField();
    stringWhere = whereSelector();
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.findstring")), stringFindText);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.from")), stringWhere);
    // Two padding rows bring this page to four rows as well.
    page.addRow(emptyLabel(dName), emptyLabel(dName));
    page.addRow(emptyLabel(dName), emptyLabel(dName));
    // Picking "From the cursor" ends a run of searches from the beginning.
    connect(stringWhere, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == FindMenu::FROM_CURSOR)
            oldWhere = FindMenu::FROM_CURSOR;
    });

    stringCaseSensitive = option(QStringLiteral("orvex.text.find.case"), u'M', false);
    page.options->addWidget(stringCaseSensitive);
    addDirection(page, stringUp, stringDown);

    // This page has no All button: a text search only steps from one match to the next.
    addFindButtons(page, false);

    connect(stringFindText, &QLineEdit::returnPressed, this, [this] { find(); });
    return page.panel;
}

QWidget *FindDialog::createReplacePanel()
{
    Page page(new QWidget);
    replaceFindText = textField();
    replaceText = textField();
    replaceWhere = whereSelector();
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.findstring")), replaceFindText);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.replace.string")), replaceText);
    page.addRow(fieldLabel(QStringLiteral("orvex.text.find.from")), replaceWhere);
    page.addRow(emptyLabel(dName), emptyLabel(dName));
    // As on the string page, choosing From the cursor ends the run of searches from the beginning
    // that pressWhere tracks in oldWhere.
    connect(replaceWhere, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == FindMenu::FROM_CURSOR)
            oldWhere = FindMenu::FROM_CURSOR;
    });

    replaceCaseSensitive = option(QStringLiteral("orvex.text.find.case"), u'M', false);
    page.options->addWidget(replaceCaseSensitive);
    addDirection(page, replaceUp, replaceDown);

    // Replace swaps the current match and then finds the next one; Skip finds the next one without
    // replacing anything.
    QPushButton *replace = button(QStringLiteral("orvex.text.replace.next"), u'R');
    QPushButton *skip = button(QStringLiteral("orvex.text.skip.next"), u'S');
    QPushButton *close = button(QStringLiteral("orvex.text.cancel"), u'C');
    connect(replace, &QPushButton::clicked, this, &FindDialog::replaceNext);
    connect(skip, &QPushButton::clicked, this, &FindDialog::skipNext);
    connect(close, &QPushButton::clicked, this, &FindDialog::cancel);
    page.buttons->addWidget(replace);
    page.buttons->addWidget(skip);
    page.buttons->addWidget(close);

    // Enter in the find text reaches find(), which does nothing here.
    connect(replaceFindText, &QLineEdit::returnPressed, this, [this] { find(); });
    return page.panel;
}

// --- Tree searches ---

void FindDialog::find(bool all)
{
    const int page = tabbedPane->currentIndex();
    // The string page only steps through the text, and all is ignored there because the page has
    // no All button.
    if (page == FindMenu::FINDSTRING) {
        if (!all)
            findString(stringFindText->text(), pressWhere(FindMenu::FINDSTRING), stringCaseSensitive->isChecked(),
                       stringUp->isChecked() ? FindMenu::UP : FindMenu::DOWN);
        return;
    }
    // Only the tree pages get past this point. The replace page falls out here, and so does a
    // press while a tree search is still running. m_searching blocks a second search that could
    // start from events the pause callback lets through.
    if (page > FindMenu::FINDATTRIBUTE || page < 0 || m_searching || !orvex)
        return;
    // Without a selection (as without a parsed document) nothing happens.
    Element *start = orvex->tocTree ? orvex->tocTree->getSelectedElement() : nullptr;
    if (!start || !orvex->getDocument())
        return;
    // Kept so that showNext can reset this page's selector after a hit found from the beginning.
    m_treePage = page;
    const int where = getSelectedWhere(page);
    switch (page) {
    case FindMenu::FINDELEMENT: {
        const QString name = elementFindElement->text();
        const QString text = elementWithContent->isChecked() ? elementFindText->text() : QString();
        const bool cs = elementCaseSensitive->isChecked();
        const int direction = elementUp->isChecked() ? FindMenu::UP : FindMenu::DOWN;
        if (all)
            findAll(start, name, text, where, cs, direction);
        else
            findElement(start, name, text, where, cs, direction);
        break;
    }
    case FindMenu::FINDOTHERELEMENT: {
        // The list holds the FindElement code of each checked kind, in this order; if nothing is
        // checked, an empty list is passed on unchanged.
        QList<int> kinds;
        if (pcdata->isChecked())
            kinds << FindElement::iPCDATA;
        if (cdata->isChecked())
            kinds << FindElement::iCDATA;
        if (entity->isChecked())
            kinds << FindElement::iENTITY;
        if (comment->isChecked())
            kinds << FindElement::iCOMMENT;
        if (pi->isChecked())
            kinds << FindElement::iPI;
        const QString text = otherWithContent->isChecked() ? otherFindText->text() : QString();
        const bool cs = otherCaseSensitive->isChecked();
        const int direction = otherUp->isChecked() ? FindMenu::UP : FindMenu::DOWN;
        if (all)
            findAll(start, kinds, text, where, cs, direction);
        else
            findElement(start, kinds, text, where, cs, direction);
        break;
    }
    case FindMenu::FINDATTRIBUTE: {
        const bool cs = attrCaseSensitive->isChecked();
        const int direction = attrUp->isChecked() ? FindMenu::UP : FindMenu::DOWN;
        if (all)
            findAll(start, attrFindElement->text(), attrFindAttrName->text(), attrFindAttrValue->text(), where, cs,
                    direction);
        else
            findElement(start, attrFindElement->text(), attrFindAttrName->text(), attrFindAttrValue->text(), where,
                        cs, direction);
        break;
    }
    }
}

// From the beginning means from the document root instead of the tree selection. Without a
// document the result is null, and every caller then returns without searching.
Element *FindDialog::startOf(Element *start, int where) const
{
    if (where != FindMenu::ENTIRE_DOCUMENT)
        return start;
    const arbolex::DocumentRef d = orvex ? orvex->getDocument() : arbolex::DocumentRef();
    return d ? d->getRoot() : nullptr;
}

// DOWN means forward, and any other direction means backward. The start element is tested only in
// a search from the beginning.
void FindDialog::configure(int where, bool caseSensitive, int direction)
{
    m_findElement->setCaseSensitive(caseSensitive);
    m_findElement->setForward(direction == FindMenu::DOWN);
    // From the beginning the root element is tested too.
    m_findElement->setStartIncluded(where == FindMenu::ENTIRE_DOCUMENT);
}

// Each findElement overload sets its own kind of condition on the shared FindElement, then the
// common options, and then shows one hit.
void FindDialog::findElement(Element *start, const QString &name, const QString &text, int where,
                             bool caseSensitive, int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, name, text);
    configure(where, caseSensitive, direction);
    showNext(where);
}

void FindDialog::findElement(Element *start, const QList<int> &kinds, const QString &text, int where,
                             bool caseSensitive, int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, kinds, text);
    configure(where, caseSensitive, direction);
    showNext(where);
}

void FindDialog::findElement(Element *start, const QString &name, const QString &attrName,
                             const QString &attrValue, int where, bool caseSensitive, int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, name, attrName, attrValue);
    configure(where, caseSensitive, direction);
    showNext(where);
}

// The findAll overloads do the same, but list every hit. Only the attribute search tells the
// result table that it holds attribute hits; the other two pass 0.
void FindDialog::findAll(Element *start, const QString &name, const QString &text, int where, bool caseSensitive,
                         int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, name, text);
    configure(where, caseSensitive, direction);
    showAll(0);
}

void FindDialog::findAll(Element *start, const QList<int> &kinds, const QString &text, int where,
                         bool caseSensitive, int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, kinds, text);
    configure(where, caseSensitive, direction);
    showAll(0);
}

void FindDialog::findAll(Element *start, const QString &name, const QString &attrName, const QString &attrValue,
                         int where, bool caseSensitive, int direction)
{
    if (!(start = startOf(start, where)))
        return;
    m_findElement->setCondition(start, name, attrName, attrValue);
    configure(where, caseSensitive, direction);
    showAll(FindResultTable::ATTRIBUTE_SEARCH);
}

void FindDialog::showNext(int where)
{
    // Without a TOC tree or its view there is nowhere to show a hit, so no search runs.
    TOCTree *toc = orvex->tocTree;
    QTreeView *tree = toc ? toc->getJTree() : nullptr;
    if (!tree)
        return;
    m_searching = true;
    ElementRef hit;
    QModelIndex path;
    // A node the tree does not show is passed over.
    while ((hit = m_findElement->find())) {
        path = toc->parseTreePathToJTreePath(hit.get());
        if (path.isValid())
            break;
    }
    m_searching = false;
    // The loop ends with an empty hit when FindElement runs out, which includes the case where
    // every remaining hit was hidden in the tree.
    if (!hit) {
        Util::showMessageBox(orvex, NO_MORE);
        return;
    }
    tree->setCurrentIndex(path);
    tree->scrollTo(path);
    // The hit is the selection now: the next press goes on from there.
    if (where == FindMenu::ENTIRE_DOCUMENT)
        setSelectedWhere(m_treePage, FindMenu::FROM_CURSOR);
}

void FindDialog::showAll(int kind)
{
    // The flag is held for the whole collection, because a long findAll can process events through
    // the pause callback.
    m_searching = true;
    const QList<ElementRef> hits = m_findElement->findAll();
    m_searching = false;
    // The status line shows the number of hits; when the result tab widget exists, it switches to
    // the find results.
    orvex->setStatus(QStringLiteral("orvex.status.find.element"), int(hits.size()));
    if (FindResultTable *table = orvex->getFindResultTable())
        table->setData(hits, kind);
    if (QTabWidget *results = orvex->tpResult)
        results->setCurrentIndex(Editor::FINDRESULT);
}

// --- Text searches ---

int FindDialog::pressWhere(int page)
{
    // Example with the selector on From the beginning. The first press stores ENTIRE_DOCUMENT in
    // oldWhere and searches from the top. The second press finds both values equal, sets the
    // selector back to From the cursor (its change signal also sets oldWhere to FROM_CURSOR) and
    // searches on from the caret. A press with From the cursor only stores that choice.
    const int choice = getSelectedWhere(page);
    if (choice == FindMenu::ENTIRE_DOCUMENT && oldWhere == FindMenu::ENTIRE_DOCUMENT) {
        // The second press in a row goes on from the hit.
        setSelectedWhere(page, FindMenu::FROM_CURSOR);
        return FindMenu::FROM_CURSOR;
    }
    oldWhere = choice;
    return choice;
}

// The where value goes to the editor view as the origin of the search. A failed search leaves
// WRAPPED on the status bar: Find Next and skipNext show nothing more, while replaceNext adds a
// message box.
bool FindDialog::findString(const QString &text, int where, bool caseSensitive, int direction)
{
    TextCanvas *view = orvex ? orvex->getMyEditor() : nullptr;
    if (!view)
        return false;
    const bool found = view->find(text, where, caseSensitive, direction);
    if (!found) {
        if (StatusBar *status = orvex->getStatusBar())
            status->setMessage(WRAPPED);
    }
    return found;
}

void FindDialog::replaceNext()
{
    const bool cs = replaceCaseSensitive->isChecked();
    const int direction = replaceUp->isChecked() ? FindMenu::UP : FindMenu::DOWN;
    const int where = pressWhere(FindMenu::REPLACESTRING);
    const QString findText = replaceFindText->text();
    const QString replacement = replaceText->text();
    TextCanvas *view = orvex ? orvex->getMyEditor() : nullptr;
    // Find text that is empty or only blanks does nothing, and so does a missing editor.
    // pressWhere has already run by then, so oldWhere and the selector may have changed anyway.
    if (findText.trimmed().isEmpty() || !view)
        return;
    // What the last search selected is replaced when it is the text
    // searched for, as typed.
    const QString selected = view->copy(false, false);
    // The selection is compared with the find text under the same case rule as the search itself;
    // an empty selection is never replaced.
    if (!selected.isEmpty() && selected.compare(findText, cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
        // hline and hcolumn are read before paste changes the caret.
        const TextModel::Caret &k = view->model().caret();
        const int line = k.hline;
        const int column = k.hcolumn;
        view->paste(replacement);
        if (where == FindMenu::FROM_CURSOR && direction == FindMenu::UP) {
            // Going up, the search goes on with occurrences that end before
            // the replacement, never inside it.
            int l = line;
            int c = column - int(findText.size());
            if (c < 0) {
                l = l > 0 ? l - 1 : view->getLineCount() - 1;
                c = int(view->getLine(l).size());
            }
            view->setPos(TextPosition(l, c));
        }
        // Going down the caret stands behind the replacement already.
    }
    // The next occurrence is searched for in every case, after a replacement or not; a failure
    // also shows NO_MORE in a message box.
    if (!findString(findText, where, cs, direction))
        Util::showMessageBox(orvex, NO_MORE);
}

void FindDialog::skipNext()
{
    // Shares pressWhere with replaceNext, so a run of searches from the beginning counts presses
    // of both buttons.
    const int where = pressWhere(FindMenu::REPLACESTRING);
    findString(replaceFindText->text(), where, replaceCaseSensitive->isChecked(),
               replaceUp->isChecked() ? FindMenu::UP : FindMenu::DOWN);
}
