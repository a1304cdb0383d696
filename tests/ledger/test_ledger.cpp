// The ledger operations against real tables in a fresh root.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/money.h"
#include "ledger/ledger.h"
#include "sheet/xls_reader.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "support/fault_fs.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "tests/store/dated_root.h"

namespace kelvara::ledger {
namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

using testing::add_row;
using testing::Values;

std::vector<std::string> field_names(const Table& t) {
    std::vector<std::string> out;
    for (const table::Field& f : t.layout()) out.push_back(f.name);
    return out;
}

class LedgerTest : public testing::DatedRootTest {
  protected:
    void SetUp() override {
        DatedRootTest::SetUp();
        stdfs::create_directories(bdat());
    }

    // BDesc with one record per code in the order given, and the month-end record.
    void make_catalogue(const std::vector<std::string>& codes) {
        Table t = store::create_table("BDesc", store::bdesc_layout());
        for (const std::string& c : codes) add_row(t, {{"dcode", c}, {"tmp", c.substr(0, 1)}});
        add_row(t, {{"dcode", "ZAB"}, {"bankid", "26/03/2026"}});
        t.save();
    }

    void make_ledger(const std::vector<std::string>& codes, const std::vector<Values>& rows) {
        Table t = store::create_table("BSala", store::ledger_item_layout(codes));
        for (const Values& v : rows) add_row(t, v);
        t.save();
    }

    void make_item(const std::string& code, const std::vector<Values>& rows) {
        Table t = store::create_table(code, store::item_table_layout());
        for (const Values& v : rows) add_row(t, v);
        t.save();
    }

    std::string money_of(const Table& t, RowId r, const std::string& f) {
        return money::format_plain(t.money(r, f));
    }

    // The catalogue's money of an item, read from the file.
    std::string catalogue_money(const std::string& code) {
        Table b = store::open_table("BDesc", OpenMode::Shared);
        for (RowId r : b.rows())
            if (b.text(r, "dcode") == code) return money_of(b, r, "money");
        return "missing";
    }

    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        for (const auto& e : stdfs::directory_iterator(bdat()))
            if (e.path().extension() == ".dbf") out[e.path().filename().string()] = read(e.path());
        return out;
    }
};

// --- Post item -----------------------------------------------------------------------------

class LedgerPost : public LedgerTest {
  protected:
    void SetUp() override {
        LedgerTest::SetUp();
        make_catalogue({"D01", "P01", "P02"});
        make_ledger({"D01", "P01", "P02"},
                    {{{"pcode", "1001"}, {"p02", "1.00"}},
                     {{"pcode", "1002"}},
                     {{"pcode", "1003"}, {"p02", "999.99"}},  // no item row: ends at 0
                     {{"pcode", "1004"}},
                     {{"pcode", "1005"}},
                     {{"pcode", "1001"}, {"p02", "7.00"}}});  // second row of a code: never used
        make_item("P02", {
                             {{"pcode", "1001"}, {"money", "200.00"}, {"mon_full", "200.00"}},
                             {{"pcode", " 1001 "}, {"money", "50.00"}, {"mon_full", "80.00"}},
                             {{"pcode", "1002"}, {"money", "0"}, {"mon_full", "40.00"}},
                             {{"pcode", "1004"}, {"money", "-25.00"}, {"mon_full", "-25.00"}},
                             {{"pcode", "1005"}, {"money", "300.00"}, {"mon_full", "500.00"}},
                             {{"pcode", "9999"}, {"money", "70.00"}, {"mon_full", "70.00"}},
                             {{"pcode", ""}, {"money", "10.00"}, {"mon_full", "10.00"}},
                             {{"pcode", "9998"}, {"money", "0"}, {"mon_full", "0"}},
                         });
    }

    PostSummary post() {
        Table item = store::open_table("P02");
        Table ledger = store::open_table("BSala");
        Table bdesc = store::open_table("BDesc");
        return post_item("P02", item, ledger, bdesc);
    }

    void expect_posted() {
        Table::close_all();
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        std::vector<std::string> column;
        for (RowId r : ledger.rows()) column.push_back(money_of(ledger, r, "p02"));
        EXPECT_EQ(column,
                  (std::vector<std::string>{"250.00", "0.00", "0.00", "-25.00", "300.00", "0.00"}));
        Table item = store::open_table("P02", OpenMode::Shared);
        std::string marks;
        for (RowId r : item.rows()) marks += item.text(r, "tmp");
        EXPECT_EQ(marks, "YDCYDNNC");
        EXPECT_EQ(catalogue_money("P02"), "525.00");
    }
};

TEST_F(LedgerPost, ColumnEqualsItemTableAndEveryRowIsMarked) {
    PostSummary s = post();
    EXPECT_EQ(s.total, 52500);
    EXPECT_EQ(s.posted, 4u);
    EXPECT_EQ(s.unmatched, 2u);
    EXPECT_EQ(s.zero, 2u);
    expect_posted();
    // Other columns untouched.
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    EXPECT_EQ(ledger.money(0, "p01"), 0);
    EXPECT_EQ(ledger.rows().size(), 6u);  // posting never adds ledger rows
}

TEST_F(LedgerPost, PostingTwiceChangesNothing) {
    post();
    Table::close_all();
    const auto once = files();
    post();
    Table::close_all();
    EXPECT_EQ(files(), once);
}

TEST_F(LedgerPost, ColumnSumBeyondTwelveDigitsIsRefusedAndNothingWritten) {
    make_item("P02", {{{"pcode", "1001"}, {"money", "600000000.00"}, {"mon_full", "0"}},
                      {{"pcode", "1001"}, {"money", "400000000.00"}, {"mon_full", "0"}}});
    const auto before = files();
    Table item = store::open_table("P02");
    Table ledger = store::open_table("BSala");
    Table bdesc = store::open_table("BDesc");
    item.set_text(0, "name", "edited");  // the caller's own pending change survives
    try {
        post_item("P02", item, ledger, bdesc);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooWide);
        EXPECT_NE(e.message().find("1001"), std::string::npos) << e.message();
    }
    EXPECT_EQ(item.text(0, "tmp"), "");
    EXPECT_EQ(item.text(0, "name"), "edited");
    EXPECT_FALSE(ledger.has_pending());
    EXPECT_FALSE(bdesc.has_pending());
    Table::close_all();
    EXPECT_EQ(files(), before);
}

TEST_F(LedgerPost, FailedSaveAtAnyStepIsPutRightByPostingAgain) {
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        bool failed = false;
        {
            testing::FaultFileSystem faults(step);
            fs::ScopedFileSystem scoped(faults);
            Table item = store::open_table("P02");
            Table ledger = store::open_table("BSala");
            Table bdesc = store::open_table("BDesc");
            try {
                post_item("P02", item, ledger, bdesc);
            } catch (const Error&) {
                failed = true;
                // The unsaved tables hold no left-over changes.
                EXPECT_FALSE(bdesc.has_pending());
                EXPECT_FALSE(item.has_pending());
            }
        }
        Table::close_all();
        if (!failed) break;
        post();
        expect_posted();
        Table::close_all();
        SetUp();  // fresh tables for the next step
        ASSERT_LT(step, 100);
    }
    expect_posted();
}

TEST_F(LedgerPost, MissingColumnOrCatalogueRecordIsRefused) {
    make_item("P05", {{{"pcode", "1001"}, {"money", "1.00"}, {"mon_full", "1.00"}}});
    Table item = store::open_table("P05");
    Table ledger = store::open_table("BSala");
    Table bdesc = store::open_table("BDesc");
    try {
        post_item("P05", item, ledger, bdesc);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    EXPECT_THROW(post_item("P2", item, ledger, bdesc), Error);
    EXPECT_FALSE(item.has_pending());
}

// --- Totals ----------------------------------------------------------------------------------

TEST_F(LedgerTest, PersonTotalsFollowTheColumnsAndBalanceMayBeNegative) {
    make_catalogue({"D01", "P01", "D02", "P02"});
    make_ledger({"D01", "D02", "P01", "P02"},
                {{{"pcode", "1"}, {"d01", "1000.50"}, {"d02", "20.00"}, {"p01", "100.25"}},
                 {{"pcode", "2"}, {"d01", "10.00"}, {"p02", "30.00"}, {"debit", "5.00"}},
                 {{"pcode", "3"}, {"d01", "-5.00"}}});
    Table ledger = store::open_table("BSala");
    Table bdesc = store::open_table("BDesc", OpenMode::Shared);
    recompute_person_totals(ledger, bdesc);
    EXPECT_FALSE(ledger.has_pending());
    Table::close_all();
    Table l = store::open_table("BSala", OpenMode::Shared);
    const std::vector<std::vector<std::string>> expected = {
        {"1020.50", "100.25", "920.25"}, {"10.00", "30.00", "-20.00"}, {"-5.00", "0.00", "-5.00"}};
    for (RowId r : l.rows())
        EXPECT_EQ((std::vector<std::string>{money_of(l, r, "debit"), money_of(l, r, "credit"),
                                            money_of(l, r, "balance")}),
                  expected[r]);
}

TEST_F(LedgerTest, PersonTotalsAtTheEdgeOfTheirFieldsFitAndOneSatangMoreIsRefused) {
    // Totals' fields of 12 characters with 2 decimals (narrower than the ledger's own, so that
    // four item columns can reach past them): 999999999.99 and -99999999.99.
    struct Case {
        const char *d01, *d02, *p01, *p02;
        bool fits;
    };
    const Case cases[] = {
        {"500000000.00", "499999999.99", "0", "0", true},  // debit and balance at the top
        {"500000000.00", "500000000.00", "0", "0", false},
        {"0", "0", "99999999.99", "0", true},  // balance at the bottom
        {"0", "0", "99999999.99", "0.01", false},
        {"0", "-99999999.99", "0", "0", true},  // a negative debit
        {"-0.01", "-99999999.99", "0", "0", false},
        {"-99999999.99", "0", "-99999999.99", "0", true},  // a negative credit, balance 0
    };
    make_catalogue({"D01", "D02", "P01", "P02"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.d01) + " " + c.d02 + " " + c.p01 + " " + c.p02);
        Table::close_all();
        table::Layout layout = store::ledger_item_layout({"D01", "D02", "P01", "P02"});
        for (table::Field& f : layout)
            if (f.name == "debit" || f.name == "credit" || f.name == "balance") f.width = 12;
        {
            Table t = store::create_table("BSala", layout);
            add_row(t, {{"pcode", "1"}, {"d01", "1.00"}});
            add_row(
                t,
                {{"pcode", "2"}, {"d01", c.d01}, {"d02", c.d02}, {"p01", c.p01}, {"p02", c.p02}});
            t.save();
        }
        Table ledger = store::open_table("BSala");
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        if (c.fits) {
            EXPECT_NO_THROW(recompute_person_totals(ledger, bdesc));
        } else {
            try {
                recompute_person_totals(ledger, bdesc);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::TooWide);
                EXPECT_NE(e.message().find("ของรหัส 2"), std::string::npos) << e.message();
            }
            EXPECT_FALSE(ledger.has_pending());
        }
    }
}

TEST_F(LedgerTest, PersonTotalsRefuseACatalogueItemWithoutColumn) {
    make_catalogue({"D01", "P01", "P03"});
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "1.00"}}});
    const auto before = files();
    Table ledger = store::open_table("BSala");
    Table bdesc = store::open_table("BDesc", OpenMode::Shared);
    try {
        recompute_person_totals(ledger, bdesc);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    Table::close_all();
    EXPECT_EQ(files(), before);
}

TEST_F(LedgerTest, ItemTotalsAreColumnSums) {
    make_catalogue({"D01", "P01"});
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "10.10"}, {"p01", "-3.00"}},
                                 {{"pcode", "2"}, {"d01", "0.90"}, {"p01", "1.00"}}});
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    Table bdesc = store::open_table("BDesc");
    EXPECT_EQ(recompute_item_totals(ledger, bdesc, "P01"), -200);
    EXPECT_EQ(catalogue_money("D01"), "0.00");  // only the item given
    recompute_item_totals(ledger, bdesc);
    EXPECT_EQ(catalogue_money("D01"), "11.00");
    EXPECT_EQ(catalogue_money("P01"), "-2.00");
    EXPECT_THROW(recompute_item_totals(ledger, bdesc, "P09"), Error);
}

TEST_F(LedgerTest, ItemTotalsOfACatalogueItemWithoutColumnAreRefusedAndNothingWritten) {
    make_catalogue({"D01", "P01", "P03"});
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "10.00"}, {"p01", "2.00"}}});
    const auto before = files();
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    Table bdesc = store::open_table("BDesc");
    try {
        recompute_item_totals(ledger, bdesc);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_NE(e.message().find("p03"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(bdesc.has_pending());
    Table::close_all();
    EXPECT_EQ(files(), before);
}

TEST_F(LedgerTest, ItemTotalBeyondFifteenDigitsIsRefusedAndNothingWritten) {
    make_catalogue({"D01", "P01"});
    std::vector<Values> rows(1001, Values{{"pcode", "1"}, {"d01", "999999999.99"}});
    rows[0].push_back({"p01", "4.00"});
    make_ledger({"D01", "P01"}, rows);
    const auto before = files();
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    Table bdesc = store::open_table("BDesc");
    try {
        recompute_item_totals(ledger, bdesc);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooWide);
        EXPECT_NE(e.message().find("D01"), std::string::npos);
    }
    EXPECT_FALSE(bdesc.has_pending());
    Table::close_all();
    EXPECT_EQ(files(), before);
}

// --- Rebuild ledger layout --------------------------------------------------------------------

TEST_F(LedgerTest, ItemMaintenanceLayoutFollowsCatalogueAndKeepsSurvivingAmounts) {
    make_ledger({"D01", "D02", "P01"},
                {{{"pcode", "1"}, {"d01", "5.00"}, {"d02", "6.00"}, {"p01", "7.00"}},
                 {{"pcode", "2"}, {"d02", "8.00"}, {"lname", "ใจดี"}}});
    make_catalogue({"D01", "P01", "P03"});  // D02 deleted, P03 added
    rebuild_ledger_layout(LedgerVariant::ItemMaintenance);
    Table l = store::open_table("BSala", OpenMode::Shared);
    // The payment kind last, as every start puts it.
    table::Layout want = store::ledger_item_layout({"D01", "P01", "P03"});
    want.push_back(table::Field::C("m01", 1));
    EXPECT_EQ(field_names(l), field_names(Table::create(bdat() / "want.dbf", want)));
    ASSERT_EQ(l.rows().size(), 2u);
    EXPECT_EQ(money_of(l, 0, "d01"), "5.00");
    EXPECT_EQ(money_of(l, 0, "p01"), "7.00");
    EXPECT_EQ(money_of(l, 1, "p03"), "0.00");
    // The new item's column holds 0.00 on every row, never blanks.
    for (table::RowId r : l.rows())
        EXPECT_NE(l.raw(r, l.field("p03")).find("0.00"), std::string::npos) << r;
    EXPECT_EQ(l.text(1, "lname"), cp874::tis("ใจดี"));
}

TEST_F(LedgerTest, SalaryLayoutPutsIncomeFirstAndRecomputesTotals) {
    // Stored order is not code order: D records then P records, each as stored.
    std::vector<std::string> stored = {"P01", "D03", "D01", "D02", "D04", "D05",
                                       "D06", "D07", "P02", "P03", "P05", "P04"};
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "100.00"}, {"p01", "150.00"}}});
    make_catalogue(stored);
    rebuild_ledger_layout(LedgerVariant::SalaryEditing);
    Table l = store::open_table("BSala", OpenMode::Shared);
    std::vector<std::string> items;
    for (const table::Field& f : l.layout())
        if (store::is_item_code(f.name)) items.push_back(f.name);
    EXPECT_EQ(items, (std::vector<std::string>{"D03", "D01", "D02", "D04", "D05", "D06", "D07",
                                               "P01", "P02", "P03", "P05", "P04"}));
    EXPECT_TRUE(l.has_field("scode"));
    EXPECT_TRUE(l.has_field("gbk"));
    EXPECT_EQ(money_of(l, 0, "debit"), "100.00");
    EXPECT_EQ(money_of(l, 0, "credit"), "150.00");
    EXPECT_EQ(money_of(l, 0, "balance"), "-50.00");
}

TEST_F(LedgerTest, SalaryLayoutOverTheSameItemColumnsWritesTheirTotals) {
    // Every item column is there already (the ledger as the month's conversion leaves it), with
    // totals that are stale, and a deleted row between two persons.
    const std::vector<std::string> codes = {"D01", "D02", "P01", "P02"};
    make_catalogue(codes);
    make_ledger(codes, {{{"pcode", "1"}, {"d01", "100.00"}, {"p02", "30.00"}, {"debit", "5.00"}},
                        {{"pcode", "2"}, {"d01", "7.00"}},
                        {{"pcode", "3"}, {"d02", "20.50"}, {"p01", "40.00"}, {"balance", "9.00"}}});
    {
        Table t = store::open_table("BSala");
        t.delete_row(1);
        t.save();
    }
    rebuild_ledger_layout(LedgerVariant::SalaryEditing);
    Table l = store::open_table("BSala", OpenMode::Shared);
    std::vector<std::vector<std::string>> totals;
    for (RowId r : l.rows())
        totals.push_back({l.text(r, "pcode"), money_of(l, r, "debit"), money_of(l, r, "credit"),
                          money_of(l, r, "balance")});
    EXPECT_EQ(totals, (std::vector<std::vector<std::string>>{{"1", "100.00", "30.00", "70.00"},
                                                             {"3", "20.50", "40.00", "-19.50"}}));
}

TEST_F(LedgerTest, SalaryLayoutTakesUpTheCopyOfAnInterruptedRun) {
    make_catalogue({"D01", "P01"});
    {
        stdfs::path copy = store::working_file("BSala.dbf");
        Table c = Table::create(copy, store::ledger_first_run_layout());
        add_row(c, {{"pcode", "7"}, {"d01", "12.00"}});
        c.save();
    }
    rebuild_ledger_layout(LedgerVariant::SalaryEditing);
    EXPECT_FALSE(stdfs::exists(store::working_file("BSala.dbf")));
    Table l = store::open_table("BSala", OpenMode::Shared);
    ASSERT_EQ(l.rows().size(), 1u);
    EXPECT_EQ(l.text(0, "pcode"), "7");
    EXPECT_EQ(money_of(l, 0, "balance"), "12.00");
}

TEST_F(LedgerTest, SalaryLayoutPrefersTheLedgerOverAStaleCopy) {
    make_catalogue({"D01", "P01"});
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}}});
    {
        Table c = Table::create(store::working_file("BSala.dbf"), store::ledger_first_run_layout());
        add_row(c, {{"pcode", "7"}});
        c.save();
    }
    rebuild_ledger_layout(LedgerVariant::SalaryEditing);
    EXPECT_FALSE(stdfs::exists(store::working_file("BSala.dbf")));
    Table l = store::open_table("BSala", OpenMode::Shared);
    ASSERT_EQ(l.rows().size(), 1u);
    EXPECT_EQ(l.text(0, "pcode"), "1");
}

TEST_F(LedgerTest, RebuildWithoutLedgerCreatesAnEmptyOne) {
    make_catalogue({"D01", "P01"});
    rebuild_ledger_layout(LedgerVariant::ItemMaintenance);
    Table l = store::open_table("BSala", OpenMode::Shared);
    EXPECT_EQ(l.rows().size(), 0u);
    EXPECT_TRUE(l.has_field("p01"));
}

TEST_F(LedgerTest, RebuildRefusesABadCatalogueCodeAndKeepsTheLedger) {
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "3.00"}}});
    make_catalogue({"D01", "P01", "X1"});
    const auto before = files();
    for (LedgerVariant v : {LedgerVariant::ItemMaintenance, LedgerVariant::SalaryEditing}) {
        try {
            rebuild_ledger_layout(v);
            FAIL();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        }
    }
    Table::close_all();
    EXPECT_EQ(files(), before);
}

TEST_F(LedgerTest, SalaryRebuildKeepsTheLedgerWholeWhenAWriteFails) {
    make_catalogue({"D01", "P01", "P02"});
    make_ledger({"D01", "P01"}, {{{"pcode", "1"}, {"d01", "3.00"}, {"p01", "1.00"}}});
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        bool failed = false;
        {
            testing::FaultFileSystem faults(step);
            fs::ScopedFileSystem scoped(faults);
            try {
                rebuild_ledger_layout(LedgerVariant::SalaryEditing);
            } catch (const Error&) {
                failed = true;
            }
        }
        Table::close_all();
        // Whatever the step, the ledger is whole and keeps its amounts.
        Table l = store::open_table("BSala", OpenMode::Shared);
        ASSERT_EQ(l.rows().size(), 1u);
        EXPECT_EQ(money_of(l, 0, "d01"), "3.00");
        l.close();
        if (!failed) break;
        ASSERT_LT(step, 100);
    }
    rebuild_ledger_layout(LedgerVariant::SalaryEditing);
    Table l = store::open_table("BSala", OpenMode::Shared);
    EXPECT_EQ(money_of(l, 0, "balance"), "2.00");
    EXPECT_EQ(money_of(l, 0, "p02"), "0.00");
}

// --- Seed item table, orphans --------------------------------------------------------------

TEST_F(LedgerTest, SeedTakesThePositiveAmountsInLedgerOrder) {
    const std::string surname = "ศรีสุวรรณวงศ์ชัยมงคล";  // 21 characters
    make_ledger({"D01", "P03"}, {{{"pcode", "1"},
                                  {"p03", "120.50"},
                                  {"tmp", "2"},
                                  {"seq_id", "00042"},
                                  {"lname", surname},
                                  {"name", "นายหนึ่ง"}},
                                 {{"pcode", "2"}, {"p03", "-5.00"}},
                                 {{"pcode", "3"}},
                                 {{"pcode", "4"}, {"p03", "0.01"}, {"seq_id", "00007"}}});
    Table ledger = store::open_table("BSala", OpenMode::Shared);

    ASSERT_TRUE(seed_item_table("P03", ledger));
    {
        Table t = store::open_table("P03", OpenMode::Shared);
        ASSERT_EQ(t.rows().size(), 2u);
        EXPECT_EQ(t.text(0, "pcode"), "1");
        EXPECT_EQ(t.text(0, "name"), cp874::tis("นายหนึ่ง"));
        EXPECT_EQ(t.text(0, "tmp"), "2");
        EXPECT_EQ(money_of(t, 0, "money"), "120.50");
        EXPECT_EQ(money_of(t, 0, "mon_full"), "120.50");
        EXPECT_EQ(t.text(0, "lname").size(), 20u);
        EXPECT_EQ(t.text(0, "seq_id"), "00001");
        EXPECT_EQ(t.text(1, "seq_id"), "00002");
    }
    EXPECT_FALSE(seed_item_table("P03", ledger));  // an existing table is left alone

    stdfs::remove(bdat() / "P03.dbf");
    ASSERT_TRUE(seed_item_table("p03", ledger, SeedForm::SalaryComputeAll));
    Table t = store::open_table("P03", OpenMode::Shared);
    EXPECT_EQ(t.layout()[t.field("lname")].width, 30);
    EXPECT_EQ(t.text(0, "lname"), cp874::tis(surname));
    EXPECT_EQ(t.text(0, "seq_id"), "00042");
    EXPECT_EQ(t.text(1, "seq_id"), "00007");
    EXPECT_FALSE(stdfs::exists(bdat() / "P03_seed.dbf"));
}

TEST_F(LedgerTest, SeedFromAColumnOfZerosGivesAnEmptyTable) {
    make_ledger({"D01", "P03"}, {{{"pcode", "1"}}, {{"pcode", "2"}}});
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    ASSERT_TRUE(seed_item_table("P03", ledger));
    Table t = store::open_table("P03", OpenMode::Shared);
    EXPECT_EQ(t.rows().size(), 0u);
    EXPECT_EQ(field_names(t).size(), store::item_table_layout().size());
}

TEST_F(LedgerTest, SeedLeavesNoTableOrAWholeOneWhenWritingFails) {
    make_ledger({"D01", "P03"},
                {{{"pcode", "1"}, {"p03", "1.00"}}, {{"pcode", "2"}, {"p03", "2.00"}}});
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        stdfs::remove(bdat() / "P03.dbf");
        bool failed = false;
        {
            Table ledger = store::open_table("BSala", OpenMode::Shared);
            testing::FaultFileSystem faults(step);
            fs::ScopedFileSystem scoped(faults);
            try {
                seed_item_table("P03", ledger);
            } catch (const Error&) {
                failed = true;
            }
        }
        Table::close_all();
        if (store::table_exists("P03")) {
            Table t = store::open_table("P03", OpenMode::Shared);
            EXPECT_EQ(t.rows().size(), 2u);
        }
        if (!failed) break;
        ASSERT_LT(step, 100);
    }
    EXPECT_TRUE(store::table_exists("P03"));
}

TEST_F(LedgerTest, OrphanItemTablesAreErased) {
    make_catalogue({"D01", "D02", "P01"});
    for (const char* code : {"D01", "D02", "P01", "P07", "D99"}) make_item(code, {});
    stdfs::rename(bdat() / "D99.dbf", bdat() / "d99.dbf");  // found whatever the letter case
    EXPECT_EQ(remove_orphan_item_tables(), 2u);
    EXPECT_FALSE(stdfs::exists(bdat() / "P07.dbf"));
    EXPECT_FALSE(stdfs::exists(bdat() / "d99.dbf"));
    for (const char* code : {"D01", "D02", "P01", "BDesc"}) EXPECT_TRUE(store::table_exists(code));

    make_item("P08", {});
    Table held = store::open_table("P08", OpenMode::Shared);
    try {
        remove_orphan_item_tables();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InUse);
    }
    EXPECT_TRUE(store::table_exists("P08"));
}

// --- Write item month files ------------------------------------------------------------------

class LedgerMonthFiles : public LedgerTest {
  protected:
    void SetUp() override {
        LedgerTest::SetUp();
        make_item("P02", {{{"pcode", "1"},
                           {"name", "นายหนึ่ง"},
                           {"money", "200.00"},
                           {"mon_full", "250.00"},
                           {"tmp", "D"}},
                          {{"pcode", "9"}, {"money", "70.00"}, {"mon_full", "70.00"}, {"tmp", "N"}},
                          {{"pcode", "3"}, {"money", "0"}, {"mon_full", "40.00"}, {"tmp", "C"}},
                          {{"pcode", "4"}, {"money", "5.25"}, {"mon_full", "5.25"}, {"tmp", "Y"}}});
    }
    stdfs::path month() { return root_ / "b6903"; }
};

TEST_F(LedgerMonthFiles, ScreensWriteBackupAndSheetWithUnpostedMoneyAtZero) {
    Table item = store::open_table("P02", OpenMode::Shared);
    for (MonthFilesCaller caller : {MonthFilesCaller::PersonAmounts, MonthFilesCaller::ItemImport,
                                    MonthFilesCaller::CodeCheck}) {
        SCOPED_TRACE(static_cast<int>(caller));
        stdfs::remove_all(month());
        write_item_month_files("P02", item, "6903", caller);

        Table backup = Table::open(month() / "BackUp" / "P026903.dbf", OpenMode::Shared);
        EXPECT_EQ(field_names(backup), field_names(item));
        ASSERT_EQ(backup.rows().size(), 4u);
        EXPECT_EQ(money_of(backup, 1, "money"), "70.00");  // the backup is the table as posted
        backup.close();

        auto rows = sheet::read_first_sheet(month() / "P026903.xls");
        ASSERT_EQ(rows.size(), 5u);
        const std::size_t width = caller == MonthFilesCaller::CodeCheck ? 9 : 5;
        ASSERT_EQ(rows[0].size(), width);
        EXPECT_EQ(rows[0][0].text, "PCODE");
        EXPECT_EQ(rows[0][2].text, "MONEY");
        EXPECT_EQ(rows[0][4].text, "TMP");
        EXPECT_EQ(rows[1][1].text, cp874::tis("นายหนึ่ง"));
        std::vector<double> money, full;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            money.push_back(rows[r][2].number);
            full.push_back(rows[r][3].number);
        }
        EXPECT_EQ(money, (std::vector<double>{200.0, 0.0, 0.0, 5.25}));
        EXPECT_EQ(full, (std::vector<double>{250.0, 70.0, 40.0, 5.25}));
    }
}

TEST_F(LedgerMonthFiles, ComputeAllWritesEveryFieldAsStoredAndNoBackup) {
    Table item = store::open_table("P02", OpenMode::Shared);
    write_item_month_files("P02", item, "6903", MonthFilesCaller::SalaryComputeAll);
    EXPECT_FALSE(stdfs::exists(month() / "BackUp" / "P026903.dbf"));
    auto rows = sheet::read_first_sheet(month() / "P026903.xls");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].size(), 9u);
    EXPECT_EQ(rows[2][2].number, 70.0);
}

// An item of more rows than a legacy sheet holds: the month workbook becomes the .xlsx of the same
// stem (an earlier .xls of the month goes), with the same columns, and both openpyxl and
// LibreOffice read it.
TEST_F(LedgerMonthFiles, AnItemPastTheLegacyRowLimitGivesAnXlsxThatOpenpyxlAndLibreOfficeRead) {
    {
        Table big = store::create_table("P03", store::item_table_layout());
        for (int k = 1; k <= 70000; ++k) {
            RowId r = big.append_blank();
            big.set_text(r, "pcode", std::to_string(3100000000000LL + k));
            big.set_text(r, "name", cp874::tis("นายทดสอบ ") + std::to_string(k));
            big.set_money(r, "money", k * 100 + 25);
            big.set_text(r, "tmp", k % 2 ? "Y" : "N");
        }
        big.save();
    }
    stdfs::create_directories(month());
    std::ofstream(month() / "P036903.xls") << "earlier";
    Table item = store::open_table("P03", OpenMode::Shared);
    const stdfs::path written =
        write_item_month_files("P03", item, "6903", MonthFilesCaller::SalaryComputeAll);
    EXPECT_EQ(written, month() / "P036903.xlsx");
    EXPECT_FALSE(stdfs::exists(month() / "P036903.xls"));

    const std::string probe = std::string(KELVARA_PYTHON) +
                              " -c \"import openpyxl,sys; "
                              "s=openpyxl.load_workbook(sys.argv[1],read_only=True).worksheets[0]; "
                              "rows=list(s.iter_rows(values_only=True)); "
                              "print(len(rows), rows[0], rows[70000][:3])\" '" +
                              written.string() + "'";
    EXPECT_EQ(testing::run_output(probe),
              "70001 ('PCODE', 'NAME', 'MONEY', 'MON_FULL', 'TMP', 'TITLE', 'FNAME', 'LNAME', "
              "'SEQ_ID') ('3100000070000', 'นายทดสอบ 70000', 70000.25)\n");

    if (!stdfs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const stdfs::path out = root_ / "lo";
    const std::string cmd = "cd '" + root_.string() +
                            "' && /usr/bin/soffice --headless --norestore " +
                            "-env:UserInstallation=file://" + (root_ / "profile").string() +
                            " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                            out.string() + "' '" + written.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(testing::run_status(cmd), 0);
    std::ifstream csv(out / "P036903.csv");
    std::string first, last, l;
    std::getline(csv, first);
    std::size_t lines = 1;
    while (std::getline(csv, l)) {
        ++lines;
        last = l;
    }
    EXPECT_EQ(lines, 70001u);
    EXPECT_EQ(first, "PCODE,NAME,MONEY,MON_FULL,TMP,TITLE,FNAME,LNAME,SEQ_ID");
    EXPECT_EQ(last.rfind("3100000070000,นายทดสอบ 70000,70000.25,", 0), 0u) << last;
}

TEST_F(LedgerMonthFiles, ABadMonthIsRefusedAndNothingWritten) {
    Table item = store::open_table("P02", OpenMode::Shared);
    for (const char* yymm : {"6913", "69", "../x"}) {
        try {
            write_item_month_files("P02", item, yymm, MonthFilesCaller::PersonAmounts);
            FAIL() << yymm;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        }
    }
    for (const auto& e : stdfs::directory_iterator(root_)) EXPECT_EQ(e.path().filename(), "Salary");
}

}  // namespace
}  // namespace kelvara::ledger
