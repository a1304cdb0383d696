// The office settings: the one-record table organize (the office's name, codes, address and work
// group), the small description of the office written into the operating system's system folder
// for other programs (setsala.dbf), and the area-office table ketcode cut down to the office's own
// row. Texts are CP874 unless said otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "table/table.h"

namespace kelvara::admin {

// The finance work group's name that a blank budname, or one beginning with "คลัง", becomes (UTF-8).
inline constexpr const char* kDefaultBudname = "กลุ่มบริหารการเงินและสินทรัพย์";
inline constexpr int kBudnameWidth = 50;

// budname widened to C 50 (added when missing) and defaulted, written at once. `organize` is open
// exclusively; pending changes are written with it.
void prepare_organize(table::Table& organize);

// The office screen's edit of field `field` of the office's record `row` to `cp874` (checked for
// width and digits by the screen), pending in `organize` until save_office().
void set_office_field(table::Table& organize, table::RowId row, std::string_view field,
                      std::string_view cp874);

// Saves the office record's pending changes. On failure the file is as before and the changes
// stay pending. The screen saves through save_office_settings(), which writes setsala.dbf and
// ketcode with it.
void save_office(table::Table& organize);

// The office name's first word: its characters up to and including the first blank (leading
// blanks dropped); a single word gives the word followed by a blank.
std::string first_word(std::string_view name);
// The area number: the last character of the trimmed name when it is one of the digits 1 to 9,
// else a blank.
std::string area_number(std::string_view name);

// What writing setsala.dbf and cutting ketcode found.
struct OfficeRowResult {
    bool found = false;             // a ketcode row of the office was found
    std::size_t removed = 0;        // other ketcode rows removed
    std::filesystem::path setsala;  // the file written
};

// setsala.dbf in `system_folder` (created in its layout when missing; one record: scode "001",
// sname the trimmed office name, and cha, amp, area_id and tam from the office's ketcode row when
// there is one), and ketcode cut down to that row. Both files in one FileScope: all or nothing.
// `name` is organize.name. An empty `system_folder` is refused (ErrorKind::Io).
OfficeRowResult write_office_row(std::string_view name, const std::filesystem::path& system_folder);

// The office screen's "บันทึก" as one operation: setsala.dbf and ketcode (write_office_row()) and
// the pending changes of the office's record `organize` (open exclusively) in one durable scope,
// all or nothing. setsala.dbf goes first: when the system folder refuses it (no right to write
// there, or a folder outside the data folder, which the journal cannot keep), nothing is written,
// organize's changes stay pending, and the Error's message (Thai) says so and names the folder.
OfficeRowResult save_office_settings(table::Table& organize,
                                     const std::filesystem::path& system_folder);

// The message of a save refused because setsala.dbf cannot be written into `folder` (UTF-8);
// `reason` is the system's own message. Nothing was written.
std::string system_folder_refused(const std::filesystem::path& folder, const std::string& reason);

}  // namespace kelvara::admin
