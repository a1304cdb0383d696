// What must hold of the month's money after every commit: in the ledger BSala every row's debit is
// the sum of its D columns, its credit the sum of its P columns and its balance debit - credit;
// each item column is, person by person, the sum of the item table's amounts (an item the ledger
// has no column for yet holds no amount); and every amount
// field holds a number (a blank N field is a fault: other readers take it for no value at all).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::testing {

// The faults found, one a line ("" when the invariants hold). Reads the tables of the data folder
// (shared) and closes them again.
inline std::string ledger_invariant_faults() {
    using table::RowId;
    using table::Table;
    std::string out;
    if (!store::table_exists("BSala") || !store::table_exists("BDesc")) return out;
    Table ledger = store::open_table("BSala", table::OpenMode::Shared);
    Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
    auto blank_numbers = [&out](const Table& t, const std::string& name) {
        for (std::size_t f = 0; f < t.layout().size(); ++f) {
            if (t.layout()[f].type != 'N') continue;
            for (RowId r : t.rows())
                if (text::trim(t.raw(r, f)).empty()) {
                    out +=
                        name + " row " + std::to_string(r) + ": " + t.layout()[f].name + " blank\n";
                    break;
                }
        }
    };
    blank_numbers(ledger, "BSala");
    std::vector<std::string> items;
    const std::size_t f_code = bdesc.field("dcode");
    for (RowId r : bdesc.rows()) {
        const std::string code(text::trim(bdesc.text(r, f_code)));
        if (code.empty() || code == store::kMonthEndCode) continue;
        items.push_back(code);
    }
    const std::size_t f_pcode = ledger.field("pcode");
    for (RowId l : ledger.rows()) {
        money::Satang debit = 0, credit = 0;
        for (const std::string& code : items) {
            if (!ledger.find_field(code)) continue;
            (code[0] == 'D' ? debit : credit) += ledger.money(l, code);
        }
        const std::string who = "BSala " + text::trim(ledger.text(l, f_pcode)) + ": ";
        if (ledger.money(l, "debit") != debit) out += who + "debit stale\n";
        if (ledger.money(l, "credit") != credit) out += who + "credit stale\n";
        if (ledger.money(l, "balance") != ledger.money(l, "debit") - ledger.money(l, "credit"))
            out += who + "balance stale\n";
    }
    for (const std::string& code : items) {
        if (!store::table_exists(code)) continue;
        Table item = store::open_table(code, table::OpenMode::Shared);
        blank_numbers(item, code);
        if (!ledger.find_field(code)) {
            // An item added to the catalogue gets its column when the item maintenance screen
            // closes; until then it holds nothing.
            for (RowId r : item.rows())
                if (item.money(r, "money") != 0) {
                    out += "BSala lacks the column " + code + " of amounts in its item table\n";
                    break;
                }
            item.close();
            continue;
        }
        std::map<std::string, money::Satang> by_person;
        const std::size_t f_p = item.field("pcode"), f_m = item.field("money");
        for (RowId r : item.rows()) {
            std::string p = item.text(r, f_p);
            std::erase(p, ' ');
            by_person[p] += item.money(r, f_m);
        }
        std::map<std::string, bool> seen;
        const std::size_t col = ledger.field(code);
        for (RowId l : ledger.rows()) {
            std::string p = ledger.text(l, f_pcode);
            std::erase(p, ' ');
            const money::Satang want = seen[p] ? 0 : by_person[p];
            seen[p] = true;
            if (ledger.money(l, col) != want)
                out += "BSala " + p + " " + code + ": " +
                       money::format_plain(ledger.money(l, col)) + " but the item table holds " +
                       money::format_plain(want) + "\n";
        }
        item.close();
    }
    ledger.close();
    bdesc.close();
    return out;
}

}  // namespace kelvara::testing
