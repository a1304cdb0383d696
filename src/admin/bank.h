// The paying banks and branches (the table bank) and the preparation of bank transfers: the older
// layouts of bank brought up to date, every ledger row matched to its branch by the prefix of its
// account number, the branch totals, and the tidying of the list when the bank screen closes
// (Krung Thai Bank branches added for the month's accounts, names from ktbbank.dbf, the rows put in
// order, renumbered, duplicates removed, the main bank's prefix given to the rows).
//
// A branch row is identified by its prefix `bank`: the first three digits of an account number,
// the first six for the Government Savings Bank. The row with bcode "999" is the catch-all of the
// accounts that match no branch; the screen hides it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace kelvara::admin {

inline constexpr std::string_view kCatchAllCode = "999";

// One branch row for the matching: its prefix and row code, blanks trimmed.
struct Branch {
    std::string prefix;
    std::string bcode;
};

// For every account, the bcode of the branch whose prefix begins it; when several do, the one that
// comes last in `branches` decides (a six-digit prefix row after a three-digit one wins for its
// accounts, and the other way round). Accounts that no prefix begins get "999". A blank prefix
// begins no account. The accounts are read once, with one look-up per distinct prefix length
// (at most six), so the cost does not grow with the number of branches.
std::vector<std::string> match_accounts(const std::vector<Branch>& branches,
                                        const std::vector<std::string_view>& accounts);

// The bank kind a row of the oldest layout gets from the text of its bank name (cbank): the rules
// for ธกส, ออมสิน, กรุงศรี, กรุงไทย, ทหารไทย and ไทยพาณิชย์ in this order, a later match winning;
// blank when none matches. `cbank` is CP874.
std::string kind_from_bank_name(std::string_view cbank);

// What the bank screen does when it opens, before it shows anything, in one FileScope (all or
// nothing): bank brought to the current layout (a three-character bank or mdisk: rows copied into
// a new table; a field f43: btype filled from cbank, f43 and cbank dropped), the catch-all row's
// bank and mdisk set to "999", BSala.bcode of every ledger row set by match_accounts(), and each
// branch's money set to the sum of the ledger balances of its rows. Every table is closed after.
// A missing bank is created empty; a missing ledger leaves every total 0.
void prepare_banks();

// The provisional code of a row added on the screen: the smallest number from 1 upward whose
// two-digit form begins the bcode of no row ("01" when no bcode begins with "01").
std::string provisional_code(const table::Table& bank);

// A branch added on the screen: a new row of `bank` with the provisional code, kind "KTB" and
// money 0.00, pending until save_branch(). Returns the row.
table::RowId append_branch(table::Table& bank);

// "บันทึก" of the bank screen: the pending edit of row `row` saved, a main bank's mdisk taking
// its bank first; one FileScope (all or nothing; on failure the edit stays pending and the error
// is thrown). Returns whether the row is a main bank now.
bool save_branch(table::Table& bank, table::RowId row);

// "ลบ" of the bank screen: row `row` deleted and the table packed, in one FileScope (all or
// nothing; on failure every file is as before, every table of the process closed, and the error
// thrown).
void delete_branch(table::Table& bank, table::RowId row);

// The role of a branch: the main bank, which prepares the transfer data, or a secondary one.
// bmain stores it as "1" and "0"; the codes are turned into the role and back only here.
enum class BankRole { Main, Secondary };
constexpr std::string_view role_code(BankRole role) { return role == BankRole::Main ? "1" : "0"; }
// True for the main bank's bmain code (blanks around it removed); any other code is secondary.
constexpr bool is_main_role(std::string_view bmain) { return bmain == role_code(BankRole::Main); }

// What the bank screen does when it closes, in one FileScope (all or nothing), on the closed
// tables: with `ktb_only` the Krung Thai Bank branches of the month's ten-digit accounts (ledger
// rows with income, catalogue items with a balance) added and named, then the names from
// C:\Salary\ktbbank.dbf, the rows ordered by kind (kind codes in order; main rows first, then the
// others, each by prefix), renumbered "001", "002", ... in record order (the catch-all row keeps
// "999" and takes no number), duplicates of a prefix removed (the first stays), the main KTB
// row's prefix given as mdisk, renumbered again, a blank cr and bmain set to "0". Every table is
// closed after.
void close_banks(bool ktb_only);

// The bank screen's edits of the branch record `row`, pending in `bank` until save_branch(): a
// text field (`cp874`, checked for width by the screen) and the transfer fee.
void set_branch_text(table::Table& bank, table::RowId row, std::string_view field,
                     std::string_view cp874);
void set_branch_fee(table::Table& bank, table::RowId row, std::int64_t satang);

}  // namespace kelvara::admin
