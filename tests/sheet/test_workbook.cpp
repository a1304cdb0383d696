// Workbooks of any size: a sheet within the legacy limits is the same .xls that XlsWriter makes;
// past them it becomes an .xlsx of the same stem that openpyxl reads with the same values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"

namespace kelvara::sheet {
namespace {

namespace stdfs = std::filesystem;
using cp874::tis;
using testing::run_checked;
using testing::slurp;

std::string openpyxl_dump(const stdfs::path& xlsx, const std::string& cells) {
    return run_checked(std::string(KELVARA_PYTHON) + " " + KELVARA_SOURCE_DIR +
                       "/tests/sheet/xlsx_probe.py '" + xlsx.string() + "' " + cells);
}

::testing::AssertionResult has(const std::string& json, const std::string& fragment) {
    if (json.find(fragment) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "missing " << fragment << " in " << json.substr(0, 2000);
}

class WorkbookTest : public ::testing::Test {
  protected:
    testing::TempFolder folder_{"workbook"};
    stdfs::path dir_ = folder_.path();
};

// Fills both writers alike: a header, `rows` data rows of a text, an amount and a plain number,
// a rewritten cell, a width and a coloured cell (one with a value, one blank).
template <class W>
void fill(W& w, std::uint32_t rows) {
    w.set_text(0, 0, "pcode");
    w.set_text(0, 1, "name");
    w.set_text(0, 2, "money");
    for (std::uint32_t r = 1; r <= rows; ++r) {
        w.set_text(r, 0, std::to_string(r));
        w.set_text(r, 1, tis("นายทดสอบ ") + std::to_string(r));
        w.set_scaled(r, 2, std::int64_t{r} * 101, 2);
    }
    w.set_text(1, 1, tis("นางสาวแก้ไข"));  // the later write wins
    w.set_column_width(1, 10);
    w.set_column_width(1, 28);  // and so does the later width
    w.set_font_color(1, 0, 0x0000FF);
    w.set_font_color(2, 5, 0xFF0000);
}

TEST_F(WorkbookTest, WithinTheLegacyLimitItIsTheXlsOfXlsWriterAndAStaleXlsxGoes) {
    for (std::uint32_t rows : {0u, 3u, max_row}) {
        SCOPED_TRACE(rows);
        Workbook book("P03");
        XlsWriter plain("P03");
        fill(book, rows);
        fill(plain, rows);
        std::ofstream(dir_ / "P036903.xlsx") << "old";
        EXPECT_FALSE(book.needs_xlsx());
        const stdfs::path written = book.save(dir_ / "P036903.xls");
        EXPECT_EQ(written, dir_ / "P036903.xls");
        EXPECT_TRUE(slurp(written) == plain.build());
        EXPECT_FALSE(stdfs::exists(dir_ / "P036903.xlsx"));
    }
}

TEST_F(WorkbookTest, PastTheLimitItIsAnXlsxOfTheSameStemThatOpenpyxlReads) {
    const std::uint32_t rows = max_row + 1;
    Workbook book(tis("หนี้"));
    fill(book, rows);
    std::ofstream(dir_ / "P036903.xls") << "old";
    ASSERT_TRUE(book.needs_xlsx());
    const stdfs::path written = book.save(dir_ / "P036903.xls");
    EXPECT_EQ(written, dir_ / "P036903.xlsx");
    EXPECT_FALSE(stdfs::exists(dir_ / "P036903.xls"));
    EXPECT_EQ(workbook_path(dir_ / "P036903.xls", rows), written);

    const std::string json = openpyxl_dump(written, "A1 A2 B2 C2 B65537 C65537 F3");
    EXPECT_TRUE(has(json, "\"rows\": 65537"));
    EXPECT_TRUE(has(json, "\"cols\": 6"));
    EXPECT_TRUE(has(json, "\"title\": \"หนี้\""));
    EXPECT_TRUE(has(json, "\"A1\": [\"pcode\", \"General\", null]"));
    EXPECT_TRUE(has(json, "\"A2\": [\"1\", \"General\", \"FF0000FF\"]"));
    EXPECT_TRUE(has(json, "\"B2\": [\"นางสาวแก้ไข\""));
    EXPECT_TRUE(has(json, "\"C2\": [1.01, \"0.00\""));
    EXPECT_TRUE(has(json, "\"B65537\": [\"นายทดสอบ 65536\""));
    EXPECT_TRUE(has(json, "\"C65537\": [66191.36, \"0.00\""));
    EXPECT_TRUE(has(json, "\"F3\": [null, \"General\", \"FFFF0000\"]"));
    EXPECT_TRUE(has(json, "\"widths\": {\"B\": 28"));
}

TEST_F(WorkbookTest, XlsxTextsKeepTheirMarkupCharactersBlanksAndControlBytes) {
    Workbook book(tis("ก&<ข>"));
    book.set_text(0, 0, "a<b>&\"c\"");
    book.set_text(0, 1, tis("  นำหน้าและตามหลัง  "));
    book.set_text(0, 2, std::string("x\x01y", 3));
    book.set_number(0, 3, -1234.5, 2);
    book.set_number(0, 4, 7, 0);
    const stdfs::path file = dir_ / "marks.xlsx";
    std::ofstream(file, std::ios::binary) << book.build_xlsx();
    const std::string json = openpyxl_dump(file, "A1 B1 C1 D1 E1");
    EXPECT_TRUE(has(json, "\"title\": \"ก&<ข>\""));
    EXPECT_TRUE(has(json, "\"A1\": [\"a<b>&\\\"c\\\"\""));
    EXPECT_TRUE(has(json, "\"B1\": [\"  นำหน้าและตามหลัง  \""));
    // A control byte XML cannot hold goes in Office's escape, which Excel turns back into the
    // byte and openpyxl shows as it stands: the file stays well-formed either way.
    EXPECT_TRUE(has(json, "\"C1\": [\"x_x0001_y\""));
    EXPECT_TRUE(has(json, "\"D1\": [-1234.5, \"0.00\""));
    EXPECT_TRUE(has(json, "\"E1\": [7, \"0\""));
}

TEST_F(WorkbookTest, CellsBeyondTheXlsxLimitsAreRefused) {
    Workbook book("x");
    for (auto [row, col] : {std::pair{xlsx_max_row + 1, 0u}, std::pair{0u, xlsx_max_col + 1}}) {
        try {
            book.set_text(row, col, "x");
            FAIL() << row << "," << col;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        }
    }
    EXPECT_EQ(book.last_row(), 0u);
    EXPECT_FALSE(book.needs_xlsx());
}

}  // namespace
}  // namespace kelvara::sheet
