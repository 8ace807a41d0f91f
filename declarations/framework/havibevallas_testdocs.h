#pragma once
// Small documents built in code, shared by the byte-exact tests and the checks by xmllint.

#include "declarations/framework/havibevallas.h"

namespace vb::testdocs {

inline IXMLNyomtatvanyok EmptyDocument()
{
    return THaviBevallas::NewDocument();
}

inline IXMLNyomtatvanyok FormWithoutFields()
{
    auto doc = THaviBevallas::NewDocument();
    THaviBevallas::AddForm(doc, "2408A", "1.0");
    return doc;
}

// Two forms with headers, fields, an empty field, "&" "<" ">" and the Hungarian letters that
// differ between Windows-1250 and Latin-1.
inline IXMLNyomtatvanyok TwoForms()
{
    auto doc = THaviBevallas::NewDocument();
    auto a = THaviBevallas::AddForm(doc, "2408A", "1.0");
    a.nyomtatvanyinformacio().adozo().setNev(QString::fromUtf8("Kovács & Társa <Kft> ő ű Ő Ű"));
    a.nyomtatvanyinformacio().adozo().setAdoszam(RemoveChar("12345678-2-41", '-'));
    a.nyomtatvanyinformacio().adozo().setAdoazonosito("");
    a.nyomtatvanyinformacio().idoszak().setTol("20240301");
    a.nyomtatvanyinformacio().idoszak().setIg("20240331");
    THaviBevallas::SetField(a, "A", 1, "C002A", "12345678241");
    auto m = THaviBevallas::AddForm(doc, "2408M", "1.0");
    m.nyomtatvanyinformacio().munkavallalo().setNev(QString::fromUtf8("Dr. Árvíz Tűrő"));
    THaviBevallas::SetField(m, "B", 12, "D0300DA", 150);
    THaviBevallas::SetField(m, "B", 12, "X", QString(), false, false);
    return doc;
}

} // namespace vb::testdocs
