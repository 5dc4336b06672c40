#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

class Editor;

// Draws the entries of the Component Manager's lists (elements 0, entities
// 1, notations 2): a blank and the entry's name, black on white; an entry
// that cannot be used here light grey on white, selected or not; a selected
// usable entry bold, dark red on light yellow.
class EDListCellRenderer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static inline const QColor selectedBackground{255, 241, 151};
    static inline const QColor selectedForeground{102, 0, 0};

    struct Look
    {
        QColor background;
        QColor foreground;
        bool bold = false;
    };
    static Look look(bool selected, bool active);
    // The text of a row for an entry's name.
    static QString rowText(const QString &value) { return u' ' + value; }

    EDListCellRenderer(Editor *orvex, int tpane, QObject *parent = nullptr);
    ~EDListCellRenderer() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QFont elementFont;
    QFont selectedFont;
    Editor *orvex;
    int tpane;
};
