// The month publication: one month's data as MySQL statements for the office's web database,
// written into up to three files in C:\b<yymm>\NET from the month backups (Besc<yymm> and
// Bala<yymm> in \Salary\BackB<yy>), the titles table and, for the outstanding amounts, the working
// month's item tables.
//
//   Desc<yymm>.sql  always: the base tables amphur, moncfg, school, titles and bpuser created when
//                   missing; the item names (bdesc<yymm>, made afresh); the title texts.
//   User<yymm>.sql  the persons: bpuser created when missing, then one update per ledger row.
//   Sala<yymm>.sql  the ledger: bsala<yymm> made afresh with one double column per entry of the
//                   month's column list, one insert per ledger row.
// The last file written also gets the update of moncfg (bstatus "D" for the month) and, when
// asked, the outstanding amounts (bbal<yymm>, made afresh). The web database's own rows of
// moncfg, titles and bpuser are only ever updated, never inserted.
//
// Every file starts with SET NAMES for the character set of net_cfg.cset, every statement ends
// with CR LF, every text value is an escaped literal (publish/sql.h), every amount is written in
// full. The files are replaced together or not at all (store::FileScope).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "publish/sql.h"
#include "table/table.h"

namespace kelvara::publish {

// The parts of the publication, as the screen's check boxes choose them.
struct Parts {
    bool item_names = true;  // "ชื่อรายการ": bdesc<yymm>
    bool schools = true;     // "ชื่อโรงเรียน": changes nothing in the files
    bool titles = true;      // "คำนำหน้าชื่อ": the updates of titles
    bool persons = true;     // "ชื่อบุคลากร": User<yymm>.sql
    bool ledger = true;      // "ข้อมูลเงินเดือน": Sala<yymm>.sql
};

struct Request {
    std::string yymm;  // the published month, four digits with a month 01..12
    Charset charset = Charset::Latin1;
    std::string xscode;  // the office's unit code (CP874), the first row of school
    Parts parts;
    bool outstanding = false;  // "แสดงยอดค้างชำระ"
};

// Why a publication was refused before any file was written.
enum class Refusal {
    None,
    NoBackups,  // Bala<yymm>.dbf or Besc<yymm>.dbf missing
    ZeroSum,    // the ledger's balances sum to 0
    Negative,   // a ledger row has a negative balance
};

// A person whose balance is below 0, as the month's ledger backup holds them (CP874).
struct NegativeBalance {
    std::string pcode;
    std::string name;
    money::Satang balance = 0;
};

struct Result {
    Refusal refusal = Refusal::None;
    std::vector<std::filesystem::path> files;  // in the order written
    // When texts hold characters the chosen character set cannot (publish::holds): a notice
    // naming each, with the first value that has it. The files are written all the same.
    std::string notice;
    // With Refusal::Negative: the persons whose balance is below 0, in ledger order.
    std::vector<NegativeBalance> negatives;
};

// Called for every statement that carries a row: `position` of `total` rows (position < total
// for the ledger and the outstanding rows).
using ProgressFn = std::function<void(std::size_t position, std::size_t total)>;

// Runs the publication of `request`. Creates C:\b<yymm>\NET when missing (also when the month is
// then refused). ErrorKind::Invalid for a month that is no yymm; kelvara::Error for a table that
// cannot be read (then no file is changed).
Result publish_month(const Request& request, const ProgressFn& progress = {});

// One row of the outstanding list.
struct Outstanding {
    std::string pcode;  // as stored, CP874
    std::string item;   // "P05"
    money::Satang amount = 0;
};

// The outstanding list: for every deduction item whose balance in Besc<yymm> is above 0, the rows
// of its current item table (\Salary\Bdat\<code>.dbf) whose money is below mon_full, with the
// difference. Items without a table give no rows.
std::vector<Outstanding> outstanding_list(const std::string& yymm);

// The file names of a month: Desc<yymm>.sql, User<yymm>.sql, Sala<yymm>.sql in C:\b<yymm>\NET.
std::filesystem::path desc_file(const std::string& yymm);
std::filesystem::path user_file(const std::string& yymm);
std::filesystem::path sala_file(const std::string& yymm);

// The publication screen's choice of character set: net_cfg.cset of the table's first record (one
// appended when it has none) set to `code` ("0".."3", as sql.h lists them), pending in `net_cfg`
// until save_charset().
void choose_charset(table::Table& net_cfg, std::string_view code);

// Saves the character set chosen, when one is pending. On failure the file is as before and the
// choice stays pending.
void save_charset(table::Table& net_cfg);

}  // namespace kelvara::publish
