/*
 * Tests the name register and the order dictionary from the outside: lookups, replacement of an
 * existing key, silent removal of a missing key, and bounds that either return null or throw. The
 * register's positions are compared only after sorting, so its order stays unchecked, while the
 * dictionary's positional order is compared exactly after each change.
 */
#include "brenvik/qor/qor_collections.h"
#include "brenvik/qor/qor_registers.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using Factory = int (*)();
int Make2021() { return 2021; }
int Make2022() { return 2022; }
int Other() { return 0; }

// Collects the dictionary's keys by position 0..Count()-1, so a test can compare the whole order
// as one list.
QStringList Order(const TqorOrderDictionary<QString, int> &d)
{
    QStringList keys;
    for (int i = 0; i < d.Count(); ++i)
        keys << d.GetOrderKey(i);
    return keys;
}

} // namespace

TEST(QorRegister, RegistersLooksUpAndReplaces)
{
    TqorNameRegister<Factory> reg;
    EXPECT_TRUE(reg.IsEmpty());
    reg.Register(QStringLiteral("2022"), &Make2022);
    reg.Register(QStringLiteral("2021"), &Make2021);
    EXPECT_EQ(reg.Count(), 2);
    EXPECT_TRUE(reg.Exists(QStringLiteral("2021")));
    EXPECT_EQ(reg.GetItem(QStringLiteral("2020")), nullptr);
    EXPECT_FALSE(reg.IsEmpty());
    // Removing a key that is not there leaves the register unchanged rather than failing, as the
    // unchanged count shows.
    reg.UnRegister(QStringLiteral("2020"));
    EXPECT_EQ(reg.Count(), 2);

    // Registering an existing key replaces its item instead of adding a second entry, so the count
    // stays 2.
    reg.Register(QStringLiteral("2021"), &Other);
    EXPECT_EQ(reg.Count(), 2);
    EXPECT_EQ(reg.GetItem(QStringLiteral("2021")), &Other);
    EXPECT_FALSE(reg.Exists(QStringLiteral("x2021")));

    // Positions follow one internal order for keys and items alike.
    QStringList keys;
    for (int i = 0; i < reg.Count(); ++i) {
        keys << reg.GetKey(i);
        EXPECT_EQ(reg.GetItemI(i), reg.GetItem(reg.GetKey(i)));
    }
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"2021", "2022"}));
    // An index past the end yields nullptr here, while the dictionary's positional getters throw
    // instead.
    EXPECT_EQ(reg.GetItemI(5), nullptr);

    reg.Clear();
    EXPECT_TRUE(reg.IsEmpty());
}

TEST(QorOrderDictionary, AddOrSetMovesAKeyToTheEndUnlessReorderIsDisabled)
{
    TqorOrderDictionary<QString, int> d;
    for (const char *k : {"A", "B", "C"})
        d.AddOrSetValue(QLatin1String(k), 1);
    // Setting an existing key again moves it to the end: A, B, C becomes B, C, A, with A now
    // holding 2 at position 2.
    d.AddOrSetValue(QStringLiteral("A"), 2);
    EXPECT_EQ(Order(d), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(d.GetOrderItem(2), 2);

    TqorOrderDictionary<QString, int> kept;
    for (const char *k : {"A", "B", "C"})
        kept.AddOrSetValue(QLatin1String(k), 1);
    // With the third argument true, an existing key keeps its place and only its value changes,
    // while a new key still goes to the end.
    kept.AddOrSetValue(QStringLiteral("A"), 2, true);
    kept.AddOrSetValue(QStringLiteral("D"), 3, true);
    EXPECT_EQ(Order(kept), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(kept.GetOrderItem(0), 2);
}

TEST(QorOrderDictionary, AddRemoveExtractAndBounds)
{
    TqorOrderDictionary<QString, int> d;
    d.Add(QStringLiteral("A"), 1);
    d.Add(QStringLiteral("B"), 2);
    d.Add(QStringLiteral("C"), 3);
    try {
        d.Add(QStringLiteral("A"), 9);
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Duplicates not allowed"));
    }
    EXPECT_EQ(Order(d), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(d[QStringLiteral("A")], 1);

    d.Remove(QStringLiteral("B"));
    d.Remove(QStringLiteral("missing"));
    EXPECT_EQ(Order(d), (QStringList{"A", "C"}));
    // After removing B only two keys remain, so position 2 is one past the end.
    EXPECT_THROW(d.GetOrderKey(2), EArgumentOutOfRangeException);
    EXPECT_THROW(d.GetOrderItem(-1), EArgumentOutOfRangeException);

    // ExtractPair hands back the key with its value and removes it, leaving only C.
    const auto pair = d.ExtractPair(QStringLiteral("A"));
    EXPECT_EQ(pair.first, QStringLiteral("A"));
    EXPECT_EQ(pair.second, 1);
    EXPECT_EQ(Order(d), QStringList{"C"});

    d.Add(QStringLiteral("ab"), 1);
    d.Add(QStringLiteral("AB"), 2); // letter case makes another key
    EXPECT_EQ(d.Count(), 3);
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_THROW(d.GetOrderKey(0), EArgumentOutOfRangeException);
}
