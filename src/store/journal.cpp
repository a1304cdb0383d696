// The rollback journal behind FileScope.
//
// \Salary\journal holds a folder per slot, named by its number ("1", "2", ...), and beside it the
// slot's lock file (".1.lck"), which the process of the operation in the slot holds exclusively for
// as long as the operation runs. The lock files are never removed, so a slot's lock is always the
// lock of the one file of that name; a journal whose lock can be taken belongs to a process that
// has ended. Between operations a slot's folder stays, empty, for the next one.
//
// A journal is the folder's "list", which records what the operation kept, one record a line:
//
//     K <n> <length> <path> <checksum>      the file existed; its original is the file <n> here
//     A <n> <length> <path> <checksum>      the file did not exist
//     G <n> <length> <path> <from> <h> <head> <t> <tail> <checksum>
//                                           the file is appended to in place: its original is its
//                                           first <from> bytes, with <head> (h bytes in hex) at
//                                           its start, followed by <tail> (t bytes in hex)
//
//     N 0 <length> <name> <checksum>        the operation's name (UTF-8), as the user knows it
//
// <path> is the file's name relative to the data root (paths::root_relative(): "Salary/Bdat/
// BSala.dbf"), so that a root copied or moved elsewhere is a root of its own: its journal puts back
// its own files and never those of the root it was copied from. A recovery resolves every name in
// the root it finds the journal in and refuses the whole journal when one name does not lead to a
// file of that root (absolute elsewhere, "..", a symbolic link out of it); the journal is then set
// aside, untouched, as "refused.<slot>". Journals written before names were relative hold absolute
// paths: those inside this root are read as relative to it. <length> is the name's length in bytes,
// <checksum> the FNV-1a hash of everything before it on the line, in eight hex digits. Records are
// only appended, and each is flushed before the change it guards, so a record torn by a power
// failure belongs to a change that never began: reading stops at the first record that does not
// check.
#include "store/journal.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "store/store.h"
#include "store/undo_journal.h"
#include "table/appender.h"
#include "table/file_lock.h"
#include "table/table.h"

namespace kelvara::store {

namespace {

using paths::path_of_utf8;
using paths::present;
using paths::utf8_of;

using table::detail::FileLock;

constexpr const char* kList = "list";

std::uint32_t fnv1a(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

struct Entry {
    char tag = 'A';  // 'K' kept, 'A' absent, 'G' grown in place, 'N' the operation's name
    unsigned n = 0;
    stdfs::path path;
    std::string stored;     // the name as the list holds it (relative to the root; 'N': the name)
    std::uint64_t seq = 0;  // order of keeping in the process (for the undo record)
    // 'G': the original's bytes the append overwrites, and where its rows end.
    std::uint64_t from = 0;
    std::string head, tail;
};

std::string hex_of(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The bytes of `hex` (lower-case digits, two a byte); false when it is no such text.
bool bytes_of_hex(std::string_view hex, std::string& out) {
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (hex.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::uint64_t next_seq() {
    static std::uint64_t seq = 0;
    return ++seq;
}

std::string record_of(const Entry& e) {
    const std::string p = e.stored;
    std::string body = std::string(1, e.tag) + " " + std::to_string(e.n) + " " +
                       std::to_string(p.size()) + " " + p;
    if (e.tag == 'G')
        body += " " + std::to_string(e.from) + " " + std::to_string(e.head.size()) + " " +
                hex_of(e.head) + " " + std::to_string(e.tail.size()) + " " + hex_of(e.tail);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(fnv1a(body)));
    return body + " " + sum + "\n";
}

// The records of a list, up to the first one that does not check.
std::vector<Entry> parse_list(std::string_view s) {
    std::vector<Entry> out;
    std::size_t at = 0;
    auto number = [&](std::size_t& value) {
        std::size_t start = at;
        value = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 12)
            value = value * 10 + static_cast<std::size_t>(s[at++] - '0');
        return at > start && at < s.size() && s[at++] == ' ';
    };
    while (at < s.size()) {
        const std::size_t line = at;
        if (s.size() - at < 2 || (s[at] != 'K' && s[at] != 'A' && s[at] != 'G' && s[at] != 'N') ||
            s[at + 1] != ' ')
            break;
        Entry e;
        e.tag = s[at];
        at += 2;
        std::size_t n = 0, length = 0;
        if (!number(n) || !number(length)) break;
        if (s.size() - at < length + 10) break;
        std::string_view p = s.substr(at, length);
        at += length;
        if (e.tag == 'G') {
            // " <from> <h> <head> <t> <tail>", each length checked against what is left.
            std::size_t from = 0, h = 0, t = 0;
            auto hex = [&](std::size_t bytes, std::string& out) {
                if (bytes > (s.size() - at) / 2) return false;
                if (!bytes_of_hex(s.substr(at, bytes * 2), out)) return false;
                at += bytes * 2;
                return true;
            };
            if (s[at++] != ' ' || !number(from) || !number(h) || !hex(h, e.head)) break;
            if (at >= s.size() || s[at++] != ' ' || !number(t) || !hex(t, e.tail)) break;
            e.from = from;
            if (s.size() - at < 10) break;
        }
        if (s[at] != ' ' || s[at + 9] != '\n') break;
        std::string_view body = s.substr(line, at - line);
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(fnv1a(body)));
        if (s.substr(at + 1, 8) != sum) break;
        at += 10;
        e.n = static_cast<unsigned>(n);
        e.stored = std::string(p);
        out.push_back(std::move(e));
    }
    return out;
}

stdfs::path kept_copy(const stdfs::path& dir, const Entry& e) { return dir / std::to_string(e.n); }

// A file appended to in place, put back: cut to the end of its old rows, then its old tail after
// them and its old header at its start, flushed. Repeating it changes nothing.
void put_back_grown(const Entry& e) {
    auto file = fs::current().open_in_place(e.path);
    file->truncate(e.from);
    if (!e.tail.empty()) file->write_at(e.from, e.tail);
    file->write_at(0, e.head);
    file->sync();
    file->close();
}

// True when a file appended to in place is no longer as it was kept: another length, or another
// header.
bool grown(const Entry& e) {
    std::error_code ec;
    if (!present(e.path)) return true;
    if (stdfs::file_size(e.path, ec) != e.from + e.tail.size() || ec) return true;
    std::ifstream in(e.path, std::ios::binary);
    std::string head(e.head.size(), '\0');
    return !in.read(head.data(), static_cast<std::streamsize>(head.size())) || head != e.head;
}

// Puts the files of a journal back, the last recorded first: a kept original is renamed over its
// file (unless the file is still the original), a file that did not exist is removed, and so is
// what a write left beside it. Every step can be repeated, so a rollback interrupted in turn is
// finished by the next. Then the list is removed: the rollback is complete. Returns the first
// failure ("" when none); the others are still tried.
std::string undo(const stdfs::path& dir, const std::vector<Entry>& entries) {
    fs::FileSystem& f = fs::current();
    std::string failure;
    std::vector<stdfs::path> folders;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry& e = *it;
        try {
            if (std::find(folders.begin(), folders.end(), e.path.parent_path()) == folders.end())
                folders.push_back(e.path.parent_path());
            const stdfs::path beside = fs::temp_beside(e.path);
            if (present(beside)) f.remove(beside);
            if (e.tag == 'K') {
                const stdfs::path keep = kept_copy(dir, e);
                if (!present(keep)) continue;  // put back already
                std::error_code ec;
                if (present(e.path) && stdfs::equivalent(keep, e.path, ec)) {
                    f.remove(keep);  // not changed by the operation: left as it is
                    continue;
                }
                f.rename(keep, e.path);
            } else if (e.tag == 'G') {
                if (present(e.path)) put_back_grown(e);
            } else if (present(e.path) && !stdfs::is_directory(e.path)) {
                f.remove(e.path);  // a folder the operation made is left: it may hold others'
            }
        } catch (const Error& err) {
            if (failure.empty()) failure = err.message() + " (" + err.file().string() + ")";
        }
    }
    try {
        for (const stdfs::path& folder : folders)
            if (present(folder)) f.sync_dir(folder);
        if (failure.empty()) {
            f.remove(dir / kList);
            f.sync_dir(dir);
        }
    } catch (const Error& err) {
        if (failure.empty()) failure = err.message() + " (" + err.file().string() + ")";
    }
    return failure;
}

std::string lower_extension(const stdfs::path& p) { return text::lower(p.extension().string()); }

// A table or one of its memo files.
bool is_table_file(const stdfs::path& p) {
    const std::string ext = lower_extension(p);
    return ext == ".dbf" || ext == ".fpt" || ext == ".dbt";
}

// True when the file of one record is no longer as it was kept: appended to, made, or another
// file than its kept original. A kept original that is gone counts as a change when
// `original_gone_is_change`.
bool entry_changed(const stdfs::path& dir, const Entry& e, bool original_gone_is_change) {
    if (e.tag == 'G') return grown(e);
    if (e.tag == 'A') return present(e.path);
    const stdfs::path keep = kept_copy(dir, e);
    if (!present(keep)) return original_gone_is_change;
    std::error_code ec;
    return !present(e.path) || !stdfs::equivalent(keep, e.path, ec);
}

// True when some table file of the journal is no longer as it was kept.
bool changed_table(const stdfs::path& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (is_table_file(e.path) && entry_changed(dir, e, false)) return true;
    return false;
}

// True when a file of the journal that is part of the month (no working table) is no longer as
// it was kept.
bool changed_month_file(const stdfs::path& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (!is_working_table(e.path) && entry_changed(dir, e, true)) return true;
    return false;
}

// Empties a journal folder whose list is gone (committed or rolled back); the folder stays for
// the next operation of its slot. Nothing reads what is left after a failure here, and the next
// use of the slot or the next recovery removes it, so nothing is flushed.
void empty_journal_folder(const stdfs::path& dir) {
    fs::FileSystem& f = fs::current();
    try {
        std::error_code ec;
        std::vector<stdfs::path> files;
        for (const auto& entry : stdfs::directory_iterator(dir, ec)) files.push_back(entry.path());
        for (const stdfs::path& p : files) f.remove(p);
    } catch (const Error&) {
    }
}

// The slots of this process's scopes under way: the recovery never takes them for ended ones.
std::set<int>& active_slots() {
    static std::set<int> slots;
    return slots;
}

// The files that scopes under way in this process keep as a whole (a second name of the original)
// or appended to in place, one entry for each scope: a file kept whole must not be written in
// place (its kept original would change with it), and one appended to in place must not be kept
// whole (what it keeps would no longer be the original).
std::multiset<std::string>& kept_whole() {
    static std::multiset<std::string> files;
    return files;
}
std::multiset<std::string>& kept_grown() {
    static std::multiset<std::string> files;
    return files;
}

// The name a journal stores for `file`: relative to the root. An operation keeps only files of the
// root; one outside it, also through a symbolic link, is refused before anything changes, since
// the recovery would refuse to put it back.
std::string stored_name(const stdfs::path& file) {
    std::optional<std::string> name = paths::root_relative(file);
    // The recovery's own reading of the name must lead back to the file.
    if (!name || name->find('\n') != std::string::npos || !paths::resolve_root_relative(*name))
        throw Error(ErrorKind::Invalid, "แฟ้มนี้อยู่นอกโฟลเดอร์ข้อมูลของโปรแกรม จึงบันทึกการเปลี่ยนแปลงไม่ได้",
                    file);
    return *name;
}

std::string& unfinished_message() {
    static std::string message;
    return message;
}

std::string unfinished_rollback_text(const std::string& cause) {
    return "ยกเลิกการเปลี่ยนแปลงของงานที่ไม่สำเร็จได้ไม่ครบ (" + cause + ") โปรแกรมจะทำต่อให้เมื่อเปิดครั้งถัดไป";
}

}  // namespace

struct FileScope::Journal {
    int slot = 0;
    stdfs::path dir;
    FileLock lock;
    std::unique_ptr<fs::WritableFile> list;
    std::vector<Entry> entries;
    std::string pending;         // records not yet written to the list
    std::set<std::string> kept;  // absolute paths recorded
    std::set<std::string> held;  // tables whose lock is taken
    std::vector<table::TableHold> holds;
    std::vector<std::string> whole, grown;  // this scope's part of kept_whole(), kept_grown()
    std::string named;                      // the operation's name in the list
    bool deferring = false;                 // the saves' flushes are put off to the commit

    ~Journal() {
        stop_deferring();
        active_slots().erase(slot);
        for (const std::string& p : whole) kept_whole().erase(kept_whole().find(p));
        for (const std::string& p : grown) kept_grown().erase(kept_grown().find(p));
    }

    // From the journal's start to the commit (or rollback), the files written under it are
    // flushed at the commit: a crash before it puts them back, whatever the disk holds of them.
    void start_deferring() {
        if (deferring) return;
        fs::begin_deferred_flushes();
        deferring = true;
    }
    void stop_deferring() {
        if (!deferring) return;
        fs::end_deferred_flushes();
        deferring = false;
    }

    // Takes a free slot and creates its folder and list.
    void open() {
        fs::FileSystem& f = fs::current();
        const stdfs::path root = journal_folder();
        if (!present(root)) {
            f.create_dirs(root);
            f.sync_dir(root.parent_path());
        }
        for (int s = 1; s <= 10000; ++s) {
            if (active_slots().count(s)) continue;
            FileLock l;
            if (!l.acquire(root / ("." + std::to_string(s) + ".lck"), true)) continue;
            const stdfs::path d = root / std::to_string(s);
            if (present(d)) {
                // A journal whose process ended: the next start rolls it back. A folder without
                // a list is free; what an earlier operation left in it is only removed.
                if (present(d / kList)) continue;
                empty_journal_folder(d);
            } else {
                f.create_dirs(d);
                f.sync_dir(root);
            }
            slot = s;
            dir = d;
            lock = std::move(l);
            active_slots().insert(s);
            list = f.create(dir / kList);  // its name is flushed with the first records
            return;
        }
        throw Error(ErrorKind::Io, "สร้างบันทึกการเปลี่ยนแปลงของงานไม่ได้ มีงานค้างอยู่มากเกินไป", root);
    }

    void record(const stdfs::path& file_in) {
        const stdfs::path file = stdfs::absolute(file_in).lexically_normal();
        const std::string stored = stored_name(file);
        if (kept_grown().count(file.string()))
            throw std::logic_error("FileScope: " + file.string() +
                                   " is appended to in place and cannot be kept whole");
        if (!kept.insert(file.string()).second) return;
        Entry e;
        e.n = static_cast<unsigned>(entries.size() + 1);
        e.path = file;
        e.stored = stored;
        e.seq = next_seq();
        std::error_code ec;
        if (stdfs::is_regular_file(file, ec)) {
            e.tag = 'K';
            const stdfs::path keep = kept_copy(dir, e);
            fs::FileSystem& f = fs::current();
            if (!f.link(file, keep)) {
                // Links refused here: a copy, made whole before it takes its name.
                const std::string bytes = f.read_file(file);
                const stdfs::path tmp = fs::temp_beside(keep);
                auto out = f.create(tmp);
                out->append(bytes);
                out->sync();
                out->close();
                f.rename(tmp, keep);
            }
            whole.push_back(file.string());
            kept_whole().insert(file.string());
        }
        pending += record_of(e);
        entries.push_back(std::move(e));
    }

    // Records what an append in place overwrites. False (nothing recorded) when a scope of the
    // process keeps the file whole, or when more than a few bytes follow its last row.
    bool record_append(const stdfs::path& file_in) {
        const stdfs::path file = stdfs::absolute(file_in).lexically_normal();
        const std::string key = file.string();
        if (kept_whole().count(key)) return false;
        if (kept.count(key)) return true;  // appended to already, or made by this operation
        std::error_code ec;
        if (!stdfs::is_regular_file(file, ec)) {
            record(file);
            return true;
        }
        const std::string stored = stored_name(file);
        const table::AppendPlace place = table::append_place(file);
        constexpr std::uint64_t kTail = 4096;
        if (place.size - place.from > kTail) return false;
        Entry e;
        e.tag = 'G';
        e.n = static_cast<unsigned>(entries.size() + 1);
        e.path = file;
        e.stored = stored;
        e.seq = next_seq();
        e.from = place.from;
        std::ifstream in(file, std::ios::binary);
        e.head.assign(place.head, '\0');
        e.tail.assign(static_cast<std::size_t>(place.size - place.from), '\0');
        if (!in.read(e.head.data(), static_cast<std::streamsize>(e.head.size())) ||
            !in.seekg(static_cast<std::streamoff>(place.from)) ||
            !in.read(e.tail.data(), static_cast<std::streamsize>(e.tail.size())))
            throw Error(ErrorKind::Io, "อ่านแฟ้มไม่สำเร็จ", file);
        kept.insert(key);
        grown.push_back(key);
        kept_grown().insert(key);
        pending += record_of(e);
        entries.push_back(std::move(e));
        return true;
    }

    // The records, and the originals' names beside them, on the disk (one write for all that
    // were recorded since the last flush).
    void flush(const std::string& operation) {
        if (pending.empty()) return;
        // The operation's name goes with the records (a later one replaces it), for the message
        // of the recovery that puts its work back.
        const std::string label = detail::operation_label(operation);
        if (label != named && label.find('\n') == std::string::npos) {
            Entry n;
            n.tag = 'N';
            n.stored = label;
            pending.insert(0, record_of(n));
            named = label;
        }
        list->append(pending);
        pending.clear();
        list->sync();
        fs::current().sync_dir(dir);
    }

    void hold(const stdfs::path& dbf) {
        const stdfs::path table = stdfs::absolute(dbf).lexically_normal();
        if (held.count(table.string())) return;
        // A table in a folder that is not there yet has no one reading it; creating it takes
        // its lock.
        if (!present(table.parent_path())) return;
        holds.emplace_back(table);
        held.insert(table.string());
    }

    // Releases the locks of the tables and of the slot.
    void release() {
        holds.clear();
        held.clear();
        if (list) {
            try {
                list->close();
            } catch (const Error&) {
            }
            list.reset();
        }
        lock.release();
    }
};

stdfs::path journal_folder() { return paths::child(install_folder(), "journal"); }

// The job that the scopes under way in this process belong to: the outermost scope makes it, the
// scopes made inside it join it.
struct FileScope::Job {
    std::unique_ptr<Journal> journal;
    std::string operation;         // the outermost scope's name
    std::string joined_operation;  // the first name a joined scope gave
    bool forget_undo = false;
    std::vector<stdfs::path> left_out;
    bool broken = false;  // rolled back by a scope that joined it
};

namespace {

std::weak_ptr<FileScope::Job>& current_job() {
    static std::weak_ptr<FileScope::Job> job;
    return job;
}

constexpr const char* kJobRolledBack =
    "งานนี้ถูกยกเลิกไปแล้วเพราะขั้นตอนหนึ่งไม่สำเร็จ ข้อมูลกลับเป็นเหมือนก่อนเริ่มงาน";

}  // namespace

FileScope::FileScope() {
    if (auto job = current_job().lock()) {
        job_ = std::move(job);
        return;
    }
    job_ = std::make_shared<Job>();
    current_job() = job_;
    outermost_ = true;
}

FileScope::~FileScope() {
    if (!done_) {
        try {
            rollback();
        } catch (const Error& e) {
            unfinished_message() = e.message();
        } catch (...) {
        }
    }
    if (outermost_ && current_job().lock() == job_) current_job().reset();
}

bool FileScope::under_way() { return !current_job().expired(); }

void FileScope::name(std::string operation) {
    if (outermost_)
        job_->operation = std::move(operation);
    else if (job_->joined_operation.empty())
        job_->joined_operation = std::move(operation);
}

void FileScope::forget_undo() { job_->forget_undo = true; }

void FileScope::leave_out_of_undo(const stdfs::path& dbf) { job_->left_out.push_back(dbf); }

// The name of the job so far, for the journal's N record: the outermost scope's, else the first a
// joined scope gave.
std::string FileScope::job_name() const {
    return job_->operation.empty() ? job_->joined_operation : job_->operation;
}

FileScope::Journal& FileScope::journal() {
    if (job_->broken) throw Error(ErrorKind::Invalid, kJobRolledBack);
    if (!job_->journal) {
        auto j = std::make_unique<Journal>();
        j->open();
        j->start_deferring();
        job_->journal = std::move(j);
    }
    return *job_->journal;
}

void FileScope::keep(const stdfs::path& file) {
    if (done_) return;
    Journal& j = journal();
    j.record(file);
    j.flush(job_name());
}

void FileScope::keep(const std::vector<stdfs::path>& files) {
    if (done_ || files.empty()) return;
    Journal& j = journal();
    for (const stdfs::path& file : files) j.record(file);
    j.flush(job_name());
}

void FileScope::keep_table(const stdfs::path& dbf) { keep_tables({dbf}, {}); }

void FileScope::keep_tables(const std::vector<stdfs::path>& dbfs,
                            const std::vector<stdfs::path>& files) {
    if (done_ || (dbfs.empty() && files.empty())) return;
    Journal& j = journal();
    for (const stdfs::path& dbf : dbfs) j.hold(dbf);
    for (const stdfs::path& dbf : dbfs) {
        j.record(dbf);
        const stdfs::path dir = dbf.parent_path();
        const std::string stem = dbf.stem().string();
        j.record(paths::child(dir, stem + ".fpt"));
        j.record(paths::child(dir, stem + ".dbt"));
    }
    for (const stdfs::path& file : files) j.record(file);
    j.flush(job_name());
}

bool FileScope::keep_table_for_append(const stdfs::path& dbf) {
    if (done_) return false;
    Journal& j = journal();
    j.hold(dbf);
    const bool in_place = j.record_append(dbf);
    j.flush(job_name());
    return in_place;
}

bool FileScope::rolled_back() const { return job_->broken; }

void FileScope::commit() {
    if (done_) return;
    if (job_->broken) {
        done_ = true;
        if (outermost_) current_job().reset();
        throw Error(ErrorKind::Invalid, kJobRolledBack);
    }
    if (!outermost_) {
        // The job's changes stay guarded until its outermost scope commits.
        done_ = true;
        return;
    }
    if (!job_->journal) {
        done_ = true;
        current_job().reset();
        return;
    }
    fs::FileSystem& f = fs::current();
    Journal& j = *job_->journal;
    // What is written from here on (the undo record, after the commit point) is flushed as it is
    // written.
    j.stop_deferring();
    const bool outermost = active_slots().size() == 1 && !detail::grouping();
    // The record of the last operation stays the last one unless this one changes the month: an
    // operation that only rewrote working tables (a register's reading, a preview) leaves it.
    if (active_slots().size() == 1 &&
        (changed_month_file(j.dir, j.entries) || detail::undo_pending()))
        detail::drop_undo_manifest();
    // The changes reach the disk before the journal leaves it. The saves under the journal left
    // their files' and folders' flushes to this point (fs::flush_written), and a removal never
    // flushed its folder: every kept file that is there now and the folder of every kept file
    // are flushed here, side by side, with what the saves noted (a file the job did not change
    // costs next to nothing to flush; a memo file that is not there was, as a rule, never made).
    // A file appended to in place was flushed by its append.
    std::vector<stdfs::path> files, folders;
    for (const Entry& e : j.entries) {
        const std::string ext = lower_extension(e.path);
        if (e.tag == 'G') continue;
        if (present(e.path)) {
            files.push_back(e.path);
        } else if ((ext == ".fpt" || ext == ".dbt") && e.tag == 'A') {
            continue;
        }
        if (std::find(folders.begin(), folders.end(), e.path.parent_path()) == folders.end())
            folders.push_back(e.path.parent_path());
    }
    fs::flush_deferred(files, folders);
    j.list->close();
    j.list.reset();
    f.remove(j.dir / kList);
    f.sync_dir(j.dir);
    // Done: what follows only tidies up.
    done_ = true;
    current_job().reset();
    // Working tables are scratch: the undo record never holds them (nor refuses for them).
    // A table left out of the undo, and its memo companions: the same name but the extension.
    const std::vector<stdfs::path>& left_out_tables = job_->left_out;
    auto left_out = [&left_out_tables](const stdfs::path& file) {
        stdfs::path stem = file.lexically_normal();
        stem.replace_extension();
        return std::any_of(left_out_tables.begin(), left_out_tables.end(),
                           [&](const stdfs::path& dbf) {
                               stdfs::path s = dbf.lexically_normal();
                               s.replace_extension();
                               return s == stem;
                           });
    };
    // A file appended to in place has no original beside it: the record only names it.
    std::vector<detail::KeptFile> kept;
    for (const Entry& e : j.entries)
        if (!is_working_table(e.path))
            kept.push_back({e.tag != 'A', e.path,
                            e.tag == 'K' ? kept_copy(j.dir, e) : stdfs::path(), e.seq,
                            e.tag == 'G' || left_out(e.path)});
    const std::string& operation =
        job_->operation.empty() ? job_->joined_operation : job_->operation;
    detail::keep_for_undo(kept, operation, job_->forget_undo, outermost);
    empty_journal_folder(j.dir);
    j.release();
    job_->journal.reset();
}

void FileScope::rollback() {
    if (done_) return;
    done_ = true;
    if (outermost_) current_job().reset();
    if (!job_->journal) return;
    // A part of the job rolled back takes the whole job with it: the steps before it are put
    // back too, and nothing more of the job can change a file.
    if (!outermost_) job_->broken = true;
    const std::unique_ptr<Journal> owned = std::move(job_->journal);
    Journal& j = *owned;
    // The rollback puts the files back and flushes their folders itself.
    j.stop_deferring();
    if (!fs::flushes_deferred()) fs::forget_deferred();
    // What inner operations committed stays committed (and undoable with a group's record).
    if (active_slots().size() == 1 && !detail::grouping()) detail::drop_pending_undo();
    // Tables open in this process would no longer match their files; when no table was changed
    // yet they stay open, with their pending changes.
    if (changed_table(j.dir, j.entries)) table::Table::close_all();
    const std::string failure = undo(j.dir, j.entries);
    if (failure.empty()) empty_journal_folder(j.dir);
    // With the locks released, the next start (or another program's) finishes what is left.
    j.release();
    if (!failure.empty()) throw Error(ErrorKind::Io, unfinished_rollback_text(failure));
}

namespace {

// Resolves the names of a journal's records in this root (paths::resolve_root_relative()) and
// takes out its name record. False, with the first name refused in `refused`, when one does not
// lead to a file of the root, or when a kept original is anything but a plain file of the journal.
bool resolve_entries(const stdfs::path& dir, std::vector<Entry>& entries, std::string& operation,
                     std::string& refused) {
    std::vector<Entry> files;
    for (Entry& e : entries) {
        if (e.tag == 'N') {
            operation = e.stored;
            continue;
        }
        std::optional<stdfs::path> p = paths::resolve_root_relative(e.stored);
        if (!p) {
            refused = e.stored;
            return false;
        }
        e.path = std::move(*p);
        if (e.tag == 'K') {
            std::error_code ec;
            const stdfs::file_status st = stdfs::symlink_status(kept_copy(dir, e), ec);
            if (stdfs::exists(st) && !stdfs::is_regular_file(st)) {
                refused = utf8_of(kept_copy(dir, e));
                return false;
            }
        }
        files.push_back(std::move(e));
    }
    entries = std::move(files);
    return true;
}

// True when every file of a journal that was rolled back is as it was kept.
bool all_put_back(const stdfs::path& dir, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (e.tag == 'K' && (present(kept_copy(dir, e)) || !present(e.path))) return false;
        if (e.tag == 'A' && present(e.path) && !stdfs::is_directory(e.path)) return false;
        if (e.tag == 'G' && present(e.path) && grown(e)) return false;
    }
    return true;
}

// Sets a refused journal aside as "refused.<slot>" (a second one ".2", ...), untouched, so that no
// later start follows it either, wherever the root is then; false when that fails.
bool set_aside(const stdfs::path& root, int slot, const stdfs::path& dir) {
    try {
        for (int k = 1; k < 1000; ++k) {
            std::string name = "refused." + std::to_string(slot);
            if (k > 1) name += "." + std::to_string(k);
            if (present(root / name)) continue;
            fs::current().rename(dir, root / name);
            fs::current().sync_dir(root);
            return true;
        }
    } catch (const Error&) {
    }
    return false;
}

}  // namespace

Recovery recover_interrupted() {
    Recovery r;
    const stdfs::path root = journal_folder();
    std::error_code ec;
    if (!stdfs::is_directory(root, ec)) return r;
    if (!paths::leads_inside_root(root)) {
        // The journal's folder itself leads elsewhere (a link copied with the root): nothing in
        // it is this root's.
        ++r.refused;
        if (r.refused_name.empty()) r.refused_name = utf8_of(root);
        return r;
    }
    std::vector<std::pair<int, stdfs::path>> journals;
    for (const auto& entry : stdfs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.size() > 6 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!entry.is_directory(ec)) continue;
        journals.emplace_back(std::stoi(name), entry.path());
    }
    std::sort(journals.begin(), journals.end());
    for (const auto& [slot, dir] : journals) {
        if (active_slots().count(slot)) continue;
        FileLock lock;
        try {
            if (!lock.acquire(root / ("." + std::to_string(slot) + ".lck"), true))
                continue;  // running
        } catch (const Error&) {
            ++r.unfinished;
            continue;
        }
        if (!present(dir)) continue;  // finished meanwhile
        const stdfs::path list = dir / kList;
        std::vector<Entry> entries;
        if (!present(list)) {
            // No operation under way: nothing to put back and nothing to flush. What an
            // operation left in the folder after its commit is only removed.
            empty_journal_folder(dir);
            continue;
        }
        try {
            entries = parse_list(fs::current().read_file(list));
        } catch (const Error&) {
            ++r.unfinished;
            continue;
        }
        std::string operation, refused;
        if (!paths::leads_inside_root(dir) || !resolve_entries(dir, entries, operation, refused)) {
            // Never followed, not even in part: a journal of another root (copied along with
            // this one, or planted) would change files that are not this root's.
            ++r.refused;
            if (r.refused_name.empty()) r.refused_name = refused.empty() ? utf8_of(dir) : refused;
            if (!set_aside(root, slot, dir)) ++r.unfinished;
            continue;
        }
        // The tables are put back under their locks, so that no program reads one half-way.
        std::vector<table::TableHold> holds;
        try {
            for (const Entry& e : entries)
                if (lower_extension(e.path) == ".dbf" && present(e.path.parent_path()))
                    holds.emplace_back(e.path);
        } catch (const Error&) {
            ++r.unfinished;
            r.unfinished_names.push_back(operation);
            continue;
        }
        if (!undo(dir, entries).empty() || !all_put_back(dir, entries)) {
            ++r.unfinished;
            r.unfinished_names.push_back(operation);
            continue;
        }
        empty_journal_folder(dir);
        if (!entries.empty()) {
            ++r.undone;
            r.undone_names.push_back(operation);
        }
    }
    return r;
}

namespace {

// "งาน "a", "b"" for the names known, or "งาน" alone.
std::string works_named(const std::vector<std::string>& names) {
    std::string out = "งาน";
    bool first = true;
    for (const std::string& n : names) {
        if (n.empty()) continue;
        out += first ? " \"" : ", \"";
        out += n + "\"";
        first = false;
    }
    return first ? out : out + " ";
}

}  // namespace

std::string recovery_message(const Recovery& r) {
    std::vector<std::string> parts;
    if (r.undone > 0) {
        // Said to be as before only when nothing else is left over.
        std::string s = works_named(r.undone_names) + "ที่ทำค้างไว้เมื่อโปรแกรมหยุดทำงานกลางคันถูกยกเลิกแล้ว";
        if (r.unfinished == 0 && r.refused == 0) s += " ข้อมูลกลับเป็นเหมือนก่อนเริ่มงานนั้น";
        parts.push_back(s);
    }
    if (r.unfinished > 0)
        parts.push_back(
            "ยังยกเลิก" + works_named(r.unfinished_names) +
            "ที่ทำค้างไว้ได้ไม่ครบ ข้อมูลบางแฟ้มยังไม่กลับเป็นเหมือนก่อนเริ่มงาน โปรแกรมจะทำต่อเมื่อเปิดครั้งถัดไป");
    if (r.refused > 0)
        parts.push_back("พบบันทึกงานค้างที่อ้างถึงแฟ้มนอกโฟลเดอร์ข้อมูลนี้ (" + r.refused_name +
                        ") โปรแกรมไม่ได้ทำตามบันทึกนั้นและไม่ได้เปลี่ยนแฟ้มใดตามบันทึกนั้น "
                        "แฟ้มข้อมูลของงานนั้นอาจยังไม่กลับเป็นเหมือนก่อนเริ่มงาน");
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

std::string take_unfinished_rollback() { return std::exchange(unfinished_message(), {}); }

}  // namespace kelvara::store
