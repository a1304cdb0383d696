// The year's totals over the month backups of a calendar year (\Salary\BackB<yy>\Bala<yymm>.dbf,
// January to December): for each person the taxable income paid and the tax withheld, month by
// month and in total, as the withholding-tax certificates and the annual listing need them. Which
// items are taxable income (every D item unless the office chose some) and which is the tax (P01
// unless chosen otherwise) is kept in \Salary\settings.ini. Only reads: nothing of the data
// changes.
//
// Years are Buddhist-era (2569), as the user types and reads them. Texts are UTF-8.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"

namespace kelvara::yearend {

// The keys of settings.ini: a comma list of item codes counted as taxable income (blank or
// missing: every D item), and the tax item's code (missing: P01).
inline constexpr std::string_view kIncomeItemsKey = "year_income_items";
inline constexpr std::string_view kTaxItemKey = "year_tax_item";

struct TaxChoice {
    std::vector<std::string> income;  // item codes, upper case; empty: every D item
    std::string tax = "P01";
    // True when `item` (upper case) counts as taxable income.
    bool counts(std::string_view item) const;
    // "รายการเงินได้: ทุกรายการรับ (D..)  ภาษี: P01"
    std::string text() const;
};

// "D01, D02" or "D01 D02" (any of comma and blank between) as codes; ErrorKind::Invalid naming a
// code that is not an item code.
std::vector<std::string> parse_item_list(std::string_view list);

// The choice kept in settings.ini (the defaults without one). ErrorKind::Invalid when what is kept
// there is no item code (the file was edited by hand).
TaxChoice read_tax_choice();
// Keeps `choice` in settings.ini (both keys in one rewrite). ErrorKind::Invalid for the tax item
// among the income items, or a code that is not an item's.
void save_tax_choice(const TaxChoice& choice);

// A Buddhist-era year as typed: four digits from 2500 to 2599 (the backups are named by its last
// two). ErrorKind::Invalid with a Thai message otherwise.
int parse_year(std::string_view text);

struct PersonYear {
    std::string pcode;
    std::string id_number;      // the register's identification number, else the person code
    std::string name;           // the latest month's display name
    std::string scode;          // the latest month's unit
    std::array<bool, 12> in{};  // the person has a row in the month's backup
    std::array<money::Satang, 12> income{}, tax{};
    money::Satang income_total = 0, tax_total = 0;
    int months() const;
};

struct YearTotals {
    int year = 0;  // Buddhist era
    TaxChoice choice;
    std::vector<int> read;                  // months (1..12) with a backup, read
    std::vector<int> missing;               // months without a backup
    std::vector<std::string> income_items;  // the taxable items found in the backups, by code
    std::vector<PersonYear> persons;        // by person code
    std::array<money::Satang, 12> month_income{}, month_tax{};
    money::Satang income_total = 0, tax_total = 0;

    // The notice of the months without a backup ("" when every month has one).
    std::string notice() const;
    // The person of `pcode`, or nullptr.
    const PersonYear* find(std::string_view pcode) const;
};

// Told after each month read (months done of twelve).
using MonthProgress = std::function<void(int done)>;

// Totals the year `year` (Buddhist era). A person listed twice in a month counts the sum of the
// rows. ErrorKind::NotFound when no month of the year has a backup; a backup that cannot be read
// is an error naming its file (never counted as 0).
YearTotals year_totals(int year, const TaxChoice& choice, const MonthProgress& progress = {});

// "เดือนมกราคม 2569" style month names of the months listed, joined by blanks.
std::string month_list(const std::vector<int>& months, int year);

// The office as the payer of the certificates: organize's name, taxpayer number and address.
struct Payer {
    std::string name, tax_no, address;
};
Payer read_payer();

// One person's year: every item month by month (the month history), what the choice counts of it,
// and the months without a backup.
struct PersonStatement {
    int year = 0;
    std::string pcode, name;
    std::vector<std::string> items, item_names;  // by code
    // One per month 1..12; `in` false where the person has no row (or the month no backup).
    struct Month {
        bool in = false;
        std::vector<money::Satang> amounts;  // one per item
        money::Satang income = 0, tax = 0;
    };
    std::array<Month, 12> months;
    std::vector<int> missing;
    money::Satang income_total = 0, tax_total = 0;
};

// ErrorKind::NotFound when the person is in no backup of the year.
PersonStatement person_year(std::string_view pcode, int year, const TaxChoice& choice);

}  // namespace kelvara::yearend
