/*
 * Exercises the report expression language end to end. Each case parses a source text, evaluates
 * it against a small in-memory context and compares the printed value, so operators, functions,
 * error reporting, text templates, file loading and the page id are all checked through the public
 * parse and evaluate calls.
 */
#include "platform/report/expression.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportvalue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Answers bare names and dataset fields from one hash, with a field looked up under
// "dataset.field", so the "ds.FIELD" entry serves both ds."FIELD" and ds.FIELD. Aggregates always
// yield a null value here.
class Context : public ExpressionContext {
public:
    QHash<QString, QVariant> names;
    QString folder;
    QVariant resolveName(const QString &name) override
    {
        // Throwing for an unknown name lets the error test expect ReportError for NOSUCHNAME, and
        // lets the IF case show that its unused UNKNOWN branch is never evaluated.
        if (!names.contains(name))
            throw ReportError("Ismeretlen név: " + name);
        return names.value(name);
    }
    QVariant resolveField(const QString &ds, const QString &field) override
    {
        return names.value(ds + "." + field);
    }
    QVariant aggregate(const ExprNode &) override { return QVariant(); }
    QString reportFolder() const override { return folder; }
};

// Prints through valueToText, so numbers come back with a decimal comma: A / 2 with A = 7 prints
// "3,5".
QString eval(const QString &expr, Context &ctx) { return valueToText(Expression::evaluate(*Expression::parse(expr), ctx)); }

TEST(Expression, EvaluatesOperatorsFunctionsAndTypes)
{
    Context ctx;
    ctx.names = {{"A", qint64(7)}, {"BER", currencyValue(Currency::parse("1234,5"))}, {"NEV", "O'Brien"},
                 {"ds.FIELD", "mező"}, {"D", QDate(2024, 3, 15)}};
    // Each case pairs a source with its printed result. DELETE with a start of 0 or past the end
    // leaves the text unchanged, and a count beyond the end cuts to the end. D + 17 adds days: 15
    // March plus 16 is 31 March, and one more gives 1 April.
    struct Case {
        const char *expr;
        const char *result;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"A div 2", "3"},
        {"A mod 4", "3"},
        {"A / 2", "3,5"},
        {"BER * 2", "2469"},
        {"BER + 0.25", "1234,75"},
        {"-A + 1", "-6"},
        {"'x''y' + NEV", "x'yO'Brien"},
        {"ds.\"FIELD\"", "mező"},
        {"ds.FIELD", "mező"},
        {"A > 5 and not (A = 8)", "True"},
        {"A < 5 or BER >= 1234.5", "True"},
        {"IF(A > 5, 'nagy', UNKNOWN)", "nagy"},
        {"COPY('Árvíztűrő', 2, 3)", "rví"},
        {"POS('tű', 'Árvíztűrő')", "6"},
        {"LENGTH('őű')", "2"},
        {"UPPERCASE('árvíztűrő')", "ÁRVÍZTŰRŐ"},
        {"DELETE('Árvíztűrő', 2, 3)", "Ázt\u0171r\u0151"},
        {"DELETE('abc', 0, 2)", "abc"},
        {"DELETE('abc', 4, 1)", "abc"},
        {"DELETE('abcdef', 5, 10)", "abcd"},
        {"FORMATFLOAT('#,##0.00', 1234567.891)", "1 234 567,89"},
        {"FORMATFLOAT('#,##0', BER)", "1 235"},
        {"FORMATFLOAT('0.00', -0.001)", "0,00"},
        {"FORMATFLOAT('#.00', 0.5)", ",50"},
        {"FORMATDATETIME('yyyy. mmmm d.', D)", "2024. március 15."},
        {"FORMATDATETIME('yyyy.mm.dd', _STRTODATE('2024. 03. 15.'))", "2024.03.15"},
        {"CURRENCYTOSTR(1234.56, 2, 'forint;fillér')", "Egyezer-kettőszázharmincnégy forint ötvenhat fillér"},
        {"D + 17", "2024.04.01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expr), ctx), QString::fromUtf8(c.result)) << c.expr;
}

TEST(Expression, ReportsWhatIsWrong)
{
    Context ctx;
    // Parse failures and evaluation failures are both expected as ReportError, since parse and
    // evaluate sit inside the same EXPECT_THROW. "1 / 0" parses but fails when run, and
    // "DELETE('a')" fails on its argument count.
    for (const char *bad : {"1 +", "(1", "'open", "FOO(1)", "IF(1, 2)", "1 $ 2", "NOSUCHNAME", "1 / 0", "DELETE('a')"})
        EXPECT_THROW(Expression::evaluate(*Expression::parse(bad), ctx), ReportError) << bad;
}

TEST(TextTemplate, PrintsValuesAsTheyAreNeverAsExpressions)
{
    Context ctx;
    // CEG holds brackets and apostrophes, and the expected output shows them printed verbatim
    // rather than read as template parts. A ']' inside a quoted literal must not close its
    // bracket: N = 1234567 is above 1, so the IF prints "]".
    ctx.names = {{"CEG", "Kft. [PAGE#] 'x' ]["}, {"N", qint64(1234567)}};
    TextTemplate t = TextTemplate::parse("Cég: [CEG], összeg: [N] [IF(N > 1, ']', '[')]");
    EXPECT_EQ(t.evaluate(ctx, ""), "Cég: Kft. [PAGE#] 'x' ][, összeg: 1234567 ]");
    // The display format applies only to expression values: "#,##0" groups 1234567 as "1 234 567"
    // while " Ft" stays literal.
    EXPECT_EQ(TextTemplate::parse("[N] Ft").evaluate(ctx, "#,##0"), "1 234 567 Ft");
    EXPECT_THROW(TextTemplate::parse("[N"), ReportError);
}

TEST(LoadFromFile, ReadsOnlyFromTheReportFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("REPORT/sub");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(dir.filePath("REPORT/sub/szoveg.txt"), "első sor\nmásodik\r\n");
    write(dir.filePath("titok.txt"), "titok");
    Context ctx;
    ctx.folder = dir.filePath("REPORT");
    // A bare line feed comes back as CR LF while an existing CR LF is kept, as the expected text
    // shows.
    EXPECT_EQ(eval("LOADFROMFILE('sub/szoveg.txt')", ctx), QString::fromUtf8("első sor\r\nmásodik\r\n"));
    // Each path either leads outside REPORT or names nothing: a parent step, an absolute path, a
    // path that normalises out of the folder, and a missing file.
    for (QString bad : {QString("../titok.txt"), dir.filePath("titok.txt"), QString("sub/../../titok.txt"), QString("nincs.txt")})
        EXPECT_THROW(eval("LOADFROMFILE('" + bad + "')", ctx), ReportError) << bad.toStdString();
    // A link out of the folder is no way out either.
    ASSERT_TRUE(QFile::link(dir.filePath("titok.txt"), dir.filePath("REPORT/link.txt")));
    EXPECT_THROW(eval("LOADFROMFILE('link.txt')", ctx), ReportError);
}

TEST(GetPageId, IsTheLocalTimeInSeconds)
{
    Context ctx;
    QDateTime now = QDateTime::currentDateTime();
    // Adding the UTC offset to epoch seconds gives local wall-clock seconds. The 2-second
    // tolerance covers a second boundary passing between calls, and the bare name and the call
    // form must agree.
    qint64 expected = now.toSecsSinceEpoch() + now.offsetFromUtc();
    qint64 id = toInteger(Expression::evaluate(*Expression::parse("GETPAGEID"), ctx));
    qint64 called = toInteger(Expression::evaluate(*Expression::parse("GETPAGEID()"), ctx));
    EXPECT_NEAR(double(called), double(id), 2.0);
    EXPECT_NEAR(double(id), double(expected), 2.0);
}

} // namespace
