#pragma once
// The program's small JSON library: a tree of shared nodes, a parser for text, streams and files,
// a compact writer and fluent builders. It serves the user settings file and the program-update
// manifest. The parser follows RFC 8259 (escapes, \u sequences, nesting, strings holding
// brackets, commas and colons); the literals true, false and null are also taken in any letter
// case, as older settings files may hold them.

#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace vb {

class TJSONValue;
class TJSONObject;
class TJSONArray;
using IJSONValue = std::shared_ptr<TJSONValue>;
using IJSONObject = std::shared_ptr<TJSONObject>;
using IJSONArray = std::shared_ptr<TJSONArray>;

// "Could not parse token "<text>"." — the text that fits no kind of value.
class JSONParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum JSONValueType { jvtObject = 0, jvtArray = 1, jvtString = 2, jvtNumber = 3, jvtBoolean = 4, jvtNull = 5 };

class TJSONValue : public std::enable_shared_from_this<TJSONValue> {
public:
    virtual ~TJSONValue() = default;
    // The compact text of the node: no blanks or line breaks anywhere.
    virtual QString AsJSON() const = 0;
    // string: its text; number: the value; Boolean: the value; object, array, null: a null variant.
    virtual QVariant GetValue() const { return QVariant(); }
    // Strings take the variant's text, numbers its value, Booleans its truth; others ignore it.
    virtual void SetValue(const QVariant &) {}
    virtual JSONValueType ValueType() const = 0;

    IJSONObject AsObject();
    IJSONArray AsArray();
    virtual QString AsString() const { return QString(); }
    virtual double AsNumber() const { return 0; }
    virtual bool AsBoolean() const { return false; }
};

class TJSONString : public TJSONValue {
public:
    explicit TJSONString(QString text) : text_(std::move(text)) {}
    QString AsJSON() const override;
    QVariant GetValue() const override { return text_; }
    void SetValue(const QVariant &v) override { text_ = v.toString(); }
    JSONValueType ValueType() const override { return jvtString; }
    QString AsString() const override { return text_; }

private:
    QString text_;
};

class TJSONNumber : public TJSONValue {
public:
    explicit TJSONNumber(double v) : value_(v) {}
    QString AsJSON() const override;
    QVariant GetValue() const override { return value_; }
    void SetValue(const QVariant &v) override { value_ = v.toDouble(); }
    JSONValueType ValueType() const override { return jvtNumber; }
    double AsNumber() const override { return value_; }

private:
    double value_;
};

class TJSONBoolean : public TJSONValue {
public:
    explicit TJSONBoolean(bool v) : value_(v) {}
    QString AsJSON() const override { return value_ ? QStringLiteral("true") : QStringLiteral("false"); }
    QVariant GetValue() const override { return value_; }
    void SetValue(const QVariant &v) override { value_ = v.toBool(); }
    JSONValueType ValueType() const override { return jvtBoolean; }
    bool AsBoolean() const override { return value_; }

private:
    bool value_;
};

class TJSONNull : public TJSONValue {
public:
    QString AsJSON() const override { return QStringLiteral("null"); }
    JSONValueType ValueType() const override { return jvtNull; }
};

struct TJSONPair {
    QString name;
    IJSONValue value;
    QString AsJSON() const;
};

// Members keep their order; names may repeat.
class TJSONObject : public TJSONValue {
public:
    QString AsJSON() const override;
    JSONValueType ValueType() const override { return jvtObject; }
    int Count() const { return int(members_.size()); }
    // The first member of that name, or none.
    IJSONValue Get(const QString &name) const;
    IJSONValue GetValueAt(int index) const { return members_.at(index).value; }
    void SetValueAt(int index, const QVariant &v) { members_[index].value->SetValue(v); }
    QString NameAt(int index) const { return members_.at(index).name; }
    // Appends; a member of the same name stays.
    void Add(const QString &name, IJSONValue value);
    void AddString(const QString &name, const QString &v);
    void AddNumber(const QString &name, double v);
    void AddBoolean(const QString &name, bool v);
    // Deletes the first member of that name.
    void Remove(const QString &name);

private:
    QVector<TJSONPair> members_;
};

class TJSONArray : public TJSONValue {
public:
    QString AsJSON() const override;
    JSONValueType ValueType() const override { return jvtArray; }
    int Count() const { return int(items_.size()); }
    IJSONValue Get(int index) const { return items_.at(index); }
    void Add(IJSONValue v);
    void AddString(const QString &v);
    void AddNumber(double v);
    void AddBoolean(bool v);
    void Remove(const IJSONValue &item);
    void Delete(int index);

private:
    QVector<IJSONValue> items_;
};

class TJSONObjectBuilder {
public:
    TJSONObjectBuilder &AddString(const QString &name, const QString &v);
    TJSONObjectBuilder &AddNumber(const QString &name, double v);
    TJSONObjectBuilder &AddBoolean(const QString &name, bool v);
    // Integers and floating-point values become numbers, a Boolean a Boolean, text a string;
    // anything else (dates among them) null.
    TJSONObjectBuilder &AddVariant(const QString &name, const QVariant &v);
    TJSONObjectBuilder &Add(const QString &name, IJSONValue v);
    TJSONObjectBuilder &AddNull(const QString &name);
    IJSONObject Build() const { return object_; }

private:
    IJSONObject object_ = std::make_shared<TJSONObject>();
};

class TJSONArrayBuilder {
public:
    TJSONArrayBuilder &AddString(const QString &v);
    TJSONArrayBuilder &AddNumber(double v);
    TJSONArrayBuilder &AddBoolean(bool v);
    TJSONArrayBuilder &AddVariant(const QVariant &v);
    TJSONArrayBuilder &Add(IJSONValue v);
    TJSONArrayBuilder &AddNull();
    IJSONArray Build() const { return array_; }

private:
    IJSONArray array_ = std::make_shared<TJSONArray>();
};

struct TJSONBuilder {
    static TJSONObjectBuilder NewObject() { return {}; }
    static TJSONArrayBuilder NewArray() { return {}; }
    static IJSONValue NewString(const QString &v) { return std::make_shared<TJSONString>(v); }
    static IJSONValue NewNumber(double v) { return std::make_shared<TJSONNumber>(v); }
    static IJSONValue NewBoolean(bool v) { return std::make_shared<TJSONBoolean>(v); }
    static IJSONValue NewNull() { return std::make_shared<TJSONNull>(); }
    static IJSONValue FromVariant(const QVariant &v);
};

struct TJSONReader {
    // None for a text that is empty or blank; JSONParseError for one that is not JSON.
    static IJSONValue ParseText(const QByteArray &utf8);
    static IJSONValue ParseStream(QIODevice *stream, bool fromStart);
    // None when the file does not exist.
    static IJSONValue ParseFile(const QString &fileName);
};

struct TJSONWriter {
    // UTF-8 without a byte-order mark; nothing for no node.
    static void WriteStream(const IJSONValue &node, QIODevice *stream);
    // The file appears complete or not at all; false when it cannot be written.
    static bool WriteFile(const IJSONValue &node, const QString &fileName);
};

} // namespace vb
