#pragma once
// The expression language of report templates: literals ('text' with '' for an apostrophe,
// 12, 12.5), names (variables, values the caller supplies, fields of the band's dataset),
// dataset fields (ds."FIELD" or ds.FIELD), + - * / div mod, = <> < > <= >=, and or not,
// IF(cond, a, b) evaluated lazily, aggregates SUM/COUNT/AVG/MIN/MAX over the rows of the
// band's data band, and function calls through the function registry.
//
// A text object holds plain text with expressions in square brackets: "Összesen: [SUM(x)]".
// What an expression yields is printed as it is and never read as an expression again, so a
// value holding "[" or an apostrophe cannot change the report.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vb {

struct ExprNode;
using ExprPtr = std::shared_ptr<const ExprNode>;

struct ExprNode {
    enum Kind { Literal, Name, Field, Unary, Binary, Call, If, Aggregate };
    Kind kind = Literal;
    QVariant literal;
    QString name;     // name, field, operator, function or aggregate (upper case)
    QString dataset;  // Field only
    std::vector<ExprPtr> args;
};

class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // A bare name; throws ReportError when nothing answers it.
    virtual QVariant resolveName(const QString &name) = 0;
    virtual QVariant resolveField(const QString &dataset, const QString &field) = 0;
    // The running value of an aggregate node for the band being printed.
    virtual QVariant aggregate(const ExprNode &node) = 0;
    // The folder LOADFROMFILE may read from.
    virtual QString reportFolder() const = 0;
};

class Expression {
public:
    // Throws ReportError with the position for a text that does not parse.
    static ExprPtr parse(const QString &text);
    static QVariant evaluate(const ExprNode &node, ExpressionContext &ctx);
    // Every aggregate node of a tree, in order of appearance.
    static void collectAggregates(const ExprPtr &node, std::vector<ExprPtr> &out);
    static bool mentionsName(const ExprPtr &node, const QString &name);
};

// A text with [expression] parts, parsed once.
class TextTemplate {
public:
    struct Segment {
        QString text;  // literal text, or the expression's source
        ExprPtr expr;  // null for literal text
    };
    static TextTemplate parse(const QString &text);
    const std::vector<Segment> &segments() const { return segments_; }
    bool hasExpressions() const;
    // Each expression's value through `format` (a display format; empty prints as is).
    QString evaluate(ExpressionContext &ctx, const QString &format) const;

private:
    std::vector<Segment> segments_;
};

// Arguments reach a function as expressions; it evaluates the ones it needs.
class FunctionCall {
public:
    FunctionCall(ExpressionContext &ctx, const std::vector<ExprPtr> &args) : ctx_(ctx), args_(args) {}
    int count() const { return int(args_.size()); }
    QVariant arg(int i) const { return Expression::evaluate(*args_.at(i), ctx_); }
    ExpressionContext &context() const { return ctx_; }

private:
    ExpressionContext &ctx_;
    const std::vector<ExprPtr> &args_;
};

struct ReportFunction {
    QString name;         // upper case
    QString category;     // as the designer groups them: "User", "String", "Integer"…
    QString description;
    int minArgs = 0;
    int maxArgs = 0;
    std::function<QVariant(const FunctionCall &)> body;
};

// The functions every report can call. The built-in ones are there from the start; the
// program may add its own at start-up, before reports run on worker threads.
class ReportFunctions {
public:
    static void add(const ReportFunction &f);
    // Null when no function has that name.
    static const ReportFunction *find(const QString &name);
    static QStringList names();
};

} // namespace vb
