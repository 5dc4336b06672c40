/*
 * Builds the modal dialog for inserting a new element or editing an element's attributes. An
 * attribute table sits above it, then, under WFC only, a name/value form with Insert and Delete
 * buttons, then, when inserting only, an optional text-content box. The constructors make or take
 * the element and fill the table. The buttons change the element and refresh the table. ok accepts
 * the dialog, while cancel and reject clear the element, so the caller reads the result with
 * getElement.
 */
#include "gui/InsertElementDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XmlChars.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "gui/AttributeTable.h"
#include "gui/ElementPlacement.h"

namespace {

QString message(const char *key)
{
    // Looks every shown string up as a message key, so no label text is fixed in this file.
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

// The open document's factory, or a new one when there is no document.
std::shared_ptr<arbolex::ElementFactory> factoryOf(Orvex *orvex)
{
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    if (doc && doc->getFactory())
        return doc->getFactory();
    return std::make_shared<ElementViewFactory>();
}

arbolex::ElementRef make(const std::shared_ptr<arbolex::ElementFactory> &factory, arbolex::Element *parent, int type,
                         arbolex::Name *tag, const QString &text)
{
    // An ElementViewFactory builds through createElement2, and any other factory through
    // createElement; both get the same arguments.
    if (auto *views = dynamic_cast<ElementViewFactory *>(factory.get()))
        return views->createElement2(parent, type, tag, text, 0, 0);
    return factory->createElement(parent, type, tag, text, 0, 0);
}

QPushButton *button(const char *key, QWidget *parent)
{
    auto *b = new QPushButton(message(key), parent);
    b->setFont(OrvexFont::smallFont);
    // Every button has the same fixed 88 by 21 size. autoDefault is off, so a focused button does
    // not take over as the dialog's default button.
    b->setFixedSize(88, 21);
    b->setAutoDefault(false);
    return b;
}

QWidget *panel(QWidget *parent = nullptr)
{
    auto *p = new QWidget(parent);
    // The panel fills its background with the button colour, so nested panels match the dialog's
    // own background.
    p->setBackgroundRole(QPalette::Button);
    p->setAutoFillBackground(true);
    return p;
}

} // namespace

InsertElementDialog::InsertElementDialog(QWidget *owner, Orvex *o, int c, arbolex::Name *tag,
                                         const QList<arbolex::AttDef> &attDefs)
    : QDialog(owner), constraint(c), editting(false), orvex(o)
{
    setModal(true);
    // The widgets must exist before the attribute table is set up below, because loadComponent
    // creates attributeTable.
    loadComponent();
    setLocation();
    attributeTable->setConstraint(constraint);
    // Under any constraint other than WFC or VC no element is made, so getElement returns none and
    // the fixed size is not set.
    if (constraint != WFC && constraint != VC)
        return;
    // Without a parsed document (after a memory reset) a new factory makes it.
    const auto factory = factoryOf(orvex);
    element = make(factory, nullptr, arbolex::Element::ELEMENT, tag, QString());
    // Only VC passes the attribute definitions. Under WFC the table gets none, and attributes are
    // added by hand through the name/value fields.
    attributeTable->setAttribute(element.get(), constraint == VC ? &attDefs : nullptr);
    if (constraint == VC) {
        const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
        const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
        // The content box is enabled only when the DTD declares the tag and its content model
        // allows text. With no document, no DTD, no tag or no declaration, the box stays as built.
        if (const arbolex::ElementDecl *decl = dtd && tag ? dtd->findElementDecl(tag) : nullptr)
            setContentUsable(decl->getContent().isTextAllowed());
    }
    setFixedSize(getPreferredSize());
}

InsertElementDialog::InsertElementDialog(QWidget *owner, Orvex *o, int c, bool edit, arbolex::Element *e,
                                         const QList<arbolex::AttDef> *defs)
    : QDialog(owner), constraint(c), editting(edit), orvex(o)
{
    setModal(true);
    loadComponent();
    setLocation();
    // The element edited is the one passed in: attribute changes land on it directly.
    element = e;
    attributeTable->setConstraint(constraint);
    // Updating is turned off here, but the insert constructor does not do this.
    attributeTable->setUpdating(false);
    if (constraint == WFC || constraint == VC)
        attributeTable->setAttribute(element.get(), constraint == VC ? defs : nullptr);
    resize(getPreferredSize());
}

InsertElementDialog::~InsertElementDialog() = default;

QSize InsertElementDialog::preferredSize(int constraint, bool editting)
{
    // Example: VC editing gives 430 by 250 and VC inserting 430 by 350. Any other constraint gives
    // 330 when editing and 430 when inserting; the extra height leaves room for the name/value
    // form.
    if (constraint == VC)
        return {WIDTH, editting ? 250 : 350};
    return {WIDTH, editting ? 330 : 430};
}

void InsertElementDialog::loadComponent()
{
    const bool wfc = constraint == WFC;

    // Header: picture and what to do.
    auto *header = panel();
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel(header);
    image->setPixmap(
        OrvexIcon::getImage(editting ? QStringLiteral("images/editAttribute.gif") : QStringLiteral("images/insertImage.gif")));
    image->setContentsMargins(0, 0, 10, 0);
    auto *intro = new QLabel(message(editting ? "orvex.text.edit.attribute.msg" : "orvex.text.insert.new.element.msg"),
                             header);
    intro->setWordWrap(true);
    intro->setFont(OrvexFont::smallFont);
    headerLayout->addWidget(image, 0, Qt::AlignTop);
    headerLayout->addWidget(intro, 1);

    attributeTable = new AttributeTable(orvex);

    auto *main = panel();
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(header);
    mainLayout->addWidget(attributeTable, 1);

    // Under any constraint but WFC, nameFld, valueFld, insertButton and deleteButton stay null.
    // addAttribute and the connections below check for that.
    if (wfc) {
        auto *form = panel();
        auto *grid = new QGridLayout(form);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *nameLabel = new QLabel(message("orvex.text.attr.h0"), form);
        auto *valueLabel = new QLabel(message("orvex.text.attr.h1"), form);
        for (QLabel *l : {nameLabel, valueLabel}) {
            l->setFont(OrvexFont::smallFont);
            l->setContentsMargins(0, 7, 0, 7);
        }
        nameFld = new QLineEdit(form);
        valueFld = new QLineEdit(form);
        grid->addWidget(nameLabel, 0, 0);
        grid->addWidget(nameFld, 0, 1);
        grid->addWidget(valueLabel, 1, 0);
        grid->addWidget(valueFld, 1, 1);
        grid->setColumnStretch(1, 1);
        insertButton = button("orvex.text.insert", form);
        deleteButton = button("orvex.text.delete", form);
        // When inserting, Insert and Delete sit in a row under the form. When editing they move to
        // the bottom bar beside OK and Cancel.
        if (!editting) {
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            row->addWidget(insertButton);
            row->addWidget(deleteButton);
            grid->addLayout(row, 2, 0, 1, 2);
        }
        mainLayout->addWidget(form);
    }

    auto *centre = new QGroupBox(message(editting ? "orvex.text.edit.attribute" : "orvex.text.insert.new.element"));
    centre->setFont(OrvexFont::smallFont);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(OrvexBorder::paddedBorder5.insets());
    centreLayout->addWidget(main, 1);

    // The content check box and area exist only when inserting. When editing they stay null, so
    // setContentUsable and setTextEditable return early.
    if (!editting) {
        auto *content = panel();
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, wfc ? 0 : 5, 0, 0);
        contentButton = new QCheckBox(message("orvex.text.element.content"), content);
        contentButton->setFont(OrvexFont::smallFont);
        // Only the content area is created under the other look and feel, and the default one is
        // restored straight after it.
        Util::toMetalLookAndFeel();
        contentArea = new QPlainTextEdit(content);
        Util::toDefaultLookAndFeel();
        contentArea->setMinimumSize(400, 60);
        // Minimum and maximum heights of 60 keep the content area at a fixed height, whatever the
        // dialog's size.
        contentArea->setMaximumHeight(60);
        contentLayout->addWidget(contentButton);
        contentLayout->addWidget(contentArea);
        centreLayout->addWidget(content);
    }

    auto *buttons = panel();
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(2, 2, 4, 2);
    buttonLayout->addStretch(1);
    if (editting && wfc) {
        buttonLayout->addWidget(insertButton);
        buttonLayout->addWidget(deleteButton);
    }
    okButton = button("orvex.text.ok", buttons);
    cancelButton = button("orvex.text.cancel", buttons);
    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OrvexBorder::paddedBorder2.insets());
    layout->addWidget(centre, 1);
    layout->addWidget(buttons);
    setBackgroundRole(QPalette::Button);

    connect(okButton, &QPushButton::clicked, this, &InsertElementDialog::ok);
    connect(cancelButton, &QPushButton::clicked, this, &InsertElementDialog::cancel);
    if (insertButton)
        connect(insertButton, &QPushButton::clicked, this, &InsertElementDialog::addAttribute);
    if (deleteButton)
        connect(deleteButton, &QPushButton::clicked, this, &InsertElementDialog::deleteAttribute);
    resize(getPreferredSize());
}

void InsertElementDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to OK each time the dialog is shown, not to the name field or the table.
    okButton->setFocus();
}

void InsertElementDialog::setLocation()
{
    Util::centerDialog(this);
}

void InsertElementDialog::setContentUsable(bool usable)
{
    if (!contentArea)
        return;
    contentArea->setEnabled(usable);
    QPalette pal = contentArea->palette();
    // A disabled area takes the dialog's button colour as its background, so it reads as unusable.
    // An enabled one is white.
    pal.setColor(QPalette::Base, usable ? QColor(Qt::white) : palette().color(QPalette::Button));
    contentArea->setPalette(pal);
}

void InsertElementDialog::setTextEditable(bool b)
{
    textEditable = b;
    // True only records the flag and re-enables nothing. False locks the area and its check box
    // for good.
    if (b || !contentArea)
        return;
    contentArea->setEnabled(false);
    contentArea->setReadOnly(true);
    contentButton->setEnabled(false);
    setContentUsable(false);
}

void InsertElementDialog::ok()
{
    // Text is added only when inserting, the box is ticked and the text is not blank. Spaces alone
    // add nothing, but kept text is used untrimmed.
    if (!editting && element && contentButton && contentButton->isChecked()) {
        const QString text = contentArea->toPlainText();
        if (!text.trimmed().isEmpty()) {
            // Text XML does not allow keeps the dialog open, the text as typed.
            if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(text)) {
                Util::showMessageBox(this,
                                     OrvexResource::getMessage(QStringLiteral("orvex.msg.insert.content.character"),
                                                               arbolex::characterCode(bad.code)),
                                     message("orvex.text.element.content"), 0);
                return;
            }
            // The text becomes a PCDATA node made with the new element as its parent, by the same
            // factory as the element.
            make(factoryOf(orvex), element.get(), arbolex::Element::PCDATA, nullptr, text);
        }
    }
    // Any cell edit still open in the attribute table is ended before the dialog closes.
    attributeTable->stopCellEditing();
    accept();
}

void InsertElementDialog::cancel()
{
    // Clearing the element is how the caller tells a cancel from OK: getElement then returns none.
    element = nullptr;
    QDialog::reject();
}

void InsertElementDialog::reject()
{
    // Escape and the window's close button come here, so they also clear the element.
    cancel();
}

void InsertElementDialog::addAttribute()
{
    if (!nameFld || !element)
        return;
    const QString title = message("orvex.text.insert.attribute");
    const QString name = nameFld->text().trimmed();
    const QString value = valueFld->text().trimmed();
    // The checks run in order: empty name, empty value, name not a valid XML name, value with a
    // character XML forbids. Only the first failure is reported, and the element is left
    // unchanged.
    if (name.isEmpty()) {
        Util::showMessageBox(this, message("orvex.text.edit.not.attribute.name"), title, 0);
        return;
    }
    if (value.isEmpty()) {
        Util::showMessageBox(this, message("orvex.text.edit.not.attribute.value"), title, 0);
        return;
    }
    if (!ElementPlacement::isXmlName(name)) {
        Util::showMessageBox(this, message("orvex.msg.attr.not.name"), title, 0);
        return;
    }
    if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(value)) {
        Util::showMessageBox(
            this, OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"), arbolex::characterCode(bad.code)),
            title, 0);
        return;
    }
    element->setAttribute(name, value);
    // The table is reloaded without definitions, so it lists the element's attributes as they now
    // stand.
    attributeTable->setAttribute(element.get(), nullptr);
}

void InsertElementDialog::deleteAttribute()
{
    if (!element)
        return;
    QItemSelectionModel *selection = attributeTable->getJTable()->selectionModel();
    const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    const arbolex::Attributes *list = element->getAttributeList();
    // Only the first selected row counts. With nothing selected, the row is -1 and the user is
    // told to pick one.
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0) {
        Util::showMessageBox(this, message("orvex.text.delete.not.attribute"), message("orvex.text.delete.attribute"), 0);
        return;
    }
    // A row past the end of the element's attribute list is ignored without a message.
    if (!list || row >= list->size())
        return;
    // The attribute at the same position in the element's list is removed by name, then the table
    // is reloaded.
    element->removeAttribute(list->get(row).getName());
    attributeTable->setAttribute(element.get(), nullptr);
}
