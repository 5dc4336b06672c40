#include <QTest>

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/om/NodeHeap.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

#include <thread>
#include <vector>

using namespace arbolex;

// The block heap of tree nodes: blocks go back when their last object is
// freed, whatever thread frees it and whether the thread that made it still
// runs.
class TestNodeHeap : public QObject
{
    Q_OBJECT
private slots:
    void objectsKeepTheirBytes();
    void freedOnAnotherThreadAfterTheMakerEnded();
    void droppedDocumentGivesItsBlocksBack_data();
    void droppedDocumentGivesItsBlocksBack();
};

void TestNodeHeap::objectsKeepTheirBytes()
{
    // Objects of many sizes, written in full, read back after the others
    // were written: none overlaps another.
    std::vector<std::pair<unsigned char *, size_t>> made;
    for (size_t i = 0; i < 20000; ++i) {
        const size_t size = 1 + (i * 37) % NodeHeap::MAX_SIZE;
        auto *p = static_cast<unsigned char *>(NodeHeap::allocate(size));
        QVERIFY(reinterpret_cast<uintptr_t>(p) % NodeHeap::ALIGNMENT == 0);
        memset(p, int(i & 0xFF), size);
        made.emplace_back(p, size);
    }
    for (size_t i = 0; i < made.size(); ++i) {
        const auto [p, size] = made[i];
        for (size_t k = 0; k < size; ++k)
            QCOMPARE(int(p[k]), int(i & 0xFF));
        NodeHeap::release(p, size);
    }
}

void TestNodeHeap::freedOnAnotherThreadAfterTheMakerEnded()
{
    const long base = NodeHeap::blocksInUse();
    // More than one block's worth, so that the maker moves on from blocks
    // while their objects still live.
    Ref<Element> top;
    std::thread maker([&top] {
        top = makeRef<ElementImpl>(Name::create(QStringLiteral("top")), Element::ELEMENT);
        for (int i = 0; i < 60000; ++i) {
            Ref<Element> c = makeRef<ElementImpl>(Name::create(QStringLiteral("c")), Element::ELEMENT);
            c->setAttribute(Name::create(QStringLiteral("n")), QString::number(i));
            top->addChild(c.get());
        }
    });
    maker.join();
    QVERIFY(NodeHeap::blocksInUse() > base);
    QCOMPARE(top->numElements(), 60000);
    QCOMPARE(top->getChild(59999)->getAttribute(Name::create(QStringLiteral("n"))), QStringLiteral("59999"));
    std::thread freer([&top] { top.reset(); });
    freer.join();
    QCOMPARE(NodeHeap::blocksInUse(), base);
}

void TestNodeHeap::droppedDocumentGivesItsBlocksBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    QString big = QStringLiteral("<r>");
    for (int i = 0; i < 30000; ++i)
        big += QStringLiteral("<p a='%1'>text %1 <b>bold</b><!-- c --></p>").arg(i);
    QTest::newRow("read to the end") << big + QStringLiteral("</r>") << true;
    // Ends inside open elements: they keep what was read below them.
    QTest::newRow("ends early") << big + QStringLiteral("<p><b>open") << false;
}

void TestNodeHeap::droppedDocumentGivesItsBlocksBack()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    const long base = NodeHeap::blocksInUse();
    bool threw = false;
    QString last;
    std::thread parser([&] {
        DocumentRef d = makeRef<Document>();
        StringInputStream in(text);
        try {
            d->parse(in, QUrl(), true);
        } catch (const ParseException &) {
            threw = true;
        }
        if (Element *root = d->getRoot())
            if (Element *p = root->getChild(29999))
                last = p->getAttribute(Name::create(QStringLiteral("a"))) + p->getChild(0)->getText();
    });
    parser.join();
    QCOMPARE(threw, !wellFormed);
    QCOMPARE(last, QStringLiteral("29999text 29999 "));
    QCOMPARE(NodeHeap::blocksInUse(), base);
}

QTEST_GUILESS_MAIN(TestNodeHeap)
#include "tst_nodeheap.moc"
