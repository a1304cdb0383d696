// Carrying the register into the month and the register workbooks, on a real first-run data folder
// (the demo's reference tables taken over by the start-up), with TmpFox built by the engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/money.h"
#include "base/paths.h"
#include "demo/office.h"
#include "register/distribution.h"
#include "safety/audit.h"
#include "screens/session.h"
#include "sheet/xls_reader.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/fault_fs.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

using testing::add_row;
using testing::sheet_text;
using testing::slurp;
using testing::Values;
using Rows = std::vector<std::vector<std::string>>;

// One person of the register: the amounts given, debit/credit their sums, balance debit minus
// credit unless `balance` says otherwise (an incomplete record).
struct Person {
    std::string pcode;
    std::string fname;
    std::string lname;
    Values amounts;
    std::string balance;
    std::string bcode = "";
    std::string btype = "";
};

const std::vector<std::string> kListingHeader = {
    "person_id", "name", "bcode", "bankid", "d01", "d02", "d03", "d04",    "d05",
    "d06",       "d07",  "debit", "p01",    "p02", "p03", "p04", "credit", "balance"};

class DistributionTest : public testing::FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        ASSERT_EQ(started_.xmonth, "6903");
    }

    // TmpFox as the conversion screen leaves it, saved and open.
    void make_fox(const std::vector<Person>& persons) {
        fox_ = Table::create(store::working_file("TmpFox.dbf"), store::tmpfox_layout());
        int seq = 0;
        for (const Person& p : persons) {
            RowId r = add_row(fox_, {{"pcode", p.pcode},
                                     {"person_id", p.pcode},
                                     {"title", "003"},
                                     {"fname", p.fname},
                                     {"lname", p.lname},
                                     {"name", "นาย" + p.fname + "  " + p.lname},
                                     {"bankid", "1234567890"},
                                     {"bcode", p.bcode},
                                     {"btype", p.btype},
                                     {"seq_id", "0000" + std::to_string(++seq)}});
            money::Satang debit = 0, credit = 0;
            for (const auto& [field, value] : p.amounts) {
                money::Satang v = *money::parse(value);
                fox_.set_money(r, field, v);
                (field[0] == 'd' ? debit : credit) += v;
            }
            fox_.set_money(r, "debit", debit);
            fox_.set_money(r, "credit", credit);
            fox_.set_money(r, "balance",
                           p.balance.empty() ? debit - credit : *money::parse(p.balance));
        }
        fox_.save();
    }
    void add_rows(const std::string& table, const std::vector<Values>& rows) {
        Table t = store::open_table(table);
        for (const Values& v : rows) add_row(t, v);
        t.save();
    }
    stdfs::path convert(const std::string& name = "") {
        return root_ / "b6903" / "Convert" / paths::path_of_utf8(name);
    }

    // Every file that the import may touch, by path.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        for (const stdfs::path& dir : {root_ / "Salary" / "Bdat", convert()}) {
            if (!stdfs::exists(dir)) continue;
            for (const auto& e : stdfs::directory_iterator(dir))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    out[e.path().string()] = slurp(e.path());
        }
        out["TmpFox"] = slurp(store::working_file("TmpFox.dbf"));
        return out;
    }

    Table fox_;
};

// Three persons: one incomplete (net amount 100.00 off), one with a negative and one with a zero
// D02, a surname longer than 30 characters.
std::vector<Person> three_persons() {
    return {
        {"1100000000001",
         "สมชาย",
         "ใจดีมากมายหลายอย่างยาวเกินสามสิบตัวอักษร",
         {{"d01", "15000.00"}, {"d02", "-5.00"}, {"p01", "300.00"}},
         ""},
        {"1100000000002",
         "สมศรี",
         "มีสุข",
         {{"d01", "12000.50"}, {"d02", "250.00"}, {"p02", "1000.00"}},
         "11100.50"},
        {"1100000000003",
         "สมหมาย",
         "รักชาติ",
         {{"d01", "9000.00"}, {"d02", "0.00"}, {"p04", "25.25"}},
         ""},
    };
}

TEST_F(DistributionTest,
       ReplacingImportFillsRegisterLedgerAndItemTablesAndListsTheIncompleteRecord) {
    add_rows("BSala", {{{"pcode", "3999999999999"}, {"d01", "1.00"}}});
    make_fox(three_persons());

    registers::ImportResult r = registers::import_register(fox_, "1", true, "6903");
    ASSERT_TRUE(r.ok) << r.message;
    const stdfs::path err = convert("Errorข้อมูลผิดพลาด.xls");
    EXPECT_EQ(r.error_workbook, err);
    EXPECT_EQ(r.message, "ส่งออกข้อมูลไว้ที่  " + err.string() + " เรียบร้อยแล้ว");
    EXPECT_EQ(r.added_to_register, 3u);
    EXPECT_EQ(r.added_to_ledger, 3u);

    // The error workbook holds exactly the incomplete record.
    Rows sheet = sheet_text(err);
    ASSERT_EQ(sheet.size(), 2u);
    EXPECT_EQ(sheet[0], kListingHeader);
    EXPECT_EQ(sheet[1],
              (std::vector<std::string>{"1100000000002", "นายสมศรี  มีสุข", "", "1234567890",
                                        "12000.5", "250", "0", "0", "0", "0", "0", "12250.5", "0",
                                        "1000", "0", "0", "1000", "11100.5"}));

    // Person register: every person new, mark "2", surname cut to 30.
    EXPECT_EQ(table_column("SalaCode", "pcode"),
              (std::vector<std::string>{"1100000000001", "1100000000002", "1100000000003"}));
    EXPECT_EQ(table_column("SalaCode", "tmp"), (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_EQ(table_column("SalaCode", "person_id")[2], "1100000000003");
    EXPECT_EQ(cp874::tis(table_column("SalaCode", "lname")[0]).size(), 30u);

    // Ledger: exactly the register's persons with its amounts and net amount as read.
    EXPECT_EQ(table_column("BSala", "pcode"),
              (std::vector<std::string>{"1100000000001", "1100000000002", "1100000000003"}));
    EXPECT_EQ(table_column("BSala", "tmp"), (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_EQ(table_column("BSala", "m01"), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(table_column("BSala", "balance"),
              (std::vector<std::string>{"14695.00", "11100.50", "8974.75"}));
    EXPECT_EQ(table_column("BSala", "d02"), (std::vector<std::string>{"-5.00", "250.00", "0.00"}));
    EXPECT_EQ(table_column("BSala", "seq_id"),
              (std::vector<std::string>{"00001", "00002", "00003"}));
    EXPECT_EQ(cp874::tis(table_column("BSala", "lname")[0]).size(), 30u);

    // Item tables: only amounts above 0, numbered in register order, with the ledger pass mark.
    EXPECT_EQ(table_column("D01", "seq_id"), (std::vector<std::string>{"00001", "00002", "00003"}));
    EXPECT_EQ(table_column("D01", "mon_full"),
              (std::vector<std::string>{"15000.00", "12000.50", "9000.00"}));
    EXPECT_EQ(table_column("D02", "pcode"), (std::vector<std::string>{"1100000000002"}));
    EXPECT_EQ(table_column("D02", "seq_id"), (std::vector<std::string>{"00001"}));
    EXPECT_EQ(table_column("D02", "money"), (std::vector<std::string>{"250.00"}));
    EXPECT_EQ(table_column("D02", "tmp"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(cp874::tis(table_column("D01", "lname")[0]).size(), 20u);
    EXPECT_EQ(table_column("P04", "money"), (std::vector<std::string>{"25.25"}));
    EXPECT_TRUE(table_column("D03", "pcode").empty());

    // TmpFox keeps the ledger pass marks and the last item's amounts, saved.
    fox_.close();
    Table fox = Table::open(store::working_file("TmpFox.dbf"), OpenMode::Shared);
    std::vector<std::string> marks, money;
    for (RowId row : fox.rows()) {
        marks.push_back(fox.text(row, "tmp"));
        money.push_back(money::format_plain(fox.money(row, "money")));
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_EQ(money, (std::vector<std::string>{"0.00", "0.00", "25.25"}));
}

TEST_F(DistributionTest, KeepingImportChangesOnlyTheKindOfKnownPersonsAndAppendsTheNewOnes) {
    add_rows("SalaCode", {{{"pcode", "1100000000001"}, {"fname", "ชื่อเดิม"}, {"name", "ชื่อเดิม"}}});
    add_rows("BSala", {{{"pcode", "1100000000001"},
                        {"d01", "777.00"},
                        {"debit", "777.00"},
                        {"balance", "777.00"}},
                       {{"pcode", "1100000000009"}, {"d01", "5.00"}, {"m01", "1"}},
                       {{"pcode", "1100000000008"}, {"d01", "6.00"}}});
    std::vector<Person> persons = three_persons();
    persons.push_back(persons[2]);  // listed twice
    persons.back().amounts = {{"d01", "100.00"}};
    make_fox(persons);

    registers::ImportResult r = registers::import_register(fox_, "2", false, "6903");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.added_to_register, 2u);
    EXPECT_EQ(r.added_to_ledger, 2u);

    // The registered person keeps the registered name; the person listed twice comes in once.
    EXPECT_EQ(table_column("SalaCode", "pcode"),
              (std::vector<std::string>{"1100000000001", "1100000000002", "1100000000003"}));
    EXPECT_EQ(table_column("SalaCode", "fname")[0], "ชื่อเดิม");
    EXPECT_EQ(table_column("SalaCode", "tmp"), (std::vector<std::string>{"", "2", "2"}));

    EXPECT_EQ(table_column("BSala", "pcode"),
              (std::vector<std::string>{"1100000000001", "1100000000009", "1100000000008",
                                        "1100000000002", "1100000000003"}));
    EXPECT_EQ(table_column("BSala", "d01"),
              (std::vector<std::string>{"777.00", "5.00", "6.00", "12000.50", "9000.00"}));
    EXPECT_EQ(table_column("BSala", "balance")[0], "777.00");
    // Known and blank kinds take the chosen kind; a kind already set on an absent person stays.
    EXPECT_EQ(table_column("BSala", "m01"), (std::vector<std::string>{"2", "1", "2", "2", "2"}));
    EXPECT_EQ(table_column("BSala", "tmp"), (std::vector<std::string>{"", "", "", "2", "2"}));

    // Item rows carry the ledger pass mark; both rows of the twice-listed person are there.
    EXPECT_EQ(table_column("D01", "pcode"),
              (std::vector<std::string>{"1100000000001", "1100000000002", "1100000000003",
                                        "1100000000003"}));
    EXPECT_EQ(table_column("D01", "tmp"), (std::vector<std::string>{"1", "2", "2", "1"}));
    EXPECT_EQ(table_column("D01", "money"),
              (std::vector<std::string>{"15000.00", "12000.50", "9000.00", "100.00"}));
    EXPECT_EQ(table_column("D01", "seq_id").back(), "00004");
}

// A replacing import writes the ledger straight from TmpFox unless a person is listed twice; the
// ledger it holds in memory for such a register is the same file, with the same audit records.
TEST_F(DistributionTest, AReplacedLedgerIsTheSameWrittenFromTmpFoxOrHeld) {
    {
        // An item of the ledger that the register does not carry.
        Table bsala = store::open_table("BSala");
        table::Layout layout = bsala.layout();
        layout.push_back(table::Field::N("p05", 12, 2));
        bsala.restructure(layout);
    }
    add_rows("BSala", {{{"pcode", "3999999999999"}, {"d01", "1.00"}, {"p05", "2.00"}},
                       {{"pcode", "1100000000002"}, {"d01", "12000.50"}}});
    const stdfs::path salary = root_ / "Salary", saved = root_ / "saved";
    stdfs::copy(salary, saved, stdfs::copy_options::recursive);
    auto import = [&](const std::vector<Person>& persons) {
        make_fox(persons);
        const registers::ImportResult r = registers::import_register(fox_, "1", true, "6903");
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.added_to_ledger, 3u);
        Table::close_all();
        std::vector<std::string> audit;
        for (const safety::audit::Record& c : safety::audit::read())
            audit.push_back(c.person + "|" + c.item + "|" + c.before + "|" + c.after);
        std::pair<std::string, std::vector<std::string>> out = {slurp(store::table_file("BSala")),
                                                                audit};
        stdfs::remove_all(salary);
        stdfs::copy(saved, salary, stdfs::copy_options::recursive);
        return out;
    };
    std::vector<Person> twice = three_persons();
    twice.push_back(twice[2]);
    twice.back().amounts = {{"d01", "100.00"}};
    const auto written = import(three_persons());
    const auto held = import(twice);
    EXPECT_EQ(written.first, held.first);
    EXPECT_EQ(written.second, held.second);
    EXPECT_FALSE(written.second.empty());
}

TEST_F(DistributionTest, CompleteRegisterConfirmsTheImportAndWritesNoErrorWorkbook) {
    std::vector<Person> persons = three_persons();
    persons[1].balance.clear();
    make_fox(persons);
    registers::ImportResult r = registers::import_register(fox_, "1", true, "6903");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว");
    EXPECT_TRUE(r.error_workbook.empty());
    EXPECT_FALSE(stdfs::exists(convert("Errorข้อมูลผิดพลาด.xls")));
}

TEST_F(DistributionTest, MissingCatalogueItemsColumnsAndTablesAreMadeOnTheSpot) {
    {
        Table bdesc = store::open_table("BDesc");
        for (RowId r : bdesc.rows()) {
            std::string code = bdesc.text(r, "dcode");
            if (code == "P01" || code == "D03") bdesc.delete_row(r);
        }
        bdesc.pack();
        Table bsala = store::open_table("BSala");
        table::Layout l;
        for (const table::Field& f : bsala.layout())
            if (f.name != "P03" && f.name != "p03" && f.name != "M01" && f.name != "m01")
                l.push_back(f);
        bsala.restructure(l);
    }
    stdfs::remove(store::table_file("P04"));
    std::ofstream(store::data_folder() / "BSala.bak") << "old";
    std::vector<Person> persons = three_persons();
    persons[0].amounts.push_back({"p03", "40.00"});
    make_fox(persons);

    registers::ImportResult r = registers::import_register(fox_, "1", true, "6903");
    ASSERT_TRUE(r.ok) << r.message;

    // Re-added behind the month-end record, in item order, with the import's names.
    std::vector<std::string> codes = table_column("BDesc", "dcode");
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(codes.end() - 3, codes.end())),
              (std::vector<std::string>{"ZAB", "D03", "P01"}));
    EXPECT_EQ(table_column("BDesc", "ddesc").back(), "ภาษี");
    EXPECT_EQ(table_column("BDesc", "tmp").back(), "P");
    EXPECT_EQ(table_column("BDesc", "ddesc")[codes.size() - 2], "สปช.25%");

    Table bsala = store::open_table("BSala", OpenMode::Shared);
    const table::Layout& l = bsala.layout();
    ASSERT_TRUE(bsala.has_field("p03"));
    EXPECT_EQ(bsala.field("p03"), l.size() - 2);
    EXPECT_EQ(l[bsala.field("p03")].width, 12);
    EXPECT_EQ(bsala.field("m01"), l.size() - 1);
    bsala.close();
    EXPECT_EQ(table_column("BSala", "p03")[0], "40.00");
    EXPECT_EQ(table_column("P04", "money"), (std::vector<std::string>{"25.25"}));
    EXPECT_FALSE(stdfs::exists(store::data_folder() / "BSala.bak"));
}

TEST_F(DistributionTest, ImportWithoutAPersonOrWithBadArgumentsIsRefusedAndChangesNothing) {
    add_rows("BSala", {{{"pcode", "1100000000001"}, {"d01", "777.00"}}});
    add_rows("D01", {{{"pcode", "1100000000001"}, {"money", "777.00"}}});
    struct Case {
        const char* what;
        std::vector<Person> persons;
        std::string kind;
        std::string month;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"empty register", {}, "1", "6903", "ไม่พบรายชื่อผู้รับเงิน"},
        {"rows without a person code",
         {{"", "ก", "ข", {{"d01", "5.00"}}, ""}},
         "1",
         "6903",
         "ไม่พบรายชื่อผู้รับเงิน"},
        {"no payment kind", three_persons(), "", "6903", "โปรดเลือกประเภท"},
        {"bad month", three_persons(), "1", "6913", "เดือนที่ทำงานไม่ถูกต้อง"},
    };
    for (const Case& c : cases) {
        make_fox(c.persons);
        const auto before = files();
        registers::ImportResult r = registers::import_register(fox_, c.kind, true, c.month);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(files(), before) << c.what;
        fox_.close();
    }
}

TEST_F(DistributionTest, FailureAtAnyWriteLeavesEveryTouchedFileAsItWas) {
    add_rows("SalaCode", {{{"pcode", "1100000000001"}, {"fname", "ชื่อเดิม"}}});
    add_rows("BSala", {{{"pcode", "1100000000001"}, {"d01", "777.00"}}});
    add_rows("D01", {{{"pcode", "1100000000001"}, {"money", "777.00"}}});
    {
        Table bdesc = store::open_table("BDesc");
        bdesc.delete_row(bdesc.rows().at(7));  // P01
        bdesc.pack();
    }
    stdfs::remove(store::table_file("P03"));
    std::ofstream(store::data_folder() / "BSala.bak") << "old";
    store::ensure_month_folder("6903", {store::MonthPart::Convert});
    std::ofstream(convert("Errorข้อมูลผิดพลาด.xls")) << "earlier";
    make_fox(three_persons());
    const auto before = files();

    bool completed = false;
    int step = 1;
    for (; !completed && step < 2000; ++step) {
        testing::FaultFileSystem faults(step);
        registers::ImportResult r;
        {
            fs::ScopedFileSystem scoped(faults);
            r = registers::import_register(fox_, "1", true, "6903");
        }
        // A failure after the commit (tidying the journal up) leaves the import done.
        completed = r.ok;
        if (!completed) {
            ASSERT_TRUE(faults.failed()) << r.message;
            ASSERT_NE(r.message.find("นำข้อมูลเข้าสู่ระบบไม่สำเร็จ"), std::string::npos);
            ASSERT_EQ(files(), before) << "failure at step " << step;
            ASSERT_TRUE(fox_.valid()) << "TmpFox reopened after step " << step;
        } else {
            EXPECT_TRUE(r.ok) << r.message;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(step, 20);
    EXPECT_EQ(table_column("BSala", "pcode").size(), 3u);
    EXPECT_EQ(table_column("P03", "pcode").size(), 0u);
    EXPECT_EQ(sheet_text(convert("Errorข้อมูลผิดพลาด.xls")).size(), 2u);
}

TEST_F(DistributionTest, ExportWritesTheItemWorkbooksUnderTheirNamesTheSumAndTheErrorWorkbook) {
    std::vector<Person> persons = three_persons();
    persons[0].bcode = "006";
    persons[1].btype = "KTB";
    make_fox(persons);
    store::ensure_month_folder("6903", {store::MonthPart::Convert});
    std::ofstream(convert("D05ชคบ.xls")) << "earlier";

    registers::ExportResult r = registers::export_register(fox_, "6903");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.folder, root_ / "b6903" / "Convert");
    EXPECT_EQ(r.message, "ส่งออกข้อมูลไว้ที่  " + r.folder.string() + " เรียบร้อยแล้ว");

    std::vector<std::string> names;
    for (const stdfs::path& p : r.written) names.push_back(p.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"D01บำนาญ.xls", "D02บำนาญพิเศษ.xls", "P01ภาษี.xls",
                                               "P02เบิกหักฯ.xls", "P04บำเหน็จค้ำประกัน.xls",
                                               "Sumข้อมูลรวม.xls", "Errorข้อมูลผิดพลาด.xls"}));
    // Items that nobody has write nothing and leave an earlier file alone.
    EXPECT_EQ(slurp(convert("D05ชคบ.xls")), "earlier");
    EXPECT_FALSE(stdfs::exists(convert("D03สปช25เปอร์เซ็น.xls")));

    EXPECT_EQ(sheet_text(convert("D02บำนาญพิเศษ.xls")),
              (Rows{{"pcode", "name", "money"}, {"1100000000002", "นายสมศรี  มีสุข", "250"}}));
    Rows sum = sheet_text(convert("Sumข้อมูลรวม.xls"));
    ASSERT_EQ(sum.size(), 4u);
    EXPECT_EQ(sum[0], kListingHeader);
    EXPECT_EQ(sum[1][2], "006");  // a text reading's bank number
    EXPECT_EQ(sum[2][2], "");     // a workbook reading's bcode is blank
    EXPECT_EQ(sum[3][17], "8974.75");
    Rows err = sheet_text(convert("Errorข้อมูลผิดพลาด.xls"));
    ASSERT_EQ(err.size(), 2u);
    EXPECT_EQ(err[1][0], "1100000000002");

    // Nothing of the data folder changes, and TmpFox is only read.
    EXPECT_FALSE(fox_.has_pending());
    EXPECT_TRUE(table_column("BSala", "pcode").empty());
}

TEST_F(DistributionTest, ExportTwiceReplacesTheFilesAndCanFollowTheImport) {
    make_fox(three_persons());
    ASSERT_TRUE(registers::export_register(fox_, "6903").ok);
    ASSERT_TRUE(registers::import_register(fox_, "1", true, "6903").ok);
    registers::ExportResult again = registers::export_register(fox_, "6903");
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(sheet_text(convert("D01บำนาญ.xls")).size(), 4u);
}

}  // namespace
}  // namespace kelvara
