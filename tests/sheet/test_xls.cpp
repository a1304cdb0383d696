// Workbooks: what we write is read back by an independent reader (python3-xlrd) and by our own;
// what another writer (python3-xlwt) makes is read by our reader into tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/sample_workbooks.h"
#include "sheet/xls_reader.h"
#include "sheet/xls_writer.h"
#include "support/error_of.h"
#include "support/fault_fs.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::sheet {
namespace {

namespace stdfs = std::filesystem;
using cp874::tis;
using testing::run_checked;
using testing::slurp;

void write_bytes(const stdfs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t u32(const std::string& f, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[at + i]);
    return v;
}

// Runs a command and returns its standard output; fails the test on a non-zero exit.
const std::string probe = std::string(KELVARA_SOURCE_DIR) + "/tests/sheet/xls_probe.py";

// The xlrd reading of a workbook as JSON text.
std::string xlrd_dump(const stdfs::path& xls) {
    return run_checked(std::string(KELVARA_PYTHON) + " " + probe + " dump '" + xls.string() + "'");
}

// True when `json` holds `fragment` (python's json.dumps spacing, UTF-8).
::testing::AssertionResult has(const std::string& json, const std::string& fragment) {
    if (json.find(fragment) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "missing " << fragment << " in " << json.substr(0, 2000);
}

using testing::error_of;

class SheetTest : public ::testing::Test {
  protected:
    void TearDown() override { table::Table::close_all(); }
    testing::TempFolder folder_{"sheet"};
    stdfs::path dir_ = folder_.path();
};

TEST_F(SheetTest, WrittenCellsReadBackByXlrdAndOurReader) {
    XlsWriter w(tis("ข้อมูลบำนาญ"));
    w.set_text(0, 0, tis("ชื่อ นามสกุล"));
    w.set_text(0, 1, "MONEY");
    w.set_text(1, 0, tis("นายสมชาย  ใจดี"));
    w.set_scaled(1, 1, 123450, 2);        // 1,234.50 shown with two decimals
    w.set_number(1, 2, 3101700123456.0);  // beyond 30 bits: a NUMBER record
    w.set_number(1, 3, -7);               // an RK record
    w.set_scaled(2, 1, -5, 2);
    w.set_number(2, 2, 12.5);
    w.set_text(2, 3, "");
    w.set_text(3, 3, "old");
    w.set_text(3, 3, "new");           // the last write wins
    w.set_text(2, 0, tis("ลำดับหลัง"));  // written after row 3 was begun
    w.set_column_width(0, 12);
    w.set_column_width(1, 28);
    w.set_font_color(1, 0, 0x0000FF);  // blue: in the standard palette
    w.set_font_color(1, 1, 0x123456);  // not in it: a palette entry of its own
    w.set_font_color(4, 4, 0x123456);  // an empty coloured cell
    const stdfs::path file = dir_ / "out.xls";
    w.save(file);

    const std::string json = xlrd_dump(file);
    EXPECT_TRUE(has(json, R"("sheets": 1, "name": "ข้อมูลบำนาญ", "nrows": 5, "ncols": 5)"));
    EXPECT_TRUE(has(json, R"(["ชื่อ นามสกุล", "MONEY", null, null, null])"));
    EXPECT_TRUE(has(json, R"(["นายสมชาย  ใจดี", 1234.5, 3101700123456.0, -7.0, null])"));
    EXPECT_TRUE(has(json, R"(["ลำดับหลัง", -0.05, 12.5, null, null])"));
    EXPECT_TRUE(has(json, R"([null, null, null, "new", null])"));
    EXPECT_TRUE(has(json, R"("widths": {"0": 3072, "1": 7168})"));
    EXPECT_TRUE(has(json, R"("colours": {"1,0": "#0000ff", "1,1": "#123456", "4,4": "#123456"})"));
    EXPECT_TRUE(has(json, R"("1,1": "0.00")"));
    EXPECT_TRUE(has(json, R"("1,2": "General")"));

    const auto rows = read_first_sheet(file);
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(rows[1].size(), 5u);
    EXPECT_EQ(rows[1][0].text, tis("นายสมชาย  ใจดี"));
    EXPECT_EQ(rows[1][1].number, 1234.5);
    EXPECT_EQ(rows[1][2].number, 3101700123456.0);
    EXPECT_EQ(rows[1][3].number, -7);
    EXPECT_EQ(rows[2][1].number, -0.05);
    EXPECT_EQ(rows[3][3].text, "new");
    EXPECT_EQ(rows[4][4].kind, Cell::Empty);
}

TEST_F(SheetTest, SharedStringsLongerThanOneRecordContinue) {
    // Thai (16-bit) and Latin (8-bit) strings of many lengths, so that record boundaries fall
    // before string headers, inside characters of both widths, and at exact ends.
    XlsWriter w("sst");
    std::vector<std::string> texts;
    for (int i = 0; i < 1500; ++i) {
        std::string t = std::to_string(i) + (i % 2 ? tis("ข้าราชการบำนาญ") : std::string("pension"));
        t += std::string(static_cast<std::size_t>(i % 97), i % 3 ? 'x' : '\xA1');
        texts.push_back(t);
        w.set_text(static_cast<std::uint32_t>(i), 0, t);
    }
    w.set_text(1500, 0, "");
    w.set_text(1501, 0, std::string(9000, 'L'));  // one string longer than a record
    texts.push_back("");
    texts.push_back(std::string(9000, 'L'));
    const stdfs::path file = dir_ / "sst.xls";
    w.save(file);
    const std::string bytes = slurp(file);
    ASSERT_NE(bytes.find(std::string("\x3C\x00", 2)), std::string::npos);

    const auto rows = read_first_sheet(file);
    ASSERT_EQ(rows.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(rows[i][0].text, texts[i]) << i;

    const std::string json = xlrd_dump(file);
    for (std::size_t i = 0; i < texts.size(); i += 37)
        EXPECT_TRUE(has(json, "[\"" + cp874::to_utf8(texts[i]) + "\"]")) << i;
    EXPECT_TRUE(has(json, "[\"" + std::string(9000, 'L') + "\"]"));
}

TEST_F(SheetTest, FullSheetNeedsDifatSectorsAndStillReads) {
    XlsWriter w = samples::full_sheet();
    EXPECT_EQ(error_of([&] { w.set_text(max_row + 1, 0, "x"); }).kind(), ErrorKind::Invalid);
    EXPECT_EQ(error_of([&] { w.set_number(0, max_col + 1, 1); }).kind(), ErrorKind::Invalid);
    const stdfs::path file = dir_ / "big.xls";
    w.save(file);
    const std::string bytes = slurp(file);
    EXPECT_GT(u32(bytes, 44), 109u) << "FAT sectors";
    EXPECT_GT(u32(bytes, 72), 0u) << "DIFAT sectors";

    const auto rows = read_first_sheet(file);
    ASSERT_EQ(rows.size(), 65536u);
    EXPECT_EQ(rows[65535][0].text, "P65535");
    EXPECT_EQ(rows[65535][2].number, 6619035 / 100.0);
    EXPECT_EQ(rows[40000][4].text, tis("บำนาญปกติ ประจำเดือน40000"));
    EXPECT_EQ(rows[65535][5].number, 3101700065535.0);

    const std::string json = xlrd_dump(file);
    EXPECT_TRUE(has(json, R"("nrows": 65536, "ncols": 6)"));
    EXPECT_TRUE(has(
        json,
        R"(["P65535", "นาย535", 66190.35, 65535.0, "บำนาญปกติ ประจำเดือน65535", 3101700065535.0])"));
}

TEST_F(SheetTest, SmallWorkbookAndBadSheetNames) {
    // A sheet without cells is still a whole workbook.
    const stdfs::path file = dir_ / "empty.xls";
    XlsWriter("Sheet1").save(file);
    EXPECT_EQ(sniff(file), FileKind::Workbook);
    EXPECT_TRUE(read_first_sheet(file).empty());
    EXPECT_TRUE(has(xlrd_dump(file), R"("name": "Sheet1", "nrows": 0)"));

    for (std::string bad : {std::string(), std::string(32, 'a'), std::string("a/b"),
                            std::string("[x]"), std::string("'quoted'")})
        EXPECT_EQ(error_of([&] { XlsWriter w(bad); }).kind(), ErrorKind::Invalid) << bad;
    XlsWriter ok(std::string(31, 'a'));
}

TEST_F(SheetTest, SavingIsAtomic) {
    const stdfs::path file = dir_ / "out.xls";
    XlsWriter old_one("old");
    old_one.set_text(0, 0, "old");
    old_one.save(file);
    const std::string old_bytes = slurp(file);

    XlsWriter w("new");
    w.set_text(0, 0, "new");
    testing::FaultFileSystem faults;
    for (int step = 1;; ++step) {
        faults.fail_at(step);
        bool threw = false;
        {
            fs::ScopedFileSystem scoped(faults);
            try {
                w.save(file);
            } catch (const Error& e) {
                threw = true;
                EXPECT_EQ(e.kind(), ErrorKind::Io);
            }
        }
        const std::string now = slurp(file);
        if (!threw) {
            EXPECT_EQ(now, w.build());
            break;
        }
        EXPECT_TRUE(now == old_bytes || now == w.build()) << "step " << step;
        ASSERT_LT(step, 50);
    }
}

// The fixture from python3-xlwt: a heading row, then rows of sequence, name, amount and
// identification number in the forms the office's sheets use (see xls_probe.py).
class XlwtFixture : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        file_ = dir_ / "register.xls";
        run_checked(std::string(KELVARA_PYTHON) + " " + probe + " make '" + file_.string() + "'");
    }
    stdfs::path file_;
};

TEST_F(XlwtFixture, FirstSheetCells) {
    const auto rows = read_first_sheet(file_);
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][2].text, tis("จำนวนเงิน"));
    EXPECT_EQ(rows[1][0].kind, Cell::Number);
    EXPECT_EQ(rows[1][0].number, 1);
    EXPECT_EQ(rows[1][1].text, tis("นายสมชาย  ใจดี"));
    EXPECT_EQ(rows[1][3].number, 3101700123456.0);
    EXPECT_EQ(rows[2][2].kind, Cell::Text);
    EXPECT_EQ(rows[3][1].kind, Cell::Empty);
    for (const Cell& c : rows[4]) EXPECT_EQ(c.kind, Cell::Empty);
}

TEST_F(XlwtFixture, IntoTableByColumnPosition) {
    using table::Field;
    auto t = table::Table::create(
        dir_ / "tmpexcel.dbf",
        {Field::C("b_no", 5), Field::C("name", 40), Field::N("money", 12, 2), Field::C("pid", 13)});
    EXPECT_EQ(read_into_table(file_, t), 6u);
    ASSERT_EQ(t.rows().size(), 6u);
    struct Expect {
        const char* b_no;
        const char* name;
        std::int64_t money;
        const char* pid;
    };
    const Expect expect[] = {
        {"ลำดับ", "ชื่อ นามสกุล", 0, "เลขประจำตัว"},  // a heading: its amount reads as 0
        {"1", "นายสมชาย  ใจดี", 123450, "3101700123456"},
        {"2", "นางสาวสมหญิง รักไทย", 123450, "3101700123457"},
        {"3", "", -1200, "12"},
        {"", "", 0, ""},
        {"12.5", "ร้อยละ", 0, "0.1"},
    };
    for (std::size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(t.text(r, 0), tis(expect[r].b_no)) << r;
        EXPECT_EQ(t.text(r, 1), tis(expect[r].name)) << r;
        EXPECT_EQ(t.money(r, 2), expect[r].money) << r;
        EXPECT_EQ(t.text(r, 3), tis(expect[r].pid)) << r;
    }
}

TEST_F(XlwtFixture, ColumnsBeyondTheFieldsAreIgnored) {
    auto t = table::Table::create(dir_ / "two.dbf", {table::Field::C("opcode", 15)});
    EXPECT_EQ(read_into_table(file_, t), 6u);
    EXPECT_EQ(t.text(1, 0), "1");
}

// Builds a one-column workbook with xlwt from python literals.
stdfs::path xlwt_column(const stdfs::path& dir, const std::string& name,
                        const std::string& values) {
    const stdfs::path file = dir / name;
    const std::string script = (dir / (name + ".py")).string();
    write_bytes(script,
                "import xlwt\nb = xlwt.Workbook(encoding='utf-8')\ns = b.add_sheet('a')\n"
                "for r, v in enumerate([" +
                    values +
                    "]):\n"
                    "    [s.write(r, c, v) for c in (1, 2) if v is not None]\n"
                    "b.save('" +
                    file.string() + "')\n");
    run_checked(std::string(KELVARA_PYTHON) + " '" + script + "'");
    return file;
}

TEST_F(SheetTest, AmountsFromNumbersAndTexts) {
    // Column B into N fields of several decimals; each row one case.
    const stdfs::path file = xlwt_column(
        dir_, "amounts.xls",
        "1234.5, 0.285, 1.005, -12.5, 'x', '  1,234.56  ', '12.345', '-0.004', '.75', '1,2,3', "
        "'1,,2', '', None, 99999.994, 12.5");
    using table::Field;
    auto t = table::Table::create(
        dir_ / "amounts.dbf", {Field::C("a", 1), Field::N("two", 12, 2), Field::N("whole", 9, 0)});
    ASSERT_EQ(read_into_table(file, t), 15u);
    struct Expect {
        std::int64_t two;  // satang
        std::int64_t whole;
    };
    const Expect expect[] = {
        {123450, 1235}, {29, 0},    {101, 1}, {-1250, -13},      {0, 0},
        {123456, 1235}, {1235, 12}, {0, 0},   {75, 1},           {12300, 123},
        {0, 0},         {0, 0},     {0, 0},   {9999999, 100000}, {1250, 13},
    };
    for (std::size_t r = 0; r < 15; ++r) {
        EXPECT_EQ(t.scaled(r, 1, 2), expect[r].two) << "row " << r + 1;
        EXPECT_EQ(t.scaled(r, 2, 0), expect[r].whole) << "row " << r + 1;
    }
}

TEST(NumberText, NoExponentNoNeedlessDecimals) {
    const std::pair<double, const char*> cases[] = {
        {12, "12"},          {12.5, "12.5"}, {3101700123456.0, "3101700123456"}, {-0.25, "-0.25"},
        {0.1, "0.1"},        {-0.0, "0"},    {1e20, "100000000000000000000"},    {1234.5, "1234.5"},
        {1e-7, "0.0000001"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(number_text(value), text) << value;
}

TEST_F(SheetTest, BadValueAppendsNothing) {
    using table::Field;
    auto t = table::Table::create(dir_ / "t.dbf", {Field::C("a", 10), Field::N("money", 6, 2)});
    t.append_blank();  // a pending row of the caller's, which must survive
    t.set_text(0, 0, "mine");

    // A number too wide for N(6,2) in the fourth row.
    const stdfs::path wide = xlwt_column(dir_, "wide.xls", "1, 2, 999.99, 1000");
    Error e = error_of([&] { read_into_table(wide, t); });
    EXPECT_EQ(e.kind(), ErrorKind::TooWide);
    EXPECT_NE(e.message().find("แถว 4 คอลัมน์ B"), std::string::npos) << e.message();
    EXPECT_EQ(t.rows().size(), 1u);
    EXPECT_EQ(t.text(0, 0), "mine");

    // Text that code page 874 cannot hold, in the third row.
    const stdfs::path han = xlwt_column(dir_, "han.xls", "'ok', 'ok', 'abc\u6f22'");
    auto u = table::Table::create(dir_ / "u.dbf", {Field::C("a", 10), Field::C("b", 10)});
    e = error_of([&] { read_into_table(han, u); });
    EXPECT_EQ(e.kind(), ErrorKind::Encoding);
    EXPECT_NE(e.message().find("แถว 3 คอลัมน์ B"), std::string::npos) << e.message();
    EXPECT_EQ(u.rows().size(), 0u);
    EXPECT_FALSE(u.has_pending());
    e = error_of([&] { read_first_sheet(han); });
    EXPECT_EQ(e.kind(), ErrorKind::Encoding);

    // The same cell in a column the table does not take is no error.
    auto one = table::Table::create(dir_ / "one.dbf", {Field::C("a", 10)});
    EXPECT_EQ(read_into_table(han, one), 3u);

    // A date field takes nothing from a sheet.
    auto d = table::Table::create(dir_ / "d.dbf", {Field::C("a", 1), Field::D("born")});
    EXPECT_EQ(error_of([&] { read_into_table(han, d); }).kind(), ErrorKind::Layout);
    EXPECT_EQ(d.rows().size(), 0u);
}

TEST_F(SheetTest, FilesThatAreNoWorkbook) {
    const std::string utf16_html("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14);
    struct Case {
        const char* name;
        std::string bytes;
        FileKind kind;
        const char* says;  // a part of the message
    };
    const Case cases[] = {
        {"empty.xls", "", FileKind::Empty, "ว่างเปล่า"},
        {"page.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>", FileKind::Html,
         "HTML"},
        {"bom.xls", "\xEF\xBB\xBF \r\n\t<table><tr><td>1</td></tr></table>", FileKind::Html,
         "HTML"},
        {"utf16.xls", utf16_html, FileKind::Html, "HTML"},
        {"new.xls", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml",
         FileKind::Xlsx, ".xlsx"},
        {"csv.xls", "pcode,name,money\r\n3101700123456,abc,1234.50\r\n", FileKind::Text, "CSV"},
        {"pnsr.xls", tis("PNSR ทะเบียนจ่ายตรง\r\n00001 นาย ก\r\n"), FileKind::Text, "ข้อความ"},
        {"bin.xls", std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8), FileKind::Other,
         "ไม่ใช่แฟ้ม Excel"},
    };
    for (const Case& c : cases) {
        const stdfs::path file = dir_ / c.name;
        write_bytes(file, c.bytes);
        EXPECT_EQ(sniff(file), c.kind) << c.name;
        Error e = error_of([&] { read_first_sheet(file); });
        EXPECT_EQ(e.kind(), ErrorKind::Layout) << c.name;
        EXPECT_NE(e.message().find(c.says), std::string::npos) << c.name << ": " << e.message();
        EXPECT_EQ(e.file(), file);
    }

    EXPECT_EQ(error_of([&] { sniff(dir_ / "missing.xls"); }).kind(), ErrorKind::NotFound);
    EXPECT_EQ(error_of([&] { read_first_sheet(dir_ / "missing.xls"); }).kind(),
              ErrorKind::NotFound);

    // A compound file whose insides are damaged is refused, in Thai.
    XlsWriter w("a");
    w.set_text(0, 0, "x");
    std::string bytes = w.build();
    for (std::size_t i = 76; i < 512; ++i) bytes[i] = '\x07';  // the FAT locations
    const stdfs::path broken = dir_ / "broken.xls";
    write_bytes(broken, bytes);
    EXPECT_EQ(sniff(broken), FileKind::Workbook);
    Error e = error_of([&] { read_first_sheet(broken); });
    EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    EXPECT_NE(e.message().find("เสียหาย"), std::string::npos) << e.message();
}

TEST_F(SheetTest, TableWrittenWithFieldNamesFirst) {
    using table::Field;
    auto t = table::Table::create(
        dir_ / "item.dbf", {Field::C("pcode", 13), Field::C("name", 40), Field::N("money", 12, 2),
                            Field::N("cnt", 3, 0), Field::D("paid"), Field::L("ok")});
    const struct {
        const char* pcode;
        const char* name;
        std::int64_t money;
        std::int64_t cnt;
        Date paid;
        bool ok;
    } rows[] = {
        {"3101700123456", "นายสมชาย  ใจดี", 123450, 3, {2016, 2, 2}, true},
        {"gone", "deleted row", 1, 1, {}, false},
        {"0001", "", -5, 0, {}, false},
    };
    for (const auto& r : rows) {
        auto id = t.append_blank();
        t.set_text(id, 0, r.pcode);
        t.set_text(id, 1, tis(r.name));
        t.set_money(id, 2, r.money);
        t.set_scaled(id, 3, r.cnt, 0);
        t.set_date(id, 4, r.paid);
        t.set_logical(id, 5, r.ok);
    }
    t.delete_row(1);
    t.save();

    const stdfs::path all = dir_ / "all.xls";
    write_table(all, t);
    std::string json = xlrd_dump(all);
    EXPECT_TRUE(has(json, R"("name": "item", "nrows": 3, "ncols": 6)"));
    EXPECT_TRUE(has(json, R"(["PCODE", "NAME", "MONEY", "CNT", "PAID", "OK"])"));
    EXPECT_TRUE(has(json, R"(["3101700123456", "นายสมชาย  ใจดี", 1234.5, 3.0, "02/02/2559", "T"])"));
    EXPECT_TRUE(has(json, R"(["0001", null, -0.05, 0.0, null, "F"])"));
    EXPECT_TRUE(has(json, R"("1,2": "0.00")"));
    EXPECT_TRUE(has(json, R"("1,3": "0")"));

    const stdfs::path some = dir_ / "some.xls";
    write_table(some, t, {"money", "PCODE"}, tis("รายการ"));
    json = xlrd_dump(some);
    EXPECT_TRUE(has(json, R"("name": "รายการ", "nrows": 3, "ncols": 2)"));
    EXPECT_TRUE(has(json, R"([["MONEY", "PCODE"], [1234.5, "3101700123456"], [-0.05, "0001"]])"));

    EXPECT_EQ(error_of([&] { write_table(dir_ / "x.xls", t, {"nosuch"}); }).kind(),
              ErrorKind::NotFound);
    EXPECT_FALSE(stdfs::exists(dir_ / "x.xls"));
}

TEST_F(SheetTest, TableOverTheRowLimitIsRefusedAndNothingWritten) {
    auto t = table::Table::create(dir_ / "many.dbf", {table::Field::N("n", 6, 0)});
    for (std::uint32_t i = 0; i < max_row; ++i) t.append_blank();
    const stdfs::path file = dir_ / "many.xls";
    write_table(file, t);  // exactly 65,535 rows fit beneath the names
    EXPECT_EQ(read_first_sheet(file).size(), 65536u);

    write_bytes(file, "keep");
    t.append_blank();
    Error e = error_of([&] { write_table(file, t); });
    EXPECT_EQ(e.kind(), ErrorKind::Invalid);
    EXPECT_NE(e.message().find("65,535"), std::string::npos) << e.message();
    EXPECT_EQ(slurp(file), "keep");
}

}  // namespace
}  // namespace kelvara::sheet
