// Rows appended to a table's file without the table in memory: the file comes out as the
// engine's own append and save would write it, and nothing changes until finish().
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "base/cp874.h"
#include "base/error.h"
#include "table/appender.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;

const Layout kLog = {Field::D("adate"), Field::C("pcode", 13), Field::C("after", 20)};

// A log of two rows (the first deleted), closed.
void make_log(const stdfs::path& p) {
    Table t = Table::create(p, kLog);
    for (const char* code : {"3100100123456", "3100100654321"}) {
        RowId r = t.append_blank();
        t.set_text(r, "pcode", code);
        t.set_text(r, "after", cp874::tis("เพิ่ม"));
    }
    t.delete_row(0);
    t.save();
    t.close();
}

struct Row {
    Date date;
    std::string pcode, after;
};
const std::vector<Row> kRows = {{Date{2024, 5, 17}, "3100100999999", "1,000.00"},
                                {Date{}, "", cp874::tis("ข้อความที่ยาวกว่าช่องของมันเอง")}};

// kRows appended by the engine, and saved.
void append_and_save(Table& t) {
    for (const Row& row : kRows) {
        const RowId r = t.append_blank();
        t.set_date(r, t.field("adate"), row.date);
        t.set_text(r, "pcode", row.pcode);
        t.set_text(r, "after", row.after);
    }
    t.save();
}

TEST_F(TableTest, AppendedRowsGiveTheFileTheEngineWouldSave) {
    const stdfs::path by_engine = dir / "A.dbf", appended = dir / "B.dbf";
    make_log(by_engine);
    make_log(appended);
    {
        Table t = Table::open(by_engine);
        append_and_save(t);
    }
    Table::close_all();
    {
        TableAppender a(appended, kRows.size());
        const std::size_t date = a.field("ADATE"), pcode = a.field("pcode"),
                          after = a.field("after");
        for (const Row& row : kRows) {
            a.add_row();
            a.set_date(date, row.date);
            a.set_text(pcode, row.pcode);
            a.set_text(after, row.after);
        }
        a.finish();
    }
    EXPECT_EQ(read_bytes(appended), read_bytes(by_engine));
    Table t = Table::open(appended);
    EXPECT_EQ(t.all_row_count(), 4u);
    EXPECT_TRUE(t.is_deleted(0));
    EXPECT_EQ(t.text(2, "pcode"), "3100100999999");
}

TEST_F(TableTest, AnAppendNotFinishedOrMiscountedChangesNothing) {
    const stdfs::path p = dir / "Log.dbf";
    make_log(p);
    const std::string before = read_bytes(p);
    auto files = [&] {
        std::size_t n = 0;
        for (const auto& e : stdfs::directory_iterator(dir))
            if (e.path().filename().string()[0] != '.') ++n;
        return n;
    };
    {
        TableAppender a(p, 2);
        a.add_row();
        a.set_text(a.field("pcode"), "1");
    }  // not finished
    EXPECT_EQ(read_bytes(p), before);
    EXPECT_EQ(files(), 1u);
    {
        TableAppender a(p, 2);
        a.add_row();
        EXPECT_THROW(a.finish(), std::logic_error);  // one row short
        a.add_row();
        EXPECT_THROW(a.add_row(), std::logic_error);  // one too many
        EXPECT_THROW(a.set_date(a.field("pcode"), Date{2024, 5, 17}), Error);
    }
    EXPECT_EQ(read_bytes(p), before);
    EXPECT_EQ(files(), 1u);

    Table open = Table::open(p);  // its rows would be out of date
    EXPECT_THROW(TableAppender(p, 1), std::logic_error);
    open.close();
    EXPECT_THROW(TableAppender(dir / "None.dbf", 1), Error);
}

// A table refilled whole - made anew, emptied in memory, or appended anew - is written once, by
// its save or finish(), and comes out as the engine's create() or empty() and save() write it.
TEST_F(TableTest, ARefillWritesTheFileOnceAsCreateOrEmptyAndSaveWould) {
    const stdfs::path made = dir / "Made.dbf", unwritten = dir / "Unwritten.dbf";
    {
        Table t = Table::create(made, kLog);
        append_and_save(t);
        Table u = Table::create_unwritten(unwritten, kLog);
        EXPECT_TRUE(u.has_pending());
        EXPECT_FALSE(stdfs::exists(unwritten));  // nothing on the disk before the save
        append_and_save(u);
    }
    EXPECT_EQ(read_bytes(unwritten), read_bytes(made));

    // Emptied in memory: the file keeps its rows until the refill's save.
    const stdfs::path emptied = dir / "Emptied.dbf", cleared = dir / "Cleared.dbf";
    make_log(emptied);
    make_log(cleared);
    const std::string old_rows = read_bytes(cleared);
    {
        Table e = Table::open(emptied);
        e.empty();
        append_and_save(e);
        Table c = Table::open(cleared);
        c.clear_rows();
        EXPECT_EQ(c.all_row_count(), 0u);
        EXPECT_EQ(read_bytes(cleared), old_rows);
        append_and_save(c);
    }
    EXPECT_EQ(read_bytes(cleared), read_bytes(emptied));

    // Restructured in memory, then changed and saved: the file as restructure() and a save give.
    const table::Layout wider = {Field::D("adate"), Field::C("pcode", 13), Field::C("after", 30),
                                 Field::N("amount", 9, 2)};
    {
        Table e = Table::open(emptied);
        e.restructure(wider);
        e.set_scaled(0, e.field("amount"), 150, 2);
        e.save();
        Table c = Table::open(cleared);
        const std::string before = read_bytes(cleared);
        c.restructure_pending(wider);
        EXPECT_EQ(read_bytes(cleared), before);
        c.set_scaled(0, c.field("amount"), 150, 2);
        c.save();
    }
    EXPECT_EQ(read_bytes(cleared), read_bytes(emptied));

    // Appended anew: the rows the file held are left out.
    const stdfs::path anew = dir / "Anew.dbf", refilled = dir / "Refilled.dbf";
    make_log(anew);
    make_log(refilled);
    {
        Table t = Table::open(refilled);
        t.empty();
        append_and_save(t);
    }
    {
        TableAppender a(anew, kRows.size(), Append::Anew);
        for (const Row& row : kRows) {
            a.add_row();
            a.set_date(a.field("adate"), row.date);
            a.set_text(a.field("pcode"), row.pcode);
            a.set_text(a.field("after"), row.after);
        }
        EXPECT_EQ(read_bytes(anew), old_rows);
        a.finish();
    }
    EXPECT_EQ(read_bytes(anew), read_bytes(refilled));
}

}  // namespace
}  // namespace kelvara::table
