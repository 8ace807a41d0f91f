/*
 * A JSON tree of shared nodes, with a recursive-descent parser and a compact writer. TJSONReader
 * turns bytes into text and hands it to Parser, which walks the text once with a single position
 * and builds objects, arrays and leaf nodes through the TJSONValue subclasses. Each node prints
 * itself through AsJSON, so writing a tree is one recursive AsJSON call on its root, which
 * TJSONWriter encodes as UTF-8. The builders only wrap an object or array and forward to its Add
 * methods.
 */
#include "app/djson.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vb {

namespace {

QString quoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// Holds a reference to the text rather than a copy, so the string must outlive the parser. pos_ is
// the only cursor and every parse method moves it past what it consumed; depth_ counts the open
// objects and arrays.
class Parser {
public:
    explicit Parser(const QString &text) : s_(text) {}

    // The whole text must be one value; anything but blanks after it fails, so "1 2" fails at the
    // 2.
    IJSONValue parseDocument()
    {
        skipBlanks();
        IJSONValue v = parseValue();
        skipBlanks();
        if (pos_ != s_.size())
            fail(pos_);
        return v;
    }

private:
    const QString &s_;
    qsizetype pos_ = 0;
    int depth_ = 0;

    // Throws with the text from at up to the next structural character or blank, at least one
    // character long. For "[abc,1]" failing at 1 the token is abc; at a bare } it is just }. Past
    // the end, the last 20 characters of the text are shown instead.
    [[noreturn]] void fail(qsizetype at)
    {
        // The token is the text from the failing place to the next structural character.
        qsizetype end = at;
        while (end < s_.size() && !QStringLiteral(",:[]{}").contains(s_[end]) && !s_[end].isSpace())
            ++end;
        QString token = s_.mid(at, qMax<qsizetype>(end - at, 1));
        if (at >= s_.size())
            token = s_.right(qMin<qsizetype>(s_.size(), 20));
        throw JSONParseError(QStringLiteral("Could not parse token \"%1\".").arg(token).toStdString());
    }

    // Only the four JSON whitespace characters count, unlike QChar::isSpace, which fail uses to
    // end a token.
    void skipBlanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\n' || s_[pos_] == u'\r'))
            ++pos_;
    }

    bool peek(QChar c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // Picks the value kind from its first character. A digit test that lets in non-ASCII digits is
    // caught later, because parseNumber counts only ASCII digits.
    IJSONValue parseValue()
    {
        if (pos_ >= s_.size())
            fail(pos_);
        const QChar c = s_[pos_];
        if (c == u'{')
            return parseObject();
        if (c == u'[')
            return parseArray();
        if (c == u'"')
            return std::make_shared<TJSONString>(parseString());
        if (c == u'-' || c.isDigit())
            return parseNumber();
        // The literals match in any letter case, so True and NULL are taken. A letter or digit
        // right after the word makes it part of a longer token, so nullx and true1 break out of
        // the loop and fail.
        for (const char *word : {"true", "false", "null"}) {
            const QLatin1String w(word);
            if (s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
                const qsizetype after = pos_ + w.size();
                if (after < s_.size() && s_[after].isLetterOrNumber())
                    break;
                pos_ = after;
                if (w == QLatin1String("null"))
                    return std::make_shared<TJSONNull>();
                return std::make_shared<TJSONBoolean>(w == QLatin1String("true"));
            }
        }
        fail(pos_);
    }

    // Each object or array adds one level and its closing bracket removes it, so a 513th nested
    // level fails instead of recursing further.
    void enter()
    {
        // Deep nesting from a hostile file must not exhaust the stack.
        if (++depth_ > 512)
            fail(pos_);
    }

    // Called with pos_ on the opening brace. Member names must be quoted strings, and a comma must
    // be followed by another member, so a trailing comma as in {"a":1,} fails at the brace.
    // Duplicate names are all kept, in the order read.
    IJSONValue parseObject()
    {
        enter();
        auto obj = std::make_shared<TJSONObject>();
        ++pos_;
        skipBlanks();
        if (peek(u'}')) {
            ++pos_;
            --depth_;
            return obj;
        }
        for (;;) {
            skipBlanks();
            if (!peek(u'"'))
                fail(pos_);
            const QString name = parseString();
            skipBlanks();
            if (!peek(u':'))
                fail(pos_);
            ++pos_;
            skipBlanks();
            obj->Add(name, parseValue());
            skipBlanks();
            if (peek(u',')) {
                ++pos_;
                continue;
            }
            if (peek(u'}')) {
                ++pos_;
                --depth_;
                return obj;
            }
            fail(pos_);
        }
    }

    // Same shape as parseObject: after a comma parseValue must find a value, so [1,] fails at the
    // closing bracket.
    IJSONValue parseArray()
    {
        enter();
        auto arr = std::make_shared<TJSONArray>();
        ++pos_;
        skipBlanks();
        if (peek(u']')) {
            ++pos_;
            --depth_;
            return arr;
        }
        for (;;) {
            skipBlanks();
            arr->Add(parseValue());
            skipBlanks();
            if (peek(u',')) {
                ++pos_;
                continue;
            }
            if (peek(u']')) {
                ++pos_;
                --depth_;
                return arr;
            }
            fail(pos_);
        }
    }

    // Reads exactly four hex digits at at, failing when fewer than four characters remain or they
    // are not hex.
    int hex4(qsizetype at)
    {
        if (at + 4 > s_.size())
            fail(at);
        bool ok = false;
        const int v = s_.mid(at, 4).toInt(&ok, 16);
        if (!ok)
            fail(at);
        return v;
    }

    // Called with pos_ on the opening quote. Failures for an unterminated string or a raw control
    // character report from start, so the shown token begins at that quote.
    QString parseString()
    {
        const qsizetype start = pos_;
        ++pos_;
        QString out;
        while (pos_ < s_.size()) {
            const QChar c = s_[pos_];
            if (c == u'"') {
                ++pos_;
                return out;
            }
            if (c.unicode() < 0x20)
                fail(start);
            if (c != u'\\') {
                out += c;
                ++pos_;
                continue;
            }
            if (pos_ + 1 >= s_.size())
                fail(start);
            const QChar e = s_[pos_ + 1];
            pos_ += 2;
            switch (e.unicode()) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                int code = hex4(pos_);
                pos_ += 4;
                if (code >= 0xD800 && code < 0xDC00 && s_.mid(pos_, 2) == QLatin1String("\\u")) {
                    const int low = hex4(pos_ + 2);
                    if (low >= 0xDC00 && low < 0xE000) {
                        pos_ += 6;
                        out += QChar(char16_t(code));
                        out += QChar(char16_t(low));
                        break;
                    }
                }
                out += QChar(char16_t(code));
                break;
            }
            // An unknown escape such as \x fails at its backslash.
            default: fail(pos_ - 2);
            }
        }
        fail(start);
    }

    // Checks the JSON number grammar before converting. A leading 0 ends the integer part, so in
    // 012 only 0 is taken and the caller fails at 1. -0.5e+3 passes every step and converts to
    // -500; 1. and 1e fail because digits must follow.
    IJSONValue parseNumber()
    {
        const qsizetype start = pos_;
        auto digits = [&] {
            const qsizetype b = pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128)
                ++pos_;
            return pos_ - b;
        };
        if (peek(u'-'))
            ++pos_;
        if (peek(u'0'))
            ++pos_;
        else if (digits() == 0)
            fail(start);
        if (peek(u'.')) {
            ++pos_;
            if (digits() == 0)
                fail(start);
        }
        if (peek(u'e') || peek(u'E')) {
            ++pos_;
            if (peek(u'+') || peek(u'-'))
                ++pos_;
            if (digits() == 0)
                fail(start);
        }
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok); // QString::toDouble is locale-independent
        if (!ok)
            fail(start);
        return std::make_shared<TJSONNumber>(v);
    }
};

} // namespace

// ValueType tells the concrete class, which makes the static cast sound. shared_from_this needs
// the node to be owned by a shared_ptr, as every node built here is.
IJSONObject TJSONValue::AsObject()
{
    return ValueType() == jvtObject ? std::static_pointer_cast<TJSONObject>(shared_from_this()) : nullptr;
}

IJSONArray TJSONValue::AsArray()
{
    return ValueType() == jvtArray ? std::static_pointer_cast<TJSONArray>(shared_from_this()) : nullptr;
}

QString TJSONString::AsJSON() const
{
    return quoted(text_);
}

// Fifteen significant digits in g format: 3 prints as 3, 0.1 as 0.1, 1e20 as 1e+20.
QString TJSONNumber::AsJSON() const
{
    return QString::number(value_, 'g', 15);
}

QString TJSONPair::AsJSON() const
{
    return quoted(name) + u':' + (value ? value->AsJSON() : QStringLiteral("null"));
}

QString TJSONObject::AsJSON() const
{
    QStringList parts;
    for (const auto &m : members_)
        parts << m.AsJSON();
    return u'{' + parts.join(u',') + u'}';
}

// A linear scan, so with repeated names only the first is found.
IJSONValue TJSONObject::Get(const QString &name) const
{
    for (const auto &m : members_)
        if (m.name == name)
            return m.value;
    return nullptr;
}

// A null value is stored as a TJSONNull node, so AsJSON, GetValueAt and SetValueAt always find a
// node to work on.
void TJSONObject::Add(const QString &name, IJSONValue value)
{
    members_.push_back({name, value ? std::move(value) : TJSONBuilder::NewNull()});
}

void TJSONObject::AddString(const QString &name, const QString &v) { Add(name, TJSONBuilder::NewString(v)); }
void TJSONObject::AddNumber(const QString &name, double v) { Add(name, TJSONBuilder::NewNumber(v)); }
void TJSONObject::AddBoolean(const QString &name, bool v) { Add(name, TJSONBuilder::NewBoolean(v)); }

// Removes only the first member of that name; any later ones remain.
void TJSONObject::Remove(const QString &name)
{
    for (qsizetype i = 0; i < members_.size(); ++i)
        if (members_[i].name == name) {
            members_.removeAt(i);
            return;
        }
}

QString TJSONArray::AsJSON() const
{
    QStringList parts;
    for (const auto &v : items_)
        parts << v->AsJSON();
    return u'[' + parts.join(u',') + u']';
}

void TJSONArray::Add(IJSONValue v) { items_.push_back(v ? std::move(v) : TJSONBuilder::NewNull()); }
void TJSONArray::AddString(const QString &v) { Add(TJSONBuilder::NewString(v)); }
void TJSONArray::AddNumber(double v) { Add(TJSONBuilder::NewNumber(v)); }
void TJSONArray::AddBoolean(bool v) { Add(TJSONBuilder::NewBoolean(v)); }

// Compares pointers, so only the very same node is removed, not an equal one, and only its first
// occurrence.
void TJSONArray::Remove(const IJSONValue &item)
{
    items_.removeOne(item);
}

// An index out of range is ignored.
void TJSONArray::Delete(int index)
{
    if (index >= 0 && index < items_.size())
        items_.removeAt(index);
}

// Every numeric kind becomes a double, so integers above 2^53 lose precision, for example
// 9007199254740993 becomes 9007199254740992. Any type not listed, dates included, becomes null.
IJSONValue TJSONBuilder::FromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong:
        return NewNumber(v.toDouble());
    case QMetaType::Bool:
        return NewBoolean(v.toBool());
    case QMetaType::QString: case QMetaType::QByteArray:
        return NewString(v.toString());
    default:
        return NewNull();
    }
}

TJSONObjectBuilder &TJSONObjectBuilder::AddString(const QString &n, const QString &v) { object_->AddString(n, v); return *this; }
TJSONObjectBuilder &TJSONObjectBuilder::AddNumber(const QString &n, double v) { object_->AddNumber(n, v); return *this; }
TJSONObjectBuilder &TJSONObjectBuilder::AddBoolean(const QString &n, bool v) { object_->AddBoolean(n, v); return *this; }
TJSONObjectBuilder &TJSONObjectBuilder::AddVariant(const QString &n, const QVariant &v) { object_->Add(n, TJSONBuilder::FromVariant(v)); return *this; }
TJSONObjectBuilder &TJSONObjectBuilder::Add(const QString &n, IJSONValue v) { object_->Add(n, std::move(v)); return *this; }
TJSONObjectBuilder &TJSONObjectBuilder::AddNull(const QString &n) { object_->Add(n, TJSONBuilder::NewNull()); return *this; }

TJSONArrayBuilder &TJSONArrayBuilder::AddString(const QString &v) { array_->AddString(v); return *this; }
TJSONArrayBuilder &TJSONArrayBuilder::AddNumber(double v) { array_->AddNumber(v); return *this; }
TJSONArrayBuilder &TJSONArrayBuilder::AddBoolean(bool v) { array_->AddBoolean(v); return *this; }
TJSONArrayBuilder &TJSONArrayBuilder::AddVariant(const QVariant &v) { array_->Add(TJSONBuilder::FromVariant(v)); return *this; }
TJSONArrayBuilder &TJSONArrayBuilder::Add(IJSONValue v) { array_->Add(std::move(v)); return *this; }
TJSONArrayBuilder &TJSONArrayBuilder::AddNull() { array_->Add(TJSONBuilder::NewNull()); return *this; }

// Text that is empty or only whitespace gives no node. A UTF-8 byte-order mark is stripped before
// decoding. Invalid UTF-8 throws with the first 20 bytes in hex, because those bytes cannot be
// shown as text.
IJSONValue TJSONReader::ParseText(const QByteArray &utf8)
{
    if (utf8.trimmed().isEmpty())
        return nullptr;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw JSONParseError(QStringLiteral("Could not parse token \"%1\".").arg(QString::fromLatin1(bytes.left(20).toHex())).toStdString());
    return Parser(text).parseDocument();
}

IJSONValue TJSONReader::ParseStream(QIODevice *stream, bool fromStart)
{
    if (!stream)
        return nullptr;
    // Without fromStart, reading begins at the stream's current position.
    if (fromStart)
        stream->seek(0);
    return ParseText(stream->readAll());
}

// A missing file gives no node, but a file that exists and cannot be opened throws, naming the
// file and the Qt error text.
IJSONValue TJSONReader::ParseFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.exists())
        return nullptr;
    if (!f.open(QIODevice::ReadOnly))
        throw JSONParseError(QStringLiteral("A(z) %1 fájl nem olvasható: %2").arg(fileName, f.errorString()).toStdString());
    return ParseStream(&f, true);
}

void TJSONWriter::WriteStream(const IJSONValue &node, QIODevice *stream)
{
    if (node && stream)
        stream->write(node->AsJSON().toUtf8());
}

bool TJSONWriter::WriteFile(const IJSONValue &node, const QString &fileName)
{
    // QSaveFile writes to a temporary file, and commit puts it in place only if every write
    // succeeded.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    WriteStream(node, &f);
    return f.commit();
}

} // namespace vb
