// Between the journal and the undo record (store internals).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvara::store::detail {

// A file an operation kept: its original is `kept` in the journal's folder when it existed.
struct KeptFile {
    bool existed = false;
    std::filesystem::path path;
    std::filesystem::path kept;
    std::uint64_t seq = 0;  // order of keeping in the process: the smallest is the oldest state
    // The undo leaves the file as it is (FileScope::leave_out_of_undo): the record names it
    // when it changed, without its original or its hash.
    bool left = false;
};

// Removes the manifest of the current record (flushed), before an operation's commit point, so
// that a crash after it never leaves the record of an operation that is no longer the last one.
void drop_undo_manifest();

// After a commit: an operation inside another of this process (`outermost` false) hands its kept
// originals to the outer one; the outermost makes the record of its own and of those it was
// handed (or, with `forget`, only removes the record). When none of these files was changed the
// record of the operation before stays as it is. Never throws: an undo record that cannot be
// made is no record.
void keep_for_undo(const std::vector<KeptFile>& files, const std::string& operation, bool forget,
                   bool outermost) noexcept;

// True when inner operations of this process handed over originals that are not in a record
// yet.
bool undo_pending() noexcept;

// The name of the work under way as the user knows it, for a journal: the group's name, else the
// operation's own, followed by the group's fallback (the command, a screen's caption) in
// brackets when that says more. Empty when there is none.
std::string operation_label(const std::string& operation);

// True while an OperationGroup lives.
bool grouping() noexcept;

// The outermost operation rolled back: what inner ones handed over is dropped.
void drop_pending_undo() noexcept;

}  // namespace kelvara::store::detail
