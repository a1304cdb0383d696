// Workbooks of any size: a sheet within the legacy limits is the same .xls that XlsWriter makes;
// past them it becomes an .xlsx of the same stem that openpyxl reads with the same values.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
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

// An entry of a ZIP archive, whole ("" when it is not there).
std::string zip_entry(const stdfs::path& archive, const char* name) {
    int error = 0;
    zip_t* za = zip_open(paths::utf8_of(archive).c_str(), ZIP_RDONLY, &error);
    if (!za) return {};
    std::string out;
    zip_stat_t st;
    if (zip_stat(za, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(za, name, 0)) {
            out.resize(st.size);
            if (zip_fread(f, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    zip_close(za);
    return out;
}

TEST_F(WorkbookTest, ASheetWrittenRowByRowIsTheXlsxOfAWorkbookOfTheSameCells) {
    // Texts, amounts of several scales, an empty text (a blank: its row is still written, even
    // when it is all the row holds), past the legacy row limit.
    const std::uint32_t last = max_row + 2;
    auto cells = [](std::uint32_t r, auto&& text, auto&& scaled) {
        if (r == 0) {
            text(0, "pcode");
            text(1, "name");
            text(2, "money");
            return;
        }
        if (r == 5) {
            text(1, "");
            return;
        }
        text(0, std::to_string(r));
        text(1, r % 7 == 0 ? std::string() : tis("นาย <ก&ข> ") + std::to_string(r));
        scaled(2, std::int64_t{r} * 101 - 5000, r % 3 == 0 ? 0 : 2);
    };
    Workbook book(tis("หนี้"));
    for (std::uint32_t r = 0; r <= last; ++r)
        cells(
            r, [&](std::uint32_t c, const std::string& v) { book.set_text(r, c, v); },
            [&](std::uint32_t c, std::int64_t v, int s) { book.set_scaled(r, c, v, s); });
    const stdfs::path whole = book.save(dir_ / "whole.xls");

    std::ofstream(dir_ / "rows.xls") << "old";
    const stdfs::path rows =
        save_xlsx_rows(dir_ / "rows.xls", tis("หนี้"), last, 2, [&](std::uint32_t r, SheetRow& row) {
            cells(
                r, [&](std::uint32_t c, const std::string& v) { row.set_text(c, v); },
                [&](std::uint32_t c, std::int64_t v, int s) { row.set_scaled(c, v, s); });
        });
    EXPECT_EQ(rows, dir_ / "rows.xlsx");
    EXPECT_FALSE(stdfs::exists(dir_ / "rows.xls"));
    for (const char* part :
         {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/workbook.xml", "[Content_Types].xml"}) {
        SCOPED_TRACE(part);
        const std::string a = zip_entry(whole, part);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == zip_entry(rows, part));
    }
    EXPECT_THROW(save_xlsx_rows(dir_ / "x.xls", "a:b", 1, 0, [](std::uint32_t, SheetRow&) {}),
                 Error);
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
