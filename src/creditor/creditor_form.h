// The creditor form "แบบ สรจ.6": which deduction items are creditors of their own (main creditors)
// and which are deducted together with another item (joined items), the per-person amounts owed
// to each creditor, and the three workbooks of the month work folder (the list of creditors, the
// per-person amounts, and the form itself).
//
// Creditors are the deduction items (code beginning with P) other than the tax P01. BDesc.mcode
// holds an item's main creditor: its own code for a main creditor, another item's code for a
// joined item. Nothing here touches a screen; the functions read open tables and write workbooks.
// All text is CP874.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::creditor {

namespace stdfs = std::filesystem;

// The form has room for this many creditors (columns F to O).
inline constexpr std::size_t kFormCreditors = 10;

// True for a creditor item: a deduction item other than P01 (letter case as stored).
bool is_creditor_item(std::string_view dcode);

// Gives every catalogue entry whose mcode is not three characters long its own code as mcode
// (pending in `bdesc`; the caller saves). Returns the number of entries changed.
std::size_t give_own_codes(table::Table& bdesc);

// A main creditor, numbered in catalogue order among all main creditors, with money this month
// or not.
struct Creditor {
    std::string number;   // "N01", "N02", ...: the position among the main creditors
    std::string dcode;    // the main item
    std::string dcode2;   // its joined item, or empty
    std::string ddesc;    // the main item's name, trimmed
    bool marked = false;  // the main item's total is above 0: only marked creditors take part
};

// The main creditors of `bdesc` as it reads (pending changes included): the creditor items whose
// mcode equals their code, numbered; each gets as joined item the last creditor item in catalogue
// order whose mcode names it (a joined item naming an item that is no main creditor is left out);
// marked when the main item's total is above 0.
std::vector<Creditor> number_creditors(const table::Table& bdesc);

// How names are shown: as the ledger holds them (title, given name, two blanks, surname), or given
// name and surname only.
enum class NameForm { AsStored, Plain };

// One ledger row with what it owes the creditors.
struct PersonLine {
    std::string seq;  // the row's position in the ledger, 1, 2, ... (not renumbered)
    std::string name;
    std::string fname;
    std::string lname;
    std::string pcode;
    money::Satang credit = 0;            // the sum of `amounts`
    std::vector<money::Satang> amounts;  // one per creditor of Listing::creditors; 0 unmarked
};

struct Listing {
    std::vector<Creditor> creditors;
    std::string chaname;  // the office's province, trimmed
    // Every ledger row, in ledger order (those owing nothing included).
    std::vector<PersonLine> persons;

    std::vector<const Creditor*> marked() const;
    // The persons who owe something (credit not 0), their sequence numbers kept.
    std::vector<const PersonLine*> owing() const;
    // The marked creditors numbered above the form's ten: in the two lists, not on the form.
    std::vector<const Creditor*> beyond_form() const;
};

// Builds the listing: creditors of `bdesc`, and for every ledger row the amount it owes each
// marked creditor (its main item's column plus its joined item's column, an item whose total is
// not above 0 counting as 0), the sum of those in `credit`, and the name in the form chosen.
Listing build_listing(const table::Table& bdesc, const table::Table& ledger,
                      std::string_view chaname, NameForm names);

// The three files of month `yymm` in C:\b<yymm>.
stdfs::path creditor_list_file(std::string_view yymm);  // BDesc_<yymm>.xls
stdfs::path person_list_file(std::string_view yymm);    // BSala_<yymm>.xls
stdfs::path form_file(std::string_view yymm);           // สรจ6_<yymm>.xls

// The list of creditors: the field names, a row of headings, a row of creditor names (cut to 20
// characters), one column per marked creditor after the five fixed ones.
void write_creditor_list(const Listing& listing, const stdfs::path& xls);

// The per-person amounts: SEQ_ID, NAME, PCODE, CHANAME, CREDIT and the marked creditors' columns,
// one row per person who owes something. More persons than a legacy sheet holds make the .xlsx of
// the same stem; the name written is returned.
stdfs::path write_person_list(const Listing& listing, const stdfs::path& xls);

// The form: rows 1 to 6 of headings (month name and Buddhist-era year of `yymm`, the office's
// name), one row per person who owes something with creditors 1 to 10 in columns F to O, and the
// three signature lines in column K; widths A 12, B 28, C 17, D 15, E..P 12; blue text in B2, D2,
// B3, D3, B4, D4. An older file is replaced whole (written beside and renamed in). A form longer
// than a legacy sheet holds is the .xlsx of the same stem; the name written is returned.
stdfs::path write_form(const Listing& listing, std::string_view office_name, std::string_view yymm,
                       const stdfs::path& xls);

// The creditor form screen's jobs on BDesc and BSala, which the screen holds open exclusively;
// each runs in one durable scope.

// At the screen's opening: gives the deduction items without a main creditor their own code
// (give_own_codes()), saving BDesc when that changed any record, and brings every person's
// debit, credit and balance in BSala up to date (ledger::recompute_person_totals). Both tables or
// neither: on failure the files are as before.
void prepare_tables(table::Table& bdesc, table::Table& ledger);

// Makes the item at `row` of `bdesc` a joined item of `main_code` (its own code: a main creditor
// again), pending in `bdesc` until save_assignments() or export_lists().
void join_item(table::Table& bdesc, table::RowId row, std::string_view main_code);

// Saves the joins pending in `bdesc` (mcode). On failure the file is as before and the changes
// stay pending.
void save_assignments(table::Table& bdesc);

// The two lists of month `yymm` written: the listing they hold and the per-person list's name
// (an .xlsx when the persons are more than a legacy sheet holds).
struct ListExport {
    Listing listing;
    stdfs::path person_written;
};

// Saves the joins pending in `bdesc`, builds the listing (build_listing()) and writes the creditor
// list and the per-person list of `yymm` (whose month folder must exist): all of it or none, the
// pending joins staying pending on failure.
ListExport export_lists(table::Table& bdesc, const table::Table& ledger, std::string_view chaname,
                        NameForm names, std::string_view yymm);

}  // namespace kelvara::creditor
