// Tables checked against programs no one here wrote: dbfread and python-dbf read what the engine
// writes; the engine reads what python-dbf writes (dBase III and Visual FoxPro) and rewrites it so
// that python-dbf and dbfread still read it.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/cp874.h"
#include "support/outside.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;
using kelvara::testing::u16;

// Standard error is merged into the output and a non-zero exit adds a line, so a failing script
// shows its own message in the comparison that fails. A script that succeeds silently gives an
// empty string. The arguments go to the shell as they are, so callers quote paths themselves.
std::string run_python(const std::string& script, const std::string& args) {
    std::string cmd = std::string(KELVARA_PYTHON) + " '" + KELVARA_SOURCE_DIR + "/tests/table/" +
                      script + "' " + args + " 2>&1";
    int rc = 0;
    std::string out = kelvara::testing::run_output(cmd, &rc);
    if (rc != 0) out += "\nexit status " + std::to_string(rc);
    return out;
}

std::string dump(const char* reader, const stdfs::path& p) {
    return run_python("dbf_dump.py", std::string(reader) + " '" + p.string() + "'");
}

TEST_F(TableTest, DbfreadAndPythonDbfReadWhatTheEngineWrites) {
    auto p = dir / "BSala.dbf";
    Table t =
        Table::create(p, {Field::C("pcode", 13), Field::C("name", 30), Field::N("money", 12, 2),
                          Field::D("born"), Field::L("paid"), Field::N("years", 3)});
    struct Row {
        const char* pcode;
        const char* name;
        // Money is counted in hundredths: 1523450 is stored as 15234.50 and -1 as -0.01.
        std::int64_t satang;
        Date born;
        bool paid;
        int years;
    } rows[] = {
        {"3100100123456", "นางสาวกาญจนา ศรีสุข", 1523450, {1955, 3, 1}, true, 35},
        {"3100100654321", "นายทดสอบ ลบแล้ว", 125, {1950, 1, 31}, false, 0},
        {"3100100999999", "นายสมชาย ใจดี", -1, {}, false, -12},
    };
    for (const Row& r : rows) {
        RowId id = t.append_blank();
        t.set_text(id, "pcode", r.pcode);
        t.set_text(id, "name", cp874::tis(r.name));
        t.set_money(id, "money", r.satang);
        t.set_date(id, t.field("born"), r.born);
        t.set_logical(id, t.field("paid"), r.paid);
        t.set_scaled(id, t.field("years"), r.years, 0);
    }
    // Deleting only marks the record. It stays in the file, and both readers must still find it.
    t.delete_row(1);
    t.save();
    // Live rows come first and deleted ones last, marked with an asterisk, so the second record is
    // printed third. An empty date shows as a dash.
    const std::string expected =
        "encoding cp874\n"
        " 3100100123456|นางสาวกาญจนา ศรีสุข|15234.50|1955-03-01|T|35\n"
        " 3100100999999|นายสมชาย ใจดี|-0.01|-|F|-12\n"
        "*3100100654321|นายทดสอบ ลบแล้ว|1.25|1950-01-31|F|0\n";
    EXPECT_EQ(dump("dbfread", p), expected);
    EXPECT_EQ(dump("dbf", p), expected);

    // A restructured table too: a field dropped, one widened, one added.
    t.restructure({Field::C("pcode", 13), Field::C("name", 40), Field::N("money", 15, 2),
                   Field::D("born"), Field::L("paid"), Field::C("note", 5)});
    // With years dropped, the empty note is the last column, which is why each line ends in a bar.
    // The deleted row keeps its mark and its values.
    const std::string restructured =
        "encoding cp874\n"
        " 3100100123456|นางสาวกาญจนา ศรีสุข|15234.50|1955-03-01|T|\n"
        " 3100100999999|นายสมชาย ใจดี|-0.01|-|F|\n"
        "*3100100654321|นายทดสอบ ลบแล้ว|1.25|1950-01-31|F|\n";
    EXPECT_EQ(dump("dbfread", p), restructured);
    EXPECT_EQ(dump("dbf", p), restructured);
}

class PythonWritten : public TableTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PythonWritten, TablesAreReadAndSurviveARewrite) {
    const bool vfp = std::string(GetParam()) == "vfp";
    auto p = dir / "P05.dbf";
    ASSERT_EQ(run_python("dbf_write.py", std::string(GetParam()) + " '" + p.string() + "'"), "");
    // Taken before the engine touches the file, because save() below writes to the same path.
    const std::string before = read_bytes(p);
    const std::size_t header_length = u16(before, 8);

    Table t = Table::open(p);
    EXPECT_EQ(t.layout().size(), vfp ? 7u : 5u);  // Visual FoxPro adds _NullFlags
    ASSERT_EQ(t.all_row_count(), 3u);
    // Row 1 is deleted: rows() skips it while all_row_count() counts it, and the ids of the others
    // do not shift.
    EXPECT_EQ(t.rows(), (std::vector<RowId>{0, 2}));
    EXPECT_TRUE(t.is_deleted(1));
    EXPECT_EQ(t.text(0, "name"), cp874::tis("นางสาวกาญจนา ศรีสุข"));
    EXPECT_EQ(t.money(0, "money"), 1523450);
    EXPECT_EQ(t.money(2, "money"), -1);
    EXPECT_EQ(t.date(0, t.field("born")), (Date{1955, 3, 1}));
    EXPECT_FALSE(t.date(2, t.field("born")).valid());
    EXPECT_TRUE(t.logical(0, t.field("paid")));
    // 1523450 - 1; the deleted row's 125 would make it 1523574.
    EXPECT_EQ(t.sum(t.field("money")), 1523449);

    t.set_money(0, "money", 200);
    // This becomes row 3, since the deleted record still holds its place. In the Visual FoxPro
    // table cnt is left unset and must read as 0.
    RowId r = t.append_blank();
    t.set_text(r, "pcode", "3100100000001");
    t.set_text(r, "name", cp874::tis("นายใหม่ เพิ่มเข้า"));
    t.set_money(r, "money", 5);
    t.set_date(r, t.field("born"), Date{1960, 12, 31});
    t.set_logical(r, t.field("paid"), true);
    t.save();

    const std::string after = read_bytes(p);
    // Version, language driver, flags, every descriptor byte (Visual FoxPro field flags and
    // displacements, the _NullFlags and I fields) and the backlink area are kept.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[29], before[29]);
    // Bytes 1 to 11 are not compared as a block: they hold the update date and the record count,
    // which the append raises from 3 to 4.
    EXPECT_EQ(after.substr(12, 20), before.substr(12, 20));
    EXPECT_EQ(after.substr(32, header_length - 32), before.substr(32, header_length - 32));
    EXPECT_EQ(u16(after, 8), header_length);

    const std::string extra = vfp ? "|-1" : "";
    const std::string expected =
        "encoding cp874\n"
        " 3100100123456|นางสาวกาญจนา ศรีสุข|2.00|1955-03-01|T" +
        extra +
        "\n"
        " 3100100999999|นายสมชาย ใจดี|-0.01|-|F" +
        (vfp ? "|1999" : "") +
        "\n"
        " 3100100000001|นายใหม่ เพิ่มเข้า|0.05|1960-12-31|T" +
        (vfp ? "|0" : "") +
        "\n"
        "*3100100654321|นายทดสอบ ลบแล้ว|1.25|1950-01-31|F" +
        (vfp ? "|999" : "") + "\n";
    EXPECT_EQ(dump("dbfread", p), expected);
    EXPECT_EQ(dump("dbf", p), expected);

    // Restructured, the carried-along fields keep their bytes and their flags.
    Layout l = t.layout();
    // Inserted behind name, so index 1 on the next line is still name.
    l.insert(l.begin() + 2, Field::C("note", 4));
    l[1].width = 35;
    t.restructure(l);
    // Closed and opened again so that the checks below see what reached the disk.
    Table::close_all();
    t = Table::open(p);
    EXPECT_EQ(t.text(3, "name"), cp874::tis("นายใหม่ เพิ่มเข้า"));
    EXPECT_EQ(t.money(3, "money"), 5);
    if (vfp) {
        std::string f = read_bytes(p);
        // The backlink area is the last 263 bytes of a Visual FoxPro header. The added descriptor
        // makes the header longer, so each copy is measured back from its own header's end.
        EXPECT_EQ(f.substr(u16(f, 8) - 263, 263), before.substr(header_length - 263, 263));
        // In the original record cnt starts at byte 65, counting the deletion flag. The new layout
        // moves it, but its four bytes must be the same.
        EXPECT_EQ(t.raw(0, t.field("cnt")), before.substr(header_length + 0x41, 4));
    }
    std::string again = dump("dbf", p);
    // The two bars in a row are the empty note between name and money.
    EXPECT_NE(again.find(" 3100100000001|นายใหม่ เพิ่มเข้า||0.05|1960-12-31|T"), std::string::npos)
        << again;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PythonWritten, ::testing::Values("db3", "vfp"));

}  // namespace
}  // namespace kelvara::table
