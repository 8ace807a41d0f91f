#pragma once
// The form-filler import document: root "nyomtatvanyok" in the tax authority's form-import
// namespace, one "nyomtatvany" per filled form, each with its header and its field values.
// Reading a child property creates the child on first use, after the children that exist, so
// elements stand in the order the writer first touched them.
//
// The file is Windows-1250, indented by two blanks, lines ending with CR LF; an element with no
// content is written in the short form <x/>.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

namespace vb {

// The form-import namespace of the tax authority; the calculator program writes the same one.
inline const QString AbevImportNamespace = QStringLiteral("http://www.apeh.hu/abev/nyomtatvanyok/2005/01");

// A node of the document tree. Nodes live as long as their document.
class TXMLNode {
public:
    explicit TXMLNode(QString name) : name_(std::move(name)) {}
    const QString &nodeName() const { return name_; }
    QString text() const { return text_; }
    void setText(const QString &t) { text_ = t; }
    QString attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    bool hasAttribute(const QString &name) const;
    const QVector<QPair<QString, QString>> &attributes() const { return attributes_; }

    int childCount() const { return int(children_.size()); }
    TXMLNode *child(int i) const { return children_.at(i).get(); }
    // The first child of that name, created and appended when missing.
    TXMLNode *childNode(const QString &name);
    TXMLNode *findChild(const QString &name) const;
    TXMLNode *appendChild(const QString &name);
    TXMLNode *insertChild(int position, const QString &name);
    QString childText(const QString &name) const;
    void setChildText(const QString &name, const QString &value) { childNode(name)->setText(value); }

private:
    QString name_;
    QString text_;
    QVector<QPair<QString, QString>> attributes_;
    QVector<std::shared_ptr<TXMLNode>> children_;
};

class TXMLAdozo {
public:
    explicit TXMLAdozo(TXMLNode *n) : n_(n) {}
    QString nev() const { return n_->childText("nev"); }
    void setNev(const QString &v) { n_->setChildText("nev", v); }
    QString adoszam() const { return n_->childText("adoszam"); }
    void setAdoszam(const QString &v) { n_->setChildText("adoszam", v); }
    QString adoazonosito() const { return n_->childText("adoazonosito"); }
    void setAdoazonosito(const QString &v) { n_->setChildText("adoazonosito", v); }

private:
    TXMLNode *n_;
};

class TXMLMunkavallalo {
public:
    explicit TXMLMunkavallalo(TXMLNode *n) : n_(n) {}
    QString nev() const { return n_->childText("nev"); }
    void setNev(const QString &v) { n_->setChildText("nev", v); }
    QString adoazonosito() const { return n_->childText("adoazonosito"); }
    void setAdoazonosito(const QString &v) { n_->setChildText("adoazonosito", v); }

private:
    TXMLNode *n_;
};

class TXMLIdoszak {
public:
    explicit TXMLIdoszak(TXMLNode *n) : n_(n) {}
    QString tol() const { return n_->childText("tol"); }
    void setTol(const QString &v) { n_->setChildText("tol", v); }
    QString ig() const { return n_->childText("ig"); }
    void setIg(const QString &v) { n_->setChildText("ig", v); }

private:
    TXMLNode *n_;
};

class TXMLNyomtatvanyinformacio {
public:
    explicit TXMLNyomtatvanyinformacio(TXMLNode *n) : n_(n) {}
    QString nyomtatvanyazonosito() const { return n_->childText("nyomtatvanyazonosito"); }
    void setNyomtatvanyazonosito(const QString &v) { n_->setChildText("nyomtatvanyazonosito", v); }
    QString nyomtatvanyverzio() const { return n_->childText("nyomtatvanyverzio"); }
    void setNyomtatvanyverzio(const QString &v) { n_->setChildText("nyomtatvanyverzio", v); }
    TXMLAdozo adozo() { return TXMLAdozo(n_->childNode("adozo")); }
    TXMLMunkavallalo munkavallalo() { return TXMLMunkavallalo(n_->childNode("munkavallalo")); }
    TXMLIdoszak idoszak() { return TXMLIdoszak(n_->childNode("idoszak")); }
    QString megjegyzes() const { return n_->childText("megjegyzes"); }
    void setMegjegyzes(const QString &v) { n_->setChildText("megjegyzes", v); }
    QString datfile() const { return n_->childText("datfile"); }
    void setDatfile(const QString &v) { n_->setChildText("datfile", v); }

private:
    TXMLNode *n_;
};

class TXMLMezo {
public:
    explicit TXMLMezo(TXMLNode *n) : n_(n) {}
    QString eazon() const { return n_->attribute("eazon"); }
    void setEazon(const QString &v) { n_->setAttribute("eazon", v); }
    QString text() const { return n_->text(); }
    void setText(const QString &v) { n_->setText(v); }
    TXMLNode *node() const { return n_; }

private:
    TXMLNode *n_;
};

class TXMLMezok {
public:
    explicit TXMLMezok(TXMLNode *n) : n_(n) {}
    TXMLMezo Add() { return TXMLMezo(n_->appendChild("mezo")); }
    TXMLMezo Insert(int position) { return TXMLMezo(n_->insertChild(position, "mezo")); }
    TXMLMezo item(int i) const { return TXMLMezo(n_->child(i)); }
    int count() const { return n_->childCount(); }
    TXMLNode *node() const { return n_; }

private:
    TXMLNode *n_;
};

class TXMLNyomtatvany {
public:
    explicit TXMLNyomtatvany(TXMLNode *n = nullptr) : n_(n) {}
    TXMLNyomtatvanyinformacio nyomtatvanyinformacio() { return TXMLNyomtatvanyinformacio(n_->childNode("nyomtatvanyinformacio")); }
    TXMLMezok mezok() { return TXMLMezok(n_->childNode("mezok")); }
    TXMLNode *node() const { return n_; }
    explicit operator bool() const { return n_ != nullptr; }

private:
    TXMLNode *n_;
};

class TXMLAbev {
public:
    explicit TXMLAbev(TXMLNode *n) : n_(n) {}
    int hibakszama() const { return n_->childText("hibakszama").toInt(); }
    void setHibakszama(int v) { n_->setChildText("hibakszama", QString::number(v)); }
    QString hash() const { return n_->childText("hash"); }
    void setHash(const QString &v) { n_->setChildText("hash", v); }
    QString programverzio() const { return n_->childText("programverzio"); }
    void setProgramverzio(const QString &v) { n_->setChildText("programverzio", v); }

private:
    TXMLNode *n_;
};

// The forms of the document, in the order added.
class TXMLNyomtatvanyList {
public:
    explicit TXMLNyomtatvanyList(TXMLNode *root) : root_(root) {}
    TXMLNyomtatvany Add() { return TXMLNyomtatvany(root_->appendChild("nyomtatvany")); }
    TXMLNyomtatvany Insert(int position);
    TXMLNyomtatvany item(int i) const;
    int count() const;

private:
    TXMLNode *root_;
};

class TXMLNyomtatvanyok {
public:
    explicit TXMLNyomtatvanyok(QString ns);
    const QString &namespaceUri() const { return namespace_; }
    TXMLAbev abev() { return TXMLAbev(root_->childNode("abev")); }
    TXMLNyomtatvanyList nyomtatvany() { return TXMLNyomtatvanyList(root_.get()); }
    TXMLNode *root() const { return root_.get(); }

    // The whole file: Windows-1250 bytes. A character that code page lacks raises
    // ber_EXCEPTION naming the character, so nothing unreadable reaches the form filler.
    QByteArray toXml() const;
    // Writes the file under a temporary name and renames it over the target when complete.
    void Save(const QString &fileName) const;

private:
    QString namespace_;
    std::shared_ptr<TXMLNode> root_;
};

using IXMLNyomtatvanyok = std::shared_ptr<TXMLNyomtatvanyok>;

IXMLNyomtatvanyok NewNyomtatvanyok(const QString &ns);
IXMLNyomtatvanyok NewNyomtatvanyokDefault();

} // namespace vb
