// The layouts of the system's tables, written once as data, and the rows that the first run puts in
// them. Field names are lower case as the system spells them (the engine writes them upper case and
// compares without regard to case). Texts of the first-run rows are UTF-8 here; callers turn them
// into CP874 (cp874::tis) before they go into a table.
//
// Tables taken over from the sibling salary system (DateCfg, organize, net_cfg, ...) keep the
// layout of the file they came in; for them only the fields the system relies on are listed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/fields.h"
#include "table/table.h"

namespace kelvara::store {

// The code of the month-end record of BDesc; it sorts after every D and P code.
inline constexpr std::string_view kMonthEndCode = "ZAB";

// True for an item code: "D" or "P" followed by two digits 01..99.
bool is_item_code(std::string_view code);

// The ledger column of an item: its code in lower case ("P05" -> "p05"). ErrorKind::Invalid when
// `code` is no item code, so that a code read from a table can never name another field.
std::string item_column(std::string_view code);

// Item catalogue BDesc.
table::Layout bdesc_layout();

// A new record of the item `code` appended to `bdesc` with the defaults of an item the user adds:
// ddesc "รายการจ่าย" and the code, money and balance 0.00, bank "006", bankid "เช็ค", tax "0",
// prate 0.00, unit "บาท", mcode blank, tmp "P". Pending: the caller saves it with the rest of its
// job (the item maintenance screen, on "บันทึก"). Returns the new row.
table::RowId append_new_item(table::Table& bdesc, std::string_view code);

// Every item table (D01.dbf, P05.dbf, ...).
table::Layout item_table_layout();

// The ledger BSala as the first run creates it: d01..d07, p01..p04 and m01 at the end.
table::Layout ledger_first_run_layout();

// The ledger as the item maintenance screen leaves it: the leading fields, one item column per code
// of `item_codes` in the order given (catalogue code order), the trailing fields; no m01.
// ErrorKind::Invalid for a code that is not an item code or that repeats.
table::Layout ledger_item_layout(const std::vector<std::string>& item_codes);

// The ledger as the salary editing screen builds it: with scode and gbk, the D columns then the
// P columns, each in the order of `item_codes`. Refuses bad codes like ledger_item_layout().
table::Layout ledger_salary_layout(const std::vector<std::string>& item_codes);

// Person register SalaCode.
table::Layout salacode_layout();

// The DateCfg fields the system relies on, at the widths it needs (a taken-over DateCfg may hold
// more fields, and wider ones).
table::Layout datecfg_layout();

// User accounts. cpwd is C 128: wide enough for an Argon2id digest in its self-describing text
// form.
table::Layout user_layout();

// Bank kinds.
table::Layout banktype_layout();

// Paying banks and branches, in the layout the bank screen establishes.
table::Layout bank_layout();

// Units; the first row is the office itself.
table::Layout school_layout();

// Title codes and texts.
table::Layout titles_layout();

// The one-record unit description written into the system directory for other programs.
table::Layout setsala_layout();

// The items the first run creates, in this order.
struct InitialItem {
    std::string_view dcode;
    std::string_view ddesc;  // UTF-8
    std::string_view side;   // BDesc.tmp: "D" income, "P" deduction
};
const std::vector<InitialItem>& initial_items();

// The seven bank kinds the first run writes to banktype, in this order.
struct BankKind {
    std::string_view bank;
    std::string_view bname;  // UTF-8
    int min_id;
    int max_id;
    std::string_view btype;
};
const std::vector<BankKind>& bank_kinds();

// The text that a first school row's name must begin with to keep its name at the first run (UTF-8;
// 26 characters in CP874).
inline constexpr std::string_view kAreaOfficePrefix = "สำนักงานเขตพื้นที่การศึกษา";

// The register conversion's working tables (C:\Salary\TmpExcel.dbf and C:\Salary\TmpFox.dbf).
// TmpExcel after a text reading: one field tmp C 180, one row per line.
table::Layout tmpexcel_text_layout();
// TmpExcel for the multi-line reading: seq_no C 2, seq_id C 5, tmp C 180.
table::Layout tmpexcel_numbered_layout();
// TmpExcel after a workbook reading: one field per sheet column A..AE (b_no, pcode, name1..name4,
// bankid1, bankid2, d01a, d01b, ..., d07a..d07c, p01a.., p03b, bala, balb), then the fields the
// reading computes (name, bankid, d01..d07, p01..p04, debit, credit, balance, tmp, sum1, btype,
// bcode).
table::Layout tmpexcel_workbook_layout();
// TmpFox: one row per person of the register, in register order.
table::Layout tmpfox_layout();

// The fields that a table of the data folder (`bdat`) or of the sibling salary system's folder
// (\Salary\Dat, `bdat` false) must have for the system to work with it, by the table's name in
// any letter case ("BSala", "P03", "Bala6901" for a month backup); std::nullopt for a name whose
// layout the system takes as it comes. The ledger's item columns vary and are not among them.
std::optional<table::Layout> required_fields(std::string_view table_name, bool bdat);

// True when `t` has every field of `required` with its type (and, for a number, its decimals):
// else the name of the first one missing or of another kind, in `missing`.
bool has_fields(const table::Table& t, const table::Layout& required, std::string& missing);

}  // namespace kelvara::store
