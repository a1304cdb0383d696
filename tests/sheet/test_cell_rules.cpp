// The rules by which both workbook readers put a cell into a field (sheet/cell_rules.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/any_sheet.h"
#include "sheet/cell_rules.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::sheet::detail {
namespace {

namespace stdfs = std::filesystem;

TEST(CellRules, NumericTextInEitherCode) {
    struct Case {
        std::string text;
        TextCode code;
        bool ok;
        std::int64_t value;  // at 2 decimals
    };
    const std::vector<Case> cases = {
        {"1,234.50", TextCode::Utf8, true, 123450},
        {" \t-12 \r\n", TextCode::Cp874, true, -1200},
        {"0.125", TextCode::Utf8, true, 13},  // half away from zero
        {"-0.125", TextCode::Cp874, true, -13},
        {"\xC2\xA0"
         "12\xC2\xA0",
         TextCode::Utf8, true, 1200},  // no-break space in UTF-8
        {"\xA0"
         "12\xA0",
         TextCode::Cp874, true, 1200},  // ... and in CP874
        {"\xA0"
         "12",
         TextCode::Utf8, false, 0},  // a lone A0 byte is no blank in UTF-8
        {"\xC2\xA0"
         "12",
         TextCode::Cp874, false, 0},  // C2 is a Thai letter in CP874
        {"1,,234", TextCode::Utf8, false, 0},
        {",12", TextCode::Utf8, false, 0},
        {".", TextCode::Utf8, false, 0},
        {"12a", TextCode::Cp874, false, 0},
        {"", TextCode::Utf8, false, 0},
    };
    for (const Case& c : cases) {
        const Decimal d = parse_decimal(c.text, 2, c.code);
        EXPECT_EQ(d.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.value, c.value) << c.text;
        }
    }
    EXPECT_TRUE(parse_decimal(std::string(19, '9'), 0, TextCode::Utf8).too_big);
    EXPECT_TRUE(fits(-100000, 8, 2));    // "-1000.00"
    EXPECT_FALSE(fits(-1000000, 8, 2));  // "-10000.00" is 9 characters
    EXPECT_EQ(cell_name(0, 27), "แถว 1 คอลัมน์ AB");
}

TEST(CellRules, RowsIntoTableRefuseInUtf8AndAppendNothing) {
    testing::TempFolder folder{"cells"};
    const stdfs::path dir = folder.path();
    {
        table::Table t = table::Table::create(
            dir / "t.dbf", {table::Field::C("name", 10), table::Field::N("money", 6, 2)});
        auto text = [](std::string s) {
            Cell c;
            c.kind = Cell::Text;
            c.text = std::move(s);
            return c;
        };
        std::vector<Row> rows = {{text(cp874::tis("นาย")), text("\xA0"
                                                                "1.5")}};
        EXPECT_EQ(rows_into_table(rows, dir / "in.xlsx", t), 1u);
        EXPECT_EQ(t.money(0, 1), 150);
        rows.push_back({text("x"), text("\xA0"
                                        "12345")});
        try {
            rows_into_table(rows, dir / "in.xlsx", t);
            ADD_FAILURE() << "appended";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::TooWide);
            EXPECT_TRUE(cp874::is_utf8(e.message())) << e.message();
            EXPECT_NE(e.message().find("แถว 2 คอลัมน์ B"), std::string::npos) << e.message();
        }
        EXPECT_EQ(t.all_row_count(), 1u);
        t.revert();
    }
    table::Table::close_all();
}

}  // namespace
}  // namespace kelvara::sheet::detail
