// The month history over the month backups (\Salary\BackB<yy>\Bala<yymm>.dbf, the ledger, and
// Besc<yymm>.dbf, the catalogue, which the salary screen writes when it closes): the months kept,
// two months compared, one person across the months of a year. Only reads.
//
// The rules live here; the screen and kelvara-cli only show what these return. Texts are UTF-8.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/money.h"

namespace kelvara::safety {

// The months with a ledger backup, oldest first (yymm).
std::vector<std::string> backup_months();

// The item names of a month's catalogue backup (Besc<yymm>.dbf), by upper-case code; none when it
// is missing or unreadable (the names only label the codes).
std::map<std::string, std::string> catalogue_item_names(const std::string& yymm);

// One item's total over every person of the ledger, in each of the two months.
struct ItemTotal {
    std::string item;  // "D01"
    std::string name;  // the item's name in the catalogue backup (later month first), else ""
    money::Satang before = 0, after = 0;
    bool changed() const { return before != after; }
};

// A person in one of the two months only.
struct PersonInOut {
    std::string pcode;
    std::string name;  // the ledger's display name in the month the person is in
};

// One item of a person in both months whose amount differs (an amount missing counts 0).
struct AmountChange {
    std::string pcode;
    std::string name;  // the later month's display name
    std::string item;
    money::Satang before = 0, after = 0;
};

struct MonthComparison {
    std::string earlier, later;             // yymm
    std::vector<ItemTotal> totals;          // every item of either ledger, by code
    std::vector<PersonInOut> persons_new;   // in `later` only, by code
    std::vector<PersonInOut> persons_gone;  // in `earlier` only, by code
    std::vector<AmountChange> changed;      // by person code, then item code
};

// Compares two months' ledger backups. A person is in a month when its ledger has a row of the
// person, amounts or not; a person listed twice counts the sum of the rows. kelvara::Error:
// Invalid for a month that is no yymm, NotFound naming the file when a month has no backup.
MonthComparison compare_months(const std::string& earlier, const std::string& later);

// The comparison as CSV, "kind,person,item,before,after": a "total" line per item whose total
// differs (person blank), then by person code "new", "gone" and "changed" per item.
std::string csv(const MonthComparison& comparison);

// One person's amounts over the months of a year: a row per month whose ledger has the person,
// a column per item that is not 0 in some month.
struct PersonHistory {
    std::string pcode;
    std::string name;                     // the latest month's display name
    std::vector<std::string> items;       // by code
    std::vector<std::string> item_names;  // one per item, from the catalogue backups ("" unknown)
    struct Month {
        std::string month;                   // yymm
        std::vector<money::Satang> amounts;  // one per item
    };
    std::vector<Month> months;  // oldest first
};

// Over the backups of `year` (yy; every backup when empty). Invalid for a year that is not two
// digits; a person in no backup gives no months.
PersonHistory person_history(const std::string& pcode, const std::string& year = {});

// "month,item,amount": every amount that is not 0, month by month.
std::string csv(const PersonHistory& history);

}  // namespace kelvara::safety
