/*
 * Builds the structure tree's context menu with a custom painted look and an element sub-menu
 * filled from a list of insertable element names. updateMenu enables the fixed items by the
 * selected node's kind, through the editor's enableItem when there is an editor. Choosing a name
 * in the sub-menu creates an element with that tag through the document's factory and passes it to
 * the element dialog to insert into the tree. A request to fill the sub-menu may come from any
 * thread and is run on the GUI thread.
 */
#include "gui/TOCPopupMenu.h"

#include <QPainter>
#include <QPointer>

#include "app/Editor.h"
#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "base/GuiThread.h"
#include "gui/ElementDialog.h"
#include "gui/MetalPopupMenuUI.h"

#include <cstdio>

using arbolex::Element;

namespace {

const QColor MENU_BACKGROUND(204, 204, 204);
// The property key under which each sub-menu action keeps its element name without escapes.
const char *const ELEMENT_NAME = "elementName";

void setColours(QWidget *w, const QColor &background)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::Base, background);
    // Disabled items keep the style's own grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, Qt::black);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    w->setPalette(pal);
}

} // namespace

TOCPopupMenu::TOCPopupMenu(Editor *editor) : QMenu(editor), orvex(editor)
{
    ui = MetalPopupMenuUI::createUI(this);
    ui->installUI(this);
    setColours(this, MENU_BACKGROUND);
}

TOCPopupMenu::~TOCPopupMenu() = default;

void TOCPopupMenu::addInsertElement(const QString &label)
{
    QString title = label;
    // An ampersand in a menu title marks a mnemonic, so each one is doubled to show literally; the
    // copy exists because replace changes the string in place.
    elementSubMenu = new QMenu(title.replace(u'&', QStringLiteral("&&")), this);
    setColours(elementSubMenu, palette().color(QPalette::Button));
    addMenu(elementSubMenu);
}

void TOCPopupMenu::makeElementList(const QList<ElementEntry> &list)
{
    makeElementList(list, true);
}

void TOCPopupMenu::makeElementList(const QList<ElementEntry> &list, bool)
{
    if (GuiThread::isGuiThread()) {
        fillElementList(list);
        return;
    }
    // The list is captured by value, and the QPointer drops the fill if the menu is destroyed
    // before the queued call runs.
    GuiThread::post([menu = QPointer<TOCPopupMenu>(this), list] {
        if (menu)
            menu->fillElementList(list);
    });
}

void TOCPopupMenu::fillElementList(const QList<ElementEntry> &list)
{
    // Does nothing until addInsertElement has created the sub-menu.
    if (!elementSubMenu)
        return;
    elementSubMenu->clear();
    // Without the element command behind it the sub-menu stays disabled.
    const bool offered = !orvex || orvex->hasCommand(elementSubMenu->menuAction());
    elementSubMenu->setEnabled(offered && !list.isEmpty());
    if (list.isEmpty())
        return;
    for (const ElementEntry &entry : list) {
        const QString name = entry.value ? entry.value->toString() : QString();
        // The label escapes ampersands, while the property keeps the raw name for actionPerformed.
        // An entry without a value gets an empty name.
        QAction *item = elementSubMenu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        item->setProperty(ELEMENT_NAME, name);
        item->setEnabled(entry.active);
        // The item is captured so actionPerformed can read its name. Items and their connections
        // go away when the next fill clears the sub-menu.
        connect(item, &QAction::triggered, this, [this, item] { actionPerformed(item); });
    }
}

QAction *TOCPopupMenu::getComponentAtIndex(int index) const
{
    const QList<QAction *> items = actions();
    // Indexes the menu's actions in the order they were added, separators and sub-menu actions
    // included; an index out of range gives null, so set skips that position.
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void TOCPopupMenu::updateMenu(const Element *e)
{
    if (!e)
        return;
    bool insert, remove, element;
    // Elements get every item. Text, CDATA and entity nodes can take inserts and deletion but no
    // attribute, tree or sub-document items, while comments and PIs allow deletion only. Any other
    // kind leaves the menu as it was.
    switch (e->getType()) {
    case Element::ELEMENT:
        insert = true, remove = true, element = true;
        break;
    case Element::PCDATA:
    case Element::CDATA:
    case Element::ENTITY:
        insert = true, remove = true, element = false;
        break;
    case Element::COMMENT:
    case Element::PI:
        insert = false, remove = true, element = false;
        break;
    default:
        return;
    }
    // An item whose command is not registered stays disabled.
    const auto set = [this](int position, bool on) {
        // The positions index actions(), so they depend on the order in which the items were
        // added.
        if (QAction *item = getComponentAtIndex(position))
            orvex ? orvex->enableItem(item, on) : item->setEnabled(on);
    };
    set(INSERTELEMENT, insert);
    set(INSERTPCDATA, insert);
    set(INSERTCDATA, insert);
    set(DELETEELEMENT, remove);
    set(EDITATTRIBUTE, element);
    set(EXPANDTREE, element);
    set(COLLAPSETREE, element);
    set(EDITSUBDOC, element);
}

void TOCPopupMenu::correctSelectedIndex()
{
    // selectedIndex is reset to the value used when the menu opens.
    selectedIndex = SELECTED_ON_OPEN;
    // No item stays highlighted from the last time the menu was open.
    setActiveAction(nullptr);
    update();
}

void TOCPopupMenu::actionPerformed(QAction *item)
{
    if (!item)
        return;
    const QString text = item->property(ELEMENT_NAME).toString();
    std::printf("MenuItem : %s\n", qPrintable(text));
    std::fflush(stdout);
    // The chosen name is printed to standard output and turned into a tag name. A null name, no
    // document or no factory means nothing is inserted.
    arbolex::Name *tag = arbolex::Name::create(text);
    // The editor is held as its Editor base, and only an Orvex provides the document.
    auto *app = qobject_cast<Orvex *>(orvex);
    const arbolex::DocumentRef doc = app ? app->getDocument() : nullptr;
    if (!tag || !doc || !doc->getFactory())
        return;
    arbolex::ElementFactory *factory = doc->getFactory().get();
    arbolex::ElementRef element;
    // A factory that also builds views uses createElement2 so the new node gets its view; any
    // other factory gets the plain call with the same arguments.
    if (auto *views = dynamic_cast<ElementViewFactory *>(factory))
        element = views->createElement2(nullptr, Element::ELEMENT, tag, QString(), 0, 0);
    else
        element = factory->createElement(nullptr, Element::ELEMENT, tag, QString(), 0, 0);
    insertElementAtTree(element);
}

void TOCPopupMenu::insertElementAtTree(const arbolex::ElementRef &element)
{
    // Without an editor or an element dialog, the new element is not inserted anywhere.
    if (ElementDialog *components = orvex ? orvex->getElementDialog() : nullptr)
        components->insertElementAtTree(element);
}

void TOCPopupMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    QPainter g(this);
    // The UI delegate paints over the menu after QMenu has drawn its items.
    ui->paint(&g);
}
