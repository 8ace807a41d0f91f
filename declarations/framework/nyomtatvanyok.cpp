/*
 * Implements the in-memory tree of the form-filler document and its writer. Nodes own their
 * children through shared pointers and keep attributes and children in insertion order.
 * Get-or-create lookups append missing children, so the output order is the order of first use.
 * toXml walks the tree into one string, escaping text and attributes, then encodes it to
 * Windows-1250, and Save writes those bytes through a temporary file.
 */
#include "declarations/framework/nyomtatvanyok.h"

#include "platform/core/berexception.h"
#include "platform/text/codepage.h"

#include <QSaveFile>

namespace vb {

// The first attribute of that name wins; an absent attribute reads as empty text, the same as one
// set to empty.
QString TXMLNode::attribute(const QString &name) const
{
    for (const auto &a : attributes_)
        if (a.first == name)
            return a.second;
    return QString();
}

bool TXMLNode::hasAttribute(const QString &name) const
{
    for (const auto &a : attributes_)
        if (a.first == name)
            return true;
    return false;
}

// An existing attribute keeps its place and gets the new value; a new one goes after the rest.
void TXMLNode::setAttribute(const QString &name, const QString &value)
{
    for (auto &a : attributes_)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attributes_.push_back({name, value});
}

TXMLNode *TXMLNode::findChild(const QString &name) const
{
    for (const auto &c : children_)
        if (c->nodeName() == name)
            return c.get();
    return nullptr;
}

TXMLNode *TXMLNode::childNode(const QString &name)
{
    if (TXMLNode *c = findChild(name))
        return c;
    return appendChild(name);
}

TXMLNode *TXMLNode::appendChild(const QString &name)
{
    children_.push_back(std::make_shared<TXMLNode>(name));
    return children_.back().get();
}

TXMLNode *TXMLNode::insertChild(int position, const QString &name)
{
    // The position is clamped, so -3 inserts first and anything past the end appends.
    position = qBound(0, position, int(children_.size()));
    children_.insert(position, std::make_shared<TXMLNode>(name));
    return children_.at(position).get();
}

QString TXMLNode::childText(const QString &name) const
{
    const TXMLNode *c = findChild(name);
    return c ? c->text() : QString();
}

TXMLNyomtatvany TXMLNyomtatvanyList::Insert(int position)
{
    // Position among the forms, not among all children of the root.
    int seen = 0;
    for (int i = 0; i < root_->childCount(); ++i) {
        if (root_->child(i)->nodeName() != QLatin1String("nyomtatvany"))
            continue;
        // With the children abev, nyomtatvany, nyomtatvany, Insert(1) finds the second form at
        // index 2 and inserts before it, leaving abev first.
        if (seen == position)
            return TXMLNyomtatvany(root_->insertChild(i, "nyomtatvany"));
        ++seen;
    }
    // A position at or past the form count appends at the end.
    return Add();
}

TXMLNyomtatvany TXMLNyomtatvanyList::item(int index) const
{
    int seen = 0;
    for (int i = 0; i < root_->childCount(); ++i)
        if (root_->child(i)->nodeName() == QLatin1String("nyomtatvany") && seen++ == index)
            return TXMLNyomtatvany(root_->child(i));
    // An index out of range gives a null form, which tests false.
    return TXMLNyomtatvany();
}

int TXMLNyomtatvanyList::count() const
{
    int n = 0;
    for (int i = 0; i < root_->childCount(); ++i)
        n += root_->child(i)->nodeName() == QLatin1String("nyomtatvany");
    return n;
}

TXMLNyomtatvanyok::TXMLNyomtatvanyok(QString ns)
    : namespace_(std::move(ns)), root_(std::make_shared<TXMLNode>(QStringLiteral("nyomtatvanyok")))
{
}

namespace {

QString escaped(const QString &s, bool attribute)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"':
            if (attribute) {
                out += QLatin1String("&quot;");
                break;
            }
            out += c;
            break;
        // A carriage return is written as a character reference so that an XML parser does not
        // turn it into a line feed.
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            // Line feed and tab pass; other control characters are refused, since XML 1.0 text
            // cannot hold them.
            if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
                throw ber_EXCEPTION(QStringLiteral("A nyomtatvány szövegében vezérlőkarakter áll (%1. kód).").arg(c.unicode()));
            out += c;
        }
    }
    return out;
}

void writeNode(const TXMLNode &n, int depth, const QString &xmlns, QString &out)
{
    const QString indent(depth * 2, u' ');
    out += indent + u'<' + n.nodeName();
    // Only the root gets the namespace; children are written with an empty one.
    if (!xmlns.isEmpty())
        out += QStringLiteral(" xmlns=\"") + escaped(xmlns, true) + u'"';
    for (const auto &a : n.attributes())
        out += u' ' + a.first + QStringLiteral("=\"") + escaped(a.second, true) + u'"';
    // A node's text is written only when it has no children; an empty leaf takes the short form.
    if (n.childCount() == 0) {
        if (n.text().isEmpty())
            out += QStringLiteral("/>\r\n");
        else
            out += u'>' + escaped(n.text(), false) + QStringLiteral("</") + n.nodeName() + QStringLiteral(">\r\n");
        return;
    }
    out += QStringLiteral(">\r\n");
    for (int i = 0; i < n.childCount(); ++i)
        writeNode(*n.child(i), depth + 1, QString(), out);
    out += indent + QStringLiteral("</") + n.nodeName() + QStringLiteral(">\r\n");
}

} // namespace

QByteArray TXMLNyomtatvanyok::toXml() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n");
    writeNode(*root_, 0, namespace_, out);
    try {
        return encodeText(out, CodePage::Windows1250);
    } catch (const CodePageError &) {
        // Encoding one character at a time finds the first one the code page lacks, so the message
        // can name it; if none fails on its own, the original error goes on.
        for (QChar c : out)
            try {
                encodeText(QString(c), CodePage::Windows1250);
            } catch (const CodePageError &) {
                throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" karakter nem írható a nyomtatványba (windows-1250 kódlap).").arg(c));
            }
        throw;
    }
}

void TXMLNyomtatvanyok::Save(const QString &fileName) const
{
    // Encoding comes before opening, so a refused character leaves the target untouched; QSaveFile
    // renames the temporary file over it only on commit, and a short write counts as failure.
    const QByteArray bytes = toXml();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(fileName, f.errorString()));
}

IXMLNyomtatvanyok NewNyomtatvanyok(const QString &ns)
{
    return std::make_shared<TXMLNyomtatvanyok>(ns);
}

IXMLNyomtatvanyok NewNyomtatvanyokDefault()
{
    return NewNyomtatvanyok(AbevImportNamespace);
}

} // namespace vb
