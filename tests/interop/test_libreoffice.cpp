// A spreadsheet program that no one here wrote opens what we write: LibreOffice reads an engine
// table (told the Thai code page, as its dBase import dialog asks) and one of our workbooks, with
// their Thai text and amounts. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/cp874.h"
#include "sheet/xls_writer.h"
#include "support/outside.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using cp874::tis;

class LibreOffice : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!stdfs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
        folder_.emplace("lo");
        dir_ = folder_->path();
    }
    void TearDown() override {
        table::Table::close_all();
        folder_.reset();
    }

    // Converts `file` to CSV in UTF-8 with LibreOffice and returns the CSV; `infilter` may name
    // the import filter with its options. A profile of its own keeps parallel runs apart.
    std::string to_csv(const stdfs::path& file, const std::string& infilter = {}) {
        std::string cmd = "cd '" + dir_.string() + "' && /usr/bin/soffice --headless --norestore " +
                          "-env:UserInstallation=file://" + (dir_ / "profile").string() + " ";
        if (!infilter.empty()) cmd += "--infilter='" + infilter + "' ";
        cmd += "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
               (dir_ / "out").string() + "' '" + file.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(testing::run_status(cmd), 0) << cmd;
        std::ifstream in(dir_ / "out" / (file.stem().string() + ".csv"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::optional<testing::TempFolder> folder_;
    stdfs::path dir_;
};

TEST_F(LibreOffice, ReadsAnEngineTableWithThaiTextAndAmounts) {
    stdfs::path file = dir_ / "ledger.dbf";
    {
        table::Table t =
            table::Table::create(file, {table::Field::C("pcode", 13), table::Field::C("name", 40),
                                        table::Field::N("balance", 15, 2)});
        table::RowId r = t.append_blank();
        t.set_text(r, 0, "3100100000011");
        t.set_text(r, 1, tis("นายสมชาย  ใจดี"));
        t.set_money(r, 2, -1234550);
        t.save();
    }
    // 32 is LibreOffice's number for Windows code page 874.
    std::string csv = to_csv(file, "dBase:32");
    EXPECT_NE(csv.find("3100100000011,นายสมชาย  ใจดี,-12345.5"), std::string::npos) << csv;
}

TEST_F(LibreOffice, ReadsOurWorkbookWithThaiTextNumbersAndSheetRows) {
    stdfs::path file = dir_ / "items.xls";
    sheet::XlsWriter xls(tis("รายการ"));
    xls.set_text(0, 0, "dcode");
    xls.set_text(0, 1, "ddesc");
    xls.set_text(0, 2, "money");
    xls.set_text(1, 0, "P02");
    xls.set_text(1, 1, tis("เบิกหักฯ"));
    xls.set_scaled(1, 2, 123456, 2);
    xls.set_column_width(1, 30);
    xls.set_font_color(1, 1, 0xFF0000);
    xls.save(file);
    std::string csv = to_csv(file);
    EXPECT_NE(csv.find("dcode,ddesc,money"), std::string::npos) << csv;
    EXPECT_NE(csv.find("P02,เบิกหักฯ,1234.56"), std::string::npos) << csv;
}

}  // namespace
}  // namespace kelvara
