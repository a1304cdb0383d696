// A first-run data folder with the demo register imported (six persons in BSala and SalaCode),
// and helpers to write item sheets and read tables back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/cp874.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

// Persons of the demo register.
inline constexpr const char* kSomchai = "3100100000011";  // นายสมชาย ใจดี
inline constexpr const char* kSomsri = "3100100000022";  // นางสมศรี มีสุข
inline constexpr const char* kBoonmee = "3100100000033";  // นางสาวบุญมี ศรีสวัสดิ์
inline constexpr const char* kPrasert = "3100100000044";  // นายประเสริฐ วงศ์ไทย

// A cell of a test sheet: text (UTF-8), a number, or empty.
struct Empty {};
using SheetCell = std::variant<Empty, std::string, double>;
using SheetRows = std::vector<std::vector<SheetCell>>;

class SheetRoot : public FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        std::ostringstream quiet;
        std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
        int rc = cli::run_convert({(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()});
        std::cout.rdbuf(old);
        ASSERT_EQ(rc, 0) << quiet.str();
        table::Table::close_all();
        xmonth = store::read_xmonth().value_or("");
        ASSERT_TRUE(store::is_month(xmonth));
    }

    // A legacy workbook with the rows given.
    stdfs::path write_xls(const std::string& name, const SheetRows& rows) {
        sheet::XlsWriter w("Sheet1");
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const auto row = static_cast<std::uint32_t>(r), col = static_cast<std::uint32_t>(c);
                if (auto* s = std::get_if<std::string>(&rows[r][c]))
                    w.set_text(row, col, cp874::tis(*s));
                else if (auto* d = std::get_if<double>(&rows[r][c]))
                    w.set_number(row, col, *d);
            }
        stdfs::path p = root_ / name;
        w.save(p);
        return p;
    }

    // The rows of a table, each "field=value|..." for the fields given (UTF-8, trimmed).
    static std::vector<std::string> dump(const stdfs::path& dbf,
                                         const std::vector<std::string>& fields) {
        table::Table t = table::Table::open(dbf, table::OpenMode::Shared);
        std::vector<std::string> out;
        for (table::RowId r : t.rows()) {
            std::string line;
            bool first = true;
            for (const std::string& f : fields) {
                const std::size_t k = t.field(f);
                std::string v =
                    t.layout()[k].type == 'N' ? money_text(t, r, k) : cp874::to_utf8(t.text(r, k));
                v.erase(0, v.find_first_not_of(' '));
                line += (first ? "" : "|") + v;
                first = false;
            }
            out.push_back(line);
        }
        return out;
    }
    static std::vector<std::string> dump(const char* table,
                                         const std::vector<std::string>& fields) {
        return dump(store::table_file(table), fields);
    }
    static std::string money_text(const table::Table& t, table::RowId r, std::size_t f) {
        return money::format_plain(t.money(r, f));
    }

    // The ledger column of `item` for person `pcode`.
    static std::string ledger_amount(const std::string& pcode, const std::string& item) {
        table::Table t = store::open_table("BSala", table::OpenMode::Shared);
        for (table::RowId r : t.rows())
            if (t.text(r, "pcode") == pcode) return money::format_plain(t.money(r, item));
        return "<none>";
    }
    static std::string catalogue_total(const std::string& item) {
        table::Table t = store::open_table("BDesc", table::OpenMode::Shared);
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode") == item) return money::format_plain(t.money(r, "money"));
        return "<none>";
    }
    // Sets a catalogue field of `item` (UTF-8 text or an amount for N fields).
    static void set_catalogue(const std::string& item, const std::string& field,
                              const std::string& value) {
        table::Table t = store::open_table("BDesc", table::OpenMode::Exclusive);
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode") == item) {
                if (t.layout()[t.field(field)].type == 'N')
                    t.set_money(r, field, *money::parse(value));
                else
                    t.set_text(r, field, cp874::tis(value));
            }
        t.save();
        t.close();
    }

    stdfs::path month(const std::string& part = "") const {
        stdfs::path p = root_ / ("b" + xmonth);
        return part.empty() ? p : p / part;
    }

    // Every file of the data folder, the working files and the month folder, with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const stdfs::path& dir : {root_ / "Salary" / "Bdat", root_ / "Salary", month(),
                                       month("BackUp"), month("Temp")}) {
            if (!stdfs::exists(dir)) continue;
            for (const auto& e : stdfs::directory_iterator(dir))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    out[e.path().string()] = slurp(e.path());
        }
        return out;
    }

    std::string xmonth;
};

}  // namespace kelvara::testing
