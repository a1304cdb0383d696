// The system's tables and folders by name. Every path is built through the root mapping
// (paths::map, paths::child), so a name that comes from a table (an item code, a unit code) can
// never lead outside the folder it belongs in, and existing files are found whatever the letter
// case of their names ("datecfg.dbf" and "DateCfg.dbf" are the same table).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "table/table.h"

namespace kelvara::store {

namespace stdfs = std::filesystem;

// \Salary, the install root; also the place of most working files.
stdfs::path install_folder();
// \Salary\Bdat, the data folder.
stdfs::path data_folder();
// \Salary\Dat, the sibling salary system's data folder, read once at the first run.
stdfs::path velmira_folder();
// \Salary\Pic, the pictures.
stdfs::path pic_folder();
// \Salary\Download, where the office keeps the registers it downloads from the pension website.
stdfs::path download_folder();

// The file of table `name` of the data folder ("BSala", "P05", "DateCfg" -> .../Bdat/BSala.dbf).
// `name` is one plain component without extension: ErrorKind::Invalid for an empty name, a path
// separator, "." or "..".
stdfs::path table_file(std::string_view name);
bool table_exists(std::string_view name);

// Opens a table of the data folder (ErrorKind::NotFound when it does not exist).
table::Table open_table(std::string_view name, table::OpenMode mode = table::OpenMode::Exclusive);

// Creates a table of the data folder in `layout`, replacing an existing one.
table::Table create_table(std::string_view name, const table::Layout& layout);

// A working file in C:\Salary, by its full name ("TmpFox.dbf", "Tsort.dbf").
stdfs::path working_file(std::string_view file_name);

// True for a table (or its memo file) that lies in C:\Salary itself: the screens' working tables
// (TmpFox, TmpExcel, Tsort, TBank, ...), scratch that is made anew and deleted again, no part of
// the month. An operation that only rewrites them is no operation for the undo record.
bool is_working_table(const stdfs::path& file);

// The parts of a month work folder C:\b<yymm>.
enum class MonthPart { Convert, School, NET, BANK, BackUp, Temp };

// True for a working month text: four digits yymm with a month 01..12.
bool is_month(std::string_view yymm);
// The working month of a date: the last two digits of its Buddhist-era year and its month
// (15 March 2026 -> "6903").
std::string month_of(const Date& day);

// C:\b<yymm> and its parts. ErrorKind::Invalid when `yymm` is no working month.
stdfs::path month_folder(std::string_view yymm);
stdfs::path month_folder(std::string_view yymm, MonthPart part);
// Creates C:\b<yymm> with the parts given (when missing) and returns the folder.
stdfs::path ensure_month_folder(std::string_view yymm, std::initializer_list<MonthPart> parts);

// \Salary\BackB<yy> of a working month (yy: its first two characters).
stdfs::path month_backup_folder(std::string_view yymm);
stdfs::path ensure_month_backup_folder(std::string_view yymm);
// The month backups in it: Besc<yymm>.dbf (catalogue) and Bala<yymm>.dbf (ledger).
stdfs::path catalogue_backup_file(std::string_view yymm);
stdfs::path ledger_backup_file(std::string_view yymm);

// The working month of DateCfg's values: the third and fourth characters of ntyear followed by
// ntmonth (a one-digit month gets its leading zero). Blanks around either value are ignored.
std::string month_of(std::string_view ntyear, std::string_view ntmonth);

// The working month held in DateCfg, std::nullopt when the table is missing or has no record.
std::optional<std::string> read_xmonth();

// Creates `dir` and its parents when missing (through fs::current()).
void ensure_folder(const stdfs::path& dir);

}  // namespace kelvara::store
