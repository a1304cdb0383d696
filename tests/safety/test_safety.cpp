// The audit trail and the undo of the last operation over the real screens' operations and
// commands, on a first-run data folder holding the demo register's persons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/fs.h"
#include "base/money.h"
#include "cli/commands.h"
#include "ledger/persons.h"
#include "safety/audit.h"
#include "safety/history.h"
#include "safety/undo.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/undo.h"
#include "support/cli_run.h"
#include "support/fault_fs.h"
#include "support/snapshot.h"
#include "table/table.h"
#include "tests/sheetimport/sheet_root.h"
#include "two_months.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using namespace kelvara::testing;

const std::string kNew = "1101700203450";

std::string line(const safety::audit::Change& c) {
    return c.operation + "|" + c.table + "|" + c.person + "|" + c.item + "|" + c.before + "|" +
           c.after;
}

// A table of the audit trail, by its name in the data folder.
bool is_trail(const std::string& name) {
    return name == "Audit.dbf" || name == "AuditRun.dbf" || name == "AuditChg.dbf" ||
           name == "AuditAmt.dbf";
}

class SafetyTest : public SheetRoot {
  protected:
    // The data of the month: the data folder and the month's work folder, the audit table left
    // out (it only grows).
    Files data() const {
        table::Table::close_all();
        Files out;
        for (const stdfs::path dir : {root_ / "Salary" / "Bdat", root_ / ("b" + xmonth)})
            if (stdfs::exists(dir))
                for (auto& [name, bytes] : files_under(dir))
                    if (!is_trail(name)) out[dir.filename().string() + "/" + name] = bytes;
        return out;
    }

    std::vector<std::string> audit_lines(const safety::audit::Filter& filter = {}) const {
        std::vector<std::string> out;
        for (const safety::audit::Record& r : safety::audit::read(filter)) out.push_back(line(r));
        return out;
    }
};

// The records a change appends, each kind of change once: the register import (item totals and
// the persons whose amount changed), a per-person amount, a person added, edited and deleted, an
// item added, renamed and deleted, an item sheet imported.
TEST_F(SafetyTest, EveryKindOfChangeLeavesItsRecords) {
    // The demo register imported by the fixture: the totals of its items and every person's
    // amount, from nothing.
    std::vector<std::string> import = audit_lines({kSomchai, "D01", "", ""});
    ASSERT_EQ(import.size(), 1u);
    EXPECT_EQ(import[0].rfind("นำเข้าทะเบียนจ่าย|BSala|" + std::string(kSomchai) + "|D01|0.00|", 0),
              0u)
        << import[0];
    bool total = false;
    for (const std::string& l : audit_lines({"", "D01", "", ""}))
        total |= l.rfind("นำเข้าทะเบียนจ่าย|BSala||D01|0.00|", 0) == 0;
    EXPECT_TRUE(total);

    // The same register again changes no amount: no record.
    const std::size_t before_again = audit_lines().size();
    ASSERT_EQ(
        run_command(cli::run_convert, {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()})
            .status,
        0);
    EXPECT_EQ(audit_lines().size(), before_again);

    struct Case {
        int (*run)(const cli::Args&);
        cli::Args args;
        std::vector<std::string> expected;  // among the new records
    };
    const std::vector<Case> cases = {
        {cli::run_amount,
         {"P03", kSomchai, "1,000.00"},
         {"บันทึกจำนวนเงินรายบุคคล|BSala|" + std::string(kSomchai) + "|P03|1,500.00|1,000.00"}},
        {cli::run_person,
         {"add", kNew, "--title", "003", "--first", "ทดสอบ", "--last", "ระบบดี", "--amount",
          "d01=500.00"},
         {"เพิ่มบุคคล|SalaCode|" + kNew + "|||",
          "บันทึกจำนวนเงินรายบุคคล|BSala|" + kNew + "|D01|0.00|500.00"}},
        {cli::run_person,
         {"edit", kNew, "--last", "ระบบใหม่"},
         {"แก้ไขข้อมูลบุคคล (lname)|BSala|" + kNew + "||ระบบดี|ระบบใหม่"}},
        {cli::run_person,
         {"delete", kNew},
         {"ลบบุคคล|BSala|" + kNew + "||", "ลบบุคคล|D01|" + kNew + "|D01|500.00|"}},
        {cli::run_item, {"add", "P", "--name", "หนี้สหกรณ์"}, {"บันทึกรายการ|BDesc||P05||หนี้สหกรณ์"}},
        {cli::run_item,
         {"rename", "P05", "สหกรณ์ออมทรัพย์"},
         {"บันทึกรายการ|BDesc||P05|หนี้สหกรณ์|สหกรณ์ออมทรัพย์"}},
        {cli::run_item, {"delete", "P05"}, {"ลบรายการ|BDesc||P05|สหกรณ์ออมทรัพย์|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::size_t known = audit_lines().size();
        const CliRun r = run_command(c.run, c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> all = audit_lines();
        const std::vector<std::string> added(all.begin() + static_cast<long>(known), all.end());
        for (const std::string& want : c.expected) {
            bool found = false;
            for (const std::string& l : added) found |= l.rfind(want, 0) == 0;
            EXPECT_TRUE(found) << want << " not among:\n" << ::testing::PrintToString(added);
        }
    }

    // The item sheet: P02 posted into the ledger, per person.
    const std::size_t known = audit_lines().size();
    ASSERT_EQ(
        run_command(
            cli::run_sheet,
            {"P02", write_xls("p02.xls", {{1.0, std::string("นายสมชาย ใจดี"), 150.5}}).string()})
            .status,
        0);
    const std::vector<std::string> all = audit_lines();
    EXPECT_NE(std::find(all.begin() + static_cast<long>(known), all.end(),
                        "นำเข้าแฟ้มรายการ|BSala|" + std::string(kSomchai) + "|P02|0.00|150.50"),
              all.end())
        << ::testing::PrintToString(all);

    // The command: CSV, filtered; and the account of the command line.
    const CliRun csv = run_command(cli::run_audit, {"--person", kSomchai, "--item", "p02"});
    ASSERT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "when,month,account,operation,table,person,item,before,after");
    EXPECT_NE(csv.out.find(",command line "), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",นำเข้าแฟ้มรายการ,BSala," + std::string(kSomchai) + ",P02,0.00,150.50"),
              std::string::npos)
        << csv.out;
    EXPECT_EQ(run_command(cli::run_audit, {"--month", "6913"}).status, 2);
}

// A failure at any write of a per-person save leaves the amounts and the audit trail as they
// were; once the save went through, both are there.
TEST_F(SafetyTest, AChangeAndItsRecordCommitTogether) {
    const std::size_t records_before = audit_lines().size();
    const Files before = data();
    auto save = [&] {
        table::Table ledger = store::open_table("BSala", table::OpenMode::Exclusive);
        const table::RowId row = *ledger::find_person(ledger, kSomchai);
        ledger::set_person_amounts(ledger, row, {"001", "x", "y", "x  y"}, {{"P04", 12345}});
        ledger.close();
    };
    FaultFileSystem faults;
    fs::ScopedFileSystem use(faults);
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        faults.fail_at(step);
        bool done = false;
        try {
            save();
            done = true;
        } catch (const Error&) {
        }
        faults.fail_at(0);
        table::Table::close_all();
        if (done) {
            EXPECT_NE(data(), before);
            const std::vector<std::string> all = audit_lines();
            ASSERT_EQ(all.size(), records_before + 1);
            EXPECT_EQ(all.back(),
                      "บันทึกจำนวนเงินรายบุคคล|BSala|" + std::string(kSomchai) + "|P04|0.00|123.45");
            break;
        }
        ASSERT_EQ(data(), before);
        ASSERT_EQ(audit_lines().size(), records_before);
        ASSERT_LT(step, 500);
    }
}

// The audit trail appended to where it lies holds, byte for byte, what its copy with the records
// added holds (the way a trail kept whole is appended to), and the listing reads every record of
// both appends in their order.
TEST_F(SafetyTest, AnAppendInPlaceWritesWhatTheCopyWrites) {
    const std::vector<stdfs::path> trail = {safety::audit::run_file(),
                                            safety::audit::change_file()};
    std::vector<std::optional<std::string>> original;
    for (const stdfs::path& f : trail)
        original.push_back(stdfs::exists(f) ? std::optional(slurp(f)) : std::nullopt);
    const std::size_t records = audit_lines().size();
    ASSERT_GT(records, 0u);
    std::vector<safety::audit::Change> changes;
    for (int i = 0; i < 6000; ++i)  // more than one block of writing
        changes.push_back({"บันทึกจำนวนเงินรายบุคคล", "BSala", std::to_string(3100100000000 + i), "P04",
                           "0.00", money::format(i)});
    auto append = [&](bool keep_whole) {
        for (std::size_t i = 0; i < trail.size(); ++i)
            if (original[i])
                std::ofstream(trail[i], std::ios::binary | std::ios::trunc) << *original[i];
            else
                stdfs::remove(trail[i]);
        store::FileScope scope;
        if (keep_whole) scope.keep_tables(trail);
        safety::audit::append(scope, {changes.begin(), changes.begin() + 1});
        safety::audit::append(scope, {changes.begin() + 1, changes.end()});
        scope.commit();
        return std::pair(slurp(trail[0]), slurp(trail[1]));
    };
    const auto copied = append(true);
    const auto in_place = append(false);
    EXPECT_TRUE(copied == in_place);
    // One full row of AuditRun for the lone change, one for the run of the others, and a row of
    // AuditChg for each of them.
    const std::size_t run_bytes = original[0] ? original[0]->size() : 385 + 1;
    const std::size_t change_bytes = original[1] ? original[1]->size() : 161 + 1;
    EXPECT_EQ(in_place.first.size(), run_bytes + 2 * 263);
    EXPECT_EQ(in_place.second.size(), change_bytes + (changes.size() - 1) * 62);
    const std::vector<std::string> all = audit_lines();
    ASSERT_EQ(all.size(), records + changes.size());
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{4200}, changes.size() - 1})
        EXPECT_EQ(all[records + i], line(changes[i]));
}

// A data folder kept before the trail had two tables holds the table Audit, one full row per
// change: its records are listed first and filtered as the others, and what is appended goes to
// AuditRun and AuditChg after them, whatever the changes (one, many, texts too long for AuditChg,
// operations mixed), leaving Audit as it was.
TEST_F(SafetyTest, ATrailOfTheEarlierLayoutIsListedAndAppendedTo) {
    table::Table::close_all();
    for (const stdfs::path& f : safety::audit::trail_files()) stdfs::remove(f);
    {
        table::Table old =
            table::Table::create(safety::audit::audit_file(), safety::audit::audit_layout());
        const char* const rows[][6] = {
            {"6902", "\xbb\xd8\xb9", "BSala", "3100100000011", "P03", "100.00"},  // CP874 text
            {"6902", "x", "BSala", "3100100000012", "P04", "200.00"},
            {"6903", "y", "BDesc", "", "P09", "\xcb\xb9\xd5\xe9"},
        };
        for (const auto& v : rows) {
            const table::RowId r = old.append_blank();
            old.set_date(r, old.field("adate"), Date{2026, 12, 30});
            old.set_text(r, "atime", "08:15:00");
            old.set_text(r, "month", v[0]);
            old.set_text(r, "account", v[1]);
            old.set_text(r, "operation", "old");
            old.set_text(r, "tablename", v[2]);
            old.set_text(r, "pcode", v[3]);
            old.set_text(r, "item", v[4]);
            old.set_text(r, "after", v[5]);
        }
        old.save();
    }
    table::Table::close_all();
    const std::string old_bytes = slurp(safety::audit::audit_file());
    const std::string long_name(40, 'n');
    const std::vector<safety::audit::Change> added = {
        {"a", "BSala", "3100100000011", "P03", "100.00", "150.00"},
        {"a", "BSala", "3100100000012", "P03", "0.00", "10.00"},
        {"a", "BDesc", "", "P09", "หนี้", long_name},              // too long for AuditChg
        {"b", "BSala", "3100100000011", "P04", "1.00", "2.00"},  // a run of one
        {"c", "BSala", "3100100000011", "P05", "1.00", "3.00"},
        {"c", "BSala", "3100100000013", "P05", "1.00", "4.00"},
    };
    {
        store::FileScope scope;
        safety::audit::append(scope, added);
        safety::audit::append(scope, {added[0]});
        scope.commit();
    }
    table::Table::close_all();
    EXPECT_EQ(slurp(safety::audit::audit_file()), old_bytes);
    const std::vector<safety::audit::Record> all = safety::audit::read();
    ASSERT_EQ(all.size(), 3 + added.size() + 1);
    EXPECT_EQ(all[0].when, "30/12/2569 08:15:00");
    EXPECT_EQ(all[0].account, "ปุน");
    EXPECT_EQ(all[0].person, "3100100000011");
    EXPECT_EQ(all[2].after, "หนี้");
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(line(all[3 + i]), line(added[i]));
    EXPECT_EQ(line(all.back()), line(added[0]));
    EXPECT_EQ(all.back().month, all[3].month);
    EXPECT_EQ(all.back().account, all[3].account);

    // The filters reach both layouts.
    auto persons = [](const safety::audit::Filter& f) {
        std::vector<std::string> out;
        for (const safety::audit::Record& r : safety::audit::read(f))
            out.push_back(r.person + "/" + r.item);
        return out;
    };
    EXPECT_EQ(
        persons({"3100100000011", "", "", ""}),
        (std::vector<std::string>{"3100100000011/P03", "3100100000011/P03", "3100100000011/P04",
                                  "3100100000011/P05", "3100100000011/P03"}));
    EXPECT_EQ(persons({"", "p05", "", ""}),
              (std::vector<std::string>{"3100100000011/P05", "3100100000013/P05"}));
    EXPECT_EQ(persons({"", "", "6902", "ปุ"}), (std::vector<std::string>{"3100100000011/P03"}));

    // AuditRun announcing more changes than AuditChg holds is said, not listed short.
    {
        table::Table runs = store::open_table("AuditRun");
        runs.set_scaled(runs.rows().back(), runs.field("changes"), 99, 0);
        runs.save();
    }
    table::Table::close_all();
    try {
        safety::audit::read();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(e.message().find("AuditChg"), std::string::npos) << e.message();
    }
}

// The ledger's amounts recorded at once (as an import records them) go by item into AuditAmt, a
// run row naming the item and a short row of numbers per change, and read back as the records of
// changes(): filtered by person and item, after the records of the earlier layouts, in order. An
// amount too large for AuditAmt sends the whole append to full rows; a run announcing more rows
// than AuditAmt holds is said.
TEST_F(SafetyTest, TheLedgerAmountsOfAnImportAreShortRowsByItem) {
    using safety::audit::LedgerAmounts;
    auto ledger = [&](const char* name, const std::vector<std::array<money::Satang, 2>>& amounts) {
        table::Table t = table::Table::create(
            root_ / name, {table::Field::C("pcode", 13), table::Field::N("d01", 18, 2),
                           table::Field::N("p01", 18, 2)});
        for (std::size_t k = 0; k < amounts.size(); ++k) {
            const table::RowId r = t.append_blank();
            t.set_text(r, "pcode", std::to_string(3100100000100 + k));
            t.set_money(r, t.field("d01"), amounts[k][0]);
            t.set_money(r, t.field("p01"), amounts[k][1]);
        }
        t.save();
        return LedgerAmounts::of(t);
    };
    const LedgerAmounts before = ledger("before.dbf", {{1000000, 5000}, {2000000, 0}, {0, 0}});
    const LedgerAmounts after =
        ledger("after.dbf", {{1500000, 5000}, {2000000, -2500}, {1, 0}, {-300, 7}});
    const std::string op = "นำเข้าทะเบียนจ่าย";
    std::vector<std::string> expected;
    for (const safety::audit::Change& c : LedgerAmounts::changes(before, after, op))
        expected.push_back(line(c));
    ASSERT_EQ(expected.size(), 1u + 3 + 1 + 2);  // per item: its total and the persons changed

    const std::vector<std::string> earlier = audit_lines();
    const std::uintmax_t amount_bytes = stdfs::exists(safety::audit::amount_file())
                                            ? stdfs::file_size(safety::audit::amount_file())
                                            : 0;
    {
        store::FileScope scope;
        LedgerAmounts::append_changes(scope, before, after, op);
        scope.commit();
    }
    std::vector<std::string> all = audit_lines();
    ASSERT_EQ(all.size(), earlier.size() + expected.size());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), all.begin()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin() + earlier.size()));
    // 32 bytes of header per field and 32 more, the end mark, and 44 bytes per change.
    EXPECT_EQ(stdfs::file_size(safety::audit::amount_file()),
              (amount_bytes ? amount_bytes : 4 * 32 + 1 + 1) + expected.size() * 44);
    const std::string second = "3100100000101";
    EXPECT_EQ(audit_lines({second, "p01", "", ""}),
              (std::vector<std::string>{op + "|BSala|" + second + "|P01|0.00|-25.00"}));

    const LedgerAmounts huge =
        ledger("huge.dbf", {{1000000, 5000}, {2000000, 0}, {0, 0}, {-300, 100'000'000'000'000}});
    expected.clear();
    for (const safety::audit::Change& c : LedgerAmounts::changes(after, huge, op))
        expected.push_back(line(c));
    const std::uintmax_t amounts_then = stdfs::file_size(safety::audit::amount_file());
    {
        store::FileScope scope;
        LedgerAmounts::append_changes(scope, after, huge, op);
        scope.commit();
    }
    const std::vector<std::string> again = audit_lines();
    ASSERT_EQ(again.size(), all.size() + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), again.begin() + all.size()));
    EXPECT_EQ(stdfs::file_size(safety::audit::amount_file()), amounts_then);

    // The first run of AuditAmt announcing more rows than there are.
    {
        table::Table runs = store::open_table("AuditRun");
        for (table::RowId r : runs.rows())
            if (runs.scaled(r, runs.field("changes"), 0) < 0) {
                runs.set_scaled(r, runs.field("changes"), -999, 0);
                break;
            }
        runs.save();
    }
    table::Table::close_all();
    try {
        safety::audit::read();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(e.message().find("AuditAmt"), std::string::npos) << e.message();
    }
}

// Every file of the root (data folder, working files, month folders, month backups, report
// layouts) but the journal's own, the lock files, the audit table (which only grows) and the
// item sheet screen's scratch tables (the sheet as read, rebuilt whenever the screen reads one).
Files every_file(const stdfs::path& root) {
    table::Table::close_all();
    Files out;
    for (auto& [name, bytes] : files_under(root))
        if (name.rfind("Salary/journal/", 0) != 0 &&
            !(name.rfind("Salary/Bdat/", 0) == 0 && is_trail(name.substr(12))) &&
            name != "Salary/TmpExcel.dbf" && name != "Salary/TmpFox.dbf")
            out[name] = std::move(bytes);
    return out;
}

// Undo of each kind of operation puts every file back byte for byte; the audit trail only grows
// (a restore keeps it too), keeps the operation's records and gains the undo's; a second undo is
// refused.
TEST_F(SafetyTest, UndoPutsEveryTableBackOnce) {
    const stdfs::path xls = write_xls("p02.xls", {{1.0, std::string("นายสมชาย ใจดี"), 150.5}});
    // A backup of the month as it is now, restored once an amount has changed since.
    const stdfs::path archives = root_ / "archives";
    stdfs::create_directories(archives);
    ASSERT_EQ(run_command(cli::run_backup, {archives.string()}).status, 0);
    stdfs::path bd;
    for (const auto& e : stdfs::directory_iterator(archives))
        if (e.path().filename().string().rfind("BD", 0) == 0) bd = e.path();
    ASSERT_FALSE(bd.empty());

    struct Case {
        const char* what;
        std::function<void()> before;  // run first, not undone
        int (*run)(const cli::Args&);
        cli::Args args;
        std::string operation;
    };
    const std::vector<Case> cases = {
        {"per-person save", {}, cli::run_amount, {"P03", kSomchai, "1,000.00"}, "บันทึกจำนวนเงิน"},
        {"sheet import", {}, cli::run_sheet, {"P02", xls.string()}, "นำเข้าแฟ้มรายการ P02"},
        {"clear of an item", {}, cli::run_sheet, {"P03", "--clear"}, "ล้างรายการ P03"},
        {"item added", {}, cli::run_item, {"add", "P", "--name", "หนี้"}, "บันทึกรายการ"},
        {"register import",
         {},
         cli::run_convert,
         {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string(), "--kind", "2"},
         "นำเข้าทะเบียนจ่าย"},
        {"compute-all", {}, cli::run_salary, {"--compute-all"}, "คำนวณทุกรายการ"},
        {"restore from backup",
         [] {
             ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "900.00"}).status, 0);
         },
         cli::run_restore,
         {bd.string()},
         "นำข้อมูลสำรองกลับมาใช้"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) c.before();
        const Files before = every_file(root_);
        const std::vector<std::string> trail = audit_lines();
        const CliRun r = run_command(c.run, c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(every_file(root_) != before);
        const std::size_t records = audit_lines().size();
        ASSERT_GE(records, trail.size());
        EXPECT_TRUE(std::equal(trail.begin(), trail.end(), audit_lines().begin()));

        const CliRun named = run_command(cli::run_undo, {});
        EXPECT_EQ(named.status, 0);
        EXPECT_NE(named.out.find(c.operation), std::string::npos) << named.out;
        const CliRun undone = run_command(cli::run_undo, {"--yes"});
        ASSERT_EQ(undone.status, 0) << undone.out;
        const Files after = every_file(root_);
        EXPECT_TRUE(after == before) << "changed:" << differences(before, after);
        const std::vector<std::string> all = audit_lines();
        ASSERT_EQ(all.size(), records + 1);
        EXPECT_EQ(all.back().rfind("ย้อนการทำงาน|", 0), 0u) << all.back();

        EXPECT_EQ(run_command(cli::run_undo, {"--yes"}).status, 1);
        EXPECT_THROW(safety::undo_last(), Error);
        EXPECT_TRUE(every_file(root_) == before);
    }
}

// The audit trail, which the undo leaves as it is, is only named in the record: no original of
// it is kept and no hash of it taken, so a trail that grew since does not stop the undo, and the
// undo still adds its own record to it.
TEST_F(SafetyTest, TheRecordOnlyNamesTheAuditTrailAndTheUndoLeavesIt) {
    const Files before = data();
    ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "1,000.00"}).status, 0);
    std::istringstream in(slurp(store::undo_folder() / "manifest"));
    std::string line;
    int originals = 0, audit_lines_named = 0;
    while (std::getline(in, line)) {
        const bool names_audit = is_trail(stdfs::u8path(line).filename().string());
        EXPECT_EQ(names_audit, line.rfind("L ", 0) == 0) << line;
        if (names_audit) ++audit_lines_named;
        if (line.rfind("F 1 ", 0) == 0) ++originals;
    }
    EXPECT_EQ(audit_lines_named,
              2);  // the item's total and the person's amount: AuditRun, AuditAmt
    std::size_t kept = 0;
    for (const auto& e : stdfs::directory_iterator(store::undo_folder()))
        if (e.path().filename() != "manifest") ++kept;
    EXPECT_EQ(kept, static_cast<std::size_t>(originals));

    {
        // The trail grows by other means (a record of another program) after the operation.
        table::Table t = store::open_table("AuditRun");
        t.set_text(t.append_blank(), "operation", "other");
        t.save();
    }
    table::Table::close_all();
    const std::size_t records = audit_lines().size();
    const CliRun undone = run_command(cli::run_undo, {"--yes"});
    ASSERT_EQ(undone.status, 0) << undone.out;
    EXPECT_TRUE(data() == before) << differences(before, data());
    const std::vector<std::string> all = audit_lines();
    ASSERT_EQ(all.size(), records + 1);
    EXPECT_EQ(all.back().rfind("ย้อนการทำงาน|", 0), 0u) << all.back();
}

// A table changed since by other means: the undo is refused and nothing is changed.
TEST_F(SafetyTest, UndoRefusesWhenATableChangedSince) {
    ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "1,000.00"}).status, 0);
    {
        table::Table t = store::open_table("P03");
        t.set_text(t.rows().front(), "name", "other program");
        t.save();
    }
    table::Table::close_all();
    const Files now = data();
    try {
        safety::undo_last();
        ADD_FAILURE() << "undone";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        EXPECT_NE(e.message().find("ถูกเปลี่ยนแปลงไปแล้ว"), std::string::npos) << e.message();
        EXPECT_EQ(e.file().filename(), "P03.dbf");
    }
    EXPECT_EQ(data(), now);
    EXPECT_TRUE(store::last_operation().has_value());  // still there, still refused
}

// A record written before the hash changed (first version, FNV-1a) is still read and checked:
// undoable while its files are as it left them, refused once one changed.
TEST_F(SafetyTest, AFirstVersionRecordIsStillCheckedByItsOwnHash) {
    ASSERT_EQ(run_command(cli::run_amount, {"P03", kSomchai, "1,000.00"}).status, 0);
    const stdfs::path manifest = store::undo_folder() / "manifest";
    std::istringstream in(slurp(manifest));
    std::string line, old = "kelvara-undo 1\n";
    std::getline(in, line);
    ASSERT_EQ(line, "kelvara-undo 3");
    while (std::getline(in, line)) {
        if (line.rfind("F ", 0) == 0) {
            // F existed present size hash original path: the hash is the fourth field.
            std::size_t at = 0;
            for (int k = 0; k < 4; ++k) at = line.find(' ', at) + 1;
            const std::size_t end = line.find(' ', at);
            const std::size_t path_at = line.find(' ', end + 1) + 1;
            // The first version named files by absolute path: one inside this root is read.
            const stdfs::path file = root_ / stdfs::u8path(line.substr(path_at));
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx",
                          static_cast<unsigned long long>(store::fnv_file_hash(file)));
            line = line.substr(0, at) + hash + line.substr(end, path_at - end) + file.string();
        }
        old += line + "\n";
    }
    fs::write_atomic(manifest, old);

    std::optional<store::UndoRecord> record = store::last_operation();
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(store::changed_since(*record).empty());
    {
        table::Table t = store::open_table("P03");
        t.set_text(t.rows().front(), "name", "other program");
        t.save();
    }
    table::Table::close_all();
    const std::vector<stdfs::path> changed = store::changed_since(*store::last_operation());
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].filename(), "P03.dbf");
}

// A screen's group is named by the first named operation done in it, else by the screen's own
// name; an operation without a name in a group without one is "การทำงานล่าสุด".
TEST_F(SafetyTest, AnOperationIsNamedByItsWorkOrElseByItsScreen) {
    const stdfs::path p03 = store::table_file("P03");
    auto change = [&](const char* operation_name) {
        store::FileScope scope;
        if (operation_name) scope.name(operation_name);
        scope.keep_table(p03);
        table::Table t = store::open_table("P03");
        t.set_text(t.rows().front(), "name", operation_name ? "named" : "unnamed");
        t.save();
        t.close();
        scope.commit();
    };
    struct Case {
        const char* inside;    // the operation's own name, or none
        const char* fallback;  // the screen's
        const char* shown;
    };
    for (const Case& c : {Case{nullptr, "กำหนดธนาคาร", "กำหนดธนาคาร"},
                          Case{"นำเข้าทะเบียนจ่าย", "แปลงข้อมูล", "นำเข้าทะเบียนจ่าย"},
                          Case{nullptr, "", "การทำงานล่าสุด"}}) {
        {
            store::OperationGroup screen({}, c.fallback);
            change(c.inside);
        }
        table::Table::close_all();
        const std::optional<store::UndoRecord> record = store::last_operation();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->shown(), c.shown);
    }
}

class HistoryTest : public SafetyTest {
  protected:
    void SetUp() override {
        SafetyTest::SetUp();
        write_two_month_backups();
    }
};

TEST_F(HistoryTest, TheModelComparesTwoKnownMonths) {
    EXPECT_EQ(safety::backup_months(), (std::vector<std::string>{"6902", "6903"}));
    const safety::MonthComparison c = safety::compare_months("6902", "6903");
    std::vector<std::string> totals;
    for (const safety::ItemTotal& t : c.totals)
        if (t.changed())
            totals.push_back(t.item + " " + money::format_plain(t.before) + " " +
                             money::format_plain(t.after));
    EXPECT_EQ(totals, (std::vector<std::string>{"D01 132430.50 117180.00", "D04 2500.00 0.00",
                                                "P02 12.00 0.00", "P03 6500.00 6000.00"}));
    EXPECT_EQ(c.totals.front().name, "บำนาญ");  // from the catalogue backup
    ASSERT_EQ(c.persons_new.size(), 1u);
    EXPECT_EQ(c.persons_new[0].pcode, kNew);
    EXPECT_EQ(c.persons_new[0].name, "x  y");
    ASSERT_EQ(c.persons_gone.size(), 1u);
    EXPECT_EQ(c.persons_gone[0].pcode, kBoonmee);
    EXPECT_EQ(c.persons_gone[0].name, "นางสาวบุญมี  ศรีสวัสดิ์");
    ASSERT_EQ(c.changed.size(), 1u);  // the person gone and the person new change nothing else
    EXPECT_EQ(c.changed[0].pcode, kSomchai);
    EXPECT_EQ(c.changed[0].item, "P03");
    EXPECT_EQ(c.changed[0].before, 150000);
    EXPECT_EQ(c.changed[0].after, 100000);

    // The same month twice: nothing differs.
    const safety::MonthComparison same = safety::compare_months("6903", "6903");
    EXPECT_TRUE(same.persons_new.empty() && same.persons_gone.empty() && same.changed.empty());
    for (const safety::ItemTotal& t : same.totals) EXPECT_FALSE(t.changed()) << t.item;

    const safety::PersonHistory h = safety::person_history(kSomchai, "69");
    EXPECT_EQ(h.name, "นายสมชาย  ใจดี");
    ASSERT_EQ(h.months.size(), 2u);
    const auto p03 = std::find(h.items.begin(), h.items.end(), "P03") - h.items.begin();
    ASSERT_LT(p03, static_cast<long>(h.items.size()));
    EXPECT_EQ(h.months[0].month, "6902");
    EXPECT_EQ(h.months[0].amounts[p03], 150000);
    EXPECT_EQ(h.months[1].amounts[p03], 100000);
    EXPECT_EQ(std::find(h.items.begin(), h.items.end(), "P02"), h.items.end());  // 0 in both
    EXPECT_TRUE(safety::person_history(kSomchai, "68").months.empty());
    EXPECT_EQ(safety::person_history(kBoonmee).months.size(), 1u);
    EXPECT_THROW(safety::person_history(kSomchai, "2569"), Error);
}

// The command prints the model's CSV, or the printed comparison and listing to PDF files.
TEST_F(HistoryTest, TheCommandPrintsTheComparisonAsCsv) {
    const std::string expected = std::string("kind,person,item,before,after\n") +
                                 "total,,D01,132430.50,117180.00\n" + "total,,D04,2500.00,0.00\n" +
                                 "total,,P02,12.00,0.00\n" + "total,,P03,6500.00,6000.00\n" +
                                 "new," + kNew + ",,,\n" + "changed," + kSomchai +
                                 ",P03,1500.00,1000.00\n" + "gone," + kBoonmee + ",,,\n";
    EXPECT_EQ(run_command(cli::run_history, {"6902", "6903"}).out, expected);
    const std::string person = run_command(cli::run_history, {"--person", kSomchai, "69"}).out;
    EXPECT_NE(person.find("6902,P03,1500.00\n"), std::string::npos) << person;
    EXPECT_NE(person.find("6903,P03,1000.00\n"), std::string::npos) << person;
    EXPECT_EQ(person.find(",P02,"), std::string::npos) << person;  // amounts of 0 left out

    const CliRun missing = run_command(cli::run_history, {"6902", "6904"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("ไม่มีข้อมูลสำรองของเดือน 6904"), std::string::npos) << missing.out;
    EXPECT_EQ(run_command(cli::run_history, {}).out, "month\n6902\n6903\n");

    for (const cli::Args& args : {cli::Args{"6902", "6903", "--pdf"}, cli::Args{"--pdf"}}) {
        const stdfs::path pdf = root_ / (args[0] + ".pdf");
        cli::Args with = args;
        with.push_back(pdf.string());
        const CliRun r = run_command(args.size() == 3 ? cli::run_history : cli::run_audit, with);
        if (r.status == 1 && r.out.find("บันทึกเป็น PDF ไม่ได้") != std::string::npos)
            GTEST_SKIP() << "built without the PDF writer (it paints with Qt): " << r.out;
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("เรียบร้อยแล้ว"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    }
    EXPECT_EQ(run_command(cli::run_history, {"6902", "6904", "--pdf", "x.pdf"}).status, 1);
    EXPECT_EQ(run_command(cli::run_audit, {"--person", "0", "--pdf", "x.pdf"}).status, 1);
    EXPECT_FALSE(stdfs::exists("x.pdf"));
}

}  // namespace
}  // namespace kelvara
