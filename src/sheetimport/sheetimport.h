// Loading one item of the working month from a creditor's spreadsheet (identification number,
// whole name, amount), tying every row to a person of the register SalaCode, and carrying the
// result into the item table, the ledger and the register; also computing and clearing an item,
// and matching the rows of an item table to persons in place. The screens bexcel ("รับไฟล์ Excel")
// and bexcel2 ("ตรวจรหัสบุคคล") call these operations; nothing here shows a message.
//
// Working tables (free tables in C:\Salary, scratch: made anew, deleted by the screen):
//   TmpExcel  opcode C 15, name C 40, money N 12,2 - the sheet's columns A, B, C as read;
//   TmpFox    pcode C 13, title C 3, fname C 40, lname C 30, opcode C 15, name C 40,
//             money N 12,2, mon_full N 12,2, seq_id C 5, name3 C 40, person_id C 13, tmp C 1 -
//             the rows being matched; name3 is the name exactly as read, tmp "1" marks a row
//             that found no person although its title and given name were recognised.
//
// A row is "without a code" when its pcode, blanks removed, is empty. Codes and names compare
// trimmed (trailing blanks ignored). Texts are CP874.
//
// The operations that change the data folder (import, compute, clear, close) each run in one
// store::FileScope over every file they touch: the item table, BSala, BDesc, SalaCode, the month
// files C:\b<yymm>\BackUp\<item><yymm>.dbf and C:\b<yymm>\<item><yymm>.xls, and the working
// tables. A failure part-way puts every one of them back and throws kelvara::Error; every table
// of the process has then been closed (the files changed under them), and the caller reopens what
// it holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::sheetimport {

namespace stdfs = std::filesystem;

stdfs::path tmpexcel_file();  // C:\Salary\TmpExcel.dbf
stdfs::path tmpfox_file();    // C:\Salary\TmpFox.dbf
table::Layout tmpexcel_layout();
table::Layout tmpfox_layout();

// The item of the catalogue the screens work on.
struct Item {
    std::string code;         // "P05"
    std::string name;         // ddesc, trimmed (CP874)
    money::Satang total = 0;  // money
    std::int64_t prate = 0;   // the rate, hundredths (of a baht, or of a percent)
    std::string unit;         // "บาท" or an income item's code, trimmed (CP874)
    bool has_rate() const { return prate > 0; }
};

// The catalogue record of `code`; ErrorKind::NotFound naming the item when BDesc lacks it.
Item find_item(const table::Table& bdesc, std::string_view code);

bool without_code(const table::Table& t, table::RowId row, std::size_t pcode_field);

// Reading the sheet: TmpExcel made anew (it must not be open) and filled with one row per row of
// the first worksheet of `file` (a legacy .xls or a newer .xlsx), columns A, B, C into opcode,
// name, money by the workbook reader's cell rules (a number in column A as its digits, numeric
// text in column C as its amount, any other cell in column C 0). Then with `drop_zero` the rows
// whose money is 0 are deleted, otherwise with a rate (`prate` > 0) every row's money is the rate;
// last the rows with a blank name are deleted. Returns TmpExcel, open exclusively, saved.
// A file that is no workbook, or whose first sheet cannot be read, is refused (kelvara::Error
// with the reader's Thai message) before anything is written; a failure while reading leaves no
// TmpExcel behind.
table::Table read_sheet(const stdfs::path& file, bool drop_zero, std::int64_t prate);

// One check. Pass 1 makes TmpFox anew from `tmpexcel` (opcode, name, money; mon_full = money,
// name3 = name, opcode trimmed and kept only when it is 13 digits, person_id = opcode, and a row
// whose person_id is the person_id of a register entry takes that entry's code) and returns it in
// `tmpfox`; every later pass works on `tmpfox` as it stands, hand edits included. Every pass:
// codes shorter than 13 characters cleared; bsettitle2 over every row (twice, as names are
// imported); each row without a code
// takes the code of the first register entry whose title code, given name and surname equal its
// own; a row still without a code whose title and given name were recognised is marked tmp "1"
// (a mark that is never taken off). TmpFox is saved. Returns the number of rows without a code.
std::size_t check(const table::Table& tmpexcel, table::Table& tmpfox, int pass);

// The item sheet import screen's hand edit of one cell of TmpFox: field `field` (pcode or name) of
// row `row` takes `cp874` (checked for width by the screen), and TmpFox is saved at once, as every
// pass of check() reads it as it stands. On failure the file is as before and the edit stays
// pending.
void edit_tmpfox_cell(table::Table& tmpfox, table::RowId row, std::string_view field,
                      std::string_view cp874);

// A register entry found by the search.
struct Found {
    std::string tname, fname, lname, pcode;  // CP874, trimmed
    std::string shown() const;               // tname + fname, two blanks, lname
};

// The register search: with a non-blank `fname` the entries whose given name begins with it
// (trimmed), else with a non-blank `lname` those whose surname begins with it; nothing when both
// are blank. Entries whose title code is not in titles are not listed. Register order.
std::vector<Found> search_register(std::string_view fname, std::string_view lname);

// How a compute posts the item table.
enum class ComputeForm {
    // "คำนวณเงิน" of bexcel (also run by the import): the rate applied, full amounts raised to the
    // amount, empty ledger names filled in; month spreadsheet with pcode, name, money, mon_full,
    // tmp.
    ItemImport,
    // "คำนวณเงิน" / "บันทึก" of bexcel2: the item table posted as it stands; month spreadsheet with
    // every field.
    CodeCheck,
};

// Compute: Post item for `item`, with, in the ItemImport form, two steps before the rows are
// added up - with a rate in baht every row's money is the rate; with a rate whose unit is an
// income item's code every row's money is the rate's percentage of the person's amount in that
// item's ledger column, rounded half away from zero to the satang (0 for a row whose person is
// not in the ledger); and mon_full raised to money where it is lower - and, after posting, every
// ledger row with an empty given name takes title, given name, surname and name from the first
// item-table row of its code, else from its register entry. Then the item month files. The item
// table's pending changes (hand edits) are posted and saved with it. Returns the item's new total
// (BDesc.money); the name of the month spreadsheet written into `month_sheet` when given (the
// .xlsx past 65,535 rows).
// The code check screen's hand edit of one cell of the item table: field `field` (pcode or name)
// of row `row` takes `cp874` (checked for width by the screen), pending until the compute posts and
// saves it.
void edit_item_cell(table::Table& item_table, table::RowId row, std::string_view field,
                    std::string_view cp874);

// The texts the code check edits (by hand or by a check) of every row of an item table with
// pending changes (pcode, name, title, fname, lname), so that a failed compute, which puts the
// files back and closes every table, does not lose edits not yet kept: put_back() writes them
// into the reopened table again, pending.
struct HandEdits {
    std::vector<table::RowId> rows;
    std::vector<std::array<std::string, 5>> values;
};
HandEdits hand_edits(const table::Table& item_table);
void put_back(table::Table& item_table, const HandEdits& edits);

money::Satang compute(const Item& item, table::Table& item_table, table::Table& ledger,
                      table::Table& bdesc, std::string_view yymm, ComputeForm form,
                      stdfs::path* month_sheet = nullptr);

// The rate of an item as the compute (ItemImport form) sets each row's amount: with a rate in baht
// the rate itself; with a rate whose unit is an income item's code the rate's percentage of the
// person's amount in that item's ledger column, rounded half away from zero to the satang (0 for a
// person not in the ledger); without a rate (or with a unit the ledger has no column of) none.
class RateRule {
  public:
    RateRule(const Item& item, const table::Table& ledger);
    // The amount for the person of `pcode`, std::nullopt when the row keeps its own.
    std::optional<money::Satang> amount(std::string_view pcode) const;

  private:
    enum class Kind { None, Baht, Percent } kind_ = Kind::None;
    std::int64_t prate_ = 0;
    std::unordered_map<std::string, money::Satang> base_;  // pcode -> the unit item's amount
};

// One row the import would post to the item: a row of TmpFox that the import keeps (a name, money
// + mon_full not 0) and that has a code, with its amount after the rate.
struct Posting {
    std::string pcode, name;  // CP874, trimmed
    money::Satang amount = 0;
};
// The rows of `tmpfox` the import would post, in table order; only reads.
std::vector<Posting> postings(const Item& item, const table::Table& tmpfox,
                              const table::Table& ledger);

struct ImportResult {
    money::Satang imported = 0;     // money over the imported rows that have a code
    money::Satang total = 0;        // the item's total after the compute
    std::size_t rows = 0;           // rows in the item table
    std::size_t added_persons = 0;  // entries appended to SalaCode
    stdfs::path month_sheet;        // the month spreadsheet written (.xlsx past 65,535 rows)
};

// Import: the item table emptied and filled from every row of `tmpfox` by field name (text cut
// to the item table's widths); rows whose money + mon_full is 0 and rows with an empty name
// removed for good; an item table without seq_id (an older release's) gets seq_id C 5, and the
// engine's .bak copy of it is removed; seq_id renumbered "00001", ...; then the compute
// (ItemImport form); then the new persons: rows marked tmp "1" that have a code now are split
// again from the name as read (name3) and appended to SalaCode (pcode, title, fname, lname, name,
// person_id, tmp "1") unless the register holds their code already - one entry per code. Last
// TmpExcel and TmpFox are deleted (`tmpfox` is closed; TmpExcel must be closed by the caller).
// A TmpFox without a row to post (a name, money + mon_full not 0, and a code) is refused before
// anything is written (ErrorKind::Layout, "... รายการ P02 คงเดิม"): it would only empty the item.
ImportResult import_rows(const Item& item, table::Table& tmpfox, table::Table& item_table,
                         table::Table& ledger, table::Table& bdesc, std::string_view yymm);

// Clear: the item's ledger column set to 0 on every row, its total to 0 in BDesc, the month
// spreadsheet C:\b<yymm>\<item><yymm>.xls deleted; with `for_good` also every row of the item
// table removed.
void clear_item(const Item& item, table::Table& item_table, table::Table& ledger,
                table::Table& bdesc, std::string_view yymm, bool for_good);

// Closing bexcel: every ledger row's debit, credit and balance recomputed, the item's total (its
// ledger column's sum) into BDesc. Returns the total.
money::Satang close_item(const Item& item, table::Table& ledger, table::Table& bdesc);

// The check in place of bexcel2 on the item table: bsettitle2 (twice) over the rows without a code,
// then
// each row without a code takes the code of the first register entry whose title code, given
// name and surname equal its own. Rows that have a code keep it, whatever its length. Changes are
// left pending on `item_table`. Returns the number of rows without a code.
std::size_t check_in_place(table::Table& item_table);

// "รายการ" rows of the month spreadsheet of the rows without a code after reading:
// C:\b<yymm>\Temp\T<yymm><item>.xls with PCODE, NAME, MONEY. Returns the file written.
stdfs::path write_unmatched(const table::Table& tmpfox, std::string_view code,
                            std::string_view yymm);

// Deletes TmpExcel and TmpFox where they exist (neither may be open).
void delete_working_tables();

// The item person insert screen's "เพิ่ม": a row for person `pcode` (CP874, trimmed) with the
// ledger's display name `name` appended to the open item table `item` with money and mon_full
// 0.00 and a blank tmp, every row's seq_id renumbered and the names split (bsettitle2); saved in
// one store::FileScope. An amount of 0 changes no ledger total. On failure every file is as
// before, the pending changes are dropped and the error is thrown.
void add_item_person(table::Table& item, std::string_view pcode, std::string_view name);

}  // namespace kelvara::sheetimport
