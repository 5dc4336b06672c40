/*
 * Tests a string hash that reads every character of a short text but only sampled positions of a
 * long one, a chained string table keyed by text or by a range of a character buffer, and the
 * global interning of Atom and Name objects. The Name tables and their list of tag names are
 * shared by every test function, so the tests that count tag names call Name::clearTagNames first.
 * Tests that use the table check its growth, replacement and lookup, and tests that use Name check
 * that equal text always yields the same pointer, across growth, namespaces and threads.
 */
#include <QTest>

#include "arbolex/util/Atom.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringHashtable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace arbolex;

class TestNames : public QObject
{
    Q_OBJECT
private slots:
    void hash_data();
    void hash();
    void longTextsHashOnlySampledPositions();
    void tableGrowsAndFindsEveryKey();
    void longKeysDifferingInUnsampledPlacesSpread();
    void putReplacesAndReturnsPrevious();
    void rangeLookupComparesWholeKey();
    void allValuesOnce();
    void namesKeepIdentityAcrossGrowth();
    void namesAreInterned();
    void qualifiedNames();
    void rangeNamesAreTheStringNames();
    void clearTagNamesKeepsNames();
    void concurrentInterning();
};

void TestNames::hash_data()
{
    // Each row gives a text and the int that stringHash must return for it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hash");
    QTest::newRow("abc") << QStringLiteral("abc") << 136518;
    // A null text hashes to 0, and a single character hashes to its own code, as the "one" and
    // "non-ascii" rows also show.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one") << QStringLiteral("a") << 97;
    // 15 characters: every one counts, with factor 37, and the sum wraps.
    QTest::newRow("15 wraps") << QStringLiteral("zzzzzzzzzzzzzzz") << [] {
        // The expected value is built in quint32 so the wraparound is defined, then reinterpreted
        // as int. For "abc" the same rule gives (97*37+98)*37+99 = 136518.
        quint32 h = 0;
        for (int i = 0; i < 15; ++i)
            h = h * 37u + 'z';
        return int(h);
    }();
    // 16 characters: step 2, factor 39, positions 0, 2, ..., 14.
    QTest::newRow("16 sampled") << QStringLiteral("abcdefghijklmnop") << [] {
        quint32 h = 0;
        for (int i = 0; i < 16; i += 2)
            h = h * 39u + quint32('a' + i);
        return int(h);
    }();
    QTest::newRow("non-ascii") << QStringLiteral(u"가") << 0xAC00;
}

void TestNames::hash()
{
    QFETCH(QString, text);
    QFETCH(int, hash);
    QCOMPARE(stringHash(text), hash);
    // Atom::create returns null for a null text, so the empty row is interned as an empty string
    // instead.
    Atom *a = Atom::create(text.isNull() ? QStringLiteral("") : text);
    QCOMPARE(a->hashCode(), stringHash(a->toString()));
}

void TestNames::longTextsHashOnlySampledPositions()
{
    // 20 characters: step 2; positions 1, 3, ... and 19 are not sampled.
    const QString a = QStringLiteral("abcdefghijklmnopqrst");
    // b differs from a only at unsampled positions 1 and 19, while c differs at the sampled
    // position 18.
    QString b = a;
    b[19] = QLatin1Char('X');
    b[1] = QLatin1Char('Y');
    QCOMPARE(stringHash(a), stringHash(b));
    QString c = a;
    c[18] = QLatin1Char('X');
    QVERIFY(stringHash(a) != stringHash(c));
}

void TestNames::tableGrowsAndFindsEveryKey()
{
    StringHashtable<int> t;
    // A default table starts with 13 buckets.
    QCOMPARE(t.bucketCount(), 13);
    for (int i = 0; i < 1000; ++i) {
        // Every key is new, so put returns the default value 0. Values start at 1 so that 0 can
        // only mean missing.
        QCOMPARE(t.put(QStringLiteral("key%1").arg(i), i + 1), 0);
        // at most one key per bucket on average
        QVERIFY(t.size() <= t.bucketCount());
    }
    QVERIFY(t.bucketCount() >= 1000);
    QCOMPARE(t.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(t.get(QStringLiteral("key%1").arg(i)), i + 1);
    // A missing key gives the default value 0.
    QCOMPARE(t.get(QStringLiteral("key1000")), 0);
    QCOMPARE(t.get(QStringLiteral("Key1")), 0); // case-sensitive
}

// Long keys that differ only at positions the string hash does not sample
// all have one string hash; the table must still spread them.
void TestNames::longKeysDifferingInUnsampledPlacesSpread()
{
    StringHashtable<int> t;
    QString key = QStringLiteral("a-long-element-name-of-forty-characters!");
    QCOMPARE(key.size(), 40); // step 5: positions 36 to 39 are not sampled
    const int sampled = stringHash(key);
    for (int i = 0; i < 2000; ++i) {
        for (int d = 0; d < 3; ++d)
            key[36 + d] = QLatin1Char('a' + (i / int(std::pow(26, d))) % 26);
        QCOMPARE(stringHash(key), sampled);
        t.put(key, i + 1);
    }
    QCOMPARE(t.size(), 2000);
    // On failure, the message shows the actual chain length.
    QVERIFY2(t.longestChain() <= 8, qPrintable(QString::number(t.longestChain())));
    key[36] = QLatin1Char('c');
    key[37] = QLatin1Char('b');
    key[38] = QLatin1Char('a');
    // Position 36 holds 'c' (digit 2), 37 holds 'b' (digit 1) and 38 holds 'a' (digit 0), so i = 2
    // + 1*26 + 0 = 28 and the stored value is i+1 = 29.
    QCOMPARE(t.get(key), 2 + 26 + 1);
}

void TestNames::putReplacesAndReturnsPrevious()
{
    // Here the table starts with 7 buckets, and the default QString is the value returned for a
    // key that was absent.
    StringHashtable<QString> t(7);
    QCOMPARE(t.put(QStringLiteral("a"), QStringLiteral("1")), QString());
    QCOMPARE(t.put(QStringLiteral("a"), QStringLiteral("2")), QStringLiteral("1"));
    QCOMPARE(t.size(), 1);
    QCOMPARE(t.get(QStringLiteral("a")), QStringLiteral("2"));
}

void TestNames::rangeLookupComparesWholeKey()
{
    StringHashtable<int> t(1); // one chain: every key is a candidate
    const QString key = QStringLiteral("abcdefghijklmnopqrst");
    QString twin = key;
    twin[19] = QLatin1Char('X'); // same hash, differs only in its last character
    QCOMPARE(stringHash(key), stringHash(twin));
    t.put(key, 1);
    const QString buf = QStringLiteral("..") + twin + QStringLiteral("..");
    // Only key is stored. It shares the twin's hash and chain, so getting 0 shows that the range's
    // characters are compared, not just its hash.
    QCOMPARE(t.get(buf.constData(), 2, twin.size()), 0);
    t.put(twin, 2); // later in the same chain
    QCOMPARE(t.get(buf.constData(), 2, twin.size()), 2);
    const QString buf2 = QStringLiteral("xx") + key;
    QCOMPARE(t.get(buf2.constData(), 2, key.size()), 1);
    // A range that is a prefix of a key is not that key.
    QCOMPARE(t.get(buf2.constData(), 2, 5), 0);
}

void TestNames::allValuesOnce()
{
    // Starting from 3 buckets, the 20 puts force several rounds of growth.
    StringHashtable<int> t(3);
    for (int i = 1; i <= 20; ++i)
        t.put(QStringLiteral("k%1").arg(i), i);
    // Putting k7 again replaces its value rather than adding an entry, so 7 appears only once in
    // the list.
    t.put(QStringLiteral("k7"), 7);
    QList<int> all = t.getAllTagNames();
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected.append(i);
    QCOMPARE(all, expected);
}

// Interned names stay the same objects while their tables grow, and the
// tag-name list grows with them.
void TestNames::namesKeepIdentityAcrossGrowth()
{
    // Clearing first makes the final count of 5000 cover only the tag names made here.
    Name::clearTagNames();
    std::vector<Name *> made;
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("growth-name-%1").arg(i);
        // The buffer, start and length form gives the same object as create(QString) and records
        // the name as a tag name.
        made.push_back(Name::createtag(text.constData(), 0, text.size()));
    }
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("growth-name-%1").arg(i);
        QCOMPARE(Name::create(text), made[size_t(i)]);
        QCOMPARE(Name::createtag(text.constData(), 0, text.size()), made[size_t(i)]);
        QCOMPARE(made[size_t(i)]->getName(), text);
        QCOMPARE(made[size_t(i)]->hashCode(), stringHash(text));
    }
    QCOMPARE(Name::getAllTagNames().size(), 5000);
}

void TestNames::namesAreInterned()
{
    Name *a = Name::create(QStringLiteral("a"));
    QVERIFY(a);
    QCOMPARE(Name::create(QStringLiteral("a")), a);
    // A null namespace string or a null Atom gives the unqualified name itself.
    QCOMPARE(Name::create(QStringLiteral("a"), QString()), a);
    QCOMPARE(Name::create(QStringLiteral("a"), static_cast<Atom *>(nullptr)), a);
    QCOMPARE(Name::create(QString()), nullptr);
    QCOMPARE(a->toString(), QStringLiteral("a"));
    QCOMPARE(a->hashCode(), 97);
    QVERIFY(a->equals(a));
    // equals accepts null and returns false for it.
    QVERIFY(!a->equals(nullptr));
    QCOMPARE(Atom::create(QStringLiteral("ns")), Atom::create(QStringLiteral("ns")));
    QCOMPARE(Atom::create(QString()), nullptr);
}

void TestNames::qualifiedNames()
{
    Name *plain = Name::create(QStringLiteral("x"));
    Name *q = Name::create(QStringLiteral("x"), QStringLiteral("ns"));
    QVERIFY(q != plain);
    QVERIFY(!q->equals(plain));
    QVERIFY(!plain->equals(q));
    QCOMPARE(Name::create(QStringLiteral("x"), QStringLiteral("ns")), q);
    QCOMPARE(Name::create(QStringLiteral("x"), Atom::create(QStringLiteral("ns"))), q);
    QCOMPARE(Name::createtag(QStringLiteral("x"), QStringLiteral("ns")), q);
    QCOMPARE(q->toString(), QStringLiteral("ns:x"));
    QCOMPARE(q->getName(), QStringLiteral("x"));
    QCOMPARE(q->getNameSpace(), Atom::create(QStringLiteral("ns")));
    // A qualified name's hash is the sum of the name's hash and the namespace's hash, wrapping in
    // 32 bits.
    QCOMPARE(q->hashCode(), int(quint32(stringHash(u"x")) + quint32(stringHash(u"ns"))));
    QVERIFY(Name::create(QStringLiteral("y"), QStringLiteral("ns")) != q);
}

void TestNames::rangeNamesAreTheStringNames()
{
    const QString buf = QStringLiteral("<chapter id=");
    // In the buffer, offset 1 with length 7 is "chapter" and offset 9 with length 2 is "id".
    Name *chapter = Name::create(buf.constData(), 1, 7);
    QCOMPARE(chapter, Name::create(QStringLiteral("chapter")));
    QCOMPARE(Name::createtag(buf.constData(), 1, 7), chapter);
    QCOMPARE(Name::create(buf.constData(), 9, 2), Name::create(QStringLiteral("id")));
}

void TestNames::clearTagNamesKeepsNames()
{
    Name::clearTagNames();
    const QString buf = QStringLiteral("bookpara");
    Name *book = Name::createtag(buf.constData(), 0, 4);
    Name *para = Name::createtag(buf.constData(), 4, 4);
    // Making the same tag name again adds no second entry, so two names are listed.
    Name::createtag(buf.constData(), 0, 4);
    QList<Name *> met = Name::getAllTagNames();
    QCOMPARE(met.size(), 2);
    QVERIFY(met.contains(book) && met.contains(para));

    Name::clearTagNames();
    QVERIFY(Name::getAllTagNames().isEmpty());
    // Every name stays valid, and interning gives the same objects again.
    QCOMPARE(book->getName(), QStringLiteral("book"));
    QCOMPARE(Name::create(QStringLiteral("book")), book);
    // After a clear, a tag name made again is listed again, and it is the same object as before.
    QCOMPARE(Name::createtag(buf.constData(), 4, 4), para);
    QCOMPARE(Name::getAllTagNames(), QList<Name *>{para});
    // A qualified tag name without namespace is not recorded.
    Name::createtag(QStringLiteral("other"), QString());
    QCOMPARE(Name::getAllTagNames(), QList<Name *>{para});
}

void TestNames::concurrentInterning()
{
    // Two threads intern the same names (and clear the tag-name list) at
    // once; each text must give one object.
    constexpr int Count = 2000;
    std::vector<Name *> first(Count), second(Count);
    std::atomic<bool> go{false};
    // Both threads run the same loop. Odd i take the create(QString) path and even i take the
    // range path of createtag. Only thread a clears the tag list, every 97th i. Every third i also
    // interns a name qualified by one of five namespaces, so the qualified table grows
    // concurrently too.
    auto work = [&](std::vector<Name *> &out, bool clearing) {
        // Each thread spins until go is set, so the two interning loops overlap.
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < Count; ++i) {
            const QString text = QStringLiteral("n%1").arg(i);
            out[size_t(i)] = (i % 2) ? Name::create(text) : Name::createtag(text.constData(), 0, text.size());
            if (clearing && i % 97 == 0)
                Name::clearTagNames();
            if (i % 3 == 0)
                Name::create(text, QStringLiteral("p%1").arg(i % 5));
        }
    };
    std::thread a(work, std::ref(first), true);
    std::thread b(work, std::ref(second), false);
    // go is set only once both threads exist, so neither thread starts ahead of the other.
    go = true;
    a.join();
    b.join();
    for (int i = 0; i < Count; ++i) {
        QVERIFY(first[size_t(i)] == second[size_t(i)]);
        // A later unqualified create must return the object the threads agreed on.
        QCOMPARE(first[size_t(i)], Name::create(QStringLiteral("n%1").arg(i)));
    }
    QCOMPARE(Name::create(QStringLiteral("n3"), QStringLiteral("p3")),
             Name::create(QStringLiteral("n3"), QStringLiteral("p3")));
}

// This generates main() for running the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
