#include "gui/TOCPopupMenu.h"

#include "app/Editor.h"

TOCPopupMenu::TOCPopupMenu(Editor *editor) : QMenu(editor), orvex(editor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(204, 204, 204));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void TOCPopupMenu::addInsertElement(const QString &label)
{
    QString title = label;
    elementSubMenu = new QMenu(title.replace(u'&', QStringLiteral("&&")), this);
    addMenu(elementSubMenu);
}
