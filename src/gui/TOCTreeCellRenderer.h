#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>

class ElementTreeNode;
class QFontMetrics;
class QTreeView;
class TOCTreeCellLabelUI;

namespace arbolex {
class Element;
}

// Draws the rows of the structure tree: an icon by node kind (its own for
// elements that failed validation), a bold font for elements with
// attributes, a tool tip listing them, a light-yellow selection inside a
// black frame and a label of up to 17 lines. One renderer serves every row:
// it is prepared for a row (getTreeCellRendererComponent) and then measured
// or painted like a label; it keeps what it was given for the last row.
// Lines are drawn by the shared label painter TOCTreeCellLabelUI.
class TOCTreeCellRenderer : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    // Alignments and text positions of the label.
    enum Position { CENTER = 0, TOP = 1, LEFT = 2, BOTTOM = 3, RIGHT = 4 };

    // A label shows MAXLINE + 2 lines at most, then a row of dots.
    static constexpr int MAXLINE = 15;
    static inline const QColor selectedBackground{255, 241, 151};
    // Shown for a label whose text has no characters.
    static inline const QString PLACEHOLDER = QStringLiteral(" 입력하세요! ");
    // Drawn below the seventeenth line of a longer label.
    static inline const QString DOTS = QStringLiteral("..................................");
    // Lines longer than this are measured and drawn only this far.
    static constexpr int LONGEST_LINE = 8192;

    explicit TOCTreeCellRenderer(QObject *parent = nullptr);

    // Prepares the label for the row of value: its text, tool tip, icon,
    // font, colour and selected state. Rows without an element change
    // nothing. Returns the renderer.
    TOCTreeCellRenderer *getTreeCellRendererComponent(QTreeView *tree, ElementTreeNode *value, bool selected,
                                                      bool expanded, bool leaf, int row, bool hasFocus);
    // Icon and font by the node's kind; kinds without a look of their own
    // keep those of the last row.
    void setElementIcon(const arbolex::Element *e);
    // Elements: name="value" of every named attribute, joined by " , ";
    // processing instructions and entities: their text; else none.
    static QString getToolTipText(const arbolex::Element *e);
    // The size the label asks for.
    QSize getPreferredSize() const;
    // Paints the label into a w x h box at the painter's origin: background,
    // the selection frame, then icon and text. parentBackground is the
    // colour of the view behind unselected rows.
    void paint(QPainter *g, int w, int h, const QColor &parentBackground) const;
    TOCTreeCellLabelUI *getUI() const;

    // Places icon and text of the label inside viewR; returns the text to draw.
    static QString layoutCL(const TOCTreeCellRenderer &label, const QFontMetrics &fm, const QString &text,
                            const QPixmap &icon, const QRect &viewR, QRect &iconR, QRect &textR);
    // Measures text as lines (see the class comment of the label painter),
    // cuts it with "..." when it does not fit, and places the icon and text
    // rectangles like a compound label. Returns the text to draw.
    static QString layoutCompoundLabel(const QFontMetrics &fm, const QString &text, const QPixmap &icon,
                                       int verticalAlignment, int horizontalAlignment, int verticalTextPosition,
                                       int horizontalTextPosition, const QRect &viewR, QRect &iconR, QRect &textR,
                                       int textIconGap);
    // The width of one line as the label measures it.
    static int lineWidth(const QFontMetrics &fm, QStringView line);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The label: a null text draws no text, an empty one the placeholder.
    QString text;
    QString toolTip;
    QPixmap icon;
    QFont font;
    QColor foreground = Qt::black;
    bool selected = false;
    int verticalAlignment = CENTER;
    int horizontalAlignment = LEFT;
    int verticalTextPosition = CENTER;
    int horizontalTextPosition = RIGHT;
    int iconTextGap = 4;

private:
    TOCTreeCellRenderer *prepare(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // Measured sizes by everything a measurement reads: after a change of
    // rows the tree asks again for the height of every row it shows, and
    // most labels (tag names) repeat.
    struct SizeKey
    {
        QString text;
        QString font;
        QSize icon;
        bool noIcon;
        int alignments; // the four positions and the gap, packed
        bool operator==(const SizeKey &o) const
        {
            return noIcon == o.noIcon && alignments == o.alignments && icon == o.icon && text == o.text
                   && font == o.font;
        }
        friend size_t qHash(const SizeKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.font, k.icon.width(), k.icon.height(), k.noIcon, k.alignments);
        }
    };
    QSize measure() const;
    mutable QHash<SizeKey, QSize> sizes;
    mutable bool measuring = false;
    mutable QFont measuredFont;
    mutable QString measuredFontKey;
};
