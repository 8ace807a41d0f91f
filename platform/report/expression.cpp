/*
 * Parses and evaluates the report expression language, a Pascal-like syntax with fields,
 * aggregates, IF and registered functions. Lexer cuts the text into tokens, and Parser builds an
 * ExprNode tree by recursive descent. Expression::evaluate walks that tree, asking the
 * ExpressionContext for names, fields and aggregate values. TextTemplate splits text into literal
 * parts and bracketed expressions and formats each result. Functions live in one process-wide
 * registry behind a read-write lock, which the parser also consults for parameterless functions
 * written without parentheses.
 */
#include "platform/report/expression.h"

#include "platform/report/reporterror.h"
#include "platform/report/reportvalue.h"

#include <QHash>
#include <QReadWriteLock>
#include <cmath>

namespace vb {

void registerBuiltinReportFunctions(QHash<QString, ReportFunction> &into);

namespace {

// pos is the 0-based offset where the token starts; error messages show it plus one.
struct Token {
    enum Type { End, Number, String, Ident, Op } type = End;
    QString text;
    int pos = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == '_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '#'; }

// Holds only a reference to the text, so the string must outlive the lexer. Parser builds its
// lexer on the same string it was given.
class Lexer {
public:
    explicit Lexer(const QString &s) : s_(s) {}

    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        t.pos = int(i_);
        if (i_ >= s_.size())
            return t;
        QChar c = s_[i_];
        // A fraction needs a digit after the dot. "12.50" is one Number, while "12." gives Number
        // "12" followed by Op ".".
        if (c.isDigit()) {
            qsizetype b = i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
            if (i_ + 1 < s_.size() && s_[i_] == '.' && s_[i_ + 1].isDigit()) {
                ++i_;
                while (i_ < s_.size() && s_[i_].isDigit())
                    ++i_;
            }
            t.type = Token::Number;
            t.text = s_.mid(b, i_ - b);
            return t;
        }
        if (c == '\'' || c == '"') {
            // Pascal strings: a doubled quote stands for one.
            QChar q = c;
            ++i_;
            QString v;
            for (;;) {
                if (i_ >= s_.size())
                    throw ReportError(QStringLiteral("Lezáratlan szöveg a(z) %1. karaktertől: %2").arg(t.pos + 1).arg(s_));
                if (s_[i_] == q) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                        v += q;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                v += s_[i_++];
            }
            t.type = Token::String;
            t.text = v;
            // A double-quoted name is a field name, told apart by the parser.
            if (q == '"')
                t.text.prepend(QChar(0x1));
            return t;
        }
        if (isIdentStart(c)) {
            qsizetype b = i_;
            while (i_ < s_.size() && isIdentChar(s_[i_]))
                ++i_;
            t.type = Token::Ident;
            t.text = s_.mid(b, i_ - b);
            return t;
        }
        static const QStringList two = {"<>", "<=", ">="};
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        QString pair = s_.mid(i_, 2);
        t.type = Token::Op;
        if (two.contains(pair)) {
            t.text = pair;
            i_ += 2;
            return t;
        }
        if (QStringLiteral("+-*/=<>(),.").contains(c)) {
            t.text = c;
            ++i_;
            return t;
        }
        throw ReportError(QStringLiteral("Érvénytelen karakter (%1) a(z) %2. helyen: %3").arg(c).arg(t.pos + 1).arg(s_));
    }

private:
    const QString &s_;
    qsizetype i_ = 0;
};

bool isQuotedName(const Token &t) { return t.type == Token::String && t.text.startsWith(QChar(0x1)); }

class Parser {
public:
    // The first token is read here, so tok_ always holds the next token not yet consumed.
    explicit Parser(const QString &s) : s_(s), lex_(s) { advance(); }

    // Anything left after one complete expression is an error. An example is the second '<' in "a
    // < b < c", since a level holds only one comparison.
    ExprPtr parseAll()
    {
        ExprPtr e = parseOr();
        if (tok_.type != Token::End)
            fail();
        return e;
    }

private:
    void advance() { tok_ = lex_.next(); }
    [[noreturn]] void fail()
    {
        throw ReportError(QStringLiteral("Hibás kifejezés a(z) %1. helyen: %2").arg(tok_.pos + 1).arg(s_));
    }
    bool isOp(const char *op) const { return tok_.type == Token::Op && tok_.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return tok_.type == Token::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectOp(const char *op)
    {
        if (!isOp(op))
            fail();
        advance();
    }

    static ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b)
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Precedence from lowest: OR, AND, NOT, a single comparison, + and -, then *, /, DIV and MOD,
    // then unary signs. Example: "not a = 1 and b" parses as (NOT (a = 1)) AND b. Keywords match
    // in any letter case.
    ExprPtr parseOr()
    {
        ExprPtr e = parseAnd();
        while (isWord("or")) {
            advance();
            e = binary("OR", e, parseAnd());
        }
        return e;
    }
    ExprPtr parseAnd()
    {
        ExprPtr e = parseNot();
        while (isWord("and")) {
            advance();
            e = binary("AND", e, parseNot());
        }
        return e;
    }
    ExprPtr parseNot()
    {
        if (isWord("not")) {
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = "NOT";
            n->args = {parseNot()};
            return n;
        }
        return parseCompare();
    }
    ExprPtr parseCompare()
    {
        ExprPtr e = parseAdd();
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (tok_.type == Token::Op && ops.contains(tok_.text)) {
            QString op = tok_.text;
            advance();
            e = binary(op, e, parseAdd());
        }
        return e;
    }
    ExprPtr parseAdd()
    {
        ExprPtr e = parseMul();
        while (isOp("+") || isOp("-")) {
            QString op = tok_.text;
            advance();
            e = binary(op, e, parseMul());
        }
        return e;
    }
    ExprPtr parseMul()
    {
        ExprPtr e = parseUnary();
        while (isOp("*") || isOp("/") || isWord("div") || isWord("mod")) {
            // Uppercasing turns "div" and "mod" into the DIV and MOD that arithmetic tests for.
            QString op = tok_.text.toUpper();
            advance();
            e = binary(op, e, parseUnary());
        }
        return e;
    }
    ExprPtr parseUnary()
    {
        // Signs nest: "--5" becomes a minus applied to minus 5.
        if (isOp("-") || isOp("+")) {
            QString op = tok_.text;
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = op;
            n->args = {parseUnary()};
            return n;
        }
        return parsePrimary();
    }
    std::vector<ExprPtr> parseArgs()
    {
        std::vector<ExprPtr> args;
        expectOp("(");
        if (isOp(")")) {
            advance();
            return args;
        }
        for (;;) {
            args.push_back(parseOr());
            if (isOp(",")) {
                advance();
                continue;
            }
            expectOp(")");
            return args;
        }
    }
    ExprPtr parsePrimary()
    {
        auto n = std::make_shared<ExprNode>();
        if (tok_.type == Token::Number) {
            n->kind = ExprNode::Literal;
            // A literal with a fraction becomes a Currency value; one without becomes a 64-bit
            // integer.
            if (tok_.text.contains('.'))
                n->literal = currencyValue(toCurrency(tok_.text));
            else
                n->literal = QVariant(tok_.text.toLongLong());
            advance();
            return n;
        }
        // A double-quoted name is valid only after "dataset."; on its own it falls through to the
        // identifier check and fails.
        if (tok_.type == Token::String && !isQuotedName(tok_)) {
            n->kind = ExprNode::Literal;
            n->literal = tok_.text;
            advance();
            return n;
        }
        if (isOp("(")) {
            advance();
            ExprPtr e = parseOr();
            expectOp(")");
            return e;
        }
        if (tok_.type != Token::Ident)
            fail();
        QString ident = tok_.text;
        advance();
        if (ident.compare("true", Qt::CaseInsensitive) == 0 || ident.compare("false", Qt::CaseInsensitive) == 0) {
            n->kind = ExprNode::Literal;
            n->literal = ident.compare("true", Qt::CaseInsensitive) == 0;
            return n;
        }
        // This is dataset.field, where the field is an identifier or a double-quoted name with its
        // marker character removed.
        if (isOp(".")) {
            advance();
            n->kind = ExprNode::Field;
            n->dataset = ident;
            if (isQuotedName(tok_))
                n->name = tok_.text.mid(1);
            else if (tok_.type == Token::Ident)
                n->name = tok_.text;
            else
                fail();
            advance();
            return n;
        }
        if (isOp("(")) {
            QString upper = ident.toUpper();
            n->args = parseArgs();
            n->name = upper;
            static const QStringList aggregates = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
            // IF takes exactly three arguments. COUNT takes zero or one, and SUM, AVG, MIN and MAX
            // take exactly one, so COUNT() passes but SUM() and SUM(a, b) throw. Any other name
            // becomes a Call whose argument count is checked only at evaluation.
            if (upper == "IF") {
                if (n->args.size() != 3)
                    throw ReportError(QStringLiteral("Az IF három paramétert vár: %1").arg(s_));
                n->kind = ExprNode::If;
            } else if (aggregates.contains(upper)) {
                if (n->args.size() > 1 || (upper != "COUNT" && n->args.size() != 1))
                    throw ReportError(QStringLiteral("A(z) %1 egy paramétert vár: %2").arg(upper, s_));
                n->kind = ExprNode::Aggregate;
            } else {
                n->kind = ExprNode::Call;
            }
            return n;
        }
        // A function without parameters may be written without parentheses.
        if (const ReportFunction *f = ReportFunctions::find(ident); f && f->minArgs == 0) {
            n->kind = ExprNode::Call;
            n->name = ident.toUpper();
            return n;
        }
        n->kind = ExprNode::Name;
        n->name = ident;
        return n;
    }

    const QString &s_;
    Lexer lex_;
    Token tok_;
};

// The kinds are declared from narrowest to widest, so std::max in numKind picks the wider one.
enum class NumKind { Integer, Currency, Double };

// Text counts as Currency when it contains ',' or '.', and as Integer otherwise. Example: Integer
// 3 with Double 2.5 gives Double, and Integer 3 with the text "1,5" gives Currency.
NumKind numKind(const QVariant &a, const QVariant &b)
{
    auto k = [](const QVariant &v) {
        switch (valueKind(v)) {
        case ValueKind::Double:
            return NumKind::Double;
        case ValueKind::Currency:
            return NumKind::Currency;
        case ValueKind::Text:
            return v.toString().contains(',') || v.toString().contains('.') ? NumKind::Currency : NumKind::Integer;
        default:
            return NumKind::Integer;
        }
    };
    return std::max(k(a), k(b));
}

QVariant arithmetic(const QString &op, const QVariant &a, const QVariant &b)
{
    ValueKind ka = valueKind(a), kb = valueKind(b);
    // A text operand on either side turns + into concatenation of both values as text.
    if (op == "+" && (ka == ValueKind::Text || kb == ValueKind::Text))
        return valueToText(a) + valueToText(b);
    // A date plus or minus a non-date moves by that many days. A date minus a date gives the days
    // from b to a, which is positive when a is later.
    if ((ka == ValueKind::Date) && (op == "+" || op == "-") && kb != ValueKind::Date)
        return a.toDate().addDays(op == "+" ? toInteger(b) : -toInteger(b));
    if (ka == ValueKind::Date && kb == ValueKind::Date && op == "-")
        return QVariant(qint64(b.toDate().daysTo(a.toDate())));
    if (op == "DIV" || op == "MOD") {
        qint64 x = toInteger(a), y = toInteger(b);
        if (y == 0)
            throw ReportError(QStringLiteral("Nullával osztás"));
        return QVariant(op == "DIV" ? x / y : x % y);
    }
    NumKind nk = numKind(a, b);
    // Division of integers is done in Currency, so 7 / 2 is not cut down to 3 as DIV would do.
    if (op == "/" && nk == NumKind::Integer)
        nk = NumKind::Currency;
    try {
        switch (nk) {
        case NumKind::Integer: {
            qint64 x = toInteger(a), y = toInteger(b), r = 0;
            // Integer +, - and * are checked for 64-bit overflow. * is the only case left, because
            // / never reaches this branch.
            bool overflow = op == "+" ? __builtin_add_overflow(x, y, &r)
                          : op == "-" ? __builtin_sub_overflow(x, y, &r)
                                      : __builtin_mul_overflow(x, y, &r);
            if (overflow)
                throw ReportError(QStringLiteral("Túlcsordulás a(z) %1 műveletben").arg(op));
            return QVariant(r);
        }
        case NumKind::Currency: {
            Currency x = toCurrency(a), y = toCurrency(b);
            if (op == "+")
                return currencyValue(x + y);
            if (op == "-")
                return currencyValue(x - y);
            if (op == "*")
                return currencyValue(x * y);
            if (y.raw() == 0)
                throw ReportError(QStringLiteral("Nullával osztás"));
            return currencyValue(x / y);
        }
        case NumKind::Double: {
            double x = toDouble(a), y = toDouble(b);
            if (op == "+")
                return x + y;
            if (op == "-")
                return x - y;
            if (op == "*")
                return x * y;
            // Division by zero is an error here too, rather than giving an infinity.
            if (y == 0)
                throw ReportError(QStringLiteral("Nullával osztás"));
            return x / y;
        }
        }
    } catch (const CurrencyOverflow &) {
        // Currency overflow surfaces as the same report error as integer overflow.
        throw ReportError(QStringLiteral("Túlcsordulás a(z) %1 műveletben").arg(op));
    }
    return QVariant();
}

// Returns a negative, zero or positive result. Two nulls are equal. Numbers compare as doubles
// when either is Double, and as Currency otherwise. A Date is widened to midnight so it compares
// with a DateTime. Otherwise a Boolean on either side compares both as booleans. Anything else
// compares as text, case-sensitively.
int compareValues(const QVariant &a, const QVariant &b)
{
    ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null && kb == ValueKind::Null)
        return 0;
    if (isNumeric(a) && isNumeric(b)) {
        if (numKind(a, b) == NumKind::Double) {
            double x = toDouble(a), y = toDouble(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        Currency x = toCurrency(a), y = toCurrency(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((ka == ValueKind::Date || ka == ValueKind::DateTime) && (kb == ValueKind::Date || kb == ValueKind::DateTime)) {
        QDateTime x = ka == ValueKind::Date ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        QDateTime y = kb == ValueKind::Date ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ka == ValueKind::Boolean || kb == ValueKind::Boolean)
        return int(toBool(a)) - int(toBool(b));
    return QString::compare(valueToText(a), valueToText(b));
}

// A function-local static, so the built-ins are registered on first use and initialisation is
// thread-safe. add takes the write lock, and find and names take the read lock.
struct Registry {
    QReadWriteLock lock;
    QHash<QString, ReportFunction> functions;
    Registry() { registerBuiltinReportFunctions(functions); }
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

ExprPtr Expression::parse(const QString &text)
{
    return Parser(text).parseAll();
}

QVariant Expression::evaluate(const ExprNode &node, ExpressionContext &ctx)
{
    switch (node.kind) {
    case ExprNode::Literal:
        return node.literal;
    case ExprNode::Name:
        return ctx.resolveName(node.name);
    case ExprNode::Field:
        return ctx.resolveField(node.dataset, node.name);
    case ExprNode::Aggregate:
        return ctx.aggregate(node);
    case ExprNode::If:
        // Only the chosen branch is evaluated.
        return toBool(evaluate(*node.args[0], ctx)) ? evaluate(*node.args[1], ctx) : evaluate(*node.args[2], ctx);
    case ExprNode::Unary: {
        QVariant v = evaluate(*node.args[0], ctx);
        if (node.name == "NOT")
            return !toBool(v);
        if (node.name == "+")
            return v;
        // Unary minus is computed as 0 - v, so it follows the same kind rules and overflow checks
        // as subtraction.
        return arithmetic("-", QVariant(qint64(0)), v);
    }
    case ExprNode::Binary: {
        // AND and OR short-circuit: the right operand is not evaluated when the left one decides.
        if (node.name == "AND")
            return toBool(evaluate(*node.args[0], ctx)) && toBool(evaluate(*node.args[1], ctx));
        if (node.name == "OR")
            return toBool(evaluate(*node.args[0], ctx)) || toBool(evaluate(*node.args[1], ctx));
        QVariant a = evaluate(*node.args[0], ctx), b = evaluate(*node.args[1], ctx);
        const QString &op = node.name;
        if (op == "=")
            return compareValues(a, b) == 0;
        if (op == "<>")
            return compareValues(a, b) != 0;
        if (op == "<")
            return compareValues(a, b) < 0;
        if (op == ">")
            return compareValues(a, b) > 0;
        if (op == "<=")
            return compareValues(a, b) <= 0;
        if (op == ">=")
            return compareValues(a, b) >= 0;
        return arithmetic(op, a, b);
    }
    case ExprNode::Call: {
        // Names were uppercased at parse time. An unknown name or an argument count outside the
        // function's range fails only when the expression runs.
        const ReportFunction *f = ReportFunctions::find(node.name);
        if (!f)
            throw ReportError(QStringLiteral("Ismeretlen függvény: %1").arg(node.name));
        int n = int(node.args.size());
        if (n < f->minArgs || n > f->maxArgs)
            throw ReportError(QStringLiteral("A(z) %1 függvény paramétereinek száma hibás (%2)").arg(node.name).arg(n));
        return f->body(FunctionCall(ctx, node.args));
    }
    }
    return QVariant();
}

// Collection stops at an aggregate, so an aggregate nested inside another's argument is not
// collected on its own.
void Expression::collectAggregates(const ExprPtr &node, std::vector<ExprPtr> &out)
{
    if (!node)
        return;
    if (node->kind == ExprNode::Aggregate) {
        out.push_back(node);
        return;
    }
    for (const ExprPtr &a : node->args)
        collectAggregates(a, out);
}

// Matches only Name nodes, ignoring case. Field references and function calls are not counted.
bool Expression::mentionsName(const ExprPtr &node, const QString &name)
{
    if (!node)
        return false;
    if (node->kind == ExprNode::Name && node->name.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (const ExprPtr &a : node->args)
        if (mentionsName(a, name))
            return true;
    return false;
}

// Example: "Total: [SUM(x)] Ft" gives three segments: "Total: ", SUM(x) with its source kept for
// error messages, and " Ft". A ']' inside quotes or nested brackets does not close the expression,
// so "[IF(a, ']', 'b')]" is one segment. A missing ']' or an expression that cannot be parsed
// throws here.
TextTemplate TextTemplate::parse(const QString &text)
{
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            literal += text[i++];
            continue;
        }
        // Find the matching "]", skipping quoted text and nested brackets.
        qsizetype j = i + 1;
        int depth = 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '[')
                ++depth;
            else if (c == ']' && --depth == 0)
                break;
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("Lezáratlan [ a szövegben: %1").arg(text));
        if (!literal.isEmpty())
            t.segments_.push_back({literal, nullptr});
        literal.clear();
        QString source = text.mid(i + 1, j - i - 1);
        t.segments_.push_back({source, Expression::parse(source)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.segments_.push_back({literal, nullptr});
    return t;
}

bool TextTemplate::hasExpressions() const
{
    for (const Segment &s : segments_)
        if (s.expr)
            return true;
    return false;
}

// format is applied to each expression's value. A failing expression's error is prefixed with its
// bracketed source.
QString TextTemplate::evaluate(ExpressionContext &ctx, const QString &format) const
{
    QString out;
    for (const Segment &s : segments_) {
        if (!s.expr) {
            out += s.text;
            continue;
        }
        try {
            out += formatValue(Expression::evaluate(*s.expr, ctx), format);
        } catch (const ReportError &e) {
            throw ReportError(QStringLiteral("[%1]: %2").arg(s.text, e.message()));
        }
    }
    return out;
}

// Names are stored uppercased, so lookups ignore case. Adding an existing name replaces the
// earlier function.
void ReportFunctions::add(const ReportFunction &f)
{
    Registry &r = registry();
    QWriteLocker lock(&r.lock);
    ReportFunction copy = f;
    copy.name = f.name.toUpper();
    r.functions.insert(copy.name, copy);
}

const ReportFunction *ReportFunctions::find(const QString &name)
{
    Registry &r = registry();
    QReadLocker lock(&r.lock);
    auto it = r.functions.constFind(name.toUpper());
    return it == r.functions.constEnd() ? nullptr : &it.value();
}

// Returns the uppercased names in sorted order.
QStringList ReportFunctions::names()
{
    Registry &r = registry();
    QReadLocker lock(&r.lock);
    QStringList n = r.functions.keys();
    n.sort();
    return n;
}

} // namespace vb
