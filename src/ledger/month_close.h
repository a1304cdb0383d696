// The salary editing screen's jobs over the whole month: computing every deduction item, and the
// month's closing steps, each one job in one durable scope. The screen (beditsala) and
// `kelvara-cli salary` call them; the screen then shows the results. Texts of the results are
// UTF-8; the tables hold CP874.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "ledger/ledger.h"
#include "table/table.h"

namespace kelvara::ledger {

// "คำนวณทุกรายการ" for working month `yymm`: for every deduction item of the catalogue except
// P01, in code order, its item table seeded from the ledger when it has none
// (SeedForm::SalaryComputeAll), the item posted (post_item: the persons' columns and totals, the
// catalogue's total) and its month spreadsheet C:\b<yymm>\<code><yymm>.xls written
// (MonthFilesCaller::SalaryComputeAll); then every item's total recomputed. Income items and P01
// are never posted here. `progress` (when given) is called with the percentage before each item
// (k / N x 100, whole, at most 99). Returns the month workbooks written as .xlsx (too many rows
// for the legacy format).
//
// `ledger` and `bdesc` are the caller's open handles (exclusive). All in one store::FileScope:
// on any failure every file is as before the call, every table of the process has been closed
// (the rollback) and kelvara::Error is thrown.
//
// With LedgerSave::InJob (a job of the caller's under way, which saves the ledger later: the
// closing steps) the ledger's changes are left pending in `ledger`; the item tables and the
// catalogue are saved.
std::vector<std::filesystem::path> compute_all_deductions(
    table::Table& ledger, table::Table& bdesc, std::string_view yymm,
    const std::function<void(int percent)>& progress = {}, LedgerSave save = LedgerSave::Now);

// DateCfg's value of a critical-item slot left empty.
inline constexpr const char* kEmptySlot = "P00";

// The six critical items: `stored` are DateCfg n01..n06 as stored (trimmed), `deductions` the
// catalogue's deduction codes. A slot that names a deduction item keeps it; every other slot
// takes, in slot order, the highest-coded deduction item not chosen yet, or kEmptySlot when none
// is left. A slot naming an income item or ZAB counts as not found: the listing shows deduction
// amounts only.
std::array<std::string, 6> choose_critical_items(const std::array<std::string, 6>& stored,
                                                 const std::vector<std::string>& deductions);

// One person of the negative-balance listing (C:\TmpxSal.xls).
struct NegativeBalanceRow {
    std::string pcode;  // UTF-8, as stored (trimmed on the right)
    std::string name;   // UTF-8
    // The person's amounts in the six critical items, in slot order; std::nullopt for a slot that
    // stayed empty (the catalogue has fewer than six deduction items).
    std::array<std::optional<money::Satang>, 6> critical;
    money::Satang balance = 0;
};

// What closing left for the report preview of the negative balances.
struct CriticalListing {
    // The six slot codes for the report (xn01..xn06): the item code, or "" for a slot left empty
    // (DateCfg holds "P00" there).
    std::array<std::string, 6> slot_codes;
    // The persons whose balance is below 0, in ledger order; empty when there are none (and the
    // listing file was erased).
    std::vector<NegativeBalanceRow> rows;
};

// C:\TmpxSal.xls, the negative-balance listing.
std::filesystem::path negative_balance_file();

// What close_salary_month() did.
struct MonthClosed {
    CriticalListing listing;
    // The name the listing was written under (.xls, or .xlsx past the legacy row limit); empty
    // when no balance is below 0.
    std::filesystem::path listing_written;
};

// The closing steps of working month `yymm`, in one store::FileScope (every file kept, and the
// tables locked, before anything is read):
//   - the catalogue BDesc with balance = money, saved, and its month backup Besc<yymm>.dbf;
//   - the bank export C:\b<yymm>\BANK\Desc<yymm>.xls: dcode, ddesc, money, bankid of the items
//     whose total is above 0;
//   - every ledger row's name (title text, given name, two blanks, surname; 40 characters) and,
//     with one unit in `school` or for a row without one, the first unit's scode; the persons'
//     totals recomputed; the ledger saved and its month backup Bala<yymm>.dbf;
//   - DateCfg: n01..n06 made C 3 fields where needed, DateCfg.bak removed, the six critical items
//     chosen (choose_critical_items) and saved; every deduction item of the catalogue marked tmp
//     "P";
//   - the persons whose balance is below 0 written to negative_balance_file() with their amounts
//     in the critical items (the file removed when there are none).
// `ledger` and `bdesc` are the caller's open handles (exclusive). The month folder's BANK part
// and the month backup folder are created when missing.
//
// On any failure every file is as before the call and kelvara::Error is thrown; every table of
// the process has then been closed (the rollback), and the caller lets go of its handles.
MonthClosed close_salary_month(table::Table& ledger, table::Table& bdesc, std::string_view yymm);

}  // namespace kelvara::ledger
