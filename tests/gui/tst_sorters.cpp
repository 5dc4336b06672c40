// The sorting list and table models and the cell looks: order by name
// without case, stable sorts in both directions, header clicks with and
// without Shift, change events, and indexes that never run past the data.

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "arbolex/util/Name.h"
#include "gui/EDListCellRenderer.h"
#include "gui/ListSorter.h"
#include "gui/TableCellRenderer.h"
#include "gui/TableSorter.h"

namespace {

// Splits the names on single blanks and skips empty parts, so "" gives an empty list and "b A a B"
// gives four entries in that order. Each entry is built with true as its second argument. The list
// is shared so a test can keep a handle and change it behind the sorter's back.
std::shared_ptr<QList<ListData>> entries(const QString &names)
{
    auto list = std::make_shared<QList<ListData>>();
    for (const QString &n : names.split(u' ', Qt::SkipEmptyParts))
        list->append(ListData(arbolex::Name::create(n), true));
    return list;
}

// Reads the sorter's display text row by row and joins it with one blank. A row that displays
// nothing still adds an empty field, which is how " delta" arises in listKeepsWhatItWasGiven.
QString shown(const ListSorter &s)
{
    QStringList out;
    for (int i = 0; i < s.rowCount(); ++i)
        out << s.data(s.index(i), Qt::DisplayRole).toString();
    return out.join(u' ');
}

// A two-column table: an integer key (or none) and a tag that tells rows apart.
QStandardItemModel *table(const QList<QVariant> &keys, QObject *owner)
{
    auto *m = new QStandardItemModel(0, 2, owner);
    int n = 0;
    for (const QVariant &k : keys) {
        auto *key = new QStandardItem;
        key->setData(k, Qt::DisplayRole);
        // Tags run a, b, c in model order, so reading column 1 through a sorter spells the sorted
        // order. With keys 3, 1, 2, an ascending sort on column 0 reads "bca".
        m->appendRow({key, new QStandardItem(QString(QChar(u'a' + n++)))});
    }
    // The column classes make the sorter compare column 0 as integers and column 1 as strings. The
    // "numbers as numbers" row expects 10, 9, 100 to come out as 9, 10, 100, which a text
    // comparison would not give.
    m->setHeaderData(0, Qt::Horizontal, int(QMetaType::Int), TableMap::ColumnClassRole);
    m->setHeaderData(1, Qt::Horizontal, int(QMetaType::QString), TableMap::ColumnClassRole);
    return m;
}

// Concatenates column 1 through getValueAt in the sorter's row order, one tag per row.
QString tags(const TableSorter &s)
{
    QString out;
    for (int i = 0; i < s.rowCount(); ++i)
        out += s.getValueAt(i, 1).toString();
    return out;
}

} // namespace

class TestSorters : public QObject
{
    Q_OBJECT

private slots:
    void listOrder_data();
    void listOrder();
    void listKeepsWhatItWasGiven();
    void tableSort_data();
    void tableSort();
    void headerClicks();
    void changeReturnsToModelOrder();
    void rowsOutsideTheIndexes();
    void cellLooks_data();
    void cellLooks();
};

void TestSorters::listOrder_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("compares"); // -1: some

    QTest::newRow("case ignored") << "beta Alpha GAMMA" << true << "Alpha beta GAMMA" << -1;
    QTest::newRow("descending") << "beta Alpha GAMMA" << false << "GAMMA beta Alpha" << -1;
    // Once case is ignored, b ties with B and A ties with a. Ascending keeps each tie in input
    // order, A before a and b before B.
    QTest::newRow("equal keys keep their order") << "b A a B" << true << "A a b B" << -1;
    // Descending still keeps ties in input order, so "b B A a" is not the reverse of the ascending
    // result.
    QTest::newRow("equal keys, descending") << "b A a B" << false << "b B A a" << -1;
    // Zero or one entry needs no comparison, so the count must be 0.
    QTest::newRow("none") << "" << true << "" << 0;
    QTest::newRow("one") << "only" << true << "only" << 0;
}

void TestSorters::listOrder()
{
    QFETCH(QString, names);
    QFETCH(bool, ascending);
    QFETCH(QString, order);
    QFETCH(int, compares);

    ListSorter s(entries(names));
    s.sortList(ascending);
    QCOMPARE(shown(s), order);
    // Rows that give -1 skip the count check.
    if (compares >= 0)
        QCOMPARE(s.getCompares(), compares);
    // The data keeps its own order.
    QStringList real;
    // Reads through getRealElementAt rather than the sorted positions; joined, the values must
    // equal the input string exactly.
    for (int i = 0; i < s.getSize(); ++i)
        real << s.getRealElementAt(i)->value->toString();
    QCOMPARE(real.join(u' '), names);
}

void TestSorters::listKeepsWhatItWasGiven()
{
    auto list = entries(QStringLiteral("delta charlie"));
    ListSorter s(list);
    // Added behind the sorter's back: not seen, and nothing reads past the indexes.
    list->append(ListData(arbolex::Name::create(QStringLiteral("alpha")), false));
    // getSize follows the live list, which now holds 3, while the rows shown still come from the
    // two positions indexed at construction.
    QCOMPARE(s.getSize(), 3);
    QCOMPARE(shown(s), QStringLiteral("charlie delta"));
    QVERIFY(!s.getElementAt(2));
    QVERIFY(!s.getElementAt(-1));
    // Taken behind its back: positions that point past the data show nothing.
    list->removeLast();
    list->removeLast();
    QVERIFY(!s.getElementAt(0));
    QCOMPARE(s.getElementAt(1)->value->toString(), QStringLiteral("delta"));
    QCOMPARE(shown(s), QStringLiteral(" delta"));
    // sortList rebuilds the positions from the current list, which drops the stale one.
    s.sortList();
    QCOMPARE(shown(s), QStringLiteral("delta"));
    // addElement is indexed and sorted at once: "Bravo" goes before "delta" with case ignored, and
    // its false flag shows through ActiveRole.
    s.addElement(ListData(arbolex::Name::create(QStringLiteral("Bravo")), false));
    QCOMPARE(shown(s), QStringLiteral("Bravo delta"));
    QCOMPARE(s.data(s.index(0), ListSorter::ActiveRole).toBool(), false);

    // A sorter built without a list reports size 0 and null for any position.
    ListSorter empty;
    QCOMPARE(empty.getSize(), 0);
    QVERIFY(!empty.getElementAt(0));
}

void TestSorters::tableSort_data()
{
    QTest::addColumn<QList<QVariant>>("keys");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("order");

    // Tags a, b, c hold 3, 1, 2, so ascending order 1, 2, 3 reads "bca" and descending reads
    // "acb".
    const QList<QVariant> three{3, 1, 2};
    QTest::newRow("numbers") << three << 0 << true << "bca";
    QTest::newRow("numbers, descending") << three << 0 << false << "acb";
    QTest::newRow("numbers as numbers") << QList<QVariant>{10, 9, 100} << 0 << true << "bac";
    const QList<QVariant> ties{2, 1, 2, 1};
    // Keys 2, 1, 2, 1 sit on a to d. Ascending puts the 1s (b, d) before the 2s (a, c), each pair
    // in model order. Descending keeps the same order within each pair, giving "acbd".
    QTest::newRow("ties stay in model order") << ties << 0 << true << "bdac";
    QTest::newRow("ties stay, descending") << ties << 0 << false << "acbd";
    // The null key on b sorts below every number, so null, 1, 2 reads "bca".
    QTest::newRow("nulls first") << QList<QVariant>{2, QVariant(), 1} << 0 << true << "bca";
    QTest::newRow("all null") << QList<QVariant>{QVariant(), QVariant(), QVariant()} << 0 << true << "abc";
    // Column 1 holds the tags themselves, so a descending sort on it simply reverses them.
    QTest::newRow("strings by code") << three << 1 << false << "cba";
}

void TestSorters::tableSort()
{
    QFETCH(QList<QVariant>, keys);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QString, order);

    TableSorter s(table(keys, this));
    QString modelOrder;
    for (int i = 0; i < keys.size(); ++i)
        modelOrder += QChar(u'a' + i);
    // Before any sort, the sorter shows its rows in model order.
    QCOMPARE(tags(s), modelOrder);
    s.sortByColumn(column, ascending);
    QCOMPARE(tags(s), order);
}

void TestSorters::headerClicks()
{
    QTableView view;
    TableSorter s(table({3, 1, 2}, this));
    view.setModel(&s);
    // Connects the sorter to the view's header clicks.
    s.addMouseListenerToHeaderInTable(&view);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView *header = view.horizontalHeader();
    // A point 5 pixels inside section 0, halfway down the header.
    const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(tags(s), QStringLiteral("bca"));
    // A second plain click does not flip the direction; only the Shift-click below sorts
    // descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(tags(s), QStringLiteral("bca"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, first);
    QCOMPARE(tags(s), QStringLiteral("acb"));
    QVERIFY(!s.isAscending());
    // Header clicks never select a column.
    QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());
}

void TestSorters::changeReturnsToModelOrder()
{
    QStandardItemModel *m = table({3, 1, 2}, this);
    TableSorter s(m);
    s.sortByColumn(0);
    QCOMPARE(tags(s), QStringLiteral("bca"));
    // Changing a cell returns the sorter to model order: the first row, now tagged x, is back on
    // top instead of b.
    m->item(0, 1)->setText(QStringLiteral("x"));
    QCOMPARE(tags(s), QStringLiteral("xbc"));
    s.sortByColumn(0);
    // The appended row's key 0 would sort first, yet the row shows last, so an insert also returns
    // the sorter to model order.
    m->appendRow({new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("d"))});
    QCOMPARE(tags(s), QStringLiteral("xbcd"));
}

void TestSorters::rowsOutsideTheIndexes()
{
    // With no model there are no rows or columns, and reading a cell gives an invalid value.
    TableSorter none;
    QCOMPARE(none.rowCount(), 0);
    QCOMPARE(none.columnCount(), 0);
    QVERIFY(!none.getValueAt(0, 0).isValid());

    TableSorter s(table({1, 2}, this));
    // modelRow gives -1 for rows 2 and -1, which lie outside the two rows.
    QCOMPARE(s.modelRow(2), -1);
    QCOMPARE(s.modelRow(-1), -1);
    QVERIFY(!s.data(s.index(5, 0)).isValid());
}

void TestSorters::cellLooks_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("border");

    // Selected cells get this yellow; only a focused, editable cell takes the focus background
    // passed to look.
    const QColor yellow(255, 241, 151);
    const QColor focusBackground(200, 220, 255);
    QTest::newRow("plain") << false << false << false << QColor(Qt::white) << false;
    QTest::newRow("selected") << true << false << false << yellow << false;
    QTest::newRow("focused") << true << true << false << yellow << true;
    QTest::newRow("focused, editable") << true << true << true << focusBackground << true;
}

void TestSorters::cellLooks()
{
    QFETCH(bool, selected);
    QFETCH(bool, focus);
    QFETCH(bool, editable);
    QFETCH(QColor, background);
    QFETCH(bool, border);

    const TableCellRenderer::Look l =
        TableCellRenderer::look(selected, focus, editable, QColor(200, 220, 255), QColor(Qt::black));
    QCOMPARE(l.background, background);
    QCOMPARE(l.foreground, QColor(Qt::black));
    QCOMPARE(l.focusBorder, border);

    // The Component Manager's lists: greyed when not usable, selected or not.
    const EDListCellRenderer::Look list = EDListCellRenderer::look(selected, !editable);
    // A greyed cell is light grey whether selected or not; otherwise selection decides bold and
    // background.
    if (editable)
        QCOMPARE(list.foreground, QColor(Qt::lightGray));
    else if (selected)
        QVERIFY(list.bold && list.background == EDListCellRenderer::selectedBackground);
    else
        QVERIFY(!list.bold && list.background == QColor(Qt::white));
}

QTEST_MAIN(TestSorters)
#include "tst_sorters.moc"
