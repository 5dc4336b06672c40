/*
 * Sets up the non-modal window that pairs a DTDTOCTree with a table of attribute definitions.
 * setDTD copies the DTD, doc type and DTD URL of the validated document into a fresh document,
 * builds the trees with GetDTDTree and hands them to the tree panel. Selecting a node in the tree
 * fills the table through setAttribute. AttributeTableModel keeps no data: it reads attdefs and
 * headerNames straight from the dialog, so it is reset after each change. Closing by the button,
 * the title bar or Escape only hides the window and unticks the menu item.
 */
#include "view/ViewDTDDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "app/Orvex.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/util/Name.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "gui/HeaderCellRenderer.h"
#include "gui/TableCellRenderer.h"
#include "view/DTDTOCTree.h"
#include "view/GetDTDTree.h"
#include "view/ViewMenu.h"

#include <algorithm>
#include <cstdio>
#include <exception>

// --- The table model ---

ViewDTDDialog::AttributeTableModel::AttributeTableModel(ViewDTDDialog *o) : QAbstractTableModel(o), owner(o) {}

int ViewDTDDialog::AttributeTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: an item under a valid parent has no rows.
    return parent.isValid() ? 0 : int(owner->attdefs.size());
}

int ViewDTDDialog::AttributeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(owner->headerNames.size());
}

QString ViewDTDDialog::AttributeTableModel::getValueAt(int row, int column) const
{
    // Rows outside the list give empty text rather than reading out of range.
    if (row < 0 || row >= owner->attdefs.size())
        return QString();
    const arbolex::AttDef &def = owner->attdefs.at(row);
    switch (column) {
    case 0:
        return def.getName() ? def.getName()->getName() : QString();
    case 1:
        return def.getDefaultValue();
    case 2:
        return def.getTypeText();
    default:
        return QString();
    }
}

QVariant ViewDTDDialog::AttributeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QString value = getValueAt(index.row(), index.column());
    // Empty cells return no tool tip, so no blank tip appears.
    if (role == Qt::ToolTipRole && value.isEmpty())
        return QVariant();
    return value;
}

QVariant ViewDTDDialog::AttributeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < owner->headerNames.size())
        return owner->headerNames.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ViewDTDDialog::AttributeTableModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but not edited; the view also has no edit triggers.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ViewDTDDialog::AttributeTableModel::reset()
{
    // The model holds no copy of the data. An empty reset makes the views read every row again
    // after attdefs has been replaced.
    beginResetModel();
    endResetModel();
}

// --- The window ---

ViewDTDDialog::ViewDTDDialog(QWidget *owner, Editor *editor, const arbolex::DocumentRef &doc)
    : QDialog(owner), orvex(dynamic_cast<Orvex *>(editor)), d(doc)
{
    setModal(false);
    setWindowTitle(TITLE);
    // The window keeps the icon its owner had when it was made.
    if (owner)
        setWindowIcon(owner->windowIcon());
    loadComponent();
    adjustSize();
    // Wide enough for the three columns of the table.
    resize(std::max(width(), 300), std::max(height(), 440));
    // Placed after the resize, because the placement uses the final frame width.
    setLocation();
}

ViewDTDDialog::~ViewDTDDialog()
{
    // The views and the table's model go while what they read is still
    // here. The table's model reads the titles and definitions below, and
    // QDialog's destructor still hides a shown window, which has the table
    // lay out its header (asking for the titles) once more; a selection in
    // the tree sets the definitions.
    delete attributeTable;
    // The pointers are nulled once deleted; clearTree tests dtdTree before using it.
    attributeTable = nullptr;
    delete m_tableModel;
    m_tableModel = nullptr;
    delete dtdTree;
    dtdTree = nullptr;
}

void ViewDTDDialog::loadComponent()
{
    setBackgroundRole(QPalette::Button);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *upper = new QWidget;
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    contentLabel = new QLabel(LABEL);
    contentLabel->setFont(OrvexFont::smallFont);
    contentLabel->setContentsMargins(2, 2, 2, 2);
    upperLayout->addWidget(contentLabel);
    dtdTree = new DTDTOCTree(orvex);
    OrvexBorder::compoundBorder.install(dtdTree);
    // The tree's margins match the border's insets, so the border is drawn around the tree and not
    // over it.
    dtdTree->layout()->setContentsMargins(OrvexBorder::compoundBorder.insets());
    dtdTree->setMinimumSize(0, 0);
    upperLayout->addWidget(dtdTree, 1);

    auto *lower = new QWidget;
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_tableModel = new AttributeTableModel(this);
    attributeTable = new QTableView;
    attributeTable->setModel(m_tableModel);
    attributeTable->setGridStyle(Qt::SolidLine);
    attributeTable->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: black; border: 1px solid darkgray; background: white; }"));
    attributeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attributeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    attributeTable->setSelectionMode(QAbstractItemView::SingleSelection);
    attributeTable->verticalHeader()->hide();
    HeaderCellRenderer::install(attributeTable);
    // The delegate is parented to the table and goes with it.
    auto *cells = new TableCellRenderer(attributeTable);
    cells->setFont(OrvexFont::smallFont);
    attributeTable->setItemDelegate(cells);
    QHeaderView *header = attributeTable->horizontalHeader();
    header->setMinimumSectionSize(4);
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The row height is the small font's line height plus 4.
    attributeTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(OrvexFont::smallFont).height() + 4);
    attributeTable->setMinimumSize(0, 0);
    lowerLayout->addWidget(attributeTable);

    auto *split = new QSplitter(Qt::Vertical);
    split->setOpaqueResize(false);
    split->setHandleWidth(4);
    split->setChildrenCollapsible(true);
    split->setContentsMargins(3, 3, 3, 3);
    split->addWidget(upper);
    split->addWidget(lower);
    // Resizing goes 3 to 1 to the tree, starting from 300 and 100 px.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 100});
    layout->addWidget(split, 1);

    auto *buttons = new QWidget;
    auto *buttonLayout = new QGridLayout(buttons);
    buttonLayout->setContentsMargins(3, 3, 3, 3);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setFont(OrvexFont::smallFont);
    ok->setFixedSize(88, 21);
    // The button does not become the dialog's default button when it takes focus.
    ok->setAutoDefault(false);
    buttonLayout->addWidget(ok, 0, 0, Qt::AlignRight);
    layout->addWidget(buttons);
    // Calls the dialog's own close, which unticks the menu item and hides the window.
    connect(ok, &QPushButton::clicked, this, [this] { close(); });
}

bool ViewDTDDialog::setDTD(const arbolex::DocumentRef &validated, const QUrl &url)
{
    // The same non-empty place already shown: nothing is rebuilt.
    if (!urlDTD.isEmpty() && urlDTD == url)
        return false;
    // With no place recorded, the message goes to stderr on every call and an empty url stops
    // here. With a place recorded, an empty url is built and recorded as empty.
    if (urlDTD.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(NO_LOCATION));
        std::fflush(stderr);
        if (url.isEmpty())
            return false;
    }
    // The window keeps what it shows: the DTD, not the document's tree,
    // which a later parse or a memory reset replaces. The DTD model holds
    // nothing of the tree.
    arbolex::DocumentRef doc;
    // A null validated document leaves doc null. initDTD then throws, and the failure path below
    // runs with the tree already cleared.
    if (validated) {
        doc = arbolex::makeRef<arbolex::Document>();
        doc->setDTD(validated->getDTD());
        doc->setDocType(validated->getDocType());
        doc->setDTDURL(validated->getDTDURL());
    }
    d = doc;
    const QString file = url.isEmpty() ? QString() : Util::getFile(url);
    contentLabel->setText(LABEL + file);
    try {
        dtdTree->clearTree();
        // The document type as written, prefix and all.
        QString name;
        const arbolex::Name *type = nullptr;
        // The main window's top document type comes first; the validated document's is used only
        // when that gives none.
        if (orvex && orvex->xman)
            type = orvex->xman->getTop()->getDocType();
        if (!type && doc)
            type = doc->getDocType();
        if (type)
            name = type->toString();
        // Shared, because the tree panel keeps the builder together with its declaration list.
        auto builder = std::make_shared<GetDTDTree>(doc, name);
        builder->initDTD();
        dtdTree->setDTDDecl(doc, name, builder->getDeclList(), builder);
        // getTree ignores the name and returns the root of this build.
        dtdTree->setNewTree(builder->getTree(name));
    } catch (const std::exception &) {
        std::fprintf(stderr, "%s\n", qPrintable(BUILD_FAILED));
        std::fflush(stderr);
        // Nothing is shown, so the next call for this place builds again.
        urlDTD = QUrl();
        return false;
    }
    // Recorded only after a successful build, so a failed build is retried for the same place.
    urlDTD = url;
    return true;
}

void ViewDTDDialog::setAttribute(const arbolex::Element *, const QList<arbolex::AttDef> &defs)
{
    attdefs = defs;
    m_tableModel->reset();
    attributeTable->update();
}

void ViewDTDDialog::clearTree()
{
    contentLabel->setText(LABEL);
    if (dtdTree)
        dtdTree->clearTree();
    // With no place recorded, the next setDTD builds for any non-empty url.
    urlDTD = QUrl();
    d = nullptr;
    setAttribute(nullptr, {});
}

QPoint ViewDTDDialog::placement(const QRect &frame, int screenWidth, int width)
{
    // Frame at x 100 and 800 wide, window 300 wide, screen 1024: x is 900, 900 + 300 exceeds 1024,
    // so x becomes 724. A window wider than the screen gets a negative x.
    int x = frame.x() + frame.width();
    if (x + width > screenWidth)
        x = screenWidth - width;
    return {x, frame.y()};
}

void ViewDTDDialog::setLocation()
{
    // With neither a main frame nor a parent, the window stays where the system put it.
    QWidget *frame = orvex ? static_cast<QWidget *>(orvex->getFrame()) : parentWidget();
    if (!frame)
        return;
    QScreen *screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    // With no screen, the width used is the frame's right edge plus this window's width, so the
    // clamp leaves the window at about the frame's right edge.
    const int screenWidth = screen ? screen->geometry().width() : frame->frameGeometry().right() + width();
    move(placement(frame->frameGeometry(), screenWidth, frameGeometry().width()));
}

void ViewDTDDialog::close()
{
    if (orvex) {
        // The item is unticked only when the main window has it.
        if (QAction *item = orvex->getCheckMenuItem(ViewMenu::dtdtreeAction))
            item->setChecked(false);
    }
    hide();
}

void ViewDTDDialog::closeEvent(QCloseEvent *event)
{
    close();
    // Ignoring the event keeps Qt from closing the dialog; it is only hidden and keeps its state.
    event->ignore();
}

void ViewDTDDialog::reject()
{
    // Escape reaches reject, so it hides the window and unticks the item instead of ending the
    // dialog with a result.
    close();
}
