// Carrying the payment register into the month (Import, "นำเข้าสู่ระบบ") and writing it out as
// workbooks (Export, "ส่งออกไฟล์ Excel"). Both work on the register working table TmpFox
// (store::tmpfox_layout(): one row per person, in register order) as the conversion screen leaves
// it after Show all: open, every row taking part.
//
// The eleven register items and the catalogue record the import writes for one that BDesc lacks:
//   D01 บำนาญ, D02 บำนาญพิเศษ, D03 สปช.25%, D04 บทช., D05 ชคบ., D06 ชรบ., D07 ตกเบิก (income, "D"),
//   P01 ภาษี, P02 เบิกหักฯ, P03 หนี้, P04 บำเหน็จค้ำประกัน (deduction, "P").
//
// A row of TmpFox is an incomplete record when its balance differs from debit minus credit. The
// error workbook C:\b<yymm>\Convert\Errorข้อมูลผิดพลาด.xls lists them with the fields person_id,
// name, bcode, bankid, d01..d07, debit, p01..p04, credit, balance (first row: the field names in
// lower case). Every file name in the month folder is a fixed text or an item code; nothing read
// from the register ever becomes part of a path.
//
// Neither function throws kelvara::Error: an expected failure comes back as ok == false with the
// Thai message to show (UTF-8). Both run single-user and expect no other program on the data.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace kelvara::registers {

// The texts of the register items' workbooks, in item order D01..D07, P01..P04.
struct RegisterItem {
    std::string_view dcode;
    std::string_view ddesc;     // catalogue name given when the import re-creates the item (UTF-8)
    std::string_view side;      // BDesc.tmp: "D" or "P"
    std::string_view workbook;  // the Export's file name in C:\b<yymm>\Convert (UTF-8)
};
const std::vector<RegisterItem>& register_items();

// File names in C:\b<yymm>\Convert (UTF-8).
inline constexpr std::string_view kErrorWorkbook = "Errorข้อมูลผิดพลาด.xls";
inline constexpr std::string_view kSumWorkbook = "Sumข้อมูลรวม.xls";

struct ImportResult {
    bool ok = false;
    // The message for the box "แจ้งให้ทราบ" (UTF-8): on success "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว",
    // or "ส่งออกข้อมูลไว้ที่", two blanks, the error workbook's path, one blank, "เรียบร้อยแล้ว" when
    // there were incomplete records; on failure why nothing was imported.
    std::string message;
    std::filesystem::path error_workbook;  // the real path written, empty when none
    std::size_t persons = 0;               // rows of TmpFox
    std::size_t added_to_register = 0;     // persons appended to SalaCode
    std::size_t added_to_ledger = 0;       // rows appended to BSala
    std::size_t incomplete = 0;            // incomplete records
};

// Import: carries TmpFox into the data folder.
//   - creates the missing item tables D01..P04 (item table layout); adds to BSala the columns
//     d01..d07, p01..p04 (N 12,2) and m01 (C 1) it lacks, at the end; removes a stale BSala.bak;
//     appends to BDesc the records of the register items it lacks (behind the month-end record);
//   - person register pass: TmpFox.tmp "1" for a person SalaCode holds, "2" otherwise; the "2"
//     persons are appended to SalaCode (pcode, title, fname, lname cut to 30, name, person_id,
//     tmp "2"); registered persons are left as they are, names included;
//   - `replace` ("ลบข้อมูลเดิมก่อนนำเข้า"): every BSala row is removed first;
//   - ledger pass: TmpFox.tmp "1" and m01 = `xztype` for a person BSala holds (its amounts stay),
//     "2" otherwise; the "2" persons are appended with the register's amounts, totals and net
//     amount as read (pcode, tmp, name, debit, credit, balance, d01..p04, btype, bcode, bankid,
//     title, fname, lname cut to 30, seq_id; other columns blank); then every BSala row with a
//     blank m01 gets `xztype`;
//   - each item table D01..P04 is emptied and refilled with the persons whose amount in that item
//     is above 0, in register order: pcode, name, money = mon_full = the amount, tmp = the ledger
//     pass mark, title, fname, lname cut to 20, seq_id = position in the table ("00001", ...);
//     TmpFox.money holds each item's amounts in turn (P04's at the end);
//   - the error workbook is written when there are incomplete records (creating C:\b<yymm> and
//     its Convert folder); such records are imported all the same.
// A person code that occurs twice in TmpFox enters SalaCode and BSala once (the later rows count
// as found); each of its rows still goes into the item tables.
// The import recomputes nothing and posts no item table. TmpFox's marks and money are saved.
//
// `xztype` is the payment kind, "1" (บำนาญ) or "2" (บำเหน็จ); `xmonth` the working month (yymm).
//
// Refused before anything changes (ok == false, nothing written): a bad payment kind or month, a
// TmpFox that lacks a field of its layout, a TmpFox without a single person (no row with a person
// code) - an import that would otherwise empty the ledger and the item tables -, more incomplete
// records than a workbook holds. TmpFox's own pending changes (the rows of a check that left TmpFox
// to the import) are written with its marks, in the import's one write of TmpFox. Any later failure
// (a value that does not fit its target field, a full disk, a table held by another program) puts
// back every file the import touches - BDesc, BSala, SalaCode, the eleven item
// tables, BSala.bak, TmpFox and the error workbook - byte for byte as they were; in that case every
// table of the process has been closed (the files changed under them), and `tmpfox` is reopened
// from its file before returning, so the caller's handle stays usable. The caller reopens any
// other table it holds.
//
// `done_with`, when given, is a working table that the import removes as its last change, in the
// same scope (the conversion screen's TmpExcel): a crash leaves it only with the data as before.
// Left to the caller: disabling its buttons afterwards, and closing its handle of `done_with`.
//
// With `write_tmpfox` false TmpFox is only read: its marks and money are set in memory and its
// file is neither written nor put back (a TmpFox that the job holds in memory only and drops when
// it ends, FoxSave::WithImport); after a failure `tmpfox` is closed.
ImportResult import_register(table::Table& tmpfox, std::string_view xztype, bool replace,
                             std::string_view xmonth, const std::filesystem::path& done_with = {},
                             bool write_tmpfox = true);

struct ExportResult {
    bool ok = false;
    // "ส่งออกข้อมูลไว้ที่", two blanks, the folder C:\b<yymm>\Convert (real path), one blank,
    // "เรียบร้อยแล้ว"; on failure why (UTF-8).
    std::string message;
    std::filesystem::path folder;                // the real Convert folder
    std::vector<std::filesystem::path> written;  // the files written, in the order written
};

// Export: creates C:\b<yymm>\Convert when missing and writes into it
//   - for each item D01..P04 whose amounts sum to more than 0: its workbook (register_items()
//     names) with pcode, name, money (the item's amount) of the rows whose amount is above 0; an
//     item that sums to 0 or less writes nothing and leaves an earlier file alone;
//   - kSumWorkbook with every row (the error workbook's fields);
//   - kErrorWorkbook with the incomplete records, when there are any.
// Files of the same name are replaced. Each file is written whole or not at all; a failure stops
// the export, the files written before it stay (ok == false names the reason). TmpFox is only
// read. May run any number of times, before and after the import. Nothing in the data folder is
// touched.
ExportResult export_register(table::Table& tmpfox, std::string_view xmonth);

}  // namespace kelvara::registers
