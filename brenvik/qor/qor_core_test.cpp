/*
 * Tests the core checks, enumeration names, type lookup, the free-notification watcher, property
 * paths, variant tests and the currency type. A small QObject tree serves the property-path tests:
 * an editor owns a style, which owns a look-and-feel object, and a columns collection whose items
 * are styles. Most failures are checked through MessageOf, which compares the exact message text
 * rather than only the exception type. The test enumeration has gaps in its values, so
 * out-of-range and missing-key cases can both be exercised.
 */
#include "brenvik/qor/qor_core.h"
#include "brenvik/qor/qor_currency.h"
#include "brenvik/qor/qor_rtti.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qortest {
// Q_NAMESPACE and Q_ENUM_NS make the enumeration's keys known to QMetaEnum, which GetEnumName
// reads.
Q_NAMESPACE
enum class TFigureKind { fkInput = 1, fkIntermediate = 2, fkResult = 5 };
Q_ENUM_NS(TFigureKind)
} // namespace qortest

struct TqorTestRecord {
    int Value = 0;
};
// Declared as a meta type so FindType can locate it by name once it is registered.
Q_DECLARE_METATYPE(TqorTestRecord)

using namespace brenvik;

namespace {

// Runs f and returns the message of an E it throws, or "no error" when it returns normally; any
// other exception passes through to the test.
template <typename E> std::string MessageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message().toStdString();
    }
    return "no error";
}

class TLookAndFeel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool nativeStyle MEMBER FNativeStyle)
public:
    bool FNativeStyle = false;
};

class TStyle : public QObject {
    Q_OBJECT
    Q_PROPERTY(int borderColor MEMBER FBorderColor)
    Q_PROPERTY(QObject *lookAndFeel READ LookAndFeel)
public:
    QObject *LookAndFeel() const { return FLookAndFeel.get(); }
    int FBorderColor = 0;
    std::unique_ptr<TLookAndFeel> FLookAndFeel = std::make_unique<TLookAndFeel>();
};

// A collection whose Add creates a new style item; the path tests reach it through the
// "Columns.Add" and "Columns.0" segments.
class TColumns : public TqorCollection {
    Q_OBJECT
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    QObject *Item(int index) const override { return FItems.at(index).get(); }
    QObject *Add() override { return FItems.emplace_back(std::make_unique<TStyle>()).get(); }
    std::vector<std::unique_ptr<TStyle>> FItems;
};

class TEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *style READ Style)
    Q_PROPERTY(QObject *columns READ Columns)
    Q_PROPERTY(QString caption MEMBER FCaption)
public:
    QObject *Style() const { return FStyle.get(); }
    QObject *Columns() const { return FColumns.get(); }
    QString FCaption;
    std::unique_ptr<TStyle> FStyle = std::make_unique<TStyle>();
    std::unique_ptr<TColumns> FColumns = std::make_unique<TColumns>();
};

} // namespace

TEST(QorCore, CheckRangeOnATenByteArray)
{
    struct Case {
        qsizetype index, count;
        const char *refused;
    } cases[] = {{0, 10, nullptr}, {9, 1, nullptr}, {0, 0, nullptr}, {10, 0, "index"}, {-1, 1, "index"},
                 {5, 6, "count"},  {0, -1, "count"}, {9, 2, "count"}};
    // Each case either names the argument expected in the refusal message or is nullptr for a
    // range that must pass; with highIndex 9, index 9 and count 2 ends at 11, past the ten
    // elements.
    for (const Case &c : cases) {
        const std::string msg = MessageOf<EArgumentOutOfRangeException>([&] { CheckRange(9, c.index, c.count); });
        if (c.refused)
            EXPECT_EQ(msg, std::string("Specified argument was out of the range of valid values: ") + c.refused) << c.index << "," << c.count;
        else
            EXPECT_EQ(msg, "no error") << c.index << "," << c.count;
    }
}

TEST(QorCore, TypeKindsAndEnumNames)
{
    // fkResult is 5, the highest value, so it lies in range and has a key.
    EXPECT_EQ(GetEnumName(qortest::TFigureKind::fkResult), QStringLiteral("fkResult"));
    // 6 lies above the highest value 5 and 0 below the lowest value 1, so both are refused with
    // the same message.
    EXPECT_EQ(MessageOf<EqorInvalidEnumArgumentException>([] { GetEnumName(static_cast<qortest::TFigureKind>(6)); }),
              "Invalid enum argument: value");
    EXPECT_EQ(MessageOf<EqorInvalidEnumArgumentException>([] { GetEnumName(static_cast<qortest::TFigureKind>(0)); }),
              "Invalid enum argument: value");
    EXPECT_EQ(MessageOf<EArgumentException>([] { CheckTypeKind(QMetaType::fromType<int>(), TqorTypeKind::tkEnumeration, "T"); }),
              "Unexpected type kind int for the argument T.");
    EXPECT_EQ(MessageOf<EqorArgumentNullException>([] { CheckTypeKind(QMetaType(), TqorTypeKind::tkClass, "AType"); }),
              "Specified argument cannot be nil: AType");
    EXPECT_NO_THROW(CheckTypeKindIn(QMetaType::fromType<QString>(), {TqorTypeKind::tkString, TqorTypeKind::tkInteger}, "T"));
}

TEST(QorCore, FindTypeByQualifiedOrPlainName)
{
    qRegisterMetaType<TqorTestRecord>();
    qRegisterMetaType<qortest::TFigureKind>();
    EXPECT_EQ(TqorType::FindType(QStringLiteral("QString")), QMetaType::fromType<QString>());
    // The dotted name is turned into the C++ scope form and found exactly.
    EXPECT_EQ(TqorType::FindType(QStringLiteral("qortest.TFigureKind")), QMetaType::fromType<qortest::TFigureKind>());
    // No type lives in otherunit, so this succeeds only through the case-insensitive plain-name
    // match.
    EXPECT_EQ(TqorType::FindType(QStringLiteral("otherunit.tqortestrecord")), QMetaType::fromType<TqorTestRecord>());
    EXPECT_FALSE(TqorType::FindType(QStringLiteral("NoSuchTypeAnywhere")).isValid());
}

TEST(QorCore, FreeNotificationTellsOfADestroyedObject)
{
    TqorFreeNotification watcher;
    QObject *gone = nullptr;
    watcher.OnFreeNotification = [&](QObject *c) { gone = c; };
    auto *a = new QObject;
    auto *b = new QObject;
    watcher.FreeNotification(a);
    watcher.FreeNotification(b);
    // b is unwatched before deletion, so deleting it must not reach the handler.
    watcher.RemoveFreeNotification(b);
    delete b;
    EXPECT_EQ(gone, nullptr);
    delete a;
    EXPECT_EQ(gone, a);
}

TEST(QorRtti, PropertyPathsReadAndWrite)
{
    TEditor e;
    SetPropertyValue(&e, QStringLiteral("Style.BorderColor"), 7);
    EXPECT_EQ(e.FStyle->FBorderColor, 7);
    SetPropertyValue(&e, QStringLiteral("Style.LookAndFeel.NativeStyle"), true);
    EXPECT_TRUE(e.FStyle->FLookAndFeel->FNativeStyle);
    // Lower-case segments find the same properties, so path names are matched regardless of case.
    EXPECT_EQ(GetPropertyValue(&e, QStringLiteral("style.bordercolor")).toInt(), 7);

    QString path = QStringLiteral("Style.LookAndFeel.NativeStyle");
    // ResolvePropertyPath returns the object holding the last property and shortens the path to
    // that property's name.
    EXPECT_EQ(ResolvePropertyPath(&e, path), e.FStyle->FLookAndFeel.get());
    EXPECT_EQ(path, QStringLiteral("NativeStyle"));

    // The Add segment creates a column and sets its colour; the 0 segment then reaches that same
    // item, so one column with 4 remains.
    SetPropertyValue(&e, QStringLiteral("Columns.Add.BorderColor"), 3);
    SetPropertyValue(&e, QStringLiteral("Columns.0.BorderColor"), 4);
    ASSERT_EQ(e.FColumns->Count(), 1);
    EXPECT_EQ(e.FColumns->FItems[0]->FBorderColor, 4);
    // A segment that is neither Add nor a number cannot index the collection and is refused as a
    // conversion error.
    EXPECT_THROW(SetPropertyValue(&e, QStringLiteral("Columns.x.BorderColor"), 1), EConvertError);
}

TEST(QorRtti, MissingPropertiesAndPathTests)
{
    TEditor e;
    EXPECT_EQ(MessageOf<EqorRttiException>([&] { GetPropertyValue(&e, QStringLiteral("Style.Nope")); }),
              "Property \"Nope\" not found in TStyle class!");
    EXPECT_EQ(MessageOf<EqorRttiException>([&] { GetPropertyValue(&e, QStringLiteral("Frame.BorderColor")); }),
              "Property \"Frame\" not found in TEditor class!");
    EXPECT_TRUE(HasPropertyPath(&e, QStringLiteral("Style.LookAndFeel.NativeStyle")));
    // Caption holds a string, so the path cannot go on into it.
    EXPECT_FALSE(HasPropertyPath(&e, QStringLiteral("Caption.Length"))); // a text is not an object
    EXPECT_FALSE(HasPropertyPath(&e, QStringLiteral("Style.Nope")));
    // HasPropertyPath rejects an Add segment and creates no item, as the count of 0 afterwards
    // shows.
    EXPECT_FALSE(HasPropertyPath(&e, QStringLiteral("Columns.Add.BorderColor")));
    EXPECT_EQ(e.FColumns->Count(), 0);
    EXPECT_FALSE(FindProperty(e.metaObject(), QStringLiteral("nope"), false).isValid());
}

TEST(QorRtti, ValueTestsCompareTypeIdentity)
{
    // A QDate and a QDateTime at midnight are told apart by type, so each test matches only its
    // own type even though both describe the same day.
    const QVariant date = QDate(2024, 3, 1);
    const QVariant midnight = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    EXPECT_TRUE(IsDate(date));
    EXPECT_FALSE(IsDateTime(date));
    EXPECT_FALSE(IsDate(midnight));
    EXPECT_TRUE(IsDateTime(midnight));
    EXPECT_TRUE(IsTime(QVariant(QTime(1, 2))));
    EXPECT_TRUE(IsBoolean(QVariant(false)));
    // An integer 0 is not a boolean, even though it converts to false.
    EXPECT_FALSE(IsBoolean(QVariant(0)));
    // AsDate accepts a date-time and returns its date part.
    EXPECT_EQ(AsDate(midnight), QDate(2024, 3, 1));
    EXPECT_THROW(AsDate(QVariant(QStringLiteral("nem dátum"))), EInvalidCast);
    EXPECT_THROW(AsTime(QVariant()), EInvalidCast);
}

TEST(QorCurrency, LimitsAndText)
{
    // One unit over MaxUnits is refused at construction, and a sum that would pass it is refused
    // by the addition.
    EXPECT_THROW(TqorCurrency::FromUnits(TqorCurrency::MaxUnits + 1), EArgumentOutOfRangeException);
    EXPECT_THROW(TqorCurrency::FromUnits(TqorCurrency::MaxUnits) + TqorCurrency::FromUnits(1), EArgumentOutOfRangeException);
    EXPECT_EQ(TqorCurrency::FromUnits(3'000'000'000).ToString(), QStringLiteral("3000000000"));
    // Raw -12345 is 1 whole unit and 2345 ten-thousandths, shown with its sign.
    EXPECT_EQ(TqorCurrency::FromRaw(-12'345).ToString(), QStringLiteral("-1.2345"));
    // 25000 is 2.5, an exact half going to the even 2; 3.5 goes to 4 and -2.5 to -2.
    EXPECT_EQ(TqorCurrency::FromRaw(25'000).ToUnitsHalfEven(), 2);
    EXPECT_EQ(TqorCurrency::FromRaw(35'000).ToUnitsHalfEven(), 4);
    EXPECT_EQ(TqorCurrency::FromRaw(-25'000).ToUnitsHalfEven(), -2);
}

#include "qor_core_test.moc"
