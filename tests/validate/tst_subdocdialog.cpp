// The sub-document editor's element copy.

#include <QTest>

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "app/ElementViewFactory.h"
#include "validate/SubDocDialog.h"

using namespace arbolex;

class TestSubDocDialog : public QObject
{
    Q_OBJECT
private slots:
    // The copy has the kind, tag, position and attributes in order, and no
    // parent or children; changing it leaves the original alone.
    void cloneElementCopiesOnlyTheNode()
    {
        ElementViewFactory factory;
        Ref<Element> parent = factory.createElement(nullptr, Element::ELEMENT, Name::create(QStringLiteral("doc")),
                                                    QString(), 1, 1);
        Ref<Element> e = factory.createElement(parent.get(), Element::ELEMENT, Name::create(QStringLiteral("sect")),
                                               QString(), 7, 3);
        e->setAttribute(QStringLiteral("id"), QStringLiteral("s1"));
        e->setAttribute(QStringLiteral("role"), QStringLiteral("a<b"));
        factory.createElement(e.get(), Element::PCDATA, nullptr, QStringLiteral("body"), 0, 0);

        Ref<Element> copy = SubDocDialog::cloneElement(e.get());
        QVERIFY(copy);
        QCOMPARE(copy->getType(), int(Element::ELEMENT));
        QCOMPARE(copy->getTagName()->toString(), QStringLiteral("sect"));
        QCOMPARE(copy->getParent(), nullptr);
        QCOMPARE(copy->numElements(), 0);
        QCOMPARE(copy->getLine(), 7);
        QCOMPARE(copy->getColumn(), 3);
        const Attributes *list = copy->getAttributeList();
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->get(0).toString(), QStringLiteral("id=\"s1\""));
        QCOMPARE(list->get(1).getValue(), QStringLiteral("a<b"));

        copy->setAttribute(QStringLiteral("id"), QStringLiteral("s2"));
        QCOMPARE(e->getAttribute(QStringView(u"id")), QStringLiteral("s1"));

        Ref<Element> comment = factory.createElement(nullptr, Element::COMMENT, nullptr, QStringLiteral(" note "), 0, 0);
        QCOMPARE(SubDocDialog::cloneElement(comment.get())->getText(), QStringLiteral(" note "));
        QVERIFY(!SubDocDialog::cloneElement(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestSubDocDialog)
#include "tst_subdocdialog.moc"
