// Restructuring in place, sorted and selected copies, and appends from tables and text files.
#include <gtest/gtest.h>

#include "base/cp874.h"
#include "base/error.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;
using kelvara::testing::write_bytes;

// pcode, name, money; the row of "D" is deleted.
Table people(const stdfs::path& p) {
    Table t = Table::create(p, {Field::C("pcode", 13), Field::C("name", 20),
                                Field::N("money", 10, 2), Field::D("born")});
    struct {
        const char* pcode;
        const char* name;
        std::int64_t money;
    } rows[] = {
        {"3", "ค", 500}, {"1", "ก", 1000}, {"4", "D", 1}, {"2", "ข", 500}, {"5", "a", -250}};
    for (auto& r : rows) {
        RowId id = t.append_blank();
        t.set_text(id, "pcode", r.pcode);
        t.set_text(id, "name", cp874::tis(r.name));
        t.set_money(id, "money", r.money);
    }
    t.delete_row(2);
    t.save();
    return t;
}

std::vector<std::string> column(const Table& t, const char* f) {
    std::vector<std::string> out;
    for (RowId r : t.rows()) out.push_back(t.text(r, f));
    return out;
}

TEST_F(TableTest, RestructureKeepsTheDataOfSurvivingFields) {
    Table t = people(dir / "P05.dbf");
    t.set_text(0, "name", cp874::tis("ค ยาวเกินกว่าห้า"));  // pending, saved with the new layout
    t.restructure(
        {Field::C("PCODE", 13), Field::N("money", 14, 3), Field::C("name", 5), Field::C("tmp", 1)});
    EXPECT_FALSE(t.has_pending());
    Table::close_all();
    t = Table::open(dir / "P05.dbf");
    ASSERT_EQ(t.layout().size(), 4u);
    EXPECT_EQ(t.all_row_count(), 5u);
    EXPECT_TRUE(t.is_deleted(2));
    EXPECT_EQ(t.text(0, "name"), cp874::tis("ค ยาว"));  // cut to the new width
    EXPECT_EQ(t.raw(1, t.field("money")), "        10.000");
    EXPECT_EQ(t.money(4, "money"), -250);
    EXPECT_EQ(t.text(1, "tmp"), "");
    EXPECT_FALSE(t.has_field("born"));

    // A number that would no longer fit: refused, nothing changed on disk or in memory.
    t.set_text(0, "tmp", "Y");
    std::string before = read_bytes(dir / "P05.dbf");
    try {
        t.restructure({Field::C("pcode", 13), Field::N("money", 4, 2)});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooWide);
        EXPECT_NE(e.message().find("ระเบียนที่ 2"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("money"), std::string::npos) << e.message();
    }
    EXPECT_THROW(t.restructure({Field::N("money", 14, 0)}),
                 Error);                                     // -2.50 would lose its decimals
    EXPECT_THROW(t.restructure({Field::D("name")}), Error);  // text to date: refused
    EXPECT_EQ(read_bytes(dir / "P05.dbf"), before);
    EXPECT_EQ(t.layout().size(), 4u);
    EXPECT_TRUE(t.has_pending());
    EXPECT_EQ(t.text(0, "tmp"), "Y");
}

TEST_F(TableTest, AnUnsavedRestructureIsWrittenByTheNextSaveOrReverted) {
    Table t = people(dir / "P06.dbf");
    const std::string before = read_bytes(dir / "P06.dbf");
    const Layout wider = {Field::C("pcode", 13), Field::N("money", 14, 3), Field::C("tmp", 1)};
    t.restructure_pending(wider);
    EXPECT_TRUE(t.has_pending());
    EXPECT_EQ(read_bytes(dir / "P06.dbf"), before);
    EXPECT_EQ(t.layout().size(), 3u);
    EXPECT_EQ(t.money(4, "money"), -250);
    t.revert();
    EXPECT_EQ(t.layout().size(), 4u);
    EXPECT_EQ(t.text(1, "name"), cp874::tis("ก"));

    // Changed further and saved once: the same file as a restructure and a save.
    t.restructure_pending(wider);
    t.set_text(0, "tmp", "Y");
    t.save();
    const std::string once = read_bytes(dir / "P06.dbf");
    Table::close_all();
    write_bytes(dir / "P06.dbf", before);
    t = Table::open(dir / "P06.dbf");
    t.restructure(wider);
    t.set_text(0, "tmp", "Y");
    t.save();
    EXPECT_EQ(read_bytes(dir / "P06.dbf"), once);
}

TEST_F(TableTest, RestructurePendingThatOnlyAddsFieldsMatchesARestructure) {
    // Fields added between and after the kept ones (the rows laid out anew in the table's own
    // buffer), over a change not yet saved and a deleted row: the same file as a restructure.
    const Layout grown = {Field::C("pcode", 13),    Field::C("scode", 3), Field::C("name", 20),
                          Field::N("money", 10, 2), Field::C("gbk", 1),   Field::D("born"),
                          Field::C("m01", 1)};
    std::string files[2];
    for (int pending = 0; pending < 2; ++pending) {
        const stdfs::path p = dir / ("P07_" + std::to_string(pending) + ".dbf");
        Table t = people(p);
        t.set_money(3, "money", 777);
        if (pending) {
            t.restructure_pending(grown);
            EXPECT_EQ(t.money(3, "money"), 777);
            EXPECT_EQ(t.text(1, "name"), cp874::tis("ก"));
            EXPECT_TRUE(t.is_deleted(2));
            EXPECT_EQ(t.text(4, "scode"), "");
        } else {
            t.restructure(grown);
        }
        t.set_text(0, "gbk", "Y");
        t.save();
        files[pending] = read_bytes(p);
    }
    EXPECT_EQ(files[1], files[0]);
}

TEST_F(TableTest, SortIntoWritesTheChosenRowsInKeyOrder) {
    Table t = people(dir / "P05.dbf");
    t.sort_into(dir / "sorted.dbf", {{"money", true}, {"NAME", false}});
    Table s = Table::open(dir / "sorted.dbf");
    // Numbers by value, ties by text byte by byte; the deleted row left out.
    EXPECT_EQ(column(s, "pcode"), (std::vector<std::string>{"1", "2", "3", "5"}));
    s.close();

    // Stable: equal keys keep stored order; the filter chooses rows.
    t.sort_into(dir / "sorted.dbf", {{"money", false}},
                [](const Table& x, RowId r) { return x.money(r, "money") >= 500; });
    s = Table::open(dir / "sorted.dbf");
    EXPECT_EQ(column(s, "pcode"), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(s.layout().size(), 4u);
    // The target must not be a table open here.
    EXPECT_THROW(t.sort_into(dir / "sorted.dbf", {}), Error);
    EXPECT_THROW(t.sort_into(dir / "P05.dbf", {}), Error);
    EXPECT_THROW(t.sort_into(dir / "x.dbf", {{"nope", false}}), Error);
}

TEST_F(TableTest, CopyToWritesChosenFieldsInTheOrderGiven) {
    Table t = people(dir / "P05.dbf");
    t.copy_to(dir / "few.dbf", {"money", "PCODE"},
              [](const Table& x, RowId r) { return x.money(r, "money") != 1000; });
    Table c = Table::open(dir / "few.dbf");
    ASSERT_EQ(c.layout().size(), 2u);
    EXPECT_EQ(c.layout()[0].name, "MONEY");
    EXPECT_EQ(column(c, "pcode"), (std::vector<std::string>{"3", "2", "5"}));
    EXPECT_EQ(c.sum(c.field("money")), 750);
    EXPECT_THROW(t.copy_to(dir / "bad.dbf", {"nope"}), Error);
    EXPECT_THROW(t.copy_to(dir / "bad.dbf", {"money", "MONEY"}), Error);
    EXPECT_FALSE(stdfs::exists(dir / "bad.dbf"));
}

TEST_F(TableTest, AppendFromMatchesFieldsByNameAndIsAllOrNothing) {
    Table src = people(dir / "P05.dbf");
    Table dst = Table::create(dir / "BSala.dbf", {Field::C("NAME", 2), Field::N("Money", 12, 2),
                                                  Field::C("pcode", 13), Field::C("extra", 3)});
    EXPECT_EQ(dst.append_from(src), 4u);
    EXPECT_TRUE(dst.has_pending());
    EXPECT_EQ(column(dst, "pcode"), (std::vector<std::string>{"3", "1", "2", "5"}));
    EXPECT_EQ(dst.text(0, "name"), cp874::tis("ค"));
    EXPECT_EQ(dst.money(3, "money"), -250);
    EXPECT_EQ(dst.text(0, "extra"), "");
    EXPECT_EQ(
        dst.append_from(src, [](const Table& x, RowId r) { return x.text(r, "pcode") == "1"; }),
        1u);
    EXPECT_EQ(dst.all_row_count(), 5u);
    dst.save();

    // One value too wide for the target: nothing appended.
    Table narrow = Table::create(dir / "narrow.dbf", {Field::N("money", 4, 2)});
    try {
        narrow.append_from(src);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::TooWide);
        EXPECT_NE(e.message().find("P05"), std::string::npos) << e.message();
    }
    EXPECT_EQ(narrow.all_row_count(), 0u);
    EXPECT_FALSE(narrow.has_pending());
}

TEST_F(TableTest, AppendFromTextReadsFixedWidthLines) {
    Table t = Table::create(dir / "P05.dbf", {Field::C("pcode", 13), Field::N("money", 8, 2),
                                              Field::D("paid"), Field::C("name", 10)});
    auto txt = dir / "p05.txt";
    write_bytes(txt, "3100100123456 1234.5020240531" + cp874::tis("สมชาย") +
                         "\r\n"
                         "3100100654321    -.25        \r\n"
                         "31001\n"
                         "\n"
                         "3100100999999       7\x1A");
    EXPECT_EQ(t.append_from_text(txt), 5u);
    EXPECT_EQ(t.money(0, "money"), 123450);
    EXPECT_EQ(t.date(0, t.field("paid")), (Date{2024, 5, 31}));
    EXPECT_EQ(t.text(0, "name"), cp874::tis("สมชาย"));
    EXPECT_EQ(t.money(1, "money"), -25);
    EXPECT_FALSE(t.date(1, t.field("paid")).valid());
    EXPECT_EQ(t.text(2, "pcode"), "31001");  // a short line leaves the rest blank
    EXPECT_EQ(t.text(3, "pcode"), "");
    EXPECT_EQ(t.money(4, "money"), 700);
    t.save();

    struct Bad {
        const char* line;
        ErrorKind kind;
    } bad[] = {
        {"3100100123456 12x4.50", ErrorKind::Invalid},
        {"3100100123456  1.23420240531", ErrorKind::TooWide},
        {"3100100123456     1.0020241399", ErrorKind::Invalid},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        write_bytes(txt, std::string("3100100000001       1\n") + b.line + "\n");
        try {
            t.append_from_text(txt);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), b.kind);
            EXPECT_NE(e.message().find("บรรทัดที่ 2"), std::string::npos) << e.message();
        }
        EXPECT_EQ(t.all_row_count(), 5u);
        EXPECT_FALSE(t.has_pending());
    }
    EXPECT_THROW(t.append_from_text(dir / "missing.txt"), Error);
}

}  // namespace
}  // namespace kelvara::table
