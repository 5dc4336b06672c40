// The Component Manager's tab lists: the row a step up or down goes to, and
// a list that takes new rows sorted, with the first one selected.

#include <QItemSelection>
#include <QListView>
#include <QTest>

#include "arbolex/util/Name.h"
#include "gui/ComponentList.h"
#include "gui/ListSorter.h"

class TestComponentList : public QObject
{
    Q_OBJECT
private slots:
    void stepRow_data();
    void stepRow();
    void fillAndStep();
};

// Each row gives the selected row (-1 for none), the row count, the direction and the row
// expected. With nothing selected, a step up wraps to the last row (count 4 gives 3) and a step
// down goes to row 0. At either end the selection stays where it is, and an empty list gives -1.
void TestComponentList::stepRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("to");
    QTest::newRow("up from none: the last row") << -1 << 4 << true << 3;
    QTest::newRow("down from none: the first row") << -1 << 4 << false << 0;
    QTest::newRow("up") << 2 << 4 << true << 1;
    QTest::newRow("down") << 2 << 4 << false << 3;
    QTest::newRow("up at the first row stays") << 0 << 4 << true << 0;
    QTest::newRow("down at the last row stays") << 3 << 4 << false << 3;
    QTest::newRow("one row, up from none") << -1 << 1 << true << 0;
    QTest::newRow("empty list") << -1 << 0 << false << -1;
}

void TestComponentList::stepRow()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, up);
    QFETCH(int, to);
    // stepRow is checked as a pure function of the row, the count and the direction, with no
    // widget involved.
    QCOMPARE(ComponentList::stepRow(row, count, up), to);
}

void TestComponentList::fillAndStep()
{
    QListView list;
    // The model is made without a parent and then parented to the list on the next line, so the
    // stack-allocated view deletes it when the test ends.
    list.setModel(new ListSorter);
    list.model()->setParent(&list);
    QList<int> heard;
    const QList<ListData> rows = {{arbolex::Name::create(QStringLiteral("para")), true},
                                  {arbolex::Name::create(QStringLiteral("Note")), true},
                                  {arbolex::Name::create(QStringLiteral("list")), false}};
    // The slot captures the list and the record by reference, and reads selectedRow at the moment
    // each selection change arrives. fill hands back the model it installed, and the next line
    // checks it is the list's own.
    ListSorter *model = ComponentList::fill(&list, rows, this, [&heard, &list](const QItemSelection &) {
        heard.append(ComponentList::selectedRow(&list));
    });
    QCOMPARE(list.model(), model);
    // Sorted without regard to case; the first row selected, and heard.
    QCOMPARE(model->getElementAt(0)->value->getName(), QStringLiteral("list"));
    QCOMPARE(model->getElementAt(2)->value->getName(), QStringLiteral("para"));
    QCOMPARE(ComponentList::selectedRow(&list), 0);
    // Exactly one notification is heard: the one for fill's own selection of row 0.
    QCOMPARE(heard, QList<int>({0}));

    // Down from row 0 goes to row 1. The two ups then reach row 0, where the second one stays.
    ComponentList::step(&list, false);
    QCOMPARE(ComponentList::selectedRow(&list), 1);
    ComponentList::step(&list, true);
    ComponentList::step(&list, true);
    QCOMPARE(ComponentList::selectedRow(&list), 0);

    // No rows: nothing selected, and a step does nothing.
    ComponentList::fill(&list, {}, this, [](const QItemSelection &) {});
    // An empty fill leaves nothing selected, so selectedRow reports -1.
    QCOMPARE(ComponentList::selectedRow(&list), -1);
    ComponentList::step(&list, true);
    QCOMPARE(ComponentList::selectedRow(&list), -1);
    // A null list must simply be ignored; reaching the next line is the whole check.
    ComponentList::step(nullptr, true);
}

QTEST_MAIN(TestComponentList)
#include "tst_componentlist.moc"
