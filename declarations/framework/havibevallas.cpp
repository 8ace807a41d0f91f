/*
 * Builds form documents for the form filler and ties a writer's run to the hand-over. A field is
 * addressed by an identifier made of the sheet code, the page and the field code. FindNodeByPath
 * finds the field among a form's XML nodes, and its text is written in the form filler's formats
 * for numbers, dates and flags. SetField either replaces a field's text or, with add, sums a
 * number into what is already there, so totals can build up across calls. THaviBevallas::Execute
 * settles OutputFolder before the derived Generate runs. The hand-over members pass that folder on
 * to the functions declared in formfiller.h.
 */
#include "declarations/framework/havibevallas.h"

#include "app/bertools.h"
#include "platform/core/berexception.h"

#include <cmath>

namespace vb {

namespace {

// Decimal commas become points, so "12,5" reads as 12.5. Text that is still not a number throws,
// naming the field identifier and the original text.
double parseNumber(const QString &text, const QString &eazon)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 mező tartalma (\"%2\") nem szám, nem adható hozzá érték.").arg(eazon, text));
    return v;
}

} // namespace

bool TFieldValue::isNumber() const
{
    return std::holds_alternative<int64_t>(v_) || std::holds_alternative<double>(v_) || std::holds_alternative<Currency>(v_);
}

// Only the numeric kinds can be zero. A false flag or an empty text gives false here, so skipEmpty
// does not drop a false flag.
bool TFieldValue::isZero() const
{
    if (auto i = std::get_if<int64_t>(&v_))
        return *i == 0;
    if (auto d = std::get_if<double>(&v_))
        return *d == 0;
    if (auto c = std::get_if<Currency>(&v_))
        return *c == Currency();
    return false;
}

QString FieldValueToText(const TFieldValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TFieldValue::Null>)
                return QString();
            else if constexpr (std::is_same_v<T, int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return FormatGeneralFloat(v, u','); // fixed: a file does not depend on the machine that wrote it
            else if constexpr (std::is_same_v<T, Currency>)
                return QString::fromStdString(v.toShortString(','));
            else if constexpr (std::is_same_v<T, QDateTime>)
                return v.date().toString(QStringLiteral("yyyyMMdd"));
            else if constexpr (std::is_same_v<T, bool>)
                return BoolToIN(v);
            else
                return v.text;
        },
        value.value());
}

QString BoolToIN(bool flag)
{
    return flag ? QStringLiteral("I") : QStringLiteral("N");
}

QString RemoveChar(const QString &text, QChar c)
{
    QString out = text;
    out.remove(c);
    return out;
}

// Keeps only ASCII digits: "12345678-2-41" gives "12345678241".
QString DigitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// For "@eazon=\"X\"" the name runs from the second character up to the "=", so the leading "@" is
// skipped. Every quote is removed from the value, which is then trimmed. A predicate without "="
// matches nothing.
bool MatchAttributeTest(const TXMLNode *node, const QString &predicate)
{
    const qsizetype eq = predicate.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString name = predicate.mid(1, eq - 1).trimmed();
    QString expected = predicate.mid(eq + 1);
    expected.remove(u'"');
    expected = expected.trimmed();
    return node->attribute(name) == expected;
}

// Takes the step before the first "/" and its optional [predicate]. It descends into the first
// child that matches; if the rest of the path fails below that child, later siblings are not
// tried. An unclosed "[" gives nullptr. A blank rest, as after a trailing "/", ends the search at
// the matched child.
TXMLNode *FindNodeByPath(TXMLNode *node, const QString &path)
{
    const qsizetype slash = path.indexOf(u'/');
    QString step = slash < 0 ? path : path.left(slash);
    const QString rest = slash < 0 ? QString() : path.mid(slash + 1);
    QString predicate;
    const qsizetype open = step.indexOf(u'[');
    if (open >= 0) {
        const qsizetype close = step.indexOf(u']', open);
        if (close < 0)
            return nullptr;
        predicate = step.mid(open + 1, close - open - 1);
        step = step.left(open);
    }
    // A predicate may hold a "/" inside its quotes; the writers' identifiers never do.
    for (int i = 0; i < node->childCount(); ++i) {
        TXMLNode *c = node->child(i);
        if (c->nodeName() == step && (predicate.isEmpty() || MatchAttributeTest(c, predicate)))
            return rest.trimmed().isEmpty() ? c : FindNodeByPath(c, rest);
    }
    return nullptr;
}

// The checks keep the sheet within 2 characters and the page within 4 digits, the widths given to
// LeftPad. The part before the code therefore always has the same length.
QString FieldIdentifier(const QString &sheet, int page, const QString &code)
{
    if (sheet.size() > 2)
        throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" lapkód nem fér el a mezőazonosítóban (legfeljebb 2 karakter).").arg(sheet));
    if (page < 1 || page > 9999)
        throw ber_EXCEPTION(QStringLiteral("A(z) %1. oldalszám nem fér el a mezőazonosítóban (1 és 9999 között lehet).").arg(page));
    return LeftPad(sheet, u'0', 2) + LeftPad(QString::number(page), u'0', 4) + code;
}

IXMLNyomtatvanyok THaviBevallas::NewDocument()
{
    return NewNyomtatvanyokDefault();
}

IXMLNyomtatvanyok THaviBevallas::NewDocumentWithNamespace(const QString &ns)
{
    return NewNyomtatvanyok(ns);
}

// Every call appends a new form, even for a form id that is already in the document.
TXMLNyomtatvany THaviBevallas::AddForm(const IXMLNyomtatvanyok &document, const QString &formId, const QString &version)
{
    TXMLNyomtatvany form = document->nyomtatvany().Add();
    form.nyomtatvanyinformacio().setNyomtatvanyazonosito(formId);
    form.nyomtatvanyinformacio().setNyomtatvanyverzio(version);
    return form;
}

void THaviBevallas::SetField(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code,
                             const TFieldValue &value, bool add, bool skipEmpty)
{
    // Skips a null value, a numeric zero, and narrow text that is blank once control characters
    // are trimmed. Wide text is written even when blank.
    if (skipEmpty) {
        if (value.isNull() || value.isZero())
            return;
        if (auto t = std::get_if<TFieldValue::NarrowText>(&value.value()); t && TrimControlChars(t->text).trimmed().isEmpty())
            return;
    }
    const QString eazon = FieldIdentifier(sheet, page, code);
    TXMLNode *field = FindNodeByPath(form.node(), QStringLiteral("mezok/mezo[@eazon=\"%1\"]").arg(eazon));
    // A field missing from the form is appended with its identifier, so a later call finds it and
    // replaces or adds to it.
    if (!field) {
        TXMLMezo mezo = form.mezok().Add();
        mezo.setEazon(eazon);
        field = mezo.node();
    }
    // Adding happens only for a numeric value and a non-empty field; otherwise the text is
    // replaced. Field text that is not a number throws.
    if (add && value.isNumber() && !field->text().isEmpty()) {
        const double current = parseNumber(field->text(), eazon);
        const auto &v = value.value();
        // Integer addition is used only when the current value is whole and below 9e15, where the
        // double holds it exactly. For example, "12" plus 5 gives "17".
        if (auto i = std::get_if<int64_t>(&v); i && std::floor(current) == current && std::fabs(current) < 9e15) {
            field->setText(QString::number(*i + int64_t(current)));
            return;
        }
        if (auto c = std::get_if<Currency>(&v)) {
            // A Currency is added to the field text parsed as Currency, not to the double read
            // above.
            const Currency sum = *c + Currency::parse(field->text().trimmed().toStdString(), ',');
            field->setText(FieldValueToText(sum));
            return;
        }
        // Here the value is a double, or an integer added to a fractional current value: "12,5"
        // plus 5 gives 17.5, written with a comma.
        const double d = std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<int64_t>(v));
        field->setText(FieldValueToText(d + current));
        return;
    }
    field->setText(FieldValueToText(value));
}

// Returns the field's text as wide text, unconverted, or Null when the form has no such field.
TFieldValue THaviBevallas::GetField(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code)
{
    const QString eazon = FieldIdentifier(sheet, page, code);
    if (TXMLNode *field = FindNodeByPath(form.node(), QStringLiteral("mezok/mezo[@eazon=\"%1\"]").arg(eazon)))
        return TFieldValue::Wide(field->text());
    return TFieldValue();
}

// A missing field counts as 0. Text with a decimal part or a comma does not parse, and throws.
int64_t THaviBevallas::GetFieldInt(TXMLNyomtatvany form, const QString &sheet, int page, const QString &code)
{
    const TFieldValue v = GetField(form, sheet, page, code);
    if (v.isNull())
        return 0;
    bool ok = false;
    const QString text = std::get<TFieldValue::WideText>(v.value()).text;
    const int64_t n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ber_EXCEPTION(QStringLiteral("A mező tartalma (\"%1\") nem egész szám.").arg(text));
    return n;
}

// A given folder is used as it is, without a prompt and without being remembered. An empty one
// prompts. A cancel leaves OutputFolder empty, and Generate is skipped.
void THaviBevallas::Execute(const QString &folder)
{
    if (!folder.isEmpty()) {
        OutputFolder = folder;
    } else {
        QString chosen;
        ChooseHaviExportDir(chosen);
        OutputFolder = chosen;
    }
    if (!OutputFolder.isEmpty())
        Generate();
}

void THaviBevallas::AskStartFormFiller(const QString &file, bool cancelled)
{
    StartFormFillerImport(file, cancelled);
}

void THaviBevallas::AskRunImportBatch(const QString &batchFile, bool cancelled)
{
    AskRunImportScript(batchFile, cancelled);
}

// Uses OutputFolder as set by Execute or assigned directly. It must be set before this call.
void THaviBevallas::HandOverImportList(const QString &listCode, const QStringList &documents, bool cancelled) const
{
    vb::HandOverImportList(OutputFolder, listCode, documents, cancelled);
}

void THaviBevallas::HandOverLegacyImportList(const QString &listCode, const QStringList &documents, int workingYear,
                                             bool cancelled) const
{
    vb::HandOverLegacyImportList(OutputFolder, listCode, documents, workingYear, cancelled);
}

void THaviBevallas::SaveDocument(const IXMLNyomtatvanyok &document, const QString &fileName)
{
    document->Save(fileName);
}

} // namespace vb
