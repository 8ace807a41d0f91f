/*
 * Builds the pay-list test fixture: two in-memory datasets filled with fixed rows, and a Report
 * set up over them. The item dataset is linked to the employee dataset by ID and DOLGOZO_ID, so
 * detail rows follow each employee; the report also gets the template folder, both datasets by
 * address, and two variables. The datasets are members that the report is given pointers to.
 */
#pragma once
// The sample pay list the report tests prepare: three departments, five employees and their
// payroll items, over the template testdata/berlista.vbr.

#include "platform/report/report.h"
#include "platform/report/reportvalue.h"

namespace vb::testing {

// Amounts are written with a decimal comma, as in "398500,50".
inline Currency money(const char *s) { return Currency::parse(s, ','); }

// The sample pay list: three departments, five employees, their payroll items.
struct PayList {
    MemoryDataSet dolgozo{{"ID", "NEV", "OSZTALY", "BELEPES", "BER"}};
    MemoryDataSet tetel{{"DOLGOZO_ID", "MEGNEVEZES", "OSSZEG"}};
    Report report;

    PayList(const QString &folder)
    {
        auto emp = [&](int id, const char *name, const char *dept, QDate in, const char *pay) {
            dolgozo.appendRow({id, QString::fromUtf8(name), QString::fromUtf8(dept), in, currencyValue(money(pay))});
        };
        emp(1, "Kovács Anna", "Bérszámfejtés", QDate(2019, 3, 1), "450000");
        emp(2, "Nagy Péter", "Bérszámfejtés", QDate(2020, 7, 15), "398500,50");
        // The apostrophe in this name puts a quote character into the data.
        emp(3, "O'Brien Máté", "Gyártás", QDate(2021, 1, 4), "512000");
        emp(4, "Szabó Éva", "Raktár", QDate(2018, 11, 20), "365000");
        emp(5, "Tóth Ödön", "Raktár", QDate(2022, 5, 2), "401250");
        auto item = [&](int id, const char *what, const char *amount) {
            tetel.appendRow({id, QString::fromUtf8(what), currencyValue(money(amount))});
        };
        // Each employee's items add up to that employee's BER: for id 3, 480000 + 32000 = 512000.
        item(1, "Alapbér", "400000");
        item(1, "Pótlék", "50000");
        item(2, "Alapbér", "398500,50");
        item(3, "Alapbér", "480000");
        item(3, "Túlóra", "32000");
        item(4, "Alapbér", "365000");
        item(5, "Alapbér", "380000");
        item(5, "Műszakpótlék", "21250");
        // The items are linked to the current employee's ID through the DOLGOZO_ID parameter.
        tetel.setMasterLink(&dolgozo, "ID", "DOLGOZO_ID");

        report.setReportFolder(folder);
        report.addDataSet("dolgozo", &dolgozo);
        report.addDataSet("tetel", &tetel);
        report.setVariable("CEGNEV", QString::fromUtf8("Próba Kft."));
        report.setVariable("KELT", QDate(2024, 3, 15));
    }
};

} // namespace vb::testing
