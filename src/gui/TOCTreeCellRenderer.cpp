/*
 * Renders each row of the structure tree as a label. prepare fills the renderer's fields from the
 * row's node through getTreeCellRendererComponent, setElementIcon and getToolTipText; sizeHint
 * then measures those fields, and paint draws them. Both measuring and drawing go through
 * layoutCompoundLabel, which splits the text at line breaks, caps the line count, clips over-wide
 * text with "..." and places the icon and text rectangles by the alignment fields. Because one
 * renderer serves all rows, each measurement or paint uses whatever row was prepared just before
 * it. Measured sizes are cached by text, font, icon size and alignments, and icon pixmaps are
 * cached by icon.
 */
#include "gui/TOCTreeCellRenderer.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

#include "app/Debug.h"
#include "app/ElementView.h"
#include "app/OrvexIcon.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "base/OrvexFont.h"
#include "gui/ElementTreeNode.h"
#include "gui/TOCTreeCellLabelUI.h"

#include <algorithm>
#include <cstdio>

using arbolex::Element;

namespace {

const QString ELLIPSIS = QStringLiteral("...");

// The icon's picture, made once per icon.
QPixmap iconPixmap(const QIcon &icon)
{
    // Static and keyed by QIcon::cacheKey(), so OrvexIcon::pixmap renders each distinct icon once,
    // and every row of that kind reuses the result.
    static QHash<qint64, QPixmap> cache;
    if (icon.isNull())
        return QPixmap();
    auto it = cache.constFind(icon.cacheKey());
    if (it == cache.constEnd())
        it = cache.insert(icon.cacheKey(), OrvexIcon::pixmap(icon));
    return *it;
}

// The width of the characters of text, line breaks left out.
int runWidth(const QFontMetrics &fm, QStringView text)
{
    // Line breaks are dropped because clipText measures a prefix that may span several lines as
    // one run, and the clipped result is sized the same way.
    QString run = text.toString();
    run.remove(u'\n');
    return fm.horizontalAdvance(run);
}

// The longest prefix of text whose width, with "..." after it, fits avail,
// followed by "...".
QString clipText(const QFontMetrics &fm, const QString &text, int avail)
{
    // Example: avail 100 with "..." 12 px wide leaves room 88 for the prefix. When avail is at
    // most the width of the dots, only "..." remains.
    const int room = avail - fm.horizontalAdvance(ELLIPSIS);
    if (room <= 0)
        return ELLIPSIS;
    // A character is at least a pixel wide, so the prefix has at most room
    // characters besides its line breaks.
    qsizetype hi = 0;
    // hi stops just past the (room + 1)th visible character, or at the text's end; the search
    // below never tries a longer prefix.
    for (qsizetype seen = 0; hi < text.size() && seen <= room; ++hi) {
        if (text.at(hi) != u'\n')
            ++seen;
    }
    qsizetype lo = 0;
    // Finds the largest prefix length in [0, hi] whose width fits room, assuming width grows with
    // length. mid rounds up, so lo = mid always makes progress.
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (runWidth(fm, QStringView(text).left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The prefix keeps its line breaks, so a clipped multi-line label is still drawn on several
    // lines.
    return text.left(lo) + ELLIPSIS;
}

} // namespace

TOCTreeCellRenderer::TOCTreeCellRenderer(QObject *parent) : QAbstractItemDelegate(parent)
{
    // Starts in the plain element font; setElementIcon replaces it for each row.
    font = OrvexFont::elementFont;
}

TOCTreeCellLabelUI *TOCTreeCellRenderer::getUI() const
{
    return TOCTreeCellLabelUI::tocTreeCellLabelUI;
}

TOCTreeCellRenderer *TOCTreeCellRenderer::getTreeCellRendererComponent(QTreeView *, ElementTreeNode *value,
                                                                       bool isSelected, bool, bool, int, bool)
{
    // Without a node or an element, every field keeps the previous row's values, so such a row is
    // measured and drawn like the last prepared one.
    const Element *e = value ? value->getElement() : nullptr;
    if (!e)
        return this;
    // A node without a label shows as an empty text.
    const QString label = value->toString();
    // An empty but non-null string makes layoutCompoundLabel show PLACEHOLDER; a null text would
    // make the label painter skip the text.
    text = label.isNull() ? QString(0, QChar()) : label;
    // A measurement has no use for the tip.
    if (!measuring)
        toolTip = getToolTipText(e);
    setElementIcon(e);
    foreground = Qt::black;
    selected = isSelected;
    return this;
}

void TOCTreeCellRenderer::setElementIcon(const Element *e)
{
    if (!e)
        return;
    switch (e->getType()) {
    case Element::ELEMENT: {
        const auto *view = dynamic_cast<const ElementView *>(e);
        // An element that is not an ElementView counts as valid; only an ElementView whose valid
        // flag is false gets the invalid icon.
        const bool valid = !view || view->valid;
        icon = iconPixmap(valid ? OrvexIcon::elementIcon : OrvexIcon::invalidIcon);
        const arbolex::Attributes *attributes = e->getAttributeList();
        // Bold marks an element with at least one attribute; an absent or empty list keeps the
        // normal element font.
        font = attributes && !attributes->isEmpty() ? OrvexFont::elementBoldFont : OrvexFont::elementFont;
        break;
    }
    case Element::PCDATA:
        icon = iconPixmap(OrvexIcon::pcdataIcon);
        font = OrvexFont::otherElementFont;
        break;
    case Element::COMMENT:
        icon = iconPixmap(OrvexIcon::commentIcon);
        font = OrvexFont::otherElementFont;
        break;
    case Element::PI:
        icon = iconPixmap(OrvexIcon::piIcon);
        font = OrvexFont::otherElementFont;
        break;
    case Element::CDATA:
        icon = iconPixmap(OrvexIcon::cdataIcon);
        font = OrvexFont::otherElementFont;
        break;
    case Element::ENTITYREF:
    case Element::ENTITY:
        icon = iconPixmap(OrvexIcon::entityIcon);
        font = OrvexFont::entityFont;
        break;
    // Other kinds keep the icon and font of the previously prepared row.
    default:
        break;
    }
}

QString TOCTreeCellRenderer::getToolTipText(const Element *e)
{
    if (!e)
        return QString();
    switch (e->getType()) {
    case Element::ELEMENT: {
        const arbolex::Attributes *attributes = e->getAttributeList();
        if (!attributes)
            return QString();
        QStringList parts;
        // Unnamed attributes are skipped. Named attributes a and b give a="1" , b="2", and a list
        // holding only unnamed attributes yields no tip.
        for (const arbolex::Attribute &a : *attributes) {
            if (a.getName())
                parts << a.getName()->toString() + QStringLiteral("=\"") + a.getValue() + u'"';
        }
        return parts.isEmpty() ? QString() : parts.join(QStringLiteral(" , "));
    }
    case Element::PI:
    case Element::ENTITY:
        return e->getText();
    default:
        return QString();
    }
}

QSize TOCTreeCellRenderer::getPreferredSize() const
{
    if (icon.isNull() && text.isNull())
        return QSize(0, 0);
    if (text.isNull())
        return icon.size();
    // font.key() is recomputed only when the font differs from the last one measured, so
    // consecutive rows with the same font reuse the key string.
    if (measuredFontKey.isNull() || !(font == measuredFont)) {
        measuredFont = font;
        measuredFontKey = font.key();
    }
    // Each position takes four bits (its values 0 to 4 fit), and the gap starts at bit 16. With
    // the defaults CENTER, LEFT, CENTER, RIGHT and gap 4 this is 2<<4 | 4<<12 | 4<<16 = 278560.
    const int packed = verticalAlignment | horizontalAlignment << 4 | verticalTextPosition << 8
                       | horizontalTextPosition << 12 | iconTextGap << 16;
    // The layout reads icon.isNull() apart from the icon's size, so both are part of the key.
    SizeKey key{text, measuredFontKey, icon.size(), icon.isNull(), packed};
    if (const auto it = sizes.constFind(key); it != sizes.constEnd())
        return *it;
    const QSize size = measure();
    // Bounded: text rows of a large document are mostly unique.
    if (sizes.size() >= 50000)
        sizes.clear();
    sizes.insert(std::move(key), size);
    return size;
}

QSize TOCTreeCellRenderer::measure() const
{
    const QFontMetrics fm(font);
    QRect iconR, textR;
    // A view far larger than any label keeps layoutCompoundLabel from clipping, so the measured
    // width is the text's full width.
    const QRect viewR(0, 0, 32767, 32767);
    layoutCL(*this, fm, text, icon, viewR, iconR, textR);
    // The union counts an empty icon rectangle's corner too.
    const int x1 = std::min(iconR.x(), textR.x());
    const int y1 = std::min(iconR.y(), textR.y());
    const int x2 = std::max(iconR.x() + iconR.width(), textR.x() + textR.width());
    const int y2 = std::max(iconR.y() + iconR.height(), textR.y() + textR.height());
    // Example: an icon at (0,6,16,16) and text at (20,0,30,28) give a size of 50 x 28.
    return QSize(x2 - x1, y2 - y1);
}

void TOCTreeCellRenderer::paint(QPainter *g, int w, int h, const QColor &parentBackground) const
{
    // o is the x of the text column for the default RIGHT text position: icon width plus gap, e.g.
    // 16 + 4 = 20, or only the gap when there is no icon.
    const int o = (icon.isNull() ? 0 : icon.width()) + iconTextGap;
    QColor background = parentBackground;
    if (selected) {
        background = selectedBackground;
        g->setPen(Qt::black);
        g->setBrush(Qt::NoBrush);
        // The frame starts three pixels left of the text column, so the icon stays outside the
        // frame.
        g->drawRect(QRect(o - 3, 0, (w + 2) - o, h - 1));
    }
    // With both an icon and text, only the text area is filled, starting two pixels left of the
    // column, and the icon keeps the view's background; otherwise the whole box is filled.
    if (!icon.isNull() && !text.isNull())
        g->fillRect(QRect(o - 2, 1, (w + 1) - o, h - 2), background);
    else
        g->fillRect(QRect(-1, 0, w - 1, h - 1), background);
    // The label painter draws the icon and text over the background just filled.
    getUI()->paint(*this, g, w, h);
}

QString TOCTreeCellRenderer::layoutCL(const TOCTreeCellRenderer &label, const QFontMetrics &fm, const QString &text,
                                      const QPixmap &icon, const QRect &viewR, QRect &iconR, QRect &textR)
{
    return layoutCompoundLabel(fm, text, icon, label.verticalAlignment, label.horizontalAlignment,
                               label.verticalTextPosition, label.horizontalTextPosition, viewR, iconR, textR,
                               label.iconTextGap);
}

int TOCTreeCellRenderer::lineWidth(const QFontMetrics &fm, QStringView line)
{
    return fm.horizontalAdvance(line.left(LONGEST_LINE).toString());
}

QString TOCTreeCellRenderer::layoutCompoundLabel(const QFontMetrics &fm, const QString &text, const QPixmap &icon,
                                                 int verticalAlignment, int horizontalAlignment,
                                                 int verticalTextPosition, int horizontalTextPosition,
                                                 const QRect &viewR, QRect &iconR, QRect &textR, int textIconGap)
{
    const bool debug = Debug::TOCTreeCellRenderer();
    // A null icon takes no room and, further down, gets no gap.
    const int iconW = icon.isNull() ? 0 : icon.width();
    const int iconH = icon.isNull() ? 0 : icon.height();
    const bool empty = text.isEmpty();
    QString shown = text;
    int textW = 0;
    int textH = 0;
    // An empty text is measured as PLACEHOLDER, one line high, and PLACEHOLDER is the text
    // returned for drawing.
    if (empty) {
        shown = PLACEHOLDER;
        textW = fm.horizontalAdvance(PLACEHOLDER);
        textH = fm.height();
    } else {
        int widest = 0;
        int breaks = 0;
        qsizetype start = 0;
        bool stopped = false;
        // Each piece before a "\n" adds one font height, and an empty piece adds height but no
        // width. Lines are measured only up to LONGEST_LINE characters, the same cut the painter
        // draws at.
        for (qsizetype nl = text.indexOf(u'\n'); nl >= 0; nl = text.indexOf(u'\n', start)) {
            const QStringView piece = QStringView(text).mid(start, nl - start);
            if (!piece.isEmpty())
                widest = std::max(widest, lineWidth(fm, piece));
            textH += fm.height();
            if (debug) {
                std::printf("%s : %lld , %lld\n", qPrintable(piece.toString()), static_cast<long long>(start),
                            static_cast<long long>(nl));
            }
            start = nl + 1;
            // Counting stops after MAXLINE + 3 = 18 breaks. Eighteen rows cover the 17 lines the
            // painter draws plus its row of dots, and the rest of the text is not measured.
            if (++breaks == MAXLINE + 3) {
                stopped = true;
                break;
            }
            if (debug)
                std::printf("MaxWidth = %d\n", widest);
        }
        // Text after the last break counts as one more line; a trailing "\n" adds none.
        if (!stopped && start < text.size()) {
            const QStringView rest = QStringView(text).mid(start);
            textH += fm.height();
            widest = std::max(widest, lineWidth(fm, rest));
            if (debug) {
                std::printf("%s : %lld , %lld\n", qPrintable(rest.toString()), static_cast<long long>(start),
                            static_cast<long long>(text.size() - 1));
            }
        }
        // Five pixels are added to the widest line, so lines of 40 and 55 px give a textW of 60.
        textW = widest + 5;
        if (debug)
            std::fflush(stdout);
    }

    // The gap counts only when there is both real text and an icon.
    const int gap = (!empty && !icon.isNull()) ? textIconGap : 0;
    if (!empty) {
        // A centred text may use the whole view width; text beside the icon gets what remains
        // after the icon and the gap.
        const int avail = horizontalTextPosition == CENTER ? viewR.width() : viewR.width() - (iconW + gap);
        if (textW > avail) {
            // The clipped width is measured as one run with line breaks left out, while textH
            // keeps the height of the unclipped lines.
            shown = clipText(fm, text, avail);
            textW = runWidth(fm, shown);
        }
    }

    // The text's place beside the icon, then the pair's place in the view.
    int textX, textY;
    // Example with the defaults, a 16x16 icon, gap 4 and two lines of 14 px: textH is 28, textY =
    // 8 - 14 = -6, and textX = 16 + 4 = 20.
    if (verticalTextPosition == TOP)
        textY = horizontalTextPosition != CENTER ? 0 : -(textH + gap);
    else if (verticalTextPosition == CENTER)
        textY = iconH / 2 - textH / 2;
    else
        textY = horizontalTextPosition != CENTER ? iconH - textH : iconH + gap;
    if (horizontalTextPosition == LEFT)
        textX = -(textW + gap);
    else if (horizontalTextPosition == CENTER)
        textX = iconW / 2 - textW / 2;
    else
        textX = iconW + gap;

    // The label box spans both the icon and the text. Continuing the example, labelY is -6 and
    // labelH is max(16, 22) + 6 = 28.
    const int labelX = std::min(0, textX);
    const int labelW = std::max(iconW, textX + textW) - labelX;
    const int labelY = std::min(0, textY);
    const int labelH = std::max(iconH, textY + textH) - labelY;
    int dx, dy;
    // dx and dy move the box into viewR. With a view 28 high and vertical CENTER, dy = 14 - (-6 +
    // 14) = 6, giving an iconR of (0,6,16,16) and a textR of (20,0,textW,28).
    if (verticalAlignment == TOP)
        dy = viewR.y() - labelY;
    else if (verticalAlignment == CENTER)
        dy = (viewR.y() + viewR.height() / 2) - (labelY + labelH / 2);
    else
        dy = (viewR.y() + viewR.height()) - (labelY + labelH);
    if (horizontalAlignment == LEFT)
        dx = viewR.x() - labelX;
    else if (horizontalAlignment == RIGHT)
        dx = (viewR.x() + viewR.width()) - (labelX + labelW);
    else
        dx = (viewR.x() + viewR.width() / 2) - (labelX + labelW / 2);

    iconR = QRect(dx, dy, iconW, iconH);
    textR = QRect(textX + dx, textY + dy, textW, textH);
    return shown;
}

TOCTreeCellRenderer *TOCTreeCellRenderer::prepare(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Delegate calls are const, but preparing a row writes the renderer's label fields; the same
    // object is then measured or painted.
    auto *self = const_cast<TOCTreeCellRenderer *>(this);
    // Each index carries its ElementTreeNode as its internal pointer; a null one leaves the label
    // as it was.
    auto *node = static_cast<ElementTreeNode *>(index.internalPointer());
    auto *tree = qobject_cast<QTreeView *>(const_cast<QWidget *>(option.widget));
    const bool isSelected = option.state & QStyle::State_Selected;
    const bool expanded = tree && tree->isExpanded(index);
    return self->getTreeCellRendererComponent(tree, node, isSelected, expanded, node && node->isLeaf(), index.row(),
                                              option.state & QStyle::State_HasFocus);
}

void TOCTreeCellRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TOCTreeCellRenderer *r = prepare(option, index);
    // The box is as wide as the label's preferred width rather than the row's rectangle, and as
    // high as the row. The translation puts the label's origin at the row's top-left, and restore
    // undoes it.
    const QSize size = r->getPreferredSize();
    painter->save();
    painter->translate(option.rect.topLeft());
    r->paint(painter, size.width(), option.rect.height(), option.palette.color(QPalette::Base));
    painter->restore();
}

QSize TOCTreeCellRenderer::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // measuring is set only around prepare, so sizing a row does not build that row's tool tip
    // text.
    measuring = true;
    const TOCTreeCellRenderer *r = prepare(option, index);
    measuring = false;
    return r->getPreferredSize();
}

bool TOCTreeCellRenderer::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &,
                                    const QModelIndex &index)
{
    // Only tool-tip requests are handled. The tip is computed afresh from the row's element, not
    // taken from the toolTip field.
    if (!event || event->type() != QEvent::ToolTip)
        return false;
    const auto *node = static_cast<ElementTreeNode *>(index.internalPointer());
    const QString tip = getToolTipText(node ? node->getElement() : nullptr);
    // With nothing to show, any tip already visible is hidden, and returning false leaves the
    // event to the view.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}
