// A first-run data folder with the ledger in the salary editing layout and a few persons: the
// fixture of the person screens' tests. Three persons in BSala (two whose codes begin 31001, one
// 31002), their register rows in SalaCode, and helpers that read tables and month files back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/money.h"
#include "ledger/ledger.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "sheet/xls_reader.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

// Valid identification numbers (their check digits hold).
inline const std::string kSomchai = "3100100000014";
inline const std::string kSomsri = "3100100000022";
inline const std::string kBoonmee = "3100200000033";

class PersonRoot : public FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
        session.xmonth = "6903";
        {
            table::Table t = store::open_table("BSala");
            add_row(t, {{"pcode", kSomchai},
                        {"title", "003"},
                        {"fname", "สมชาย"},
                        {"lname", "ใจดี"},
                        {"name", "นายสมชาย  ใจดี"},
                        {"bankid", "111"},
                        {"p03", "150.00"},
                        {"d01", "20000.00"}});
            add_row(t, {{"pcode", kSomsri},
                        {"title", "005"},
                        {"fname", "สมศรี"},
                        {"lname", "มีสุข"},
                        {"name", "นางสมศรี  มีสุข"},
                        {"p03", "200.00"}});
            add_row(t, {{"pcode", kBoonmee},
                        {"title", "004"},
                        {"fname", "บุญมี"},
                        {"lname", "ศรีสมชาย"},
                        {"name", "นางสาวบุญมี  ศรีสมชาย"}});
            t.save();
        }
        {
            table::Table t = store::open_table("SalaCode");
            for (const std::string& c : {kSomchai, kSomsri, kBoonmee})
                add_row(t, {{"pcode", c}, {"person_id", c}, {"fname", "เดิม"}});
            t.save();
        }
        table::Table::close_all();
    }

    // Replaces an item table's rows.
    static void make_item(const std::string& code, const std::vector<Values>& rows) {
        table::Table t = store::create_table(code, store::item_table_layout());
        for (const Values& v : rows) add_row(t, v);
        t.save();
        t.close();
    }

    // A person's value in the ledger ("" when the person is not there).
    static std::string ledger_value(const std::string& pcode, const std::string& field) {
        std::vector<std::string> codes = table_column("BSala", "pcode");
        std::vector<std::string> values = table_column("BSala", field);
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == pcode) return values[i];
        return "";
    }

    static std::string catalogue_money(const std::string& code) {
        std::vector<std::string> codes = table_column("BDesc", "dcode");
        std::vector<std::string> money = table_column("BDesc", "money");
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return money[i];
        return "";
    }

    stdfs::path month_xls(const std::string& code) const {
        return root_ / "b6903" / (code + "6903.xls");
    }
    stdfs::path month_backup(const std::string& code) const {
        return root_ / "b6903" / "BackUp" / (code + "6903.dbf");
    }

    screens::ScriptedDialogs dialogs;
    screens::Session session;
};

}  // namespace kelvara::testing
