/*
 * Draws each row of the DTD tree from the DTDElementTreeNode carried in the model index: an icon
 * picked from the node's composite kind, then the node's label. sizeHint measures the same label
 * with the same font choice, so the width it asks for covers the icon, the gap and the drawn text.
 * A row whose node or element is missing is not painted and gets a zero size.
 */
#include "view/DTDTOCTreeCellRenderer.h"

#include <QApplication>
#include <QPainter>

#include "app/OrvexIcon.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "base/OrvexFont.h"
#include "view/DTDElementTreeNode.h"

namespace {

constexpr int ICON_TEXT_GAP = 4;
constexpr int ICON_SIZE = 16;

DTDElementTreeNode *nodeOf(const QModelIndex &index)
{
    // The tree model keeps the node as the index's internal pointer. An invalid index gives
    // nullptr, which paint and sizeHint both treat as nothing to draw.
    return index.isValid() ? static_cast<DTDElementTreeNode *>(index.internalPointer()) : nullptr;
}

} // namespace

DTDTOCTreeCellRenderer::DTDTOCTreeCellRenderer(QObject *parent) : QStyledItemDelegate(parent) {}

DTDTOCTreeCellRenderer::~DTDTOCTreeCellRenderer() = default;

QIcon DTDTOCTreeCellRenderer::setDTDElementIcon(int composite, bool hasChildren, const QString &localName)
{
    switch (composite) {
    case arbolex::Element::SEQUENCE:
        return OrvexIcon::dtdSequenceIcon;
    case arbolex::Element::CHOICE:
        return OrvexIcon::dtdOrIcon;
    // With children, a plain particle always gets the "more" icon. A childless one is judged by
    // its upper-cased name: "#PCDATA" gets the leaf icon and "EMPTY" gets the empty icon. PCDATA
    // is tested first.
    case arbolex::Element::NONE: {
        if (hasChildren)
            return OrvexIcon::dtdMoreIcon;
        const QString upper = localName.toUpper();
        if (upper.contains(QLatin1String("PCDATA")))
            return OrvexIcon::dtdLeafIcon;
        if (upper.contains(QLatin1String("EMPTY")))
            return OrvexIcon::dtdEmptyIcon;
        return OrvexIcon::dtdMoreIcon;
    }
    // Any other kind gets a null icon, so paint draws no icon and starts the text at the cell's
    // left edge.
    default:
        return QIcon();
    }
}

QIcon DTDTOCTreeCellRenderer::setDTDElementIcon(DTDElementTreeNode *node)
{
    if (!node || !node->getElement())
        return QIcon();
    const arbolex::Element *e = node->getElement();
    const QString local = e->getTagName() ? e->getTagName()->getName() : QString();
    return setDTDElementIcon(node->getComposite(), !node->isLeaf(), local);
}

QString DTDTOCTreeCellRenderer::getToolTipText(const DTDElementTreeNode *node)
{
    return node ? node->getElementContent() : QString();
}

void DTDTOCTreeCellRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    DTDElementTreeNode *node = nodeOf(index);
    if (!node || !node->getElement())
        return;
    // Stored in the mutable member, so it records the selection state of the row painted last.
    selected = option.state.testFlag(QStyle::State_Selected);
    const QString text = node->toString();
    const QIcon icon = setDTDElementIcon(node);
    const QRect r = option.rect;

    // save and restore keep this row's pen and font from carrying over into the view's other
    // painting.
    painter->save();
    int x0 = -1;
    if (!icon.isNull())
        x0 = ICON_TEXT_GAP + ICON_SIZE;
    const QColor fill = selected ? selectedBackground : option.palette.color(QPalette::Base);
    if (!text.isEmpty()) {
        // With an icon, x0 is 20, so in a cell starting at x 0 the fill starts at x 18 and the
        // icon area is left unfilled.
        const QRect textArea(r.left() + x0 - 2, r.top() + 1, r.width() - x0 + 1, r.height() - 2);
        painter->fillRect(textArea, fill);
    } else {
        painter->fillRect(QRect(r.left() - 1, r.top(), r.width() - 1, r.height() - 1), fill);
    }
    if (selected) {
        painter->setPen(Qt::black);
        painter->drawRect(QRect(r.left() + x0 - 3, r.top(), r.width() - x0 + 2, r.height() - 1));
    }
    if (!icon.isNull()) {
        const QRect iconRect(r.left(), r.top() + (r.height() - ICON_SIZE) / 2, ICON_SIZE, ICON_SIZE);
        icon.paint(painter, iconRect);
    }
    // The font choice matches sizeHint's, so the measured width and the drawn width come from the
    // same font.
    painter->setFont(node->hasAttributes() ? OrvexFont::dtdBoldFont : OrvexFont::dtdTreeFont);
    painter->setPen(Qt::black);
    const int textLeft = r.left() + (icon.isNull() ? 0 : ICON_SIZE + ICON_TEXT_GAP);
    painter->drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    painter->restore();
}

QSize DTDTOCTreeCellRenderer::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    DTDElementTreeNode *node = nodeOf(index);
    if (!node || !node->getElement())
        return {0, 0};
    const QFontMetrics fm(node->hasAttributes() ? OrvexFont::dtdBoldFont : OrvexFont::dtdTreeFont);
    // A label 60 px wide gives 16 + 4 + 60 + 4 = 84 px. The height is at least 18, so the 16 px
    // icon fits.
    const int width = ICON_SIZE + ICON_TEXT_GAP + fm.horizontalAdvance(node->toString()) + 4;
    return {width, std::max(ICON_SIZE + 2, fm.height() + 2)};
}
