// The payment register readings: the cleaning of a register print, the single-line and multi-line
// text readings, the workbook reading, the amount texts, UTF-8 registers and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "register/reading.h"
#include "register_root.h"
#include "support/child_peak.h"
#include "support/rename_count.h"

namespace kelvara::registers {
namespace {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

// The TmpFox rows, whole, as the tests compare them: the texts in UTF-8, each followed by "|"
// (seq_id, pcode, person_id, name, fname, lname, bcode, btype, bankid), then every amount that is
// not zero as "field=amount", so that a row compares equal only when every field is as expected.
std::vector<std::string> fox_rows(const Table& t) {
    std::vector<std::string> out;
    for (RowId r : t.rows()) {
        std::string row;
        for (const char* n :
             {"seq_id", "pcode", "person_id", "name", "fname", "lname", "bcode", "btype", "bankid"})
            row += cp874::to_utf8(t.text(r, n)) + "|";
        for (const char* n : {"d01", "d02", "d03", "d04", "d05", "d06", "d07", "p01", "p02", "p03",
                              "p04", "debit", "credit", "balance"})
            if (const money::Satang v = t.money(r, n); v != 0)
                row += std::string(n) + "=" + money::format_plain(v) + " ";
        row.pop_back();
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> tmp_rows(const Table& t) {
    std::vector<std::string> out;
    for (RowId r : t.rows()) out.push_back(cp874::to_utf8(t.text(r, "tmp")));
    return out;
}

std::string bytes_of(const stdfs::path& p) { return fs::real().read_file(p); }

class Reading : public testing::RegisterRoot {
  protected:
    // Receive and Check, as the screen runs them.
    CheckResult receive_and_check(const stdfs::path& file, bool text) {
        Table excel = text ? receive_text(file) : receive_workbook(file);
        CheckResult r = check(excel);
        excel.close();
        return r;
    }
};

// A register print in the single-line form: headings, a row before person 1, continuation rows,
// thousands separators, a page number and the footer.
const std::vector<std::string> kSingleLine = {
    "PNSR                                   ทะเบียนจ่ายตรง",
    "วันที่พิมพ์ 15/03/2569",
    "2 3100000000099 นายก่อน หนึ่ง  006-9999999999  100.00  0.00  0.00  0.00  0.00  0.00  0.00  "
    "0.00  0.00  0.00  100.00  0.00",
    "1 3100100000011 นายสมชาย ใจดี  006-1234567890  28,500.00  0.00  7,125.00  0.00  500.00  "
    "0.00  0.00  350.00  0.00  1,500.00  34,275.00  0.00",
    "2 3100100000022 นาง สมศรี มีสุข  006-2345678901  19,200.00  1,200.00  4,800.00  0.00  0.00  "
    "0.00  0.00  0.00  0.00  0.00  24,850.00",
    "      350.00",
    "      200.00",
    "3 3100100000033 น.ส.บุญมี ศรีสวัสดิ์  030-020012345678  100.000.00  0.00  0.00  0.00  0.00  "
    "-50.00  10.00  0.00  0.00  40.00  0.00",
    "      10,000.00",
    "4 3100100000044 นายประเสริฐ วงศ์ไทย  006-3456789012  1,000.00  0.00  0.00  0.00  0.00  0.00  "
    "0.00  0.00  0.00  0.00  999.00  0.00",
    "หน้า 1",
    "สำนักงานเขตพื้นที่การศึกษาตัวอย่าง",
};

TEST_F(Reading, CleaningOfARegisterPrintDeletesHeadingsFooterTotalsAndBlankRows) {
    const std::string long_row(200, '9');
    std::vector<std::string> lines = {
        "PNSR   ทะเบียนจ่ายตรง",
        "หน่วยงาน สพป.ตัวอย่าง",
        "  ลำดับ  เลขประจำตัว",  // a heading that starts with a blank stays
        "1 3100100000011 นายสมชาย ใจดี  006-1234567890  28,500.00  0.00",
        "หน้า 3",
        "หน้าที่ราชการ",
        "รวม 1,100.00",
        "รวมใจ",
        "",
        "     ",
        "บำนาญพิเศษ  สปช25%",
        "ท้ายหน้า สำนักงานตัวอย่าง",
        long_row,
        "ภาษี",
        "ท้ายหน้า สำนักงานตัวอย่าง",
    };
    Table t = receive_text(write_cp874("print.txt", lines));
    EXPECT_EQ(tmp_rows(t), (std::vector<std::string>{
                               "  ลำดับ  เลขประจำตัว",
                               "1 3100100000011 นายสมชาย ใจดี  006-1234567890  28500.00  0.00",
                               "หน้าที่ราชการ", "รวมใจ", std::string(180, '9')}));
    t.close();

    // Without a row beginning with "PNSR" nothing is deleted and the commas stay.
    lines.erase(lines.begin());
    t = receive_text(write_cp874("plain.txt", lines));
    std::vector<std::string> rows = tmp_rows(t);
    ASSERT_EQ(rows.size(), lines.size());
    EXPECT_EQ(rows[3], lines[3]);
    EXPECT_EQ(rows[5], "รวม 1,100.00");
}

TEST_F(Reading, SingleLineReadingFindsPersonsByTheirSequenceAndCutsTheAmounts) {
    CheckResult r = receive_and_check(write_cp874("single.txt", kSingleLine), true);
    EXPECT_TRUE(r.text_reading);
    // The row "2 ..." before person 1 is no person row. Person 2 takes P04 from the continuation
    // row and ignores the second such row; its title, standing apart from the given name, is
    // joined by the second run of the name splitting. Person 3: "100.000.00" is D01 100.00 and
    // D02 0.00, a minus is honoured, and 10000.00 leaves P04 alone.
    EXPECT_EQ(
        fox_rows(r.tmpfox),
        (std::vector<std::string>{
            "00001|3100100000011|3100100000011|นายสมชาย  ใจดี|สมชาย|ใจดี|006||1234567890|"
            "d01=28500.00 d03=7125.00 d05=500.00 p01=350.00 p03=1500.00 "
            "debit=36125.00 credit=1850.00 balance=34275.00",
            "00002|3100100000022|3100100000022|นางสมศรี  มีสุข|สมศรี|มีสุข|006||2345678901|"
            "d01=19200.00 d02=1200.00 d03=4800.00 p04=350.00 "
            "debit=25200.00 credit=350.00 balance=24850.00",
            "00003|3100100000033|3100100000033|นางสาวบุญมี  ศรีสวัสดิ์|บุญมี|ศรีสวัสดิ์|030||020012345678|"
            "d01=100.00 d07=-50.00 p01=10.00 debit=50.00 credit=10.00 "
            "balance=40.00",
            "00004|3100100000044|3100100000044|นายประเสริฐ  วงศ์ไทย|ประเสริฐ|วงศ์ไทย|006||3456789012|"
            "d01=1000.00 debit=1000.00 balance=999.00",
        }));

    // 1000.00 against a net amount of 999.00: the one incomplete record.
    EXPECT_EQ(r.incomplete, 1u);
    EXPECT_TRUE(is_incomplete(r.tmpfox, r.tmpfox.rows()[3]));
}

TEST_F(Reading, UTF8RegistersWithAndWithoutBomReadAsTheCp874One) {
    const std::vector<std::string> cp874_rows =
        fox_rows(receive_and_check(write_cp874("a.txt", kSingleLine), true).tmpfox);
    table::Table::close_all();
    for (bool bom : {true, false}) {
        SCOPED_TRACE(bom);
        CheckResult r = receive_and_check(write_utf8("u.txt", kSingleLine, bom), true);
        EXPECT_EQ(fox_rows(r.tmpfox), cp874_rows);
        table::Table::close_all();
    }
}

TEST_F(Reading, RefusedFilesLeaveTheWorkingTableAsItWas) {
    Table t = receive_text(write_cp874("good.txt", kSingleLine));
    t.close();
    const std::string before = bytes_of(tmpexcel_file());

    struct Case {
        const char* what;
        stdfs::path file;
        bool text;
        ErrorKind kind;
    };
    const std::string html = "<html><body><table><tr><td>1</td></tr></table></body></html>";
    const std::vector<Case> cases = {
        {"missing", file("none.txt"), true, ErrorKind::NotFound},
        {"empty", write_bytes("empty.txt", ""), true, ErrorKind::Layout},
        {"binary as text", write_bytes("bin.txt", std::string("\x01\x02\x03\x00", 4)), true,
         ErrorKind::Layout},
        {"not CP874",
         write_bytes("han.txt",
                     "\xEF\xBB\xBF"
                     "1 \xE4\xB8\xAD\n"),
         true, ErrorKind::Encoding},
        {"HTML saved as xls", write_bytes("page.xls", html), false, ErrorKind::Layout},
        {"text as workbook", write_cp874("reg.xls", kSingleLine), false, ErrorKind::Layout},
        {"few columns", write_xls("few.xls", R"([["1", "3100100000011", "x", 1, 2]])"), false,
         ErrorKind::Layout},
        {"no identification number",
         write_xls("noid.xls", R"([[1, "ABC", "x", null, null, null, "006-1", null, 100,
           0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 100, 0]])"),
         false, ErrorKind::Layout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Table x = c.text ? receive_text(c.file) : receive_workbook(c.file);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message();
            EXPECT_FALSE(e.message().empty());
        }
        EXPECT_EQ(bytes_of(tmpexcel_file()), before);
    }
}

TEST_F(Reading, TheSeventyCharacterRuleChoosesTheReading) {
    // A multi-line register for one person after a note row of 70 or 71 characters (trimmed).
    auto reg = [](std::size_t note) {
        std::vector<std::string> l = {"   " + std::string(note, 'x') + "   ", "1", "3100100000011",
                                      "นายสมชาย ใจดี", "100.00"};
        for (int i = 0; i < 9; ++i) l.push_back("0.00");
        l.push_back("100.00");
        l.push_back("006-1234567890");
        return l;
    };
    CheckResult r = receive_and_check(write_cp874("m70.txt", reg(70)), true);
    EXPECT_EQ(fox_rows(r.tmpfox),
              (std::vector<std::string>{
                  "00001|3100100000011|3100100000011|นายสมชาย  ใจดี|สมชาย|ใจดี|006||1234567890|"
                  "d01=100.00 debit=100.00 balance=100.00",
              }));
    table::Table::close_all();
    delete_working_tables();

    // 71 characters: the single-line reading, which finds no person row here.
    Table excel = receive_text(write_cp874("m71.txt", reg(71)));
    try {
        check(excel);
        ADD_FAILURE() << "a reading without any person was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Layout);
    }
    EXPECT_FALSE(stdfs::exists(tmpfox_file()));
    EXPECT_TRUE(excel.valid());
}

TEST_F(Reading, MultiLineReadingNumbersTheRowsOfEachPerson) {
    auto zeros = [](std::vector<std::string>& l, int n) {
        for (int i = 0; i < n; ++i) l.push_back("0.00");
    };
    std::vector<std::string> l = {"1", "3100100000011", "นายสมชาย ใจดี", "100.00"};
    zeros(l, 6);  // D02 .. D07
    l.insert(l.end(), {"10.00", "0.00", "0.00", "80.00", "006-1234567890", "10.00",
                       "999.00"});  // P01 .. P03, net, bank, P04, a 16th row
    l.insert(l.end(), {"002", "3100100000022", "นางสมศรี มีสุข", "200.00"});
    zeros(l, 9);  // D02 .. P03
    l.insert(l.end(), {"200.00", "006-2345678901",
                       "3.00",          // P04, not person 3
                       "0000000003"});  // ten characters: no opening row
    l.insert(l.end(), {"3", "3100100000033", "นางสาวบุญมี ศรีสวัสดิ์", "300.00"});
    zeros(l, 9);
    l.insert(l.end(), {"300.00", "030-020012345678", "25.00"});

    Table excel = receive_text(write_cp874("multi.txt", l));
    CheckResult r = check(excel);
    // The second person is not the last: incomplete through its P04 alone, left as read. The
    // last person's line taken as its P04 is dropped.
    EXPECT_EQ(
        fox_rows(r.tmpfox),
        (std::vector<std::string>{
            "00001|3100100000011|3100100000011|นายสมชาย  ใจดี|สมชาย|ใจดี|006||1234567890|"
            "d01=100.00 p01=10.00 p04=10.00 debit=100.00 credit=20.00 "
            "balance=80.00",
            "00002|3100100000022|3100100000022|นางสมศรี  มีสุข|สมศรี|มีสุข|006||2345678901|"
            "d01=200.00 p04=3.00 debit=200.00 credit=3.00 balance=200.00",
            "00003|3100100000033|3100100000033|นางสาวบุญมี  ศรีสวัสดิ์|บุญมี|ศรีสวัสดิ์|030||020012345678|"
            "d01=300.00 debit=300.00 balance=300.00",
        }));
    EXPECT_EQ(r.incomplete, 1u);

    // TmpExcel is left numbered, without the two 16th rows.
    ASSERT_TRUE(excel.has_field("seq_no"));
    EXPECT_EQ(excel.rows().size(), l.size() - 2);
    RowId last = excel.rows().back();
    EXPECT_EQ(excel.text(last, "seq_id"), "00003");
    EXPECT_EQ(excel.text(last, "seq_no"), "15");
    r.tmpfox.close();
    excel.close();

    // Person 2's opening row run together with the row after it: person 3 opens where person 2
    // should, and the reading is refused rather than dropping persons 2 and 3.
    std::vector<std::string> joined = l;
    const auto two = std::find(joined.begin(), joined.end(), "002");
    *two += *(two + 1);
    joined.erase(two + 1);
    excel = receive_text(write_cp874("joined.txt", joined));
    try {
        check(excel);
        ADD_FAILURE() << "a lost opening row was not refused";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("ไม่พบลำดับที่ 2"), std::string::npos) << e.message();
    }
}

// Person rows that cannot be read: each is refused with a message naming what is wrong, and the
// TmpFox of the earlier reading stays byte for byte.
TEST_F(Reading, APersonRowThatCannotBeReadIsRefusedAndTmpFoxKept) {
    Table excel = receive_text(write_cp874("a.txt", kSingleLine));
    CheckResult first = check(excel);
    first.tmpfox.close();
    excel.close();
    const std::string fox_before = bytes_of(tmpfox_file());

    struct Case {
        const char* row;  // replaces person 1
        ErrorKind kind;
        const char* says;
    };
    const Case cases[] = {
        {"1 3100100000011 นายสมชาย ใจดี  006-1234567890  28,500.00  0.0O  7,125.00  0.00  "
         "500.00  0.00  0.00  350.00  0.00  1,500.00  34,275.00  0.00",
         ErrorKind::Invalid, "0.0O"},
        // No dash anywhere: no account to cut the amounts from (once an internal error).
        {"1 3100100000011 นายสมชาย ใจดี  0061234567890  28,500.00  0.00  7,125.00  0.00  500.00",
         ErrorKind::Invalid, "ลำดับที่ 1"},
        {"1 3100100000011 นายสมชาย ใจดี  006-1234567890  92233720368547758.07  0.00",
         ErrorKind::TooWide, "ลำดับที่ 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> bad = kSingleLine;
        bad[3] = c.row;
        excel = receive_text(write_cp874("bad.txt", bad));
        try {
            check(excel);
            ADD_FAILURE() << "not refused: " << c.row;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.row;
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
        EXPECT_EQ(bytes_of(tmpfox_file()), fox_before) << c.row;
        EXPECT_TRUE(excel.valid());
        excel.close();
    }
}

// A register print of eight persons as the website prints it: headings on each page of three,
// one line per person (P04 on a line of its own for some), page numbers, the footer, and the
// totals row with the number of persons and the twelve amount totals.
std::string eight_person_print(const std::string& eol, const std::string& totals_row = "") {
    struct P {
        std::vector<money::Satang> amounts;  // D01 .. D07, P01 .. P03; the net amount computed
        money::Satang p04;
        bool p04_below;
    };
    const std::vector<P> persons = {
        {{2850000, 0, 712500, 0, 50000, 0, 0, 35000, 0, 150000}, 0, false},
        {{1920000, 120000, 480000, 0, 0, 0, 0, 0, 0, 0}, 35000, true},
        {{1575050, 0, 0, 250000, 0, 0, 0, 0, 1200, 0}, 0, false},
        {{3210000, 0, 802500, 0, 0, 0, 1500000, 120000, 0, 500000}, 0, false},
        {{1288000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 50000, true},
        {{2400000, 0, 600000, 0, 0, 0, 0, 24000, 0, 0}, 0, false},
        {{990000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10000, true},
        {{1000000, 0, 250000, 0, 0, 0, 0, 5000, 0, 0}, 2500, false},
    };
    const std::string heading = "PNSR      ทะเบียนจ่ายตรง" + eol + "หน่วยงาน สพป.ตัวอย่าง" + eol +
                                "ลำดับ  เลขประจำตัว  ชื่อ-นามสกุล  บัญชีธนาคาร" + eol;
    const std::string footer = "สำนักงานเขตพื้นที่การศึกษาตัวอย่าง";
    std::string out;
    std::vector<money::Satang> totals(12, 0);
    for (std::size_t i = 0; i < persons.size(); ++i) {
        if (i % 3 == 0) {
            if (i > 0) out += "หน้า " + std::to_string(i / 3) + eol + footer + eol;
            out += heading;
        }
        const P& p = persons[i];
        money::Satang balance = -p.p04;
        for (std::size_t k = 0; k < 10; ++k) balance += k < 7 ? p.amounts[k] : -p.amounts[k];
        std::string line = std::to_string(i + 1) + " 31001000000" + std::to_string(10 + i) +
                           " นายทดสอบ คนที่" + std::to_string(i + 1) + "  006-12345678" +
                           std::to_string(10 + i);
        for (std::size_t k = 0; k < 10; ++k) {
            line += "  " + money::format(p.amounts[k]);
            totals[k] += p.amounts[k];
        }
        line += "  " + money::format(balance);
        totals[10] += balance;
        totals[11] += p.p04;
        if (!p.p04_below) line += "  " + money::format(p.p04);
        out += line + eol;
        if (p.p04_below) out += "      " + money::format(p.p04) + eol;
    }
    std::string total = "รวม 8 ราย";
    for (money::Satang a : totals) total += "  " + money::format(a);
    out += (totals_row.empty() ? total : totals_row) + eol;
    out += "หน้า 3" + eol + footer + eol;
    return cp874::tis(out);
}

TEST_F(Reading, LineEndsOfEveryKindReadAlike) {
    const std::vector<std::string> want = fox_rows(
        receive_and_check(write_bytes("crlf.txt", eight_person_print("\r\n")), true).tmpfox);
    ASSERT_EQ(want.size(), 8u);
    table::Table::close_all();
    // LF alone, CR alone, and the three in turn within one file.
    std::string mixed;
    int k = 0;
    for (char c : eight_person_print("\n")) {
        if (c != '\n') {
            mixed += c;
            continue;
        }
        const char* ends[] = {"\r\n", "\n", "\r"};
        mixed += ends[k++ % 3];
    }
    for (const std::string& bytes : {eight_person_print("\n"), eight_person_print("\r"), mixed}) {
        EXPECT_EQ(fox_rows(receive_and_check(write_bytes("eol.txt", bytes), true).tmpfox), want);
        table::Table::close_all();
    }
}

// One line end lost anywhere in the register: the reading brings exactly the register's persons
// or is refused, never fewer persons with success.
TEST_F(Reading, ALostLineEndNeverDropsAPersonQuietly) {
    for (const std::string eol : {"\n", "\r\n"}) {
        const std::string print = eight_person_print(eol);
        const std::vector<std::string> want =
            fox_rows(receive_and_check(write_bytes("reg.txt", print), true).tmpfox);
        table::Table::close_all();
        std::size_t refused = 0, runs = 0;
        for (std::size_t at = print.find(eol); at != std::string::npos;
             at = print.find(eol, at + 1)) {
            SCOPED_TRACE(at);
            std::string damaged = print;
            damaged.erase(at, eol.size());
            ++runs;
            try {
                EXPECT_EQ(fox_rows(receive_and_check(write_bytes("cut.txt", damaged), true).tmpfox),
                          want);
            } catch (const Error& e) {
                ++refused;
                EXPECT_FALSE(e.message().empty());
            }
            table::Table::close_all();
        }
        EXPECT_GT(runs, 25u);
        EXPECT_GT(refused, 0u);
    }
}

TEST_F(Reading, ARegisterThatDisagreesWithItsTotalsIsRefusedNamingTheDifference) {
    Table t = receive_text(write_bytes("good.txt", eight_person_print("\r\n")));
    t.close();
    const std::string before = bytes_of(tmpexcel_file());
    struct Case {
        std::string what, bytes, says;
    };
    std::string print = cp874::to_utf8(eight_person_print("\n"));
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = print;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        return cp874::tis(s);
    };
    const std::string p5 = "5 3100100000014";
    const std::size_t p5_at = print.find(p5);
    std::string without_5 = print;
    without_5.erase(p5_at, print.find("\n", print.find("\n", p5_at) + 1) + 1 - p5_at);
    std::string twice_4 = print;
    const std::size_t p4_at = print.find("4 3100100000013");
    twice_4.insert(p4_at, print.substr(p4_at, print.find("\n", p4_at) + 1 - p4_at));
    const std::vector<Case> cases = {
        {"count", replaced("รวม 8 ราย", "รวม 9 ราย"), "อ่านได้ 8 ราย แต่ทะเบียนระบุ 9 ราย"},
        {"amount", replaced("รวม 8 ราย  152,330.50", "รวม 8 ราย  152,330.51"),
         "ยอดรวมบำนาญ ที่อ่านได้ 152,330.50 บาท แต่ทะเบียนระบุ 152,330.51 บาท"},
        {"gap", cp874::tis(without_5), "ไม่พบลำดับที่ 5"},
        {"repeat", cp874::tis(twice_4), "ผู้รับลำดับที่ 4 ซ้ำ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Table x = receive_and_check(write_bytes("bad.txt", c.bytes), true).tmpfox;
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
        table::Table::close_all();
        EXPECT_EQ(bytes_of(tmpexcel_file()), before);
    }
}

TEST_F(Reading, AControlByteInANameIsRefusedNamingThePerson) {
    std::string print = eight_person_print("\r\n");
    print.insert(print.find(cp874::tis("คนที่7")), 1, '\0');  // far past the bytes sniff looks at
    Table excel = receive_text(write_bytes("control_byte.txt", print));
    try {
        check(excel);
        ADD_FAILURE() << "a NUL in a name was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        EXPECT_NE(e.message().find("ชื่อของผู้รับลำดับที่ 7"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("0x00"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(stdfs::exists(tmpfox_file()));
}

// A text file of ten million empty lines (10 MB) is refused before its rows cost memory, within
// the 300 MB that any file from outside may take.
TEST_F(Reading, AHugeTextFileIsRefusedWithinBoundedMemory) {
    KELVARA_SKIP_WITHOUT_FORK();
#ifndef _WIN32
    const stdfs::path file = write_bytes("lines.txt", std::string(10'000'000, '\n'));
    const auto [status, peak_mb] = testing::in_child([&] { receive_text(file); });
    EXPECT_EQ(status, 1);
    EXPECT_LT(peak_mb, 300);
#endif
}

// A workbook row: A b_no, B pcode, C..F the name cells, G H the account cells, then cells by
// column index (I is 8 .. AE is 30).
std::string xls_row(const std::string& b_no, const std::string& pcode,
                    std::vector<std::string> names, std::vector<std::string> bank,
                    std::map<int, double> amounts) {
    std::vector<std::string> cells(31, "null");
    cells[0] = b_no;
    cells[1] = pcode;
    for (std::size_t i = 0; i < names.size(); ++i) cells[2 + i] = "\"" + names[i] + "\"";
    for (std::size_t i = 0; i < bank.size(); ++i) cells[6 + i] = "\"" + bank[i] + "\"";
    for (auto [col, v] : amounts) {
        std::ostringstream s;
        s << v;
        cells[static_cast<std::size_t>(col)] = s.str();
    }
    std::string out = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out + "]";
}

TEST_F(Reading, WorkbookReadingSumsCellsJoinsNamesAndCarriesContinuationRows) {
    constexpr int I = 8, J = 9, X = 23, AB = 27, AD = 29, AE = 30;
    std::string heading = "[\"ลำดับ\",\"เลขประจำตัว\",\"ชื่อ\"]";
    std::vector<std::string> rows = {
        heading,
        "[]",
        xls_row("1", "\"3100100000011\"", {"นาย", " สมชาย ใจดี "}, {"006-1234", "567890"},
                {{I, 1000}, {J, 500.5}, {X, 100}, {AD, 1000}, {AE, 400.5}}),
        xls_row("\"2\"", "3100100000022", {"นางสมศรี", "มีสุข"}, {"030-5555555555"},
                {{I, 800}, {AD, 800}}),
        xls_row("12", "\"3100100000033\"", {"นายประเสริฐ", "วงศ์ไทย"}, {"999-1112223334"},
                {{I, 2000}, {AB, 100}, {AD, 1400}}),
        xls_row("null", "null", {}, {}, {{AB, 500}}),  // P04 of person 12
        xls_row("null", "null", {}, {}, {{AB, 77}}),   // given to the row above, lost with it
        xls_row("13", "\"3100100000044\"", {"นางวิไล", "รักเรียน"}, {"006-4567890123"},
                {{I, 300}, {AD, 300}}),
        xls_row("null", "null", {}, {}, {{AB, 900}}),  // below the highest b_no: dropped
        xls_row("null", "\"รวม\"", {"4 ราย"}, {}, {{I, 4600.5}, {AD, 3900.5}}),
    };
    auto json_of = [](const std::vector<std::string>& rows) {
        std::string json = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) json += (i ? "," : "") + rows[i];
        return json + "]";
    };
    const std::string json = json_of(rows);

    const stdfs::path xls = write_xls("reg.xls", json);
    testing::RenameCount count;
    Table excel;
    CheckResult r;
    {
        fs::ScopedFileSystem scoped(count);
        excel = receive_workbook(xls);
        EXPECT_EQ(excel.rows().size(), 4u);
        r = check(excel);
    }
    // Read, widened and cleaned in memory, then checked: each working table is written once.
    EXPECT_EQ(count.tables["TmpExcel.dbf"], 1);
    EXPECT_EQ(count.tables["TmpFox.dbf"], 1);
    EXPECT_FALSE(r.text_reading);
    // A number cell for the identification number keeps its 13 digits; a surname in the cell
    // after the given name is joined to it without a blank; the P04 of a continuation row goes to
    // the person above.
    EXPECT_EQ(
        fox_rows(r.tmpfox),
        (std::vector<std::string>{
            "00001|3100100000011|3100100000011|นายสมชาย  ใจดี|สมชาย|ใจดี||KTB|1234567890|"
            "d01=1500.50 p01=100.00 debit=1500.50 credit=100.00 "
            "balance=1400.50",
            "00002|3100100000022|3100100000022|นางสมศรีมีสุข|สมศรีมีสุข|||GSB|5555555555|"
            "d01=800.00 debit=800.00 balance=800.00",
            "00003|3100100000033|3100100000033|นายประเสริฐวงศ์ไทย|ประเสริฐวงศ์ไทย|||999|1112223334|"
            "d01=2000.00 p03=100.00 p04=500.00 debit=2000.00 "
            "credit=600.00 balance=1400.00",
            "00004|3100100000044|3100100000044|นางวิไลรักเรียน|วิไลรักเรียน|||KTB|4567890123|"
            "d01=300.00 debit=300.00 balance=300.00",
        }));
    EXPECT_EQ(r.incomplete, 0u);
    r.tmpfox.close();
    excel.close();

    // The totals row is checked: the number of persons, and every column it gives a total for.
    struct Case {
        std::string totals, says;
    };
    const std::vector<Case> cases = {
        {xls_row("null", "\"รวม\"", {"5 ราย"}, {}, {{I, 4600.5}, {AD, 3900.5}}),
         "อ่านได้ 4 ราย แต่ทะเบียนระบุ 5 ราย"},
        {xls_row("null", "\"รวม 4 ราย\"", {}, {}, {{I, 4600.5}, {X, 99}, {AD, 3900.5}}),
         "ยอดรวมภาษี ที่อ่านได้ 100.00 บาท แต่ทะเบียนระบุ 99.00 บาท"},
    };
    const std::string before = bytes_of(tmpexcel_file());
    for (const Case& c : cases) {
        std::vector<std::string> bad = rows;
        bad.back() = c.totals;
        try {
            receive_workbook(write_xls("bad.xls", json_of(bad)));
            ADD_FAILURE() << "not refused: " << c.says;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
        EXPECT_EQ(bytes_of(tmpexcel_file()), before);
    }

    // A NUL byte in a name cell is refused naming the person.
    std::vector<std::string> nul = rows;
    nul[3] = xls_row("\"2\"", "3100100000022", {"นาง\\u0000สมศรี", "มีสุข"}, {"030-5555555555"},
                     {{I, 800}, {AD, 800}});
    excel = receive_workbook(write_xls("nul.xls", json_of(nul)));
    try {
        check(excel);
        ADD_FAILURE() << "a NUL in a name was not refused";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("ชื่อของผู้รับลำดับที่ 2"), std::string::npos) << e.message();
    }
}

TEST(RegisterAmounts, AmountTextsAreReadExactlyOrRefused) {
    const std::vector<std::pair<std::string, std::optional<money::Satang>>> cases = {
        {"350.00", 35000}, {"-12.5", -1250}, {"1,250.00", 125000}, {"100", 10000},
        {" 0.05 ", 5},     {"", 0},          {"   ", 0},           {".75", 75},
        {"1.005", {}},     {"12a", {}},      {"1 2.00", {}},       {"--1", {}},
        {".", {}},         {"1.2.3", {}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_amount(text), want) << text;
}

TEST(RegisterAmounts, AContinuationRowGivesTheNumberItBeginsWith) {
    struct Case {
        std::string text;
        money::Satang satang;
        bool below;
    };
    const std::vector<Case> cases = {
        {"350.00", 35000, true},      {"350.00 บาท", 35000, true}, {"9999.99", 999999, true},
        {"10000.00", 1000000, false}, {"-25", -2500, true},        {"หน้าที่", 0, true},
        {"12.345", 1235, true},       {"1,500.00", 150000, true},  {"", 0, true},
    };
    for (const Case& c : cases) {
        LeadingNumber n = leading_number(c.text);
        EXPECT_EQ(n.satang, c.satang) << c.text;
        EXPECT_EQ(n.below_10000, c.below) << c.text;
    }
}

}  // namespace
}  // namespace kelvara::registers
