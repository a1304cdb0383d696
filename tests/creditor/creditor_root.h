// A first-run data folder for the creditor form's tests: the office's name and province set, the
// ledger emptied, and helpers to add creditor items, persons and assignments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/paths.h"
#include "ledger/ledger.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "sheet/xls_reader.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/outside.h"
#include "support/table_rows.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

class CreditorRoot : public FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        session.xmonth = "6903";
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
        {
            table::Table org = store::open_table("organize");
            org.set_text(org.rows().front(), "name",
                         cp874::tis("สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1"));
            org.set_text(org.rows().front(), "chaname", cp874::tis("นครทดสอบ"));
            org.save();
        }
        table::Table ledger = store::open_table("BSala");
        for (table::RowId r : ledger.rows()) ledger.delete_row(r);
        ledger.save();
        ledger.pack();
    }

    // Creditor items P05.. added to the catalogue (mcode blank: main creditors at opening).
    void add_items(int upto) {
        {
            table::Table t = store::open_table("BDesc");
            for (int k = 5; k <= upto; ++k) {
                char code[4];
                std::snprintf(code, sizeof code, "P%02d", k);
                add_row(t, {{"dcode", code}, {"ddesc", std::string("เจ้าหนี้") + code}, {"tmp", "P"}});
            }
            t.save();
        }
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    }
    void set_mcode(const std::string& code, const std::string& mcode) {
        table::Table t = store::open_table("BDesc");
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode") == code) t.set_text(r, "mcode", mcode);
        t.save();
    }
    // A person with amounts {{"p02", "100.00"}, ...} and, unless given, a pension d01 of
    // 10,000.00 that keeps the balance above 0; item totals follow.
    void add_person(const std::string& pcode, const std::string& fname, const Values& amounts) {
        {
            table::Table t = store::open_table("BSala");
            Values v = {{"pcode", pcode},
                        {"name", "นาย" + fname + "  ทดสอบ"},
                        {"fname", fname},
                        {"lname", "ทดสอบ"}};
            v.insert(v.end(), amounts.begin(), amounts.end());
            if (std::none_of(amounts.begin(), amounts.end(),
                             [](const auto& a) { return a.first == "d01"; }))
                v.push_back({"d01", "10000.00"});
            add_row(t, v);
            t.save();
        }
        table::Table ledger = store::open_table("BSala");
        table::Table bdesc = store::open_table("BDesc");
        ledger::recompute_item_totals(ledger, bdesc);
    }

    stdfs::path month_file(const std::string& name) {
        return store::month_folder("6903") / paths::path_of_utf8(name);
    }

    screens::Session session;
    screens::ScriptedDialogs dialogs;
};

}  // namespace kelvara::testing
