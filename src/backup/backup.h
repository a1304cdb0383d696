// Backup and restore of the system's tables as ZIP archives.
//
// A backup makes two archives in a folder the user chose: BB<stamp>.ZIP with the month backups of
// the working year (\Salary\BackB<yy>\*.dbf, yy from the working month) and BD<stamp>.ZIP with the
// data folder (\Salary\Bdat\*.dbf); the stamp is today's date (Buddhist-era yy, mm, dd), not the
// working month. Each file is stored with its folders below the drive's root
// ("Salary/Bdat/BSala.dbf"), so extracting an archive into the root puts every file back. A
// table's memo file (.fpt, .dbt) goes with it. The tables are read under their shared locks, so a
// table that another program is writing is never taken half written.
//
// A restore is all or nothing: the archive is checked whole (names, kinds, then every entry
// extracted and its CRC and size checked into a folder of its own inside the root), and only then
// are the files moved into place, in one store::FileScope that keeps each file it replaces or
// creates. A damaged or truncated archive, or one whose names would lead outside the root, changes
// nothing. Files that the archive does not hold stay as they were. The audit trail of the data
// folder only grows: where there is one, an archive's copy of it is left out, and the restore
// appends its own record to it in the same scope.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive.h"
#include "base/date.h"

namespace kelvara::backup {

// Today's stamp: the last two digits of the Buddhist-era year, the month, the day ("690105").
std::string stamp(const Date& day);
// "BD690105.ZIP" for prefix "BD".
std::string archive_name(std::string_view prefix, const Date& day);

// Which restore is asking: from the menu (BD, BB and SD archives) or the first run (SD only).
enum class RestoreKind { Menu, FirstRun };

// The name check of a restore: `path` (UTF-8) ends with "ZIP" in capitals and the two characters
// that begin its last twelve are an accepted prefix in capitals.
bool name_accepted(std::string_view path, RestoreKind kind);

// "ไฟล์ที่เลือกไม่ถูกต้อง", the message for a refused name.
inline constexpr const char* kWrongName = "ไฟล์ที่เลือกไม่ถูกต้อง";

struct BackupResult {
    stdfs::path bb;  // empty when the working year has no month backups yet
    stdfs::path bd;
    std::size_t files = 0;
};

// Makes the BB and BD archives of today in `folder` for the working month `xmonth`. Closes every
// open table first. Both archives are written and read back before either replaces an archive of
// the same name; on any failure neither is left and kelvara::Error says why (InUse naming the
// table when another program holds one).
BackupResult make_backup(const stdfs::path& folder, std::string_view xmonth, const Date& today = {},
                         const Progress& progress = {});

// An archive found in a folder: a file named BB, BD or SD, six digits and ".ZIP" (any case).
struct ListedArchive {
    std::string name;  // as on disk, UTF-8
    std::uint64_t size = 0;
    std::time_t mtime = 0;
};
// The archives in `folder`, newest first; none when the folder cannot be read.
std::vector<ListedArchive> list_archives(const stdfs::path& folder);

// What an archive holds, for the user to see before restoring it.
struct Contents {
    struct File {
        std::string name;  // below the root, Windows separators ("Salary\Bdat\BSala.dbf"), UTF-8
        std::uint64_t size = 0;
        std::time_t mtime = 0;
        std::string month;  // yymm of a month backup (Besc6901.dbf, Bala6901.dbf), else empty
    };
    std::vector<File> files;
    // The working month of the DateCfg it holds, when it holds one that can be read.
    std::optional<std::string> xmonth;
};
// Reads the archive's list of files (checked as a restore checks the names). kelvara::Error when
// the archive cannot be read or would be refused.
Contents read_contents(const stdfs::path& zip);

// Restores `zip` into the root as described above; returns the number of files put in place.
// Closes every open table first. kelvara::Error when anything is refused or fails, with every
// file as it was.
std::size_t restore(const stdfs::path& zip, const Progress& progress = {});

// Removes what a backup or restore killed part-way left behind: the restore's staging folder in
// the root, and the unfinished archives ("BD690105.ZIP.new", its ".part" files) in the root and
// in the folder the killed backup wrote in. Nothing while a backup or restore runs. Called at every
// start, after the journal's recovery; never throws.
void remove_leftovers() noexcept;

// "dd/mm/yyyy hh:mm" with the Buddhist-era year, local time; for listings.
std::string when_text(std::time_t t);
// "1,234,567" bytes.
std::string size_text(std::uint64_t bytes);

}  // namespace kelvara::backup
