// Look-ups by code that any screen, grid column or bulk update may call: the title's text, a unit's
// name, a person's names. Each opens its table shared when it is not open yet (a table this process
// already has open, for example exclusively in an editing screen, is that same table, pending
// changes included), searches from the first record, and leaves the table open for the next call.
// Codes match when equal with trailing blanks ignored. A code that is not found, and a table that
// does not exist, give empty text. Codes and results are CP874.
//
// Every call scans the table from its first row: the tables looked up are small (titles, units,
// the person register) and a scan always sees the table as it is now, pending edits included,
// which a cached index could not promise without knowing of every change. The open handle is kept
// between calls until every table is closed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "table/table.h"

namespace kelvara::store {

class Lookups {
  public:
    // titles.tname of the title code, blanks trimmed.
    std::string dsptitle(std::string_view tcode);
    // The unit's name: "" for a blank code; the trimmed sname of the school row, with
    // "โรงเรียน" put in front unless the code begins with 0 or 9 or the name already begins so;
    // for a code not found that begins with 9, "อำเภอ" and the district name of the amphur row
    // whose amp is the code's third character.
    std::string DispSchool(std::string_view scode);
    // From the first SalaCode row of the person code: the display name (title text, given name,
    // two blanks, surname), the title code as stored, the given name, the surname, the national
    // identification number, each trimmed.
    std::string DispName(std::string_view pcode);
    std::string DispTID(std::string_view pcode);
    std::string DispFname(std::string_view pcode);
    std::string DispLname(std::string_view pcode);
    std::string DispPersonID(std::string_view pcode);

    // Lets go of the tables this object keeps open (a table stays open while another handle has
    // it).
    void release();

  private:
    struct Slot {
        const char* name;
        table::Table table;
    };
    // The table of `slot`, opened shared when needed; nullptr when it does not exist.
    table::Table* use(Slot& slot);
    // The first row whose field `field` equals `code`.
    std::optional<table::RowId> find(table::Table& t, std::string_view field,
                                     std::string_view code);
    std::string person_field(std::string_view pcode, std::string_view field);

    Slot titles_{"titles", {}};
    Slot school_{"school", {}};
    Slot amphur_{"amphur", {}};
    Slot persons_{"SalaCode", {}};
};

// The look-ups of the whole program.
Lookups& lookups();

inline std::string dsptitle(std::string_view tcode) { return lookups().dsptitle(tcode); }
inline std::string DispSchool(std::string_view scode) { return lookups().DispSchool(scode); }
inline std::string DispName(std::string_view pcode) { return lookups().DispName(pcode); }
inline std::string DispTID(std::string_view pcode) { return lookups().DispTID(pcode); }
inline std::string DispFname(std::string_view pcode) { return lookups().DispFname(pcode); }
inline std::string DispLname(std::string_view pcode) { return lookups().DispLname(pcode); }
inline std::string DispPersonID(std::string_view pcode) { return lookups().DispPersonID(pcode); }

// The month's items as the report screens list them, read from BDesc in stored order: every income
// (D) and deduction (P) entry with its total (BDesc.money), whatever the total, and the month text
// (the ddesc of the month-end record ZAB, the month-end date in Thai words). Names are trimmed and
// cut to the lists' 35 characters. Texts CP874.
struct MonthItem {
    std::string code;  // "P05"
    std::string name;
    money::Satang total = 0;
    bool income() const { return !code.empty() && code[0] == 'D'; }
};
struct MonthItems {
    std::string month_text;
    std::vector<MonthItem> items;
};
MonthItems month_items();

// The operating system's system directory (where setsala.dbf is written for other programs): on
// Windows what GetSystemDirectory reports (empty when the call fails), mapped as any path on drive
// C: is (itself with the root at C:\, the default; the same folder under another root, created
// when missing); elsewhere the folder that C:\Windows\System32 maps to under the root, created
// when missing.
std::filesystem::path GetSysDir();

// The file part of the shutdown: closes every table (the look-ups' too) and erases C:\Tsort.dbf
// with its memo file (Tsort.fpt or Tsort.dbt) and C:\Tsort.txt where they exist.
void shutdown_cleanup();

}  // namespace kelvara::store
