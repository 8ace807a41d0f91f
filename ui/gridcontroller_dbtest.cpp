/*
 * Checks FilterText's text and parameter numbering with no database, then, against a temporary
 * database, that FilterChanged and SortingChanged reopen the dataset while keeping DefaultWhere.
 */
#include "ui/gridcontroller.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TFilterItem cond(const char *field, db::FieldType type, const char *op, QVariant value)
{
    // A plain condition: no own expression, no own parameters, no nested list.
    return TFilterItem{TFilterCondition{field, type, op, value, {}, {}}, nullptr};
}

TEST(GridController, FilterTextOfNestedLists)
{
    // No dataset is set, so field names appear as written rather than as statement expressions.
    TqorGridController c;
    auto inner = std::make_shared<TFilterCriteria>();
    inner->boolOperator = TFilterBoolOperator::fboNotOr;
    inner->items << cond("A", db::FieldType::Integer, "=", 1) << cond("B", db::FieldType::Integer, ">", 2);
    TFilterCriteria outer;
    outer.items << cond("NEV", db::FieldType::Text, "like", "kiss%") << TFilterItem{{}, inner}
                << cond("KILEPES", db::FieldType::Date, "is null", QVariant());
    QVariantMap params;
    // Parameters are numbered in the order met, depth first: NEV gets QOR_1, then A and B inside
    // the nested list get QOR_2 and QOR_3. The null-valued "is null" takes none.
    EXPECT_EQ(c.FilterText(outer, params).toStdString(),
              "(upper(NEV) like upper(:QOR_1)) and (not ((A = :QOR_2) or (B > :QOR_3))) and (KILEPES is null)");
    EXPECT_EQ(params.value("QOR_1"), "kiss%");
    EXPECT_EQ(params.value("QOR_3"), 2);
}

TEST(GridController, FilterAndSortReopenInTheDatabaseKeepingTheDefault)
{
    db::test::TempDatabase fx;
    fx.run({"create table SZAMLA (SZAMLA_ID integer, KELTE date, VEVO varchar(40))",
            "insert into SZAMLA values (1, date '2023-05-01', 'Kiss Kft')",
            "insert into SZAMLA values (2, date '2024-05-01', 'Kiss Bt')",
            "insert into SZAMLA values (3, date '2024-06-01', 'Nagy Zrt')"});
    db::Transaction tr(fx.db);
    db::TIBExtDataSet ds(tr);
    ds.SelectSQL = "select S.SZAMLA_ID, S.KELTE, S.VEVO from SZAMLA S";
    ds.setParam("EV", 2024);
    TqorGridController c;
    c.setDataSet(&ds);
    // With EV set to 2024 the default keeps rows 2 and 3; "kiss%" then matches 'Kiss Bt'
    // case-insensitively, which leaves only row 2.
    c.DefaultWhere = "extract(YEAR from S.KELTE) = :EV";
    ds.open();

    TFilterCriteria f;
    f.items << cond("VEVO", db::FieldType::Text, "like", "kiss%");
    c.FilterChanged(f);
    ds.fetchAll();
    ASSERT_EQ(ds.recordCount(), 1) << ds.SelectSQL.toStdString();
    EXPECT_EQ(ds.fieldByName("SZAMLA_ID").asInteger(), 2);

    // An empty criteria list gives an empty search, so only the default's two 2024 rows remain.
    c.FilterChanged(TFilterCriteria{});
    ds.fetchAll();
    EXPECT_EQ(ds.recordCount(), 2) << "a cleared filter leaves the default";

    // Descending on SZAMLA_ID puts row 3 first among rows 2 and 3.
    c.SortingChanged({TSortColumn{"SZAMLA_ID", "SZAMLA_ID", true}});
    EXPECT_TRUE(ds.SelectSQL.contains("order by S.SZAMLA_ID desc"));
    EXPECT_EQ(ds.fieldByName("SZAMLA_ID").asInteger(), 3);
}

} // namespace
