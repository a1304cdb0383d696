// The audit trail: one record per saved change of an amount, a person or an item, appended to the
// tables of the trail in the data folder inside the same store::FileScope as the change, so that
// the change and its record commit together (and a crash leaves neither). Nothing is ever changed
// or removed in it.
//
// The trail is two tables. AuditRun holds one row per append of changes that share when, the
// month, the account, the operation and the table; its field `changes` says how many rows of
// AuditChg follow for it (who, which item, from what, to what), in the order of the runs. A run of
// one change, or a change whose texts are too long for AuditChg (an item's name), is a row of
// AuditRun alone with `changes` 0, holding everything. The changes of the ledger's amounts that an
// operation records at once (an import changes several amounts of every person) go by item: a row
// of AuditRun naming the item, its `changes` the negative count of the rows of AuditAmt that
// follow for it (who, from what, to what, the amounts as numbers), the item's total first.
// Data folders kept before this layout hold
// the table Audit, one full row per change: it is read as the older part of the trail and no
// longer written to.
//
// Texts in this interface are UTF-8; the table holds them in code page 874.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::safety::audit {

namespace stdfs = std::filesystem;

// One change.
struct Change {
    std::string operation;  // "บันทึกจำนวนเงินรายบุคคล", "นำเข้าทะเบียนจ่าย", ...
    std::string table;      // the table changed: "BSala", "P05", "BDesc", "SalaCode"
    std::string person;     // pcode, "" for a change that is no person's
    std::string item;       // item code, "" for a change that is no item's
    std::string before;     // "" when there was nothing (a person or an item added)
    std::string after;      // "" when nothing is left (deleted)
};

// One record of the table.
struct Record : Change {
    std::string when;     // "dd/mm/yyyy hh:mm:ss", Buddhist era
    std::string month;    // the working month of the change (yymm), "" when none was set
    std::string account;  // store::account() of the program that made it
};

// \Salary\Bdat\Audit.dbf, the trail of the earlier layout (one full row per change), read only.
stdfs::path audit_file();
table::Layout audit_layout();
// \Salary\Bdat\AuditRun.dbf and \Salary\Bdat\AuditChg.dbf, the trail as it is written now.
stdfs::path run_file();
table::Layout run_layout();
stdfs::path change_file();
table::Layout change_layout();
stdfs::path amount_file();  // \Salary\Bdat\AuditAmt.dbf
table::Layout amount_layout();
// The tables of the trail: Audit, AuditRun, AuditChg, AuditAmt (those that exist or not).
std::vector<stdfs::path> trail_files();
// Whether any table of the trail exists.
bool trail_exists();

// Appends the records to the trail within `scope` (its tables are kept first, and created when
// missing): they are on the disk when the scope commits, and gone with the change when it rolls
// back. Nothing for an empty list. Text that code page 874 cannot hold is written as "?".
void append(store::FileScope& scope, const std::vector<Change>& changes);

// What the listing filters on; an empty value lets every record through.
struct Filter {
    std::string person;   // pcode
    std::string item;     // item code, compared without regard to letter case
    std::string month;    // yymm
    std::string account;  // the account's text begins with this
};

// The records that pass the filter, oldest first (those of the table Audit before those of
// AuditRun). None when the trail does not exist yet. ErrorKind::Corrupt when AuditRun announces
// more rows than AuditChg or AuditAmt holds.
std::vector<Record> read(const Filter& filter = {});

// The CSV of records (a header line, then one line per record, fields quoted where they need it).
std::string csv(const std::vector<Record>& records);

// An amount as the audit table shows it ("1,234.50").
std::string amount_text(money::Satang amount);

// The items of the catalogue BDesc as code -> name (UTF-8), and the records of what changed
// between two such lists: an item added (before ""), renamed, deleted (after "").
using ItemNames = std::map<std::string, std::string>;
ItemNames item_names(const table::Table& bdesc);
std::vector<Change> item_changes(const ItemNames& before, const ItemNames& after,
                                 const std::string& operation);

// The item amounts of the ledger, per person and item column, read before and after an operation
// to record what it changed.
class LedgerAmounts {
  public:
    // Every item column (D.. and P..) of every person of `ledger` (the rows of one code summed).
    static LedgerAmounts of(const table::Table& ledger);
    // Of the ledger table BSala as it is on the disk (none when it does not exist).
    static LedgerAmounts of_ledger();

    // The records of what changed from `before` to `after`: one per item whose total changed
    // (person ""), and one per person and item whose amount changed (a person new to the ledger
    // from 0, a person gone to 0). Items in code order, persons in code order under each item.
    static std::vector<Change> changes(const LedgerAmounts& before, const LedgerAmounts& after,
                                       const std::string& operation);
    // The same records appended to the audit table within `scope`, as append(scope,
    // changes(before, after, operation)) does, without a Change held for each of them (an
    // import of a large register changes several amounts of every person).
    static void append_changes(store::FileScope& scope, const LedgerAmounts& before,
                               const LedgerAmounts& after, const std::string& operation);

    using Column = std::map<std::string, money::Satang>;  // pcode -> amount
    using Items = std::map<std::string, Column>;          // item -> its column
    // The amounts as item -> pcode -> amount (every person under every item).
    Items items() const;

  private:
    // Calls `each(person, item, was, now)` for every record of changes(), in its order (person
    // "" for an item's total).
    template <class Each>
    static void each_change(const LedgerAmounts& before, const LedgerAmounts& after, Each&& each);

    std::vector<std::string> items_;      // the item codes, in order
    std::vector<std::string> persons_;    // the distinct person codes, in order
    std::vector<money::Satang> amounts_;  // person-major: amounts_[p * items_.size() + i]
};

}  // namespace kelvara::safety::audit
