// A year of month backups (2569) as the salary screen's close writes them, made here row by row:
// every month but June, four persons - one throughout, one who joins in March, one who leaves
// in September (listed twice in April), one without tax - with income items D01 and D02 and
// deductions P01 (the tax) and P02; the register's identification number of one person differs
// from the person code; the office's record in organize. The expected totals are summed here from
// the same amounts, not by the code under test.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/money.h"
#include "store/store.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::testing {

inline constexpr int kYear = 2569;
inline constexpr int kMissingMonth = 6;

struct FixturePerson {
    std::string pcode, id_number, name, scode;
    int first, last;                   // months in the ledger
    money::Satang d01, d02, p01, p02;  // each month's; d01 grows by 1 baht a month
    money::Satang d01_in(int m) const { return d01 + 100 * m; }
};

inline const std::vector<FixturePerson>& fixture_persons() {
    static const std::vector<FixturePerson> p = {
        {"3100100000011", "3100100000011", "นายสมชาย ใจดี", "001", 1, 12, 2512345, 50000, 123450,
         20000},
        {"3100100000022", "3100100000022", "นางสาวมาลี ศรีสุข", "001", 3, 12, 1800055, 0, 45005, 0},
        {"3100100000033", "1100100099999", "นายบุญมา ทองคำ", "002", 1, 9, 3050000, 125075, 250000,
         15050},
        {"3100100000044", "3100100000044", "นางบุญเรือน มีสุข", "002", 1, 12, 950000, 0, 0, 0},
    };
    return p;
}

inline bool fixture_in(const FixturePerson& p, int m) {
    return m != kMissingMonth && m >= p.first && m <= p.last;
}

// The year's sums of a person as the test makes them: income D01+D02 (or only the items listed),
// tax the item named.
inline money::Satang fixture_sum(const FixturePerson& p, const std::string& item) {
    money::Satang sum = 0;
    for (int m = 1; m <= 12; ++m) {
        if (!fixture_in(p, m)) continue;
        if (item == "D01") sum += p.d01_in(m);
        if (item == "D02") sum += p.d02;
        if (item == "P01") sum += p.p01;
        if (item == "P02") sum += p.p02;
    }
    return sum;
}

inline std::string yymm(int m) { return "69" + std::string(m < 10 ? "0" : "") + std::to_string(m); }

inline void write_ledger_backup(int m) {
    using table::Field;
    const std::string month = yymm(m);
    store::ensure_month_backup_folder(month);
    table::Layout layout = {Field::C("pcode", 13),     Field::C("name", 40),
                            Field::C("scode", 3),      Field::N("D01", 12, 2),
                            Field::N("D02", 12, 2),    Field::N("P01", 12, 2),
                            Field::N("P02", 12, 2),    Field::N("debit", 12, 2),
                            Field::N("credit", 12, 2), Field::N("balance", 12, 2)};
    table::Table t = table::Table::create(store::ledger_backup_file(month), layout);
    for (const FixturePerson& p : fixture_persons()) {
        if (!fixture_in(p, m)) continue;
        // The person who leaves is listed twice in April, the amounts split between the rows.
        const int rows = p.pcode == "3100100000033" && m == 4 ? 2 : 1;
        for (int k = 0; k < rows; ++k) {
            const money::Satang d01 = rows == 1 ? p.d01_in(m)
                                      : k == 0  ? 100000
                                                : p.d01_in(m) - 100000;
            const money::Satang d02 = k == 0 ? p.d02 : 0, p01 = k == 0 ? p.p01 : 0,
                                p02 = k == 0 ? p.p02 : 0;
            const table::RowId r = t.append_blank();
            t.set_text(r, "pcode", p.pcode);
            t.set_text(r, "name", cp874::from_utf8(p.name));
            t.set_text(r, "scode", p.scode);
            t.set_money(r, "D01", d01);
            t.set_money(r, "D02", d02);
            t.set_money(r, "P01", p01);
            t.set_money(r, "P02", p02);
            t.set_money(r, "debit", d01 + d02);
            t.set_money(r, "credit", p01 + p02);
            t.set_money(r, "balance", d01 + d02 - p01 - p02);
        }
    }
    t.save();
}

inline void write_catalogue_backup(int m) {
    using table::Field;
    table::Table t = table::Table::create(store::catalogue_backup_file(yymm(m)),
                                          {Field::C("dcode", 3), Field::C("ddesc", 40)});
    const char* items[][2] = {
        {"D01", "บำนาญ"}, {"D02", "ช.ค.บ."}, {"P01", "ภาษี"}, {"P02", "สหกรณ์"}};
    for (const auto& [code, name] : items) {
        const table::RowId r = t.append_blank();
        t.set_text(r, "dcode", code);
        t.set_text(r, "ddesc", cp874::from_utf8(name));
    }
    t.save();
}

inline void write_office_tables() {
    using table::Field;
    table::Table org = table::Table::create(store::table_file("organize"),
                                            {Field::C("name", 60), Field::C("tax_no", 13),
                                             Field::C("address", 60), Field::C("address2", 60)});
    const table::RowId r = org.append_blank();
    org.set_text(r, "name", cp874::from_utf8("สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1"));
    org.set_text(r, "tax_no", "0994000123456");
    org.set_text(r, "address", cp874::from_utf8("99 ถนนราชดำเนิน"));
    org.set_text(r, "address2", cp874::from_utf8("อำเภอเมือง จังหวัดทดสอบ 10100"));
    org.save();
    table::Table codes = table::Table::create(store::table_file("SalaCode"),
                                              {Field::C("pcode", 13), Field::C("person_id", 13)});
    for (const FixturePerson& p : fixture_persons()) {
        const table::RowId c = codes.append_blank();
        codes.set_text(c, "pcode", p.pcode);
        codes.set_text(c, "person_id", p.id_number);
    }
    codes.save();
}

// The year's backups and the office under a fresh root.
class YearRoot {
  public:
    YearRoot() : root_("yearend", Date{2027, 1, 15}) {
        std::filesystem::create_directories(store::table_file("organize").parent_path());
        write_office_tables();
        for (int m = 1; m <= 12; ++m)
            if (m != kMissingMonth) {
                write_ledger_backup(m);
                write_catalogue_backup(m);
            }
        table::Table::close_all();
    }
    const std::filesystem::path& path() const { return root_.path(); }

  private:
    RootFolder root_;
};

}  // namespace kelvara::testing
