// The durable scope: one job of the user as all of it or none of it, over whole files. The rollback
// journal behind FileScope, the recovery of the journals that ended processes left, and the
// grouping of a job's operations into one undo record (the record itself: store/undo.h).
//
// The states of a job, what the disk holds in each, and what a crash in each leaves (the journal's
// file layout is described at the head of journal.cpp):
//
//   IDLE       No scope of this process is under way. The slot's folder in \Salary\journal is
//              empty or absent; every table is as the last commit left it. A crash changes nothing.
//
//   OPEN       A FileScope was made, nothing kept yet. No journal exists yet (it is begun at the
//              first keep): a crash leaves nothing to recover.
//
//   GUARDED    keep() took the table's lock and appended a record of the file's original (a hard
//              link or copy, or its length and overwritten bytes for an append in place, or its
//              absence) to the slot's "list", flushed before keep() returns. Only then does the
//              operation change the file, by a whole-file replace (fs::write_atomic, a rename) or
//              an append in place, never by a write into the middle. A crash here leaves the list
//              and the originals; the next start (recover_interrupted) finds the slot's lock free,
//              puts every kept original back by a rename, removes the files that did not exist and
//              cuts appended tables back: the data are as before the job. A record torn by the
//              crash guards a change that never began, and reading stops at it.
//              From the journal's start the whole-file replaces (fs::write_atomic, the saves of
//              tables and workbooks) and the folders made for them are not flushed one by one
//              (fs::begin_deferred_flushes): what a crash in this state leaves of a new file, or of
//              its name, does not matter, since the recovery puts the kept original back over it
//              or removes it. Only the list must be on the disk before the change it guards, and
//              keep() still flushes it (and its folder) before it returns. An append in place is
//              still flushed as it is made.
//
//   COMMITTED  commit() of the outermost scope first removes the manifest of the last operation's
//              undo record when this job changes the month's files (so that a crash never leaves
//              the record of an operation that is no longer the last one), then flushes every kept
//              file that is there, the folder of every kept file, what the saves noted and the
//              undo folder (fs::flush_deferred: side by side on a few threads, each flush waited
//              for), then removes the list (flushed): that removal is the commit point. So the
//              job's new files, their names and the manifest's removal are all on the disk before
//              the journal leaves it, as when each save flushed its own. Before the commit point a
//              crash rolls back as in GUARDED; after it the job is done, the originals are moved
//              into the undo record (\Salary\journal\undo) of the last operation and the slot's
//              folder is emptied for the next job. A crash while they move leaves no record, never
//              a wrong one.
//
//   ROLLED     The scope ended without commit(), or rollback() was called: the same putting back as
//              a recovery, in this process. A rollback interrupted by a crash is finished by the
//              next one (it is safe to repeat); one that cannot finish leaves the journal to the
//              next start and says so.
//
// Invariants:
//   - A file is changed only after its original is on disk in the journal.
//   - One job per process: a scope made while another one is under way joins it (one journal, one
//     commit point, the outermost one); a rolled-back part rolls back the whole job.
//   - The journal and the undo record name files relative to the data root ("Salary/Bdat/
//     BSala.dbf"), never by an absolute path, and recovery follows no name that leads out of the
//     root it finds the journal in: such a journal is refused and set aside.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::store {

namespace stdfs = std::filesystem;

// Files that an operation over several tables may change, put back as they were unless the
// operation commits, also when the process is killed or the power fails part-way: a rollback
// journal on disk, in \Salary\journal.
//
// keep() records a file's original state (its bytes, or its absence) before the first change; a
// file kept twice keeps its first state. The original is kept as a second name of the file (a hard
// link) in the journal's folder, since every save replaces a file by a rename and never writes
// into it; where links are refused it is copied. The record is flushed to the disk before keep()
// returns, so the change that follows is always preceded by it on the disk. A kept file must only
// be changed through fs::write_atomic(), a rename over it or its removal, never written in place.
//
// keep_table_for_append() is for a table that the operation only appends rows to, in place
// (table::TableAppender, Append::InPlace): it takes the table's lock and records the table's length
// and the bytes the append overwrites (its fixed header, and its end-of-file mark with what follows
// it), so that a rollback cuts the table back to its length and writes those bytes back. True when
// the caller may append in place; false when the table is kept whole by a scope of this process
// (keep() before, which writing in place would spoil): the caller then appends by a copy
// (Append::ByCopy) after keep_table(). A table missing at the first call is recorded as missing.
// Keeping a table whole once it is recorded for an append in place is refused (std::logic_error).
//
// keep_table() first takes the table's lock for the rest of the scope, before anything reads the
// table for the operation (the operation's own opens work under it), so that no other process can
// commit a change to the table between the read and this operation's write: InUse when another
// process has it open, and then nothing is recorded for it.
//
// commit() flushes the kept files and their folders (the saves under the journal leave their
// flushes to it) and removes the journal's list (flushed): only then is the operation done. A
// commit that fails leaves the journal, and the operation is rolled back.
//
// Leaving the scope without commit() rolls back: every kept file is put back by renaming its kept
// original over it (no free space needed), files that did not exist are removed, tables appended
// to in place are cut back, files the operation did not change are left alone. When a table file
// was changed, every open table of the process is closed first (its rows would no longer match the
// file); otherwise open tables stay open with their pending changes. A rollback interrupted in turn
// is finished by the next one, which is always safe to repeat. A rollback that cannot finish (a
// file that cannot be renamed) leaves the journal to the next start; rollback() then throws
// kelvara::Error saying so, the destructor keeps the message for take_unfinished_rollback().
//
// A scope made while another one of this process is under way joins it: one job, one journal.
// What it keeps goes to the outermost scope's journal, its commit() only says that its part is
// done (the changes stay guarded until the outermost scope commits), and its rollback, or its end
// without commit(), rolls back the whole job at once, the outer scopes' changes too. A job whose
// part was rolled back can no longer change anything: keep() in any scope of it and the
// outermost commit() throw kelvara::Error (ErrorKind::Invalid), and its end changes nothing more.
// So a command that makes one scope around its steps leaves all of them or none, whatever the
// steps do with scopes of their own.
class FileScope {
  public:
    FileScope();
    ~FileScope();
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

    void keep(const stdfs::path& file);
    // Several files at once, flushed once.
    void keep(const std::vector<stdfs::path>& files);
    // A table file with its memo companions (.fpt, .dbt beside it), after taking its lock.
    void keep_table(const stdfs::path& dbf);
    // Several tables at once, and other files with them: every lock first, then the records,
    // flushed once.
    void keep_tables(const std::vector<stdfs::path>& dbfs,
                     const std::vector<stdfs::path>& files = {});
    bool keep_table_for_append(const stdfs::path& dbf);
    void commit();
    void rollback();

    // The operation's name for its undo record (UTF-8, as the user knows it: "นำเข้าทะเบียนจ่าย").
    // The originals an operation kept become, when it commits, the record that undoes it, until
    // the next operation commits (store/undo.h); an operation inside another one of this process
    // hands them to the outer one.
    // A scope that joined another one names the job only when the outermost scope does not.
    void name(std::string operation);
    // The commit forgets the undo record instead of making one (the undo itself).
    void forget_undo();
    // A kept table (with its memo companions) that the undo leaves as it is, such as the audit
    // trail, which only grows: the rollback still puts it back, but its undo record only says
    // that it changed, without keeping its original or reading it back to hash it.
    void leave_out_of_undo(const stdfs::path& dbf);

    // True while a scope of this process is under way (one that a new scope would join).
    static bool under_way();
    // True once a scope of this job rolled it back (commit() then throws).
    bool rolled_back() const;

    struct Journal;
    struct Job;

  private:
    Journal& journal();  // the job's journal, begun at the first keep
    std::string job_name() const;
    std::shared_ptr<Job> job_;
    bool outermost_ = false;
    bool done_ = false;
};

// One job of the user (a command of kelvara-cli, a screen from its opening to its closing) as one
// operation for the undo record: the operations that commit while the group lives hand their
// originals to it, and when it ends they become one record, named `name` (or, when that is empty,
// by the first named operation, and when none has a name, `fallback`: a screen's caption, say).
// Groups inside a group join it.
class OperationGroup {
  public:
    explicit OperationGroup(std::string name = {}, std::string fallback = {});
    ~OperationGroup();
    OperationGroup(const OperationGroup&) = delete;
    OperationGroup& operator=(const OperationGroup&) = delete;
};

// \Salary\journal: the journals of the operations under way.
stdfs::path journal_folder();

// What recover_interrupted() did.
struct Recovery {
    int undone = 0;      // operations of ended processes rolled back
    int unfinished = 0;  // rollbacks that could not finish; tried again at the next start
    // Journals refused, never followed: a name in them leads out of this root. Each is set
    // aside as "refused.<slot>" in the journal's folder.
    int refused = 0;
    std::vector<std::string> undone_names, unfinished_names;  // the operations, "" when unnamed
    std::string refused_name;                                 // the first name refused
    bool any() const { return undone + unfinished + refused > 0; }
};

// Rolls back the journals left by processes that ended without commit or rollback, before
// anything reads a table (every command and the window program's start-up). A journal whose
// process still runs belongs to it and is left alone. Never throws for a journal that cannot be
// rolled back: it is counted in `unfinished` and left for the next start.
Recovery recover_interrupted();

// The one-line Thai message about a recovery that did something (empty when it did nothing).
std::string recovery_message(const Recovery& r);

// The message of a rollback that a FileScope's destructor could not finish, once (empty when
// there is none).
std::string take_unfinished_rollback();

}  // namespace kelvara::store
