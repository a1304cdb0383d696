// The undo record, the mechanism under the user's undo: the originals the journal kept for the
// last operation that committed, moved (never copied) into \Salary\journal\undo when it committed,
// with a manifest that names the operation and records every changed file's state right after the
// commit. The next operation to commit replaces it; undoing it forgets it. A record whose files
// changed since by any other means is refused, so that undoing never throws away someone else's
// work. This layer knows files only; the user's undo (safety/undo.h) is what screens and commands
// call: it runs undo_last_operation() with the audit trail left out and records the undo in it.
// The journal that hands the originals over is store/journal.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/journal.h"
#include "store/store.h"

namespace kelvara::store {

namespace stdfs = std::filesystem;

// What one file was before the operation and what it is after it.
struct UndoFile {
    stdfs::path path;
    bool existed = false;  // before the operation; its original is `original` then
    stdfs::path original;  // in the record's folder
    bool present = false;  // after the commit
    std::uintmax_t size = 0;
    std::uint64_t hash = 0;  // file_hash() of the bytes after the commit
    bool fnv = false;        // the hash is fnv_file_hash() (a record of the first version)
    // A file the undo leaves as it is (FileScope::leave_out_of_undo, the audit trail): the
    // record only says that it changed; it has no original and is not checked.
    bool left = false;
};

struct UndoRecord {
    std::string operation;  // UTF-8, "" when the operation was given no name
    std::string when;       // "dd/mm/yyyy hh:mm" in the Buddhist era
    std::string account;    // UTF-8
    std::vector<UndoFile> files;
    // The operation's name as the user sees it ("การทำงานล่าสุด" for one without a name).
    std::string shown() const;
};

// \Salary\journal\undo.
stdfs::path undo_folder();

// The record of the last operation, std::nullopt when there is none (none committed since the
// last undo, or its record could not be read whole).
// kelvara::Error (Invalid) when the record names a file that is not in this root (a record of
// another root, copied or planted): it is never followed.
std::optional<UndoRecord> last_operation();

// The files of the record that are no longer as the operation left them (empty: it can be undone),
// but those of `leave`.
std::vector<stdfs::path> changed_since(const UndoRecord& record,
                                       const std::vector<stdfs::path>& leave = {});

// Undoes the last operation, itself as one operation under the journal (all or nothing), and
// forgets its record: every file is put back as it was before the operation, but those of `leave`
// (a table that only grows, such as the audit trail), which stay as they are; `inside` then runs in
// the same scope before it commits (to record the undo). Every open table of the process is closed
// first. kelvara::Error with a Thai message: NotFound when there is nothing to undo, Invalid naming
// the file when a file changed since the operation, InUse when another program holds a table.
// Returns the operation's name as shown().
std::string undo_last_operation(
    const std::vector<stdfs::path>& leave = {},
    const std::function<void(FileScope&, const UndoRecord&)>& inside = {});

// The account that the undo records name: the login of the window program, "command line" and
// the machine user for kelvara-cli. Set once by each program; shared with the audit trail.
void set_account(std::string utf8);
const std::string& account();

// A 64-bit hash of a file's bytes, eight at a time in four lanes (the record's check that a file
// is as the operation left it, which reads every changed file once after each commit).
std::uint64_t file_hash(const stdfs::path& file);
// FNV-1a 64 of a file's bytes, the hash of records written before file_hash().
std::uint64_t fnv_file_hash(const stdfs::path& file);

}  // namespace kelvara::store
