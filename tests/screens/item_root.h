// A real first-run data folder per test: the demo's reference tables in Salary/Dat, then start-up
// (which creates BDesc with D01..D07, P01..P04 and ZAB, the item tables, the ledger and banktype).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/paths.h"
#include "screens/session.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

class ItemRoot : public FirstRunFolder {
  protected:
    stdfs::path bdat() const { return root_ / "Salary" / "Bdat"; }
    bool has_table(const std::string& name) const {
        return stdfs::exists(bdat() / (name + ".dbf"));
    }

    // The codes of BDesc in stored order (deleted records left out).
    static std::vector<std::string> catalogue_codes() {
        table::Table t = store::open_table("BDesc", table::OpenMode::Shared);
        std::vector<std::string> out;
        for (table::RowId r : t.rows()) out.push_back(t.text(r, "dcode"));
        return out;
    }

    // The ledger's item columns (upper case), in order.
    static std::vector<std::string> ledger_item_columns() {
        table::Table t = store::open_table("BSala", table::OpenMode::Shared);
        std::vector<std::string> out;
        for (const table::Field& f : t.layout())
            if (f.name.size() == 3 && (f.name[0] == 'D' || f.name[0] == 'P') &&
                std::isdigit(static_cast<unsigned char>(f.name[1])))
                out.push_back(f.name);
        return out;
    }

    // The field of BDesc record `code` as UTF-8, blanks trimmed ("<none>" without such a record).
    static std::string catalogue_value(const std::string& code, const std::string& field) {
        table::Table t = store::open_table("BDesc", table::OpenMode::Shared);
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode") == code) {
                std::string v = cp874::to_utf8(t.text(r, field));
                return v.substr(std::min(v.size(), v.find_first_not_of(' ')));
            }
        return "<none>";
    }
};

}  // namespace kelvara::testing
