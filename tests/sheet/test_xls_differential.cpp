// Our workbook reader against a second opinion: FreeXL, which the program read legacy workbooks
// with before, reads the same corpus - workbooks of python3-xlwt, of LibreOffice's own BIFF8
// writer, Excel 95 workbooks in the Thai and the Western code page (small enough for the compound
// file's mini stream, and in a compound file of version 4), and ours - and every cell
// must agree: kind, number to the bit, text to the byte. FreeXL reads no FORMULA results (which
// LibreOffice also writes for booleans) and no Excel 95 RSTRING cells: those cells, and only
// those, are values for us and empty for FreeXL, and the test names each with its value.
#include <freexl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "sheet/xls_reader.h"
#include "sheet/xls_writer.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::sheet {
namespace {

namespace stdfs = std::filesystem;
using cp874::tis;

// The first worksheet as FreeXL reads it, text in CP874 as our reader gives it.
std::vector<Row> freexl_first_sheet(const stdfs::path& file) {
    const void* h = nullptr;
    std::vector<Row> out;
    if (freexl_open(file.string().c_str(), &h) != FREEXL_OK) {
        ADD_FAILURE() << "FreeXL cannot open " << file;
        return out;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    EXPECT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    EXPECT_EQ(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
    out.assign(rows, Row(cols));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            EXPECT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
            Cell& cell = out[r][c];
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = Cell::Number, cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = Cell::Number, cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.kind = Cell::Text, cell.text = cp874::from_utf8(v.value.text_value);
                    break;
                default:
                    break;
            }
        }
    }
    freexl_close(h);
    return out;
}

struct Extra {
    std::size_t row, col;
    Cell value;
};

// Compares cell by cell over the larger of the two extents (a cell beyond a reading's rows or
// columns is empty there); where FreeXL sees nothing, our reading must be the `extras` given.
// Returns the number of cells with a value.
std::size_t expect_same(const stdfs::path& file, const std::vector<Extra>& extras) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<Row> ours = read_first_sheet(file);
    const std::vector<Row> theirs = freexl_first_sheet(file);
    auto at = [](const std::vector<Row>& g, std::size_t r, std::size_t c) {
        static const Cell empty;
        return r < g.size() && c < g[r].size() ? g[r][c] : empty;
    };
    std::size_t rows = std::max(ours.size(), theirs.size()), cols = 0, values = 0;
    for (const auto* g : {&ours, &theirs})
        for (const Row& row : *g) cols = std::max(cols, row.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            const Cell a = at(ours, r, c);
            Cell b = at(theirs, r, c);
            for (const Extra& x : extras)
                if (x.row == r && x.col == c && b.kind == Cell::Empty) b = x.value;
            EXPECT_EQ(a.kind, b.kind) << "row " << r << " col " << c << ": "
                                      << cp874::to_utf8(a.text) << " / " << cp874::to_utf8(b.text);
            if (a.kind == b.kind && a.kind == Cell::Number) {
                EXPECT_EQ(a.number, b.number) << "row " << r << " col " << c;
            }
            if (a.kind == b.kind && a.kind == Cell::Text) {
                EXPECT_EQ(cp874::to_utf8(a.text), cp874::to_utf8(b.text))
                    << "row " << r << " col " << c;
            }
            if (a.kind != Cell::Empty) ++values;
        }
    }
    return values;
}

class Differential : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new testing::TempFolder("diff");
        dir_ = &folder_->path();
        const std::string py =
            std::string(KELVARA_PYTHON) + " " + KELVARA_SOURCE_DIR + "/tests/sheet/";
        ASSERT_EQ(std::system((py + "make_corpus.py '" + dir_->string() + "'").c_str()), 0);
        for (const char* args : {"biff5_874.xls' 874", "biff5_1252.xls' 1252",
                                 "biff5_mini.xls' 874 --mini", "biff5_v4.xls' 874 --v4 --mini"})
            ASSERT_EQ(std::system((py + "make_biff5.py '" + dir_->string() + "/" + args).c_str()),
                      0);
        // The register reading's own fixture writer, on a person row and a continuation row.
        const stdfs::path rows = *dir_ / "register.json";
        std::ofstream(rows)
            << R"([["ลำดับ","เลขประจำตัว"],[1,"3100100000011","นาย","สมชาย","","ใจดี",)"
               R"("006-","1234567890",28500,0,7125.5],[null,null,null,null,null,null,)"
               R"(null,null,null,null,null,null,null,null,null,null,500]])";
        ASSERT_EQ(
            std::system((std::string(KELVARA_PYTHON) + " " + KELVARA_SOURCE_DIR +
                         "/tests/register/make_register_xls.py '" +
                         (*dir_ / "fixture_register.xls").string() + "' '" + rows.string() + "'")
                            .c_str()),
            0);
        write_ours(*dir_);
    }
    static void TearDownTestSuite() {
        table::Table::close_all();
        delete folder_;
        folder_ = nullptr;
        dir_ = nullptr;
    }

    // Our writer: text, numbers of every kind it writes, colours and widths, shared strings over
    // several records, a table export with its field names.
    static void write_ours(const stdfs::path& dir) {
        XlsWriter w(tis("บำนาญ"));
        w.set_text(0, 0, tis("เลขประจำตัว"));
        w.set_text(0, 1, "name");
        w.set_number(1, 0, 3101700123456.0);
        w.set_number(1, 1, 12.5, 2);
        w.set_scaled(1, 2, -123456, 2);
        w.set_number(2, 0, 0.1);
        w.set_number(2, 3, -536870912.0);
        w.set_number(2, 4, 536870912.0);
        w.set_text(2, 1, tis("นางสาว ทดสอบ"));
        w.set_font_color(2, 1, 0xFF0000);
        w.set_font_color(4, 5, 0x123456);
        w.set_column_width(1, 20);
        w.save(dir / "ours_small.xls");

        XlsWriter l("long");
        for (std::uint32_t r = 0; r < 700; ++r) {
            l.set_text(r, 0, tis("ข้อความยาวพอให้ตารางข้อความร่วมต่อหลายระเบียน ") + std::to_string(r));
            l.set_text(r, 1, "abc " + std::to_string(r * 7));
            l.set_scaled(r, 2, r * 12345, 2);
        }
        l.save(dir / "ours_long.xls");

        using table::Field;
        table::Table t = table::Table::create(
            dir / "items.dbf", {Field::C("pcode", 13), Field::C("name", 40),
                                Field::N("money", 12, 2), Field::D("born"), Field::L("ok")});
        for (int i = 0; i < 50; ++i) {
            table::RowId r = t.append_blank();
            t.set_text(r, 0, "31001000000" + std::to_string(10 + i));
            t.set_text(r, 1, tis("นาย ทดสอบ ") + std::to_string(i));
            t.set_scaled(r, 2, 100050 * i - 7, 2);
            t.set_date(r, 3, Date{1950 + i, 1 + i % 12, 1 + i % 28});
        }
        t.save();
        write_table(dir / "ours_table.xls", t);
    }

    static testing::TempFolder* folder_;
    static const stdfs::path* dir_;
};

testing::TempFolder* Differential::folder_ = nullptr;
const stdfs::path* Differential::dir_ = nullptr;

TEST_F(Differential, EveryCellOfTheCorpusAgreesWithFreeXl) {
    auto number = [](double v) { return Cell{Cell::Number, v, {}}; };
    auto text = [](const char* utf8) { return Cell{Cell::Text, 0, tis(utf8)}; };
    // Formulas: TRUE(), FALSE() and D2+D3 as LibreOffice saves them; RSTRING and formulas with a
    // number and a text result in the Excel 95 workbooks.
    const std::map<std::string, std::vector<Extra>> extras = {
        {"lo_biff8.xls", {{6, 0, number(1)}, {6, 1, number(0)}, {6, 3, number(28488.25)}}},
        {"biff5_874.xls",
         {{1, 1, text("นายสมชาย ใจดี")}, {4, 0, number(42.5)}, {4, 1, text("ผลสูตร")}}},
        {"biff5_mini.xls",
         {{1, 1, text("นายสมชาย ใจดี")}, {4, 0, number(42.5)}, {4, 1, text("ผลสูตร")}}},
        {"biff5_v4.xls",
         {{1, 1, text("นายสมชาย ใจดี")}, {4, 0, number(42.5)}, {4, 1, text("ผลสูตร")}}},
        {"biff5_1252.xls",
         {{1, 1, text("Bullet • dash – dots …")}, {4, 0, number(42.5)}, {4, 1, text("result")}}},
    };
    std::size_t files = 0;
    for (const auto& e : stdfs::directory_iterator(*dir_)) {
        if (e.path().extension() != ".xls") continue;
        auto x = extras.find(e.path().filename().string());
        EXPECT_GT(expect_same(e.path(), x == extras.end() ? std::vector<Extra>{} : x->second), 0u);
        ++files;
    }
    // Date cells become text, whatever the workbook's date system; a number format with Thai
    // letters in it stays a number.
    const std::vector<Row> d1904 = read_first_sheet(*dir_ / "xlwt_1904.xls");
    ASSERT_EQ(d1904.size(), 1u);
    EXPECT_EQ(d1904[0][0].text, "2026-03-15");
    EXPECT_EQ(d1904[0][1].text, "1999-12-31 23:59:59");
    const std::vector<Row> cells = read_first_sheet(*dir_ / "xlwt_cells.xls");
    EXPECT_EQ(cells[5][0].text, "2026-03-15");
    EXPECT_EQ(cells[5][1].text, "2025-12-31 13:45:30");
    EXPECT_EQ(cells[5][2].text, "08:30:00");
    EXPECT_EQ(cells[5][5].kind, Cell::Number);
    EXPECT_EQ(cells[5][6].text, "2026-01-31");

    // xlwt's three (one with dates from 1904) and the register fixture, LibreOffice's, four Excel
    // 95 ones (two in the mini stream, one of them in a compound file of 4096-byte sectors), our
    // three.
    EXPECT_GE(files, stdfs::exists("/usr/bin/soffice") ? 12u : 11u);
}

}  // namespace
}  // namespace kelvara::sheet
