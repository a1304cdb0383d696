// The dBase engine against files it wrote itself and files it was handed: values, pending changes,
// structure changes, copies and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "support/error_of.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;
using kelvara::testing::u16;
using kelvara::testing::u32;
using kelvara::testing::write_bytes;

const Layout kLedger = {Field::C("pcode", 13), Field::C("name", 30), Field::N("money", 12, 2),
                        Field::D("born"), Field::L("paid")};

// A ledger with three people; the second is deleted.
Table make_ledger(const stdfs::path& p) {
    Table t = Table::create(p, kLedger);
    const char* codes[] = {"3100100123456", "3100100654321", "3100100999999"};
    const std::int64_t amounts[] = {1523450, -1, 0};
    for (int i = 0; i < 3; ++i) {
        RowId r = t.append_blank();
        t.set_text(r, "pcode", codes[i]);
        t.set_text(r, "name", cp874::tis("นายสมชาย ใจดี"));
        t.set_money(r, "money", amounts[i]);
        t.set_date(r, t.field("born"), Date{1955, 3, 1 + i});
        t.set_logical(r, t.field("paid"), i == 0);
    }
    t.delete_row(1);
    t.save();
    return t;
}

TEST_F(TableTest, CreatedTableHasTheHeaderOtherReadersExpect) {
    auto p = dir / "BSala.dbf";
    make_ledger(p).close();
    std::string f = read_bytes(p);
    const std::size_t header = 32 + 5 * 32 + 1, record = 1 + 13 + 30 + 12 + 8 + 1;
    ASSERT_EQ(f.size(), header + 3 * record + 1);
    EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(f[29]), 0x7C);
    EXPECT_EQ(f[1], 2024 - 1900);  // the fixture fixes today as 2024-05-17
    EXPECT_EQ(f[2], 5);
    EXPECT_EQ(f[3], 17);
    EXPECT_EQ(u32(f, 4), 3u);
    EXPECT_EQ(u16(f, 8), header);
    EXPECT_EQ(u16(f, 10), record);
    EXPECT_EQ(f[header - 1], 0x0D);
    EXPECT_EQ(f.back(), 0x1A);
    EXPECT_EQ(f.substr(32, 6), std::string("PCODE\0", 6));  // names upper-case
    EXPECT_EQ(f[header + record], '*');                     // second row deleted
    // Money right-aligned with its two decimals.
    EXPECT_EQ(f.substr(header + 1 + 13 + 30, 12), "    15234.50");
    EXPECT_EQ(f.substr(header + record + 1 + 13 + 30, 12), "       -0.01");
}

TEST_F(TableTest, ValuesSurviveSaveAndReopen) {
    auto p = dir / "BSala.dbf";
    make_ledger(p);
    Table::close_all();
    Table t = Table::open(p);
    ASSERT_EQ(t.all_row_count(), 3u);
    EXPECT_EQ(t.rows(), (std::vector<RowId>{0, 2}));
    EXPECT_EQ(t.text(0, "PCode"), "3100100123456");
    EXPECT_EQ(t.text(0, "name"), cp874::tis("นายสมชาย ใจดี"));
    EXPECT_EQ(t.money(0, "money"), 1523450);
    EXPECT_EQ(t.scaled(0, t.field("money"), 0), 15235);  // rounded half away from zero
    EXPECT_EQ(t.scaled(0, t.field("money"), 3), 15234500);
    EXPECT_EQ(t.date(2, t.field("born")), (Date{1955, 3, 3}));
    EXPECT_TRUE(t.logical(0, t.field("paid")));
    EXPECT_FALSE(t.logical(2, t.field("paid")));
    EXPECT_EQ(t.raw(0, t.field("pcode")), "3100100123456");
    EXPECT_EQ(t.layout()[2].decimals, 2);
    EXPECT_FALSE(t.has_field("nope"));
    try {
        t.field("nope");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_NE(e.message().find("nope"), std::string::npos);
        EXPECT_NE(e.message().find("BSala"), std::string::npos);
    }
}

TEST_F(TableTest, DeletedRowsAreHiddenFromEveryOperationUntilPack) {
    auto p = dir / "BSala.dbf";
    Table t = make_ledger(p);
    auto money = t.field("money");
    auto any = [](const Table&, RowId) { return true; };
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(t.count(any), 2u);
    EXPECT_EQ(t.sum(money), 1523450);
    EXPECT_EQ(t.locate(any, 1), std::optional<RowId>(2));
    EXPECT_EQ(t.filter([&](const Table& x, RowId r) { return x.money(r, money) < 0; }).size(), 0u);

    t.copy_to(dir / "copy.dbf");
    EXPECT_EQ(Table::open(dir / "copy.dbf").all_row_count(), 2u);

    t.recall_row(1);
    EXPECT_EQ(t.sum(money), 1523449);
    t.delete_row(1);
    t.pack();
    EXPECT_EQ(t.all_row_count(), 2u);
    EXPECT_EQ(t.text(1, "pcode"), "3100100999999");
    EXPECT_FALSE(t.has_pending());
    Table::close_all();
    EXPECT_EQ(Table::open(p).all_row_count(), 2u);
}

TEST_F(TableTest, RevertRestoresTheSavedRowsAndSaveWritesTheWorkingOnes) {
    auto p = dir / "BSala.dbf";
    Table t = make_ledger(p);
    std::string saved = read_bytes(p);
    EXPECT_FALSE(t.has_pending());
    t.set_money(0, "money", 99);
    t.append_blank();
    t.delete_row(0);
    EXPECT_TRUE(t.has_pending());
    EXPECT_EQ(read_bytes(p), saved);  // nothing written before save
    t.revert();
    EXPECT_FALSE(t.has_pending());
    EXPECT_EQ(t.all_row_count(), 3u);
    EXPECT_EQ(t.money(0, "money"), 1523450);
    EXPECT_FALSE(t.is_deleted(0));

    // After a structural change the rows as saved are those of the new layout.
    Layout wider = t.layout();
    wider.push_back(Field::C("m01", 1));
    t.restructure(wider);
    t.set_text(1, "m01", "1");
    t.append_blank();
    t.revert();
    EXPECT_EQ(t.layout().size(), wider.size());
    EXPECT_EQ(t.all_row_count(), 3u);
    EXPECT_EQ(t.text(1, "m01"), "");
    EXPECT_EQ(t.money(0, "money"), 1523450);

    t.set_money(0, "money", 99);
    t.save();
    Table::close_all();
    EXPECT_EQ(Table::open(p).money(0, "money"), 99);
}

TEST_F(TableTest, OneOpenTablePerProcess) {
    auto p = dir / "BSala.dbf";
    Table screen = make_ledger(p);
    Table lookup = Table::open(dir / "." / "BSala.dbf", OpenMode::Shared);
    EXPECT_EQ(lookup.mode(), OpenMode::Exclusive);  // the screen's open, not a second one
    screen.set_text(0, "name", "X");
    EXPECT_EQ(lookup.text(0, "name"), "X");
    EXPECT_TRUE(screen.has_pending());
    EXPECT_FALSE(lookup.has_pending());  // the screen's change, not the look-up's
    screen.close();
    EXPECT_TRUE(Table::is_open(p));
    lookup.close();
    EXPECT_FALSE(Table::is_open(p));

    // Creating over a table that is open here is refused.
    Table again = Table::open(p);
    EXPECT_THROW(Table::create(p, kLedger), Error);
    Table::close_all();
    EXPECT_FALSE(again.valid());
    EXPECT_FALSE(Table::is_open(p));
}

// A change pending through one handle is read through every handle, but only its own handle
// writes or discards it: a look-up's save or pack never writes a deletion the user has not saved.
TEST_F(TableTest, PendingChangesAreWrittenOnlyThroughTheirOwnHandle) {
    auto p = dir / "BSala.dbf";
    Table screen = make_ledger(p);
    const std::string saved = read_bytes(p);
    screen.delete_row(0);
    Table lookup = Table::open(p, OpenMode::Shared);
    EXPECT_TRUE(lookup.is_deleted(0));  // one table in memory
    EXPECT_FALSE(lookup.has_pending());
    lookup.save();  // nothing of its own to write
    lookup.revert();
    EXPECT_TRUE(screen.has_pending());
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"pack", [&] { lookup.pack(); }},
        {"empty", [&] { lookup.empty(); }},
        {"restructure", [&] { lookup.restructure(kLedger); }},
        {"set", [&] { lookup.set_money(2, "money", 5); }},
        {"delete", [&] { lookup.delete_row(2); }},
        {"append", [&] { lookup.append_blank(); }},
    };
    for (const auto& [what, change] : refused) {
        EXPECT_EQ(testing::error_of(change).kind(), ErrorKind::InUse) << what;
        EXPECT_EQ(read_bytes(p), saved) << what;
    }
    EXPECT_EQ(lookup.all_row_count(), 3u);
    EXPECT_EQ(lookup.money(2, "money"), 0);

    // The screen's revert takes the deletion back for every handle; then the look-up may write.
    screen.revert();
    EXPECT_FALSE(lookup.is_deleted(0));
    lookup.pack();
    EXPECT_EQ(screen.all_row_count(), 2u);
    EXPECT_EQ(screen.text(0, "pcode"), "3100100123456");

    // The changes of a handle let go unsaved are taken on by the next handle that writes.
    {
        Table job = Table::open(p);
        job.delete_row(0);
        job.set_money(1, "money", 7);
    }
    EXPECT_TRUE(screen.has_pending());
    EXPECT_TRUE(lookup.has_pending());
    screen.set_money(1, "money", 8);
    EXPECT_FALSE(lookup.has_pending());
    screen.revert();
    EXPECT_FALSE(screen.is_deleted(0));
    EXPECT_EQ(lookup.money(1, "money"), 0);
    screen.pack();
    lookup.close();
    screen.close();
    Table reopened = Table::open(p);
    EXPECT_EQ(reopened.rows().size(), 2u);
    EXPECT_EQ(reopened.text(0, "pcode"), "3100100123456");
}

TEST_F(TableTest, FieldNamesAreComparedWithoutCase) {
    Table t = Table::create(dir / "t.dbf", {Field::C("Pcode", 13)});
    EXPECT_EQ(t.find_field("PCODE"), std::optional<std::size_t>(0));
    EXPECT_EQ(t.find_field("pcode"), std::optional<std::size_t>(0));
    EXPECT_EQ(t.layout()[0].name, "PCODE");  // as written
    for (const Layout& bad : std::vector<Layout>{
             {},
             {Field::C("a", 1), Field::C("A", 1)},
             {Field::C("toolongname", 1)},
             {Field::C("", 1)},
             {Field::C("ชื่อ", 1)},
             {Field::C("a", 0)},
             {Field::C("a", 255)},
             {Field::N("a", 21)},
             {Field::N("a", 5, 5)},
             {Field{"a", 'D', 6, 0}},
             {Field{"a", 'M', 10, 0}},
             {Field{"a", 'I', 4, 0}},
         }) {
        try {
            Table::create(dir / "bad.dbf", bad);
            ADD_FAILURE() << "accepted a bad layout of " << bad.size() << " fields";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        }
    }
    EXPECT_FALSE(stdfs::exists(dir / "bad.dbf"));
}

// Writing numbers: the field's decimals, right-aligned, refused when it does not fit.
TEST_F(TableTest, NumbersAreWrittenExactlyOrRefused) {
    struct Case {
        int width, decimals;
        std::int64_t value;
        int scale;
        const char* text;  // nullptr: refused
    } cases[] = {
        {12, 2, 123456, 2, "     1234.56"},
        {12, 2, -5, 2, "       -0.05"},
        {5, 0, 99999, 0, "99999"},
        {5, 0, 100000, 0, nullptr},
        {5, 0, -9999, 0, "-9999"},
        {5, 0, -10000, 0, nullptr},
        {4, 2, 50, 2, "0.50"},
        {3, 2, 50, 2, ".50"},
        {3, 2, -50, 2, nullptr},
        {8, 2, 12345, 3, nullptr},  // 12.345 into 2 decimals
        {8, 2, 12340, 3, "   12.34"},
        {8, 3, 5, 0, "   5.000"},
        {20, 0, INT64_MIN, 0, "-9223372036854775808"},
        {10, 2, 0, 2, "      0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "refused"));
        Table::close_all();
        Table t = Table::create(dir / "n.dbf", {Field::N("amount", c.width, c.decimals)});
        RowId r = t.append_blank();
        t.set_scaled(r, 0, 0, 0);
        t.save();
        if (!c.text) {
            try {
                t.set_scaled(r, 0, c.value, c.scale);
                ADD_FAILURE() << "accepted";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::TooWide);
                EXPECT_NE(e.message().find("AMOUNT"), std::string::npos);
                EXPECT_NE(e.message().find("n"), std::string::npos);
            }
            EXPECT_EQ(t.scaled(r, 0, 0), 0);  // unchanged
            EXPECT_FALSE(t.has_pending());
        } else {
            t.set_scaled(r, 0, c.value, c.scale);
            EXPECT_EQ(t.raw(r, 0), c.text);
            EXPECT_EQ(t.scaled(r, 0, c.scale), c.value);
        }
    }
}

// Reading numbers that other programs wrote.
TEST_F(TableTest, NumbersAreReadExactlyFromWhatOthersWrite) {
    struct Case {
        const char* bytes;  // 8 bytes of an N 8,2 field
        std::int64_t satang;
        bool corrupt;
    } cases[] = {
        {"   12.50", 1250, false}, {"      12", 1200, false},     {"        ", 0, false},
        {"12.345  ", 1235, false}, {"  -0.005", -1, false},       {"  -0.004", 0, false},
        {"+3.1    ", 310, false},  {"\0\0\0\0\0\0.5", 50, false}, {"********", 0, true},
        {"  12,50 ", 0, true},     {"   1-2  ", 0, true},         {"   .    ", 0, true},
        {"   -    ", 0, true},     {"1.2.3   ", 0, true},
    };
    Table t = Table::create(dir / "n.dbf", {Field::N("amount", 8, 2)});
    for (std::size_t i = 0; i < std::size(cases); ++i) t.set_money(t.append_blank(), 0, 0);
    t.save();
    Table::close_all();
    std::string f = read_bytes(dir / "n.dbf");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        f.replace(32 + 32 + 1 + i * 9 + 1, 8, std::string(cases[i].bytes, 8));
    write_bytes(dir / "n.dbf", f);
    t = Table::open(dir / "n.dbf");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        if (!cases[i].corrupt) {
            EXPECT_EQ(t.money(i, 0), cases[i].satang);
            continue;
        }
        try {
            t.money(i, 0);
            ADD_FAILURE() << "read as a number";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            EXPECT_NE(e.message().find("ระเบียนที่ " + std::to_string(i + 1)), std::string::npos)
                << e.message();
            EXPECT_NE(e.message().find("AMOUNT"), std::string::npos);
            std::string shown(cases[i].bytes, 8);
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_NE(e.message().find(shown.substr(shown.find_first_not_of(' '))),
                      std::string::npos)
                << e.message();
        }
    }
}

}  // namespace
}  // namespace kelvara::table
