#pragma once

#include <QDialog>
#include <QList>

#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"

class AttributeTable;
class Orvex;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace arbolex {
class Name;
}

// The modal dialog in which a new element gets its attributes and,
// optionally, a first text content before it is inserted, and in which the
// attributes of an element are edited. It builds or changes the element
// only: the caller shows it, then takes the result with getElement (none
// when the user cancelled, pressed Escape or closed the window) and puts it
// into the document. Under WFC attributes are added by name and value and
// removed by row; under VC the table offers the declared attributes.
class InsertElementDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int WFC = 1;
    static constexpr int VC = 2;
    static constexpr int WIDTH = 430;
    static inline const QString INSERT_TITLE = QStringLiteral("Insert Element");
    static inline const QString EDIT_TITLE = QStringLiteral("Edit Attibute");

    // The insert form for an element named tag with the attribute
    // definitions of its declaration.
    InsertElementDialog(QWidget *owner, Orvex *orvex, int constraint, arbolex::Name *tag,
                        const QList<arbolex::AttDef> &attDefs);
    // The edit form for e (the caller passes a copy and copies the values
    // back); defs none when the DTD does not declare it.
    InsertElementDialog(QWidget *owner, Orvex *orvex, int constraint, bool editting, arbolex::Element *e,
                        const QList<arbolex::AttDef> *defs);
    ~InsertElementDialog() override;

    // 430 wide; high by constraint and use.
    static QSize preferredSize(int constraint, bool editting);
    QSize getPreferredSize() const { return preferredSize(constraint, editting); }
    QSize sizeHint() const override { return getPreferredSize(); }

    // false makes the content area and its check box unusable; true leaves
    // them as they are.
    void setTextEditable(bool b);
    bool isTextEditable() const { return textEditable; }
    arbolex::Element *getElement() const { return element.get(); }

    // The buttons' work.
    void ok();
    void cancel();
    void addAttribute();
    void deleteAttribute();
    // Centred on the screen.
    void setLocation();

    int getConstraint() const { return constraint; }
    bool isEditing() const { return editting; }
    AttributeTable *getAttributeTable() const { return attributeTable; }
    QLineEdit *getNameField() const { return nameFld; }
    QLineEdit *getValueField() const { return valueFld; }
    QPlainTextEdit *getContentArea() const { return contentArea; }
    QCheckBox *getContentButton() const { return contentButton; }
    QPushButton *getOkButton() const { return okButton; }
    QPushButton *getCancelButton() const { return cancelButton; }
    QPushButton *getInsertButton() const { return insertButton; }
    QPushButton *getDeleteButton() const { return deleteButton; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadComponent();
    // The element's content may hold text: the content area is usable.
    void setContentUsable(bool usable);

    int constraint;
    bool editting;
    Orvex *orvex;
    AttributeTable *attributeTable = nullptr;
    arbolex::ElementRef element;
    QLineEdit *nameFld = nullptr;
    QLineEdit *valueFld = nullptr;
    QPlainTextEdit *contentArea = nullptr;
    QCheckBox *contentButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *insertButton = nullptr;
    QPushButton *deleteButton = nullptr;
    bool textEditable = true;
};
