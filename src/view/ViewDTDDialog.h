#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "arbolex/om/Document.h"
#include "arbolex/parser/AttDef.h"

class DTDTOCTree;
class Editor;
class Orvex;
class QLabel;
class QTableView;

// The "View DTD" window: a DTD as a tree of element declarations, opened
// level by level from the document type, with the attribute definitions of
// the selected element in a table below. Closing it only hides it and
// unticks the View menu's "dtdTree" item.
class ViewDTDDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("View DTD");
    static inline const QString LABEL = QStringLiteral("DTD Tree : ");
    static inline const QString NO_LOCATION = QStringLiteral("NullPointerExceptin : ViewDTDDialog.setDTD()");
    static inline const QString BUILD_FAILED =
        QStringLiteral("NullPointerExceptin : ViewDTDDialog.setDTD() DTD 트리 생성");

    // The rows of the table: one attribute definition each, with its name,
    // default value and type.
    class AttributeTableModel : public QAbstractTableModel
    {
    public:
        explicit AttributeTableModel(ViewDTDDialog *owner);
        int rowCount(const QModelIndex &parent = QModelIndex()) const override;
        int columnCount(const QModelIndex &parent = QModelIndex()) const override;
        QVariant data(const QModelIndex &index, int role) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
        Qt::ItemFlags flags(const QModelIndex &index) const override;
        QString getValueAt(int row, int column) const;
        void reset();
        ViewDTDDialog *owner;
    };

    // owner: the main window, whose icon the window takes; editor: the main
    // panel.
    ViewDTDDialog(QWidget *owner, Editor *editor, const arbolex::DocumentRef &d = nullptr);
    ~ViewDTDDialog() override;

    // Shows the DTD of d that lies at url. False when url is shown already,
    // when url is empty and nothing is shown, or when the tree could not be
    // built (the window is then empty). The place is recorded only once the
    // tree is built. The window keeps only the DTD of d, never its tree.
    bool setDTD(const arbolex::DocumentRef &d, const QUrl &url);
    // The table shows attdefs; e is not used.
    void setAttribute(const arbolex::Element *e, const QList<arbolex::AttDef> &attdefs);
    // Empties the window.
    void clearTree();
    // Beside the main window, to its right, within the screen's right edge.
    void setLocation();
    void setURLDTD(const QUrl &url) { urlDTD = url; }
    QUrl getURLDTD() const { return urlDTD; }
    // Unticks the "dtdTree" item and hides the window.
    void close();
    // The window's place to the right of frame on a screen of that width.
    static QPoint placement(const QRect &frame, int screenWidth, int width);

    DTDTOCTree *getDTDTree() const { return dtdTree; }
    QTableView *getAttributeTable() const { return attributeTable; }
    QLabel *getContentLabel() const { return contentLabel; }
    const QList<arbolex::AttDef> &getAttDefs() const { return attdefs; }
    const arbolex::DocumentRef &getDocument() const { return d; }

    Orvex *orvex;
    QStringList headerNames{QStringLiteral("Attribute"), QStringLiteral("Default"), QStringLiteral("Type")};

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void loadComponent();

    arbolex::DocumentRef d;
    DTDTOCTree *dtdTree = nullptr;
    QUrl urlDTD;
    QLabel *contentLabel = nullptr;
    QTableView *attributeTable = nullptr;
    AttributeTableModel *m_tableModel = nullptr;
    QList<arbolex::AttDef> attdefs;
};
