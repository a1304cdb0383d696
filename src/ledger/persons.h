// The operations on persons that the person screens share: finding persons in the ledger BSala (or
// in an item table) by code or name, the display name, renumbering an item table's seq_id, an
// amount checked against its field, the identification number's check digit, removing a person
// from the ledger and every item table, and setting one person's amounts in the ledger and the
// item tables.
//
// Texts here are CP874 (the tables' own bytes). Searches compare the typed text as a value with the
// field's bytes; no text a user typed is ever part of an expression.
//
// Every operation that changes more than one table runs in one store::FileScope: a failure part-way
// puts every table back as it was and rethrows (the scope closes every open table then; callers
// that hold tables reopen them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::ledger {

// The person fields a search looks at.
enum class PersonField { Code, GivenName, Surname };
// The field's name in the ledger and in the item tables: "pcode", "fname", "lname".
const char* person_field_name(PersonField field);

enum class Match {
    BeginsWith,  // the field's value, blanks at both ends trimmed, begins with the text
    Contains,    // ... holds the text anywhere
};

// The rows of `t` (stored order, deleted rows left out) whose field matches `text` (CP874, compared
// byte for byte as a value). An empty text matches every row.
std::vector<table::RowId> find_persons(const table::Table& t, PersonField field,
                                       std::string_view text, Match match);

// The first row of `t` in stored order whose pcode equals `pcode`, blanks at both ends ignored on
// both sides; std::nullopt for an empty code or none found.
std::optional<table::RowId> find_person(const table::Table& t, std::string_view pcode);

// The display name: the title's text, the given name and the surname each without blanks at their
// ends, the surname after two blanks; cut at `width` characters (the name fields are C 40).
std::string display_name(std::string_view title_text, std::string_view fname,
                         std::string_view lname, std::size_t width = 40);

// A row position as seq_id holds it: 1 -> "00001".
std::string seq_text(std::size_t position);

// Sets seq_id of every row of `t` to the row's position among the rows that are not deleted
// ("00001", ...). Pending until the caller saves.
void renumber_seq_id(table::Table& t);

// True when `value` can be written into numeric field `f` of `t` without being refused.
bool amount_fits(const table::Table& t, std::size_t f, money::Satang value);

// True for a 13-digit Thai national identification number whose last digit is its check digit:
// (11 - (sum of digit i x (14 - i) for i = 1..12) mod 11) mod 10.
bool is_national_id(std::string_view code);

// Removes the person from the month: the ledger rows of `pcode` are deleted (and the ledger saved;
// they are removed for good when the ledger is next packed) and every row of `pcode` is removed for
// good from every item table of the catalogue (\Salary\Bdat\<code>.dbf, where it exists). The
// person register SalaCode is not touched. All or nothing. `ledger` is open (shared or exclusive),
// and may hold the deletion already pending. Returns the number of item rows removed.
std::size_t remove_person(table::Table& ledger, std::string_view pcode);

// The person details the person register's edit can change (title, fname, lname, bankid), as
// stored in the ledger row `row` (an empty text for a field the ledger lacks), in that order.
std::vector<std::string> person_details(const table::Table& ledger, table::RowId row);

// Saves the person register's pending edit of the ledger row `row`, with an audit record for each
// detail that differs from `before` (person_details() at the start of the edit; no record without
// a row or without `before`), in one scope
// named "แก้ไขข้อมูลบุคคล". Refuses nothing. On failure nothing has changed: when the ledger's own
// write failed the edit stays pending; when a later step failed the ledger is put back and every
// open table of the process is closed (the caller opens its tables again).
void save_person_details(table::Table& ledger, std::optional<table::RowId> row,
                         const std::vector<std::string>& before);

// Drops the deleted rows of the ledger for good, when it holds any (Table::pack(), which replaces
// the file in one atomic step). Makes no undo record: it changes no person's data.
void pack_persons(table::Table& ledger);

// One item's new amount for a person.
struct ItemAmount {
    std::string code;  // "P03"
    money::Satang amount = 0;
};

// The names that go into a person's new item rows (CP874).
struct PersonNames {
    std::string title;  // title code
    std::string fname;
    std::string lname;
    std::string name;  // display name
};

// Sets the person's amounts to the given ones (replacing, never adding): for every item whose
// amount differs from the person's ledger column, the column takes the amount and the person's rows
// of the item table are replaced by one row with it (pcode, name, money = mon_full = the amount,
// tmp "Y", title, fname, lname, seq_id its position); an amount of 0 leaves no row. An item without
// an item table gets one. The person's debit, credit and balance are recomputed over the
// catalogue's items and saved with the amounts. Saving the same amounts again changes nothing.
//
// Refused before anything is written: a negative amount (ErrorKind::Invalid), an amount that does
// not fit the ledger column or the item table's fields (ErrorKind::TooWide), an item the ledger has
// no column for (ErrorKind::NotFound). All or nothing. Returns the codes of the items changed.
std::vector<std::string> set_person_amounts(table::Table& ledger, table::RowId person,
                                            const PersonNames& names,
                                            const std::vector<ItemAmount>& amounts);

// The person adding screen's first save as one job: a person new to the ledger gets a ledger row
// (pcode, the names, every amount and total 0.00, never blank) and the person register SalaCode a
// row (pcode, person_id, the names) or, when it has one, that row's names rewritten; one audit
// record "เพิ่มบุคคล" names the person. `names` holds the title code, the given name and the
// surname (CP874, trimmed); the display name is made here. A ledger row that is there already is
// left as it is. Both tables and the audit trail in one store::FileScope: on failure every file is
// as before and the error is thrown.
void add_person(std::string_view pcode, const PersonNames& names);

// What save_item_amount() did.
struct SavedAmount {
    bool changed = false;               // the row's amount differed and was saved
    money::Satang total = 0;            // the item's total after the posting
    std::filesystem::path month_sheet;  // the item's month workbook written (.xls or .xlsx)
};

// The per-person amount screen's "บันทึก" as one job: item row `row` of `item_table` (the item
// `code`) takes `amount` as its money, and as its mon_full when that is 0; the item table is saved;
// the item is posted into the ledger (post_item: the persons' columns and totals, the catalogue's
// total), its month files of working month `yymm` are written (MonthFilesCaller::PersonAmounts)
// and the ledger amounts that changed go to the audit trail - all in one store::FileScope, so
// that the ledger never lags behind the item table. An unchanged amount writes nothing.
//
// Refused before anything is written: no working month `yymm` (ErrorKind::NotFound), an amount
// that does not fit the item table's fields (ErrorKind::TooWide). On any failure every file is as
// before the call and every table of the process has been closed (the scope's rollback); the
// caller reopens what it holds. The tables are the caller's open handles (the item table
// exclusive).
SavedAmount save_item_amount(std::string_view code, table::Table& item_table, table::RowId row,
                             money::Satang amount, table::Table& ledger, table::Table& bdesc,
                             std::string_view yymm);

// The per-person amount screen's closing, when its saves changed nothing that was posted: the item
// `code` is posted into the ledger (post_item), its month files of working month `yymm` are
// written (MonthFilesCaller::PersonAmounts) and the ledger amounts that changed go to the audit
// trail, in one store::FileScope named as save_item_amount()'s. Returns the item's total and the
// month workbook written (`changed` false). Refused before anything is written: no working month
// `yymm` (ErrorKind::NotFound). On any failure every file is as before the call and every table of
// the process has been closed (the scope's rollback).
SavedAmount post_item_amounts(std::string_view code, table::Table& item_table, table::Table& ledger,
                              table::Table& bdesc, std::string_view yymm);

// Gives every row of the item table its position as seq_id (renumber_seq_id()) and saves it when
// that changed any row, in one scope, so that the undo of the screen's work puts it back too. On
// failure the file is as before.
void renumber_item_table(table::Table& item_table);

// The person register's edits of the ledger row `row`, pending in `ledger`: a detail
// (person_details()' fields; `cp874` checked for width by the screen) until save_person_details(),
// the row's deletion until remove_person() takes the person out of the month.
void set_person_detail(table::Table& ledger, table::RowId row, std::string_view field,
                       std::string_view cp874);
void mark_person_deleted(table::Table& ledger, table::RowId row);

}  // namespace kelvara::ledger
