// The import preview: before the register or an item sheet is imported, what it will bring is
// compared with the month as it stands (the ledger BSala) and with the last closed month (the
// newest month backup \Salary\BackB<yy>\Bala<yymm>.dbf before the working month, with the item
// names of its Besc<yymm>.dbf): persons new, persons gone, persons whose amount of an item changed
// by more than a set share, persons twice in the file, and the totals per item before and after.
//
// Only reads: the working table of the import, the ledger, the catalogue and the month backups,
// all opened shared. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "sheetimport/sheetimport.h"
#include "table/table.h"

namespace kelvara::preview {

// The share of a change that counts, in tenths of a percent (100: more than 10.0%).
inline constexpr int kDefaultShareTenths = 100;
// The settings key (\Salary\settings.ini) of the share, in percent ("10", "12.5").
inline constexpr std::string_view kShareSetting = "preview_share_percent";

// "10", "12.5", "0" percent into tenths; std::nullopt for anything else (negative, more than one
// decimal, above 1000%).
std::optional<int> parse_share(std::string_view percent);
// Tenths of a percent as the user writes them: 100 -> "10", 125 -> "12.5", -35 -> "-3.5".
std::string share_text(long long tenths);

enum class Kind {
    Twice,        // the person's code stands on more than one row of the file
    New,          // in the file, not in the basis
    Gone,         // in the basis, not in the file
    Changed,      // in both, an item's amount changed by more than the share (or from 0)
    NotInLedger,  // an item sheet's row with a code the ledger lacks: the import posts nothing
};
enum class Basis {
    File,       // the file alone (Twice)
    Month,      // the month as it stands
    LastMonth,  // the last closed month
    Both,       // the same finding against both
};

struct Finding {
    Kind kind = Kind::New;
    Basis basis = Basis::Month;
    std::string pcode;
    std::string name;
    std::string item;  // empty for a finding about the person as a whole
    std::optional<money::Satang> before, after;
    std::optional<long long> share_tenths;  // (after - before) / before, when before is not 0
};

struct ItemTotal {
    std::string item, name;
    money::Satang month = 0;                  // the month as it stands
    std::optional<money::Satang> last_month;  // none without a last closed month
    money::Satang after = 0;                  // what the import leaves
};

struct Preview {
    std::string month;       // the working month (yymm)
    std::string last_month;  // the last closed month (yymm), empty when there is none
    int share_tenths = kDefaultShareTenths;
    std::vector<Finding> findings;  // in the order of Kind, then person code and item
    std::vector<ItemTotal> totals;  // in item order
};

// The register import: the rows of the register's TmpFox (pcode, name, d01 .. p04) against the
// items D01 .. P04. A person is in a month when the ledger has a row of the person. The amounts
// after are the register's, as the import puts them into the item tables (and into the ledger for
// the persons it appends).
Preview of_register(const table::Table& tmpfox, const std::string& xmonth,
                    int share_tenths = kDefaultShareTenths);

// The item sheet import: the rows of the sheet import's TmpFox that it would post to `item`
// (sheetimport::postings: with a code and a name, money + mon_full not 0, the item's rate
// applied), summed per person, against the item's ledger column. A person is in a month when the
// item's amount of the person is not 0. Rows whose code the ledger lacks are listed as NotInLedger
// and are no part of the totals after.
Preview of_sheet(const table::Table& tmpfox, const sheetimport::Item& item,
                 const std::string& xmonth, int share_tenths = kDefaultShareTenths);

// The preview of an item sheet file for the item `code` as the item spreadsheet import would read
// it (blank and zero rows kept with `keep_zero`, else dropped unless the item has a rate), without
// its screen: the sheet read and checked into the working tables, which are removed again.
Preview of_sheet_file(const std::string& code, const std::string& file, bool keep_zero,
                      const std::string& xmonth, int share_tenths = kDefaultShareTenths);

// The newest month with a ledger backup before `xmonth`, empty when none.
std::string last_closed_month(const std::string& xmonth);

// "kind,person,name,item,before,after,share": one line per finding (kind "new/last",
// "new/month", "new/both", "gone/...", "changed/...", "twice", "not_in_ledger"), then one per item
// total ("total/month": the month as it stands, "total/last": the last closed month, before, and
// the import's after). Amounts "1234.50", shares "12.5" (percent).
std::string csv(const Preview& p);

// The Thai words of the screens and the report.
std::string kind_text(Kind k);
std::string basis_text(Basis b, const std::string& last_month);

}  // namespace kelvara::preview
