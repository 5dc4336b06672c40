#pragma once

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

class DTDElementTreeNode;

// Draws the rows of the DTD window's tree: the particle's icon (sequence,
// choice, repeated content, text, empty), the label in the bold DTD font
// for an element declared with attributes and in the plain one otherwise,
// always black; a selected row gets a black frame around its text filled
// light yellow.
class DTDTOCTreeCellRenderer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static inline const QColor selectedBackground{255, 241, 151};

    explicit DTDTOCTreeCellRenderer(QObject *parent = nullptr);
    ~DTDTOCTreeCellRenderer() override;

    // The icon of a particle: by its composite kind, then for a plain
    // particle by whether it has children and by its local name.
    static QIcon setDTDElementIcon(int composite, bool hasChildren, const QString &localName);
    // The icon of a node of the tree.
    static QIcon setDTDElementIcon(DTDElementTreeNode *node);
    // The tool tip of a node: the model text.
    static QString getToolTipText(const DTDElementTreeNode *node);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The last row drawn was selected.
    mutable bool selected = false;
};
