// The operations that keep the month's money in line across its three places: the item catalogue
// BDesc (one record per item with the item's total in `money`), the item tables
// (\Salary\Bdat\<code>.dbf, one row per person and amount) and the ledger BSala (one row per
// person, one N 12,2 column per item, the totals debit/credit/balance). Nothing keeps them in line
// by itself; the screens call these operations at fixed moments.
//
// Every amount is whole satang in 64 bits. Each operation computes everything first, checks that
// every value fits its field (item columns and item-table amounts N 12,2; debit, credit, balance
// and BDesc.money N 15,2 - the fields' real widths are used), and only then writes. A value that
// does not fit is refused with ErrorKind::TooWide and a Thai message naming the person or item;
// nothing is written then. A code read from BDesc that is no item code is ErrorKind::Invalid; an
// item column the ledger lacks is ErrorKind::NotFound.
//
// Contract shared by the operations that take open tables: the caller opened them (the engine's
// in-process registry makes an open by name inside an operation the same table as the caller's
// handle). The operation reads pending changes as the rows show them, saves every table it changes
// before it returns, and on an error leaves each table's pending changes as before the call. A
// table that the operation saved before a later step failed stays saved; for each operation the
// order of saves is chosen so that such a state is one that repeating the operation puts right
// (stated below). The operations show no messages; the calling screen reports.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::ledger {

// Which screen's ledger layout Rebuild ledger layout writes.
enum class LedgerVariant {
    // Item maintenance screen, on closing: pcode, tmp, name, debit, credit, balance, one column
    // per BDesc record except ZAB in stored order, btype, bcode, bankid, title, fname, lname,
    // seq_id.
    ItemMaintenance,
    // Salary editing screen, on opening: with scode after tmp and gbk after bankid, the columns
    // of the D records then those of the P records, each in BDesc's stored order.
    SalaryEditing,
};

// When an operation that changes the ledger writes it.
enum class LedgerSave {
    // Before the operation returns (what each operation below says by default).
    Now,
    // Left pending in the caller's open handle, for a later step of the same job to save: the
    // ledger is then written once per job rather than once per step. Only for a caller whose own
    // durable scope (store::FileScope) is under way around the steps and commits after that
    // save; on a failure the operation leaves the changes pending and the caller's scope rolls
    // the job back (which closes every table). Without a scope under way it is LedgerSave::Now.
    InJob,
};

// Rebuild ledger layout: gives the ledger exactly one amount column per catalogue item, in the
// variant's order. Opens BDesc and the ledger itself (by name; a caller's open handles are the
// same tables, the ledger is taken exclusively). Every ledger row keeps the values of the columns
// whose names survive; a column of an item that left the catalogue is dropped with its amounts, a
// new item's column is 0 on every row. The payment kind m01 follows the variant's columns, as
// start-up puts it, with every row's value. The layout change replaces the ledger file in one
// atomic step, so it is never lost half-way; a ledger missing altogether is created empty.
//
// SalaryEditing also recomputes every row's debit/credit/balance (as recompute_person_totals;
// checked before the layout changes, saved right after it - should that save fail, the layout
// stands with the old totals and a repeat puts them right). A copy \Salary\BSala.dbf left by an
// interrupted run of earlier versions is loaded when no ledger file exists, and removed at the end
// in every case. ItemMaintenance recomputes nothing and leaves such a copy alone.
//
// With LedgerSave::InJob (SalaryEditing, the ledger held open by the caller) the new layout and
// totals are left pending (Table::restructure_pending), for the job to save with its other
// changes.
//
// Reads BDesc; changes the ledger (saved).
void rebuild_ledger_layout(LedgerVariant variant, LedgerSave save = LedgerSave::Now);

// How Seed item table builds a missing item table.
enum class SeedForm {
    // Item maintenance closing, item spreadsheet import: the item table layout, seq_id the row's
    // position ("00001", ...).
    Standard,
    // Salary editing screen, "คำนวณทุกรายการ": seq_id copied from the ledger row, and the text
    // fields and amounts take the widths of the ledger's columns (lname 30 characters).
    SalaryComputeAll,
};

// Seed item table: when the item table of `code` does not exist, builds it from the ledger's
// column: one row per ledger row whose amount is above 0, in ledger order, with pcode, name, tmp,
// title, fname, lname from the ledger row and money = mon_full = the amount. A column of zeros
// gives an empty table. The table appears whole or not at all (it is built beside and renamed into
// place). Returns true when a table was created, false when one already existed (nothing done).
//
// Reads the ledger (open by the caller, shared or exclusive); creates \Salary\Bdat\<code>.dbf.
bool seed_item_table(std::string_view code, const table::Table& ledger,
                     SeedForm form = SeedForm::Standard);
// The table seed_item_table() builds before renaming it into place (for an operation's
// store::FileScope, so that a crash part-way leaves nothing of it behind).
std::filesystem::path seed_building_file(std::string_view code);

// Remove orphan item tables: erases \Salary\Bdat\<code>.dbf for every code D01..D99, P01..P99
// that has no BDesc record. Opens BDesc itself. A table that is open in this process is not
// erased: ErrorKind::InUse naming it, after the others were handled (a repeat finishes the job).
// Returns the number of tables erased.
std::size_t remove_orphan_item_tables();

// What a posting did.
struct PostSummary {
    money::Satang total = 0;    // the item's new total (its BDesc.money and column sum)
    std::size_t posted = 0;     // rows marked "Y" or "D"
    std::size_t unmatched = 0;  // rows marked "N"
    std::size_t zero = 0;       // rows marked "C"
};

// Post item: makes the item's ledger column equal to its item table, person by person, and marks
// every item row with its posting status:
//   "N"  the row's pcode (blanks removed) is empty or no ledger row has it;
//   "Y"  matched, money equals mon_full;   "D"  matched, money differs from mon_full;
//   "C"  money is 0 (whether matched or not; it replaces the other marks).
// Each item row's money is added to the first ledger row in stored order with the same pcode
// (blanks removed on both sides); several rows of one person add up; negative amounts add like
// any other. Every other ledger row ends with 0 in the column. Posting never creates ledger rows.
// Then Recompute item totals for `code`: the column's sum goes to the item's BDesc.money.
// Posting the same table twice gives the same result.
//
// The rows whose column changes (a blank one included) get their debit, credit and balance
// recomputed over the catalogue's items in the same save (ErrorKind::TooWide, nothing written,
// when one does not fit).
//
// Reads the item table and the ledger; changes the ledger's column `code` and the totals of those
// rows, the item table's tmp and BDesc.money of `code` - all three saved, in this order. A failed
// later save leaves the earlier ones saved; since everything is derived from the item table's
// money, posting again puts it right. ErrorKind::NotFound when the ledger has no column `code` or
// BDesc no record for it.
//
// With LedgerSave::InJob the ledger's changes are left pending (the item table and the catalogue
// are still saved).
PostSummary post_item(std::string_view code, table::Table& item_table, table::Table& ledger,
                      table::Table& bdesc, LedgerSave save = LedgerSave::Now);

// Who writes the item month files; each caller writes its own form.
enum class MonthFilesCaller {
    PersonAmounts,     // per-person amount screen: backup; pcode, name, money, mon_full, tmp
    ItemImport,        // item spreadsheet import, "คำนวณเงิน": as PersonAmounts
    CodeCheck,         // code checking screen, "คำนวณเงิน": backup; every field
    SalaryComputeAll,  // salary editing screen, "คำนวณทุกรายการ": no backup; every field, money
                       // as stored
};

// Write item month files, after Post item, for working month `yymm`:
//   - backup (not for SalaryComputeAll): the whole item table as posted, every field and row, to
//     C:\b<yymm>\BackUp\<code><yymm>.dbf;
//   - spreadsheet C:\b<yymm>\<code><yymm>.xls: a first row of field names, one row per item row
//     in stored order, with the caller's fields; money written as 0 on rows marked "C" or "N"
//     (except SalaryComputeAll, which writes it as stored).
// Each file replaces an earlier one atomically. The month folder and its BackUp part are created
// when missing. A table of more rows than a legacy sheet holds (65,535) is written as
// C:\b<yymm>\<code><yymm>.xlsx instead, with the same columns (and the .xls of the stem removed);
// the spreadsheet's name is returned so that the caller can name it to the user. ErrorKind::Invalid
// when `yymm` is no working month.
//
// Reads the item table (open by the caller); writes the two month files; changes no table.
std::filesystem::path write_item_month_files(std::string_view code, const table::Table& item_table,
                                             std::string_view yymm, MonthFilesCaller caller);

// Recompute person totals: for every ledger row debit = the sum of its columns of the BDesc codes
// beginning with D, credit = the sum of those beginning with P (stored order; ZAB in neither),
// balance = debit - credit (it may be negative; nothing limits it here).
//
// Reads BDesc; changes the ledger's debit, credit, balance (saved).
void recompute_person_totals(table::Table& ledger, const table::Table& bdesc);

// Recompute person totals of the rows given: as recompute_person_totals, for `rows` only, and
// pending (the caller saves the ledger with its other changes, in the same durable scope). For an
// operation that changes a few persons' amounts, so that the ledger's totals are never stale.
// ErrorKind::TooWide (nothing set) when a total does not fit its field.
void recompute_row_totals(table::Table& ledger, const std::vector<table::RowId>& rows,
                          const table::Table& bdesc);

// Recompute item totals: sets BDesc.money of every record except ZAB (or only of `code` when
// given) to the sum of the item's ledger column over all ledger rows. ErrorKind::NotFound when
// `code` is given and has no BDesc record.
//
// Reads the ledger; changes BDesc.money (saved). Returns the new total of `code` when given, else
// 0.
money::Satang recompute_item_totals(const table::Table& ledger, table::Table& bdesc,
                                    std::optional<std::string_view> code = std::nullopt);

}  // namespace kelvara::ledger
