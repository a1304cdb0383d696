#include <gtest/gtest.h>

#include "base/cp874.h"
#include "base/platform.h"
#include "dated_root.h"
#include "store/catalogue.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::store {
namespace {

using cp874::tis;
using table::Table;

class Lookup : public testing::DatedRootTest {
  protected:
    void SetUp() override {
        DatedRootTest::SetUp();
        stdfs::create_directories(bdat());
        fill("titles", titles_layout(), {{"", ""}, {"001", "นาย"}, {"002", "นางสาว"}});
        fill("school", school_layout(),
             {{"000", "สำนักงานเขตพื้นที่การศึกษาทดสอบ"},
              {"101", "บ้านหนองบัว"},
              {"102", "โรงเรียนวัดใหม่"},
              {"901", "ศูนย์ทดสอบ"}});
        fill("amphur", {table::Field::C("amp", 1), table::Field::C("ampname", 30)},
             {{"5", "  บ้านโป่ง "}});
        fill("SalaCode", salacode_layout(),
             {{"3100000000001", "001", "สมชาย", "ใจดี", "", "", "3100000000009"},
              {"3100000000002", "999", " สมหญิง", "", "", "", ""},
              {"3100000000001", "002", "ซ้ำ", "ซ้ำ", "", "", ""}});
    }
    void TearDown() override {
        lookups().release();
        DatedRootTest::TearDown();
    }

    // A table with the given texts (UTF-8) in its first fields, row by row.
    void fill(const char* name, const table::Layout& layout,
              std::vector<std::vector<std::string>> rows) {
        Table t = create_table(name, layout);
        for (const auto& row : rows) {
            table::RowId r = t.append_blank();
            for (size_t f = 0; f < row.size(); ++f) t.set_text(r, f, tis(row[f]));
        }
        t.save();
    }
};

TEST_F(Lookup, TitleAndUnitNames) {
    struct Case {
        const char* code;
        const char* want;  // UTF-8
    };
    for (Case c : std::initializer_list<Case>{{"", ""},  // the blank row's text
                                              {"001", "นาย"},
                                              {"001  ", "นาย"},
                                              {"00", ""},  // no match on a shorter code
                                              {"404", ""}}) {
        EXPECT_EQ(dsptitle(c.code), tis(c.want)) << c.code;
    }
    for (Case c : std::initializer_list<Case>{
             {"", ""},
             {"   ", ""},
             {"000", "สำนักงานเขตพื้นที่การศึกษาทดสอบ"},  // code begins with 0
             {"101", "โรงเรียนบ้านหนองบัว"},
             {"102", "โรงเรียนวัดใหม่"},  // already begins with the word
             {"901", "ศูนย์ทดสอบ"},      // code begins with 9
             {"925", "อำเภอบ้านโป่ง"},   // not found: the district of the third character
             {"926", ""},              // no such district
             {"9", ""},
             {"555", ""}}) {
        EXPECT_EQ(DispSchool(c.code), tis(c.want)) << c.code;
    }
}

TEST_F(Lookup, PersonFieldsFromTheFirstMatchingRow) {
    const char* code = "3100000000001";
    EXPECT_EQ(DispName(code), tis("นายสมชาย  ใจดี"));
    EXPECT_EQ(DispTID(code), "001");
    EXPECT_EQ(DispFname(code), tis("สมชาย"));
    EXPECT_EQ(DispLname(code), tis("ใจดี"));
    EXPECT_EQ(DispPersonID(code), "3100000000009");
    // An unknown title gives no title text; names are trimmed on both sides.
    EXPECT_EQ(DispName("3100000000002"), tis("สมหญิง  "));
    for (auto* f : {&DispName, &DispTID, &DispFname, &DispLname, &DispPersonID})
        EXPECT_EQ((*f)("3100000000003"), "");
}

TEST_F(Lookup, SeesTheTableAScreenHasOpenAndSurvivesCloseAll) {
    EXPECT_EQ(DispFname("3100000000001"), tis("สมชาย"));
    {
        Table screen = open_table("SalaCode");
        screen.set_text(screen.rows()[0], "fname", tis("สมศักดิ์"));
        EXPECT_EQ(DispFname("3100000000001"), tis("สมศักดิ์"));  // pending, not yet saved
        screen.save();
    }
    Table::close_all();
    EXPECT_EQ(DispFname("3100000000001"), tis("สมศักดิ์"));
    EXPECT_TRUE(Table::is_open(table_file("SalaCode")));  // left open for the next call
    lookups().release();
    stdfs::remove(table_file("titles"));
    EXPECT_EQ(dsptitle("001"), "");  // a missing table gives empty text
}

TEST_F(Lookup, SystemFolderAndShutdownCleanup) {
    stdfs::path sys = GetSysDir();
    // Drive C:'s system folder where the root stands for C: (on Windows, the one the system
    // reports).
    EXPECT_EQ(platform::path_key(sys), platform::path_key(root_ / "Windows" / "System32"));
    EXPECT_TRUE(stdfs::is_directory(sys));

    for (const char* f : {"Tsort.dbf", "Tsort.fpt", "Tsort.txt", "Tsort2.dbf"})
        std::ofstream(root_ / f) << "x";
    EXPECT_EQ(dsptitle("001"), tis("นาย"));
    shutdown_cleanup();
    EXPECT_FALSE(Table::is_open(table_file("titles")));
    for (const char* f : {"Tsort.dbf", "Tsort.fpt", "Tsort.txt"})
        EXPECT_FALSE(stdfs::exists(root_ / f)) << f;
    EXPECT_TRUE(stdfs::exists(root_ / "Tsort2.dbf"));
    shutdown_cleanup();  // nothing left to erase is no error
}

}  // namespace
}  // namespace kelvara::store
