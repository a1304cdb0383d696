// Filling tables in tests, and reading files back whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/cp874.h"
#include "base/money.h"
#include "support/snapshot.h"
#include "table/table.h"

namespace kelvara::testing {

// Field name and value, UTF-8 text or a plain amount ("12.50").
using Values = std::vector<std::pair<std::string, std::string>>;

// Appends a row (pending): text fields as given, turned into CP874; N fields read as amounts.
inline table::RowId add_row(table::Table& t, const Values& values) {
    table::RowId r = t.append_blank();
    for (const auto& [name, value] : values) {
        const std::size_t f = t.field(name);
        if (t.layout()[f].type == 'N')
            t.set_money(r, f, *money::parse(value));
        else
            t.set_text(r, f, cp874::tis(value));
    }
    return r;
}

// Appends `n` rows to an item table and saves it: persons the ledger does not know (code
// 31000000k, "นายทดสอบ k"), each with k baht and 25 satang, marked "Y".
inline void add_item_rows(table::Table& item, int n) {
    const std::string name = cp874::tis("นายทดสอบ ");
    for (int k = 1; k <= n; ++k) {
        table::RowId r = item.append_blank();
        item.set_text(r, "pcode", std::to_string(3100000000000LL + k));
        item.set_text(r, "name", name + std::to_string(k));
        item.set_money(r, "money", k * 100LL + 25);
        item.set_money(r, "mon_full", k * 100LL + 25);
        item.set_text(r, "tmp", "Y");
    }
    item.save();
}

}  // namespace kelvara::testing
