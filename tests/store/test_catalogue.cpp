#include <gtest/gtest.h>

#include "base/cp874.h"
#include "base/error.h"
#include "dated_root.h"
#include "store/catalogue.h"
#include "store/store.h"

namespace kelvara::store {
namespace {

using cp874::tis;

std::vector<std::string> names_of(const table::Layout& layout) {
    std::vector<std::string> out;
    for (const table::Field& f : layout) out.push_back(f.name);
    return out;
}

using Catalogue = testing::DatedRootTest;

TEST_F(Catalogue, EveryLayoutMakesATableTheEngineReadsBack) {
    stdfs::create_directories(bdat());
    std::pair<const char*, table::Layout> layouts[] = {
        {"BDesc", bdesc_layout()},
        {"D01", item_table_layout()},
        {"BSala", ledger_first_run_layout()},
        {"SalaCode", salacode_layout()},
        {"DateCfg", datecfg_layout()},
        {"user", user_layout()},
        {"banktype", banktype_layout()},
        {"bank", bank_layout()},
        {"school", school_layout()},
        {"titles", titles_layout()},
        {"setsala", setsala_layout()},
    };
    for (auto& [name, layout] : layouts) {
        SCOPED_TRACE(name);
        create_table(name, layout).close();
        table::Table t = open_table(name, table::OpenMode::Shared);
        ASSERT_EQ(t.layout().size(), layout.size());
        for (size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(t.layout()[i].type, layout[i].type) << layout[i].name;
            EXPECT_EQ(t.layout()[i].width, layout[i].width) << layout[i].name;
            EXPECT_EQ(t.layout()[i].decimals, layout[i].decimals) << layout[i].name;
        }
    }
    // An Argon2id digest in its text form (97 characters) fits the password field.
    EXPECT_GE(user_layout()[1].width, 97);
}

TEST(CatalogueLayouts, LedgerLayoutsFollowTheItemCodes) {
    std::vector<std::string> codes = {"D01", "D02", "P01", "P05", "D10"};
    EXPECT_EQ(names_of(ledger_item_layout(codes)),
              (std::vector<std::string>{"pcode", "tmp", "name", "debit", "credit", "balance", "d01",
                                        "d02", "p01", "p05", "d10", "btype", "bcode", "bankid",
                                        "title", "fname", "lname", "seq_id"}));
    EXPECT_EQ(
        names_of(ledger_salary_layout(codes)),
        (std::vector<std::string>{"pcode",  "tmp", "scode", "name",  "debit", "credit", "balance",
                                  "d01",    "d02", "d10",   "p01",   "p05",   "btype",  "bcode",
                                  "bankid", "gbk", "title", "fname", "lname", "seq_id"}));
    table::Layout first = ledger_first_run_layout();
    EXPECT_EQ(first.back().name, "m01");
    EXPECT_EQ(first.size(), 6u + 11u + 7u + 1u);
    for (const table::Field& f : ledger_item_layout(codes))
        if (f.name[0] == 'd' && f.name != "debit") EXPECT_EQ(f.width * 10 + f.decimals, 122);

    // A code from a table can never become another field's name or a path.
    for (const char* bad : {"ZAB", "D00", "D1", "X01", "../", "D011", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ledger_item_layout({"D01", bad}), Error);
        EXPECT_THROW(ledger_salary_layout({bad}), Error);
    }
    EXPECT_THROW(ledger_item_layout({"D01", "d01"}), Error);  // one column per item
}

TEST(CatalogueLayouts, FirstRunTextsFitTheirFields) {
    ASSERT_EQ(initial_items().size(), 11u);
    ASSERT_EQ(bank_kinds().size(), 7u);
    for (const InitialItem& i : initial_items()) {
        EXPECT_TRUE(is_item_code(i.dcode));
        EXPECT_LE(tis(i.ddesc).size(), 40u) << i.dcode;
    }
    for (const BankKind& k : bank_kinds()) EXPECT_LE(tis(k.bname).size(), 20u) << k.bank;
    EXPECT_EQ(tis(kAreaOfficePrefix).size(), 26u);
    EXPECT_EQ(initial_items().back().ddesc, "บำเหน็จค้ำประกัน");
}

TEST_F(Catalogue, PathsOfTablesAndMonthFolders) {
    stdfs::create_directories(bdat());
    { std::ofstream(bdat() / "datecfg.dbf") << ""; }
    EXPECT_EQ(table_file("DateCfg"), bdat() / "datecfg.dbf");  // found whatever the case
    EXPECT_EQ(table_file("BSala"), bdat() / "BSala.dbf");
    for (const char* bad : {"", "../x", "a/b", "a\\b", "C:x"})
        EXPECT_THROW(table_file(bad), Error) << bad;

    EXPECT_EQ(month_folder("6903", MonthPart::NET), root_ / "b6903" / "NET");
    EXPECT_EQ(month_backup_folder("6903"), root_ / "Salary" / "BackB69");
    EXPECT_EQ(ledger_backup_file("6903"), root_ / "Salary" / "BackB69" / "Bala6903.dbf");
    EXPECT_EQ(catalogue_backup_file("6903"), root_ / "Salary" / "BackB69" / "Besc6903.dbf");
    EXPECT_EQ(working_file("TmpFox.dbf"), root_ / "Salary" / "TmpFox.dbf");
    for (const char* bad : {"", "690", "6913", "6900", "69/3", "..01"})
        EXPECT_THROW(month_folder(bad), Error) << bad;

    ensure_month_folder("6903", {MonthPart::BANK, MonthPart::BackUp, MonthPart::Temp});
    for (const char* sub : {"BANK", "BackUp", "Temp"})
        EXPECT_TRUE(stdfs::is_directory(root_ / "b6903" / sub)) << sub;

    EXPECT_EQ(month_of("2569", "03"), "6903");
    EXPECT_EQ(month_of("2569 ", "3 "), "6903");
}

}  // namespace
}  // namespace kelvara::store
