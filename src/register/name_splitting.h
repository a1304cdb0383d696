// The title and name splitting bsettitle2: turns the one-text names of a working table (as they
// come from the payment register and from spreadsheets: "นาย สมชาย ใจดี", "น.ส.สมศรี มีสุข",
// "ว่าที่ ร.ต. สมหมาย รักชาติ") into the system's form, a title code, a given name, a surname, and the
// display name made of title and given name, two blanks and the surname.
//
// The target is any table with the C fields name, title, fname and lname (TmpFox, the item
// spreadsheet working tables, an item table); every value is written at the target's own widths
// and cut where it does not fit. All text is CP874; positions and lengths count its bytes.
//
// The routine reads the titles table (\Salary\Bdat\titles.dbf, tcode and tname, opened shared; a
// table this process already has open is that same table, pending changes included) and orders it
// by the length of the trimmed tname, longest first. The order is stable: titles of equal length
// keep their stored order, as a stable sort of the table into a scratch file would give them, so
// the blank row (length 0) comes after every real title. No scratch file is written.
//
// One run, row by row:
//   - rows the filter lets through: title blank, fname and lname empty, name trimmed; abbreviated
//     titles written out (28 fixed rules, in order); name normalised to its first word, two blanks
//     and the rest, lname = that rest; then for every title, longest first: the blanks between a
//     title and the given name removed from name, the title's code given to a row whose title is
//     still blank and whose name begins with it, and fname = name after the title for every row
//     holding that code. The blank row gives a name without a known title the whole name as fname;
//     without a blank row such a name keeps an empty fname.
//   - then every row, filter or not: a name beginning with "นางสาวิตรี", "นางสาวิกา" or "นางสาวิตี" gets
//     title "005" (นาง) and that given name (only those first characters count: a longer given name
//     that begins with one of them becomes that protected name); fname cut to its first word.
// A title set apart from the given name by a blank is joined to it by the first run; the second
// run takes the surname alone into lname. Callers that import names run the routine twice.
//
// A name that fills its whole field without any blank counts as one word: it keeps its text and
// gets an empty lname. An fname without any blank is kept whole by the cut to the first word.
#pragma once

#include "table/table.h"

namespace kelvara::registers {

// Splits the names of `target` as described above.
//
// `filter` stands for the target's filter: the per-row clearing, writing out, normalising and title
// passes touch only the rows it lets through (every row when empty). It is asked once per row,
// before anything is changed, so it sees the four fields as they were at the call; it must not
// depend on changes this routine makes. The filter is then removed: the protected names and the
// cut of fname reach every row, and a caller that kept a filter for the target drops it after the
// call (the target comes back without a filter, in its own order).
//
// Deleted rows take no part. The changes are left pending on `target`; the caller saves (or
// reverts) them. Only name, title, fname and lname are written, and only where a value changes.
//
// Errors, raised before any row is changed: the target lacks one of the four fields or one is not
// a C field (ErrorKind::NotFound / ErrorKind::Layout); the titles table is missing
// (ErrorKind::NotFound), held by another program (ErrorKind::InUse) or lacks tcode or tname.
//
// Time is linear in rows x titles; memory holds one copy of the titles.
void bsettitle2(table::Table& target, const table::RowPredicate& filter = {});

}  // namespace kelvara::registers
