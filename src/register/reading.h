// Reading the payment register "ทะเบียนจ่ายตรง" (report PNSR of the government pension website) into
// the conversion's working tables: the raw rows into TmpExcel, one row per person into TmpFox.
//
// The register is another party's format, and these readings rely on exactly what is written here:
// which rows are dropped, where each value stands, how text becomes an amount. All positions and
// lengths count CP874 characters (one byte each). A row "begins with" a text when its first
// characters, leading blanks included, equal that text; rows are trimmed only where a step says so.
//
// The working tables are free tables in C:\Salary (store::working_file), created anew, held
// exclusively, and deleted by the screen when it closes (delete_working_tables). Every function
// here either leaves its target written whole or throws kelvara::Error with a Thai message and
// leaves the working tables as they were before the call (an earlier TmpExcel or TmpFox is put
// back byte for byte).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::registers {

namespace stdfs = std::filesystem;

// C:\Salary\TmpExcel.dbf and C:\Salary\TmpFox.dbf.
stdfs::path tmpexcel_file();
stdfs::path tmpfox_file();

// The text of a text register converted to CP874. A register saved as UTF-8 - with a byte-order
// mark, or valid UTF-8 holding at least one Thai character - is converted (text that CP874 cannot
// hold is refused with ErrorKind::Encoding naming the character); anything else is taken as CP874
// already. Pure ASCII is the same in both.
std::string register_text_to_cp874(std::string_view bytes);

// Receive, text file: TmpExcel created anew in the text layout, one row per line of `file` (its
// first 180 characters; line ends CR LF, LF or a lone CR, mixed in any way; no row for the empty
// text after a final line end), and, when a row begins with "PNSR", the register print cleaned:
//   1. rows beginning with a heading text (PNSR, ทะเบียนจ่ายตรง, หน่วยงาน, ..., หนี้, "หน้า ") deleted;
//   2. every row equal to the last remaining row deleted (the footer repeated on every page);
//   3. rows beginning with "รวม " deleted (totals);
//   4. empty and all-blank rows deleted;
//   5. every comma removed (thousands separators).
// A file without a row beginning with "PNSR" is left as read. Returns TmpExcel, open exclusively,
// saved (unless TextRows::AsChecked, below). TmpExcel must not be open when either receive is
// called. A register print carries its totals row, "รวม 8 ราย" followed by the amount totals (the
// last row beginning with "รวม " once the headings are gone): the persons are read from the cleaned
// rows as Check will read them and compared with it - the number before "ราย", and, when the row
// holds eleven or twelve amounts and nothing else, each amount total in the order of a person row
// (D01
// .. D07, P01 .. P03, the net amount, P04). A difference is refused naming it ("อ่านได้ 1 ราย แต่
// ทะเบียนระบุ 8 ราย", Invalid). A print without a totals row, or a totals row of another form, is
// read as before (only what it states is compared).
// Refused (nothing written): a missing or unreadable file (NotFound, Io), an empty file or one that
// is no plain text - a workbook, a web page, an .xlsx, binary bytes - or one of more than 1,048,576
// lines (Layout), text CP874 cannot hold (Encoding), a print that disagrees with its totals row or
// whose running numbers skip or repeat (Invalid).
//
// TextRows::AsChecked stores every row already trimmed at both ends, as Check keeps them (see
// check()), and leaves TmpExcel unsaved (its file not yet written), for a caller that checks
// right after: Check's save writes it, once, with the bytes it holds after Check either way.
// `month`, when given, receives the register's month as register_month() finds it, from the text
// already read (the file is read once).
enum class TextRows { AsRead, AsChecked };
table::Table receive_text(const stdfs::path& file, TextRows rows = TextRows::AsRead,
                          std::optional<std::string>* month = nullptr);

// Receive, workbook: TmpExcel created anew in the workbook layout from the first worksheet of
// `file`, columns A to AE into b_no .. balb (further columns are not read); then
//   sums of the split cells (d01 .. p03, balance), name and bankid joined from their trimmed cells
//   without separator, debit, credit, sum1 = debit + credit + balance; rows with sum1 0 deleted;
//   b_no right-aligned in five characters with leading zeros; every row after the first one
//   carrying the greatest b_no (compared as text) deleted; the table packed; the p03 of each
//   continuation row (b_no "00000") made the p04 of the row directly above it, from the top, and
//   the continuation rows deleted; debit and credit (with p04) recomputed; the account split into
//   btype (the bank number, turned into its bank kind code for the seven known banks) and bankid
//   (from its fifth character on). Returns TmpExcel, open exclusively, saved.
// A totals row below the last person ("รวม" in one of the cells A to F) is compared with the
// persons read: the number before "ราย" in those cells, and every total it gives other than 0 of
// D01 .. D07, P01, P02 and the net amount (P03 is left out: its cells also carry the P04 of the
// continuation rows). A difference is refused naming it (Invalid).
// Refused (nothing written): a missing or unreadable file, a file that is no legacy workbook (the
// sheet reader's message says what it is instead), a first sheet with fewer than 31 columns, or
// one without any row holding a 13-digit identification number in column B and an amount other
// than 0 (Layout); a cell too wide for its field (TooWide); a register that disagrees with its
// totals row (Invalid).
// With `save` false TmpExcel is left unsaved, its file not written (for the job of
// FoxSave::WithImport below).
table::Table receive_workbook(const stdfs::path& file, bool save = true);

struct CheckResult {
    table::Table tmpfox;         // open exclusively, in register order, no filter; saved unless
                                 // kept in memory (FoxSave::WithImport)
    std::size_t incomplete = 0;  // rows whose balance differs from debit - credit (to the satang)
    bool text_reading = false;   // the count label is set only after a text reading
};

// Check: TmpFox created anew from `tmpexcel` after the form it was received in (told by its
// layout, whatever the screen's format option shows now), the names split by bsettitle2 twice,
// the incomplete records counted. TmpFox must not be open (its earlier handle closed first). On
// failure every table of the process is closed while both files are put back, and `tmpexcel` is
// reopened from its file.
//
// After a text reading every row of TmpExcel is trimmed at both ends (and saved so); when no row is
// longer than 70 characters the multi-line reading runs, otherwise the single-line reading.
//
// Single-line: person rows are found by the expected sequence number n (1, 2, ...): the row's
// first word (its text before the first blank) equals n. Its values: seq_id the first word in five
// digits; pcode and person_id the second word (at most 13 characters); name the trimmed text from
// the second blank up to the bank number; bcode the three characters before the first "-"; bankid
// the text after it (at most 15 characters, cut at its first blank); then twelve amounts from the
// trimmed rest, each up to and including the second character after its first point (the whole
// rest when it holds no point), the rest trimmed again before the next: D01 .. D07, P01, P02, P03,
// balance, P04; once the rest is empty the remaining amounts are 0 ("100.000.00" is 100.00 and
// 0.00). The first non-person row after a person row replaces that person's P04 with the number its
// text begins with (0 when none) when that number is below 10000; further non-person rows are
// ignored.
//
// Multi-line: TmpExcel restructured into the numbered layout; a row shorter than 10 characters
// whose text, in five digits with leading zeros (its last five characters when longer), equals
// the next person number opens that person (seq_no "00"); the rows after it are numbered "01",
// "02", ... (rows before the first opening row belong to "00000", counted from "00"); rows above
// "15" deleted; rows 01 .. 15 stored into the TmpFox row of their seq_id (appended when missing):
// 01 pcode and person_id, 02 name, 03 .. 09 d01 .. d07, 10 .. 12 p01 .. p03, 13 balance, 14 the
// bank (bcode its first three characters, bankid from the fifth on), 15 p04. When the last person
// is incomplete but complete without its P04, that P04 is set to 0 (a line below the last person
// taken as its P04).
//
// After a workbook reading every TmpExcel row is appended to TmpFox by field names (bankid cut to
// 15), person_id = pcode, seq_id = the row's position in five digits.
//
// Running numbers go 1, 2, 3, ... without a gap or a repeat: in the single-line reading, once
// person 1 is found, a row made as a person row (a number, then a 13-digit identification number)
// that is not the next person is refused; in the multi-line reading, a number alone where the
// next person should open (after a person's fifteen rows) is refused. Either names the number
// missing or repeated (Invalid): a lost line end or a page cut out would otherwise drop every
// person after it. A name, identification number or account holding a control byte (NUL, tab,
// ...) is refused naming the person (Invalid).
//
// Amount texts are read exactly by parse_amount. Refused, with TmpFox as it was before the call:
// an amount text that is no amount, or a person row without a "-" after its second word (no bank
// account to cut the amounts from), both naming the register row (Invalid); an amount beyond what
// an item field (N 12,2) holds, naming the row (TooWide); a reading that finds
// not a single person with an identification number (Layout) - importing such a table would empty
// the ledger; a missing titles table (from bsettitle2).
//
// FoxSave::WithImport is for a job that goes from Receive to Import and closes in one process (the
// command line's conversion): neither working table is written - TmpExcel is left as the receive
// left it, TmpFox's rows pending - and the import is told not to write TmpFox either. The working
// tables are the screen's scratch, deleted when it closes, and nothing outside the job can read
// them meanwhile, so they live in memory only; an earlier TmpExcel or TmpFox on disk stays until
// the closing deletes it.
enum class FoxSave { Now, WithImport };
CheckResult check(table::Table& tmpexcel, FoxSave fox_save = FoxSave::Now);

// The register's amount text, read exactly into satang: blanks around, an optional leading minus,
// digits (with thousands commas between digits), optionally a point and at most two decimals:
// "350.00", "-12.5", "1,250.00", "100", ".75". Empty or all-blank text is 0 (a value the register
// leaves out). Anything else - letters, a blank inside, three decimals, a second sign, a lone
// point - is std::nullopt, never a guess.
std::optional<money::Satang> parse_amount(std::string_view text);

// The number a continuation row's text begins with, in satang (rounded half away from zero to two
// decimals, as a numeric field stores it): an optional minus, digits (commas between digits
// allowed), an optional point and its digits, read up to the first other character. 0 when the text
// does not begin with a number. `below_10000` tells whether the number read is below 10000.00.
struct LeadingNumber {
    money::Satang satang = 0;
    bool below_10000 = true;
};
LeadingNumber leading_number(std::string_view text);

// Counts the rows of `tmpfox` whose balance differs from debit - credit.
std::size_t count_incomplete(const table::Table& tmpfox);
bool is_incomplete(const table::Table& tmpfox, table::RowId row);

// Deletes TmpExcel and TmpFox where they exist. Neither may be open any more (the screen's closing
// closes every table first).
void delete_working_tables();

}  // namespace kelvara::registers
