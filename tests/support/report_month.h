// A small month for the report tests, on a real first-run data folder: five persons in two units
// with pension (D01), special pension (D02), tax (P01) and debt (P03), one of them with no money
// at all; the item tables D01 and P03 as posted; every person's and item's total computed as the
// salary editing screen leaves them. And xlrd's reading of a workbook, the independent check.
#pragma once

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "ledger/ledger.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/outside.h"
#include "support/table_rows.h"

namespace kelvara::testing {

class ReportMonth : public FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
        {
            table::Table t = store::open_table("BSala");
            add_row(t, {{"pcode", "3100100000011"},
                        {"scode", "101"},
                        {"name", "นายสมชาย  ใจดี"},
                        {"fname", "นายสมชาย"},
                        {"lname", "ใจดี"},
                        {"bankid", "1111111111"},
                        {"d01", "28500.00"},
                        {"d02", "1000.00"},
                        {"p01", "350.00"},
                        {"p03", "1500.00"}});
            add_row(t, {{"pcode", "3100100000022"},
                        {"scode", "201"},
                        {"name", "ว่าที่ร้อยตรีหญิงเพ็ญศรี  ศรีสุวรรณวงศ์"},
                        {"d01", "19200.50"},
                        {"p03", "500.00"}});
            add_row(t, {{"pcode", "3100100000033"},
                        {"scode", ""},
                        {"name", "นางบุญมี  ศรีสวัสดิ์"},
                        {"d01", "15750.00"}});
            add_row(t, {{"pcode", "3100100000044"}, {"scode", "101"}, {"name", "นายไม่มี  เงิน"}});
            add_row(t, {{"pcode", "3100100000055"},
                        {"scode", "201"},
                        {"name", "นางติดลบ  มากมาย"},
                        {"fname", "นางติดลบ"},
                        {"lname", "มากมาย"},
                        {"d01", "1000.00"},
                        {"p03", "2500.00"}});
            table::Table bdesc = store::open_table("BDesc");
            ledger::recompute_person_totals(t, bdesc);
            ledger::recompute_item_totals(t, bdesc);
        }
        item_table("D01",
                   {{"3100100000011", "นายสมชาย  ใจดี", "28500.00", "28500.00", "Y"},
                    {"3100100000022", "ว่าที่ร้อยตรีหญิงเพ็ญศรี  ศรีสุวรรณวงศ์", "19200.50", "19200.50", "Y"},
                    {"3100100000033", "นางบุญมี  ศรีสวัสดิ์", "15750.00", "16000.00", "D"},
                    {"3100100000055", "นางติดลบ  มากมาย", "1000.00", "1000.00", "Y"},
                    {"9999999999999", "คนนอก  ทะเบียน", "77.00", "77.00", "N"}});
        {
            table::Table persons = store::open_table("SalaCode");
            add_row(persons, {{"pcode", "3100100000011"}, {"person_id", "1100100000011"}});
            persons.save();
        }
        table::Table::close_all();
    }

    void item_table(const std::string& code, const std::vector<std::vector<std::string>>& rows) {
        table::Table t = store::create_table(code, store::item_table_layout());
        for (const auto& r : rows)
            add_row(t, {{"pcode", r[0]},
                        {"name", r[1]},
                        {"money", r[2]},
                        {"mon_full", r[3]},
                        {"tmp", r[4]}});
        t.save();
    }

    std::filesystem::path month(const std::string& name = "") { return root_ / "b6903" / name; }

    // `n` more persons in unit 101, each with D01 in the ledger and in the item table D01 (person
    // k: code 31000000k, "นายทดสอบ k", k baht and 25 satang), and the totals computed again.
    void add_persons(int n) {
        table::Table ledger = store::open_table("BSala");
        for (int k = 1; k <= n; ++k) {
            table::RowId r = ledger.append_blank();
            ledger.set_text(r, "pcode", std::to_string(3100000000000LL + k));
            ledger.set_text(r, "scode", "101");
            ledger.set_text(r, "name", cp874::tis("นายทดสอบ ") + std::to_string(k));
            ledger.set_money(r, "d01", k * 100LL + 25);
        }
        table::Table d01 = store::open_table("D01");
        add_item_rows(d01, n);
        table::Table bdesc = store::open_table("BDesc");
        ledger::recompute_person_totals(ledger, bdesc);
        ledger::recompute_item_totals(ledger, bdesc);
        table::Table::close_all();
    }
};

// openpyxl's reading of an .xlsx: "ROWS | FIRST ROW | LAST ROW", each row as Python prints a tuple.
inline std::string openpyxl_rows(const std::filesystem::path& xlsx) {
    return run_output(std::string(KELVARA_PYTHON) +
                      " -c \"import openpyxl,sys; "
                      "s=openpyxl.load_workbook(sys.argv[1],read_only=True).worksheets[0]; "
                      "rows=list(s.iter_rows(values_only=True)); "
                      "print(len(rows), '|', rows[0], '|', rows[-1])\" '" +
                      xlsx.string() + "'");
}

// The first sheet of a workbook as xlrd reads it: rows of cells, text as text, numbers with two
// decimals ("28500.00"), empty cells as "".
inline std::vector<std::vector<std::string>> xlrd_rows(const std::filesystem::path& xls) {
    const std::string script =
        "import sys, json, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "out = []\n"
        "for r in range(s.nrows):\n"
        "    row = []\n"
        "    for c in s.row(r):\n"
        "        if c.ctype == xlrd.XL_CELL_NUMBER: row.append('%.2f' % c.value)\n"
        "        elif c.ctype == xlrd.XL_CELL_TEXT: row.append(c.value)\n"
        "        else: row.append('')\n"
        "    out.append(row)\n"
        "print(json.dumps(out))\n";
    const std::filesystem::path py = xls.parent_path() / "xlrd_probe.py";
    { std::ofstream(py) << script; }
    std::string out =
        run_output(std::string(KELVARA_PYTHON) + " '" + py.string() + "' '" + xls.string() + "'");
    std::filesystem::remove(py);
    if (out.empty()) return {};
    return nlohmann::json::parse(out).get<std::vector<std::vector<std::string>>>();
}

}  // namespace kelvara::testing
