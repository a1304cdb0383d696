#include "backup/backup.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <set>
#include <system_error>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "safety/audit.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/file_lock.h"
#include "table/table.h"

namespace kelvara::backup {

namespace {

using table::detail::FileLock;
using table::detail::lock_file_for;

using paths::present;
using text::lower;

bool ends_with_ci(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

bool is_table_file(const stdfs::path& p) { return ends_with_ci(p.filename().string(), ".dbf"); }

std::string two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

// The tables of `dir` (*.dbf in any letter case) with their memo files, by name; stored with
// their folders below the root.
std::vector<Source> tables_in(const stdfs::path& dir) {
    std::vector<stdfs::path> files;
    std::error_code ec;
    for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::set<std::string> stems;
    for (const stdfs::path& f : files)
        if (is_table_file(f)) stems.insert(lower(f.stem().string()));
    const stdfs::path root = paths::root();
    std::vector<Source> out;
    for (const stdfs::path& f : files) {
        const std::string name = f.filename().string();
        const bool memo = ends_with_ci(name, ".fpt") || ends_with_ci(name, ".dbt");
        if (!is_table_file(f) && !(memo && stems.count(lower(f.stem().string())))) continue;
        out.push_back({f, f.lexically_relative(root).generic_string()});
    }
    return out;
}

// Shared locks on the tables among `sources`, held while they are read.
void lock_tables(const std::vector<Source>& sources, std::vector<FileLock>& locks) {
    for (const Source& s : sources) {
        if (!is_table_file(s.file)) continue;
        FileLock lock;
        if (!lock.acquire(lock_file_for(s.file), false))
            throw Error(ErrorKind::InUse,
                        "ตาราง " + s.file.filename().string() +
                            " กำลังถูกใช้งานอยู่ในโปรแกรมอื่น ปิดหน้าจอที่ใช้ตารางนี้ก่อนสำรองข้อมูล",
                        s.file);
        locks.push_back(std::move(lock));
    }
}

void remove_quietly(const stdfs::path& p) {
    std::error_code ec;
    stdfs::remove(p, ec);
}

constexpr const char* kStaging = ".kelvara-restore";
// Held (exclusively) by a restore while it runs, and by a backup while it writes; beside it the
// backup's note of the folder it writes in, so that the next start can tidy what a killed backup
// left there.
constexpr const char* kBusyLock = ".kelvara-backup.lck";
constexpr const char* kBackupNote = ".kelvara-backup";

// The lock of a backup or restore under way in this root: kelvara::Error (InUse) when another
// program holds it.
FileLock busy_lock() {
    FileLock lock;
    if (!lock.acquire(paths::root() / kBusyLock, true))
        throw Error(ErrorKind::InUse, "มีการสำรองข้อมูลหรือนำข้อมูลสำรองกลับมาใช้อยู่ในโปรแกรมอื่น รอให้เสร็จก่อน",
                    paths::root());
    return lock;
}

// True for what a killed backup leaves: "BD690105.ZIP.new", its ".part" and libzip's
// ".part.XXXXXX" beside it.
bool backup_leftover(const std::string& name) {
    const std::string n = lower(name);
    if (n.size() < 16 || (n.rfind("bb", 0) != 0 && n.rfind("bd", 0) != 0)) return false;
    if (!std::all_of(n.begin() + 2, n.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string rest = n.substr(8);
    return rest == ".zip.new" || rest == ".zip.new.part" || rest.rfind(".zip.new.part.", 0) == 0;
}

// The folder of a restore's extracted files: inside the root, so that every move into place is a
// rename on the same disk. A folder left by an earlier restore that died is emptied first. Its
// files and folders are the owner's only, as the tables they become.
class StagingFolder {
  public:
    StagingFolder() : dir_(paths::root() / kStaging) {
        std::error_code ec;
        stdfs::remove_all(dir_, ec);
        fs::current().create_dirs(dir_);
        platform::restrict_to_owner(dir_);
    }
    ~StagingFolder() {
        std::error_code ec;
        stdfs::remove_all(dir_, ec);
    }
    const stdfs::path& dir() const { return dir_; }

  private:
    stdfs::path dir_;
};

std::optional<std::string> month_in_datecfg(ZipReader& reader, const Entry& entry) {
    static std::atomic<int> counter{0};
    const stdfs::path dir = stdfs::temp_directory_path();
    const stdfs::path file = dir / ("kelvara-datecfg-" + std::to_string(platform::process_id()) +
                                    "-" + std::to_string(counter++) + ".dbf");
    std::optional<std::string> out;
    try {
        fs::write_atomic(file, reader.read(entry, 1 << 20));
        {
            table::Table t = table::Table::open(file, table::OpenMode::Shared);
            std::vector<table::RowId> rows = t.rows();
            if (!rows.empty() && t.has_field("ntyear") && t.has_field("ntmonth")) {
                std::string m =
                    store::month_of(t.text(rows[0], "ntyear"), t.text(rows[0], "ntmonth"));
                if (store::is_month(m)) out = m;
            }
        }
    } catch (const Error&) {
        // An unreadable DateCfg only means no month is shown; the restore checks the archive.
    }
    remove_quietly(file);
    remove_quietly(lock_file_for(file));
    return out;
}

// What each kind of archive holds, by the first two letters of its name: BD the tables of the
// data folder, SD the reference tables of the sibling salary system, BB the month backups.
enum class Kind { BD, SD, BB };

// An archive claiming to unpack to more than this many times its size is no backup (tables of
// blank-padded rows deflate to a tenth or a twentieth), nor beyond kMinUnpacked for a small one.
constexpr std::uint64_t kMaxRatio = 200;
constexpr std::uint64_t kMinUnpacked = std::uint64_t{64} << 20;

std::optional<Kind> kind_of(const stdfs::path& zip) {
    const std::string name = paths::utf8_of(zip.filename());
    if (name.size() < 12) return std::nullopt;
    const std::string prefix = lower(name.substr(name.size() - 12, 2));
    if (prefix == "bd") return Kind::BD;
    if (prefix == "sd") return Kind::SD;
    if (prefix == "bb") return Kind::BB;
    return std::nullopt;
}

const char* kind_holds(Kind k) {
    switch (k) {
        case Kind::BD:
            return "ข้อมูลสำรองชนิด BD เก็บเฉพาะตารางของโฟลเดอร์ข้อมูล (Salary\\Bdat)";
        case Kind::SD:
            return "ข้อมูลสำรองชนิด SD เก็บเฉพาะตารางอ้างอิงของระบบเงินเดือน (Salary\\Dat)";
        case Kind::BB:
            return "ข้อมูลสำรองชนิด BB เก็บเฉพาะข้อมูลสำรองรายเดือน (Salary\\BackB..\\Besc....dbf, "
                   "Bala....dbf)";
    }
    return "";
}

// The folder of `kind` below \Salary ("bdat", "dat", "backb69"), in lower case.
bool kind_folder(Kind kind, const std::string& folder) {
    switch (kind) {
        case Kind::BD:
            return folder == "bdat";
        case Kind::SD:
            return folder == "dat";
        case Kind::BB:
            return folder.size() == 7 && folder.rfind("backb", 0) == 0 &&
                   std::isdigit(static_cast<unsigned char>(folder[5])) &&
                   std::isdigit(static_cast<unsigned char>(folder[6]));
    }
    return false;
}

// The entries of an archive that a restore puts in place, after every entry was checked against
// what its kind holds.
struct Plan {
    Kind kind = Kind::BD;
    std::vector<const Entry*> entries;
};

// Checks every entry of `reader` against its archive's kind: a folder on the way to the kind's
// folder, a table (.dbf) of the kind's folder, or a memo file (.fpt, .dbt) of a table it holds;
// a month backup's name and year must match its folder. The lock files another program left
// beside the tables are passed over. Anything else refuses the whole archive: the journal, the
// settings, other folders, other files.
Plan plan_restore(const ZipReader& reader) {
    const stdfs::path& zip = reader.path();
    auto refuse = [&](const std::string& name, const std::string& why) {
        throw Error(ErrorKind::Invalid,
                    "แฟ้มข้อมูลสำรอง " + zip.string() + " มีแฟ้ม \"" + name + "\" " + why +
                        " ไม่ได้นำข้อมูลใดกลับมาใช้",
                    zip);
    };
    const std::optional<Kind> kind = kind_of(zip);
    if (!kind) throw Error(ErrorKind::Invalid, kWrongName, zip);
    Plan plan;
    plan.kind = *kind;
    const std::string not_held =
        "ที่ไม่ใช่ข้อมูลของแฟ้มสำรองชนิดนี้ (" + std::string(kind_holds(*kind)) + ")";
    std::set<std::string> tables;
    std::vector<const Entry*> memos;
    for (const Entry& e : reader.entries()) {
        std::vector<std::string> parts;
        for (const std::string& p : e.parts) parts.push_back(lower(p));
        if (parts[0] != "salary" || (parts.size() >= 2 && !kind_folder(*kind, parts[1])))
            refuse(e.name, not_held);
        if (e.directory) {
            if (parts.size() > 2) refuse(e.name, not_held);
            plan.entries.push_back(&e);
            continue;
        }
        if (parts.size() != 3) refuse(e.name, not_held);
        const std::string& file = parts[2];
        if (file.front() == '.' && ends_with_ci(file, ".lck")) continue;
        const std::string stem = paths::utf8_of(paths::path_of_utf8(file).stem());
        if (ends_with_ci(file, ".dbf")) {
            if (*kind == Kind::BB &&
                !(file.size() == 12 && (file.rfind("besc", 0) == 0 || file.rfind("bala", 0) == 0) &&
                  store::is_month(file.substr(4, 4)) && file.substr(4, 2) == parts[1].substr(5)))
                refuse(e.name, not_held);
            tables.insert(parts[1] + "/" + stem);
        } else if (ends_with_ci(file, ".fpt") || ends_with_ci(file, ".dbt")) {
            memos.push_back(&e);
        } else {
            refuse(e.name, not_held);
        }
        plan.entries.push_back(&e);
    }
    for (const Entry* m : memos)
        if (!tables.count(lower(m->parts[1]) + "/" +
                          paths::utf8_of(paths::path_of_utf8(lower(m->parts[2])).stem())))
            refuse(m->name, not_held);
    return plan;
}

}  // namespace

std::string stamp(const Date& day) {
    return two(buddhist_year(day.year)) + two(day.month) + two(day.day);
}

std::string archive_name(std::string_view prefix, const Date& day) {
    return std::string(prefix) + stamp(day) + ".ZIP";
}

bool name_accepted(std::string_view path, RestoreKind kind) {
    // Characters, not bytes: a Thai folder name counts one per letter.
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        n = std::min(n, path.size() - i);
        chars.push_back(path.substr(i, n));
        i += n;
    }
    if (chars.size() < 12) return false;
    const std::size_t at = chars.size() - 12;
    if (chars[chars.size() - 3] != "Z" || chars[chars.size() - 2] != "I" || chars.back() != "P")
        return false;
    const std::string prefix = std::string(chars[at]) + std::string(chars[at + 1]);
    if (kind == RestoreKind::FirstRun) return prefix == "SD";
    return prefix == "BD" || prefix == "BB" || prefix == "SD";
}

BackupResult make_backup(const stdfs::path& folder, std::string_view xmonth, const Date& today,
                         const Progress& progress) {
    const Date day = today.valid() ? today : clock::today();
    std::error_code ec;
    if (folder.empty() || !stdfs::is_directory(folder, ec))
        throw Error(ErrorKind::NotFound, "ไม่พบโฟลเดอร์ " + folder.string(), folder);
    table::Table::close_all();

    std::vector<Source> bd_sources = tables_in(store::data_folder());
    if (bd_sources.empty())
        throw Error(ErrorKind::NotFound,
                    "ไม่พบตารางในโฟลเดอร์ข้อมูล " + store::data_folder().string() + " จึงไม่ได้สำรองข้อมูล",
                    store::data_folder());
    std::vector<Source> bb_sources;
    if (store::is_month(xmonth)) bb_sources = tables_in(store::month_backup_folder(xmonth));

    std::vector<FileLock> locks;
    locks.push_back(busy_lock());
    lock_tables(bb_sources, locks);
    lock_tables(bd_sources, locks);
    // The folder written in, noted for the next start should this backup be killed.
    const stdfs::path note = paths::root() / kBackupNote;
    fs::write_atomic(note, paths::utf8_of(stdfs::absolute(folder, ec)));

    BackupResult result;
    result.bd = paths::child(folder, archive_name("BD", day));
    if (!bb_sources.empty()) result.bb = paths::child(folder, archive_name("BB", day));
    result.files = bb_sources.size() + bd_sources.size();

    std::uint64_t total = 0, done = 0;
    for (const auto* list : {&bb_sources, &bd_sources})
        for (const Source& s : *list) total += stdfs::file_size(s.file, ec);
    Progress part_progress;
    if (progress)
        part_progress = [&](std::uint64_t d, std::uint64_t) { progress(done + d, total); };

    auto fresh = [](const stdfs::path& p) {
        stdfs::path n = p;
        n += ".new";
        return n;
    };
    try {
        if (!bb_sources.empty()) {
            write_zip(fresh(result.bb), bb_sources, part_progress);
            for (const Source& s : bb_sources) done += stdfs::file_size(s.file, ec);
        }
        write_zip(fresh(result.bd), bd_sources, part_progress);
        if (!bb_sources.empty()) fs::current().rename(fresh(result.bb), result.bb);
        fs::current().rename(fresh(result.bd), result.bd);
        fs::current().sync_dir(folder);
    } catch (...) {
        if (!result.bb.empty()) remove_quietly(fresh(result.bb));
        remove_quietly(fresh(result.bd));
        remove_quietly(note);
        throw;
    }
    remove_quietly(note);
    if (progress) progress(total, total);
    return result;
}

std::vector<ListedArchive> list_archives(const stdfs::path& folder) {
    std::vector<ListedArchive> out;
    std::error_code ec;
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() != 12) continue;
        const std::string prefix = lower(name.substr(0, 2));
        if (prefix != "bb" && prefix != "bd" && prefix != "sd") continue;
        if (!std::all_of(name.begin() + 2, name.begin() + 8,
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (lower(name.substr(8)) != ".zip") continue;
        ListedArchive a;
        a.name = name;
        a.size = it->file_size(e2);
        auto t = it->last_write_time(e2);
        if (!e2) a.mtime = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
        out.push_back(std::move(a));
    }
    std::sort(out.begin(), out.end(), [](const ListedArchive& a, const ListedArchive& b) {
        return a.mtime != b.mtime ? a.mtime > b.mtime : a.name < b.name;
    });
    return out;
}

Contents read_contents(const stdfs::path& zip) {
    ZipReader reader(zip);
    plan_restore(reader);
    Contents c;
    const Entry* datecfg = nullptr;
    for (const Entry& e : reader.entries()) {
        if (e.directory) continue;
        Contents::File f;
        for (const std::string& p : e.parts) f.name += (f.name.empty() ? "" : "\\") + p;
        f.size = e.size;
        f.mtime = e.mtime;
        const std::string file = lower(e.parts.back());
        if (file.size() == 12 && (file.rfind("besc", 0) == 0 || file.rfind("bala", 0) == 0) &&
            ends_with_ci(file, ".dbf") && store::is_month(file.substr(4, 4)))
            f.month = file.substr(4, 4);
        if (file == "datecfg.dbf") {
            const bool in_bdat =
                e.parts.size() >= 2 && lower(e.parts[e.parts.size() - 2]) == "bdat";
            if (!datecfg || in_bdat) datecfg = &e;
        }
        c.files.push_back(std::move(f));
    }
    if (datecfg) c.xmonth = month_in_datecfg(reader, *datecfg);
    return c;
}

std::size_t restore(const stdfs::path& zip, const Progress& progress) {
    ZipReader reader(zip);
    const FileLock busy = busy_lock();
    const stdfs::path root = paths::root();
    const Plan plan = plan_restore(reader);
    auto refuse = [&](const std::string& name, const std::string& why) {
        throw Error(ErrorKind::Invalid,
                    "แฟ้มข้อมูลสำรอง " + zip.string() + " มีแฟ้ม \"" + name + "\" " + why +
                        " ไม่ได้นำข้อมูลใดกลับมาใช้",
                    zip);
    };

    struct Move {
        const Entry* entry;
        stdfs::path target;
        stdfs::path staged;
    };
    std::vector<Move> moves;
    std::vector<stdfs::path> folders;
    std::set<std::string> trail_paths;
    for (const stdfs::path& f : safety::audit::trail_files())
        trail_paths.insert(lower(f.generic_string()));
    const bool trail_here = safety::audit::trail_exists();
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (const Entry* entry : plan.entries) {
        const Entry& e = *entry;
        stdfs::path target = root;
        std::error_code ec;
        for (std::size_t i = 0; i < e.parts.size(); ++i) {
            target = paths::child(target, e.parts[i]);
            const bool last = i + 1 == e.parts.size();
            if ((!last || e.directory) && stdfs::exists(target, ec) &&
                !stdfs::is_directory(target, ec))
                refuse(e.name, "ที่ต้องเป็นโฟลเดอร์ แต่ในเครื่องเป็นแฟ้ม");
        }
        // Nothing is followed out of the root: a folder of the kind that is a link elsewhere
        // is refused.
        if (!paths::leads_inside_root(target)) refuse(e.name, "ที่จะถูกเขียนไว้นอกโฟลเดอร์ของระบบ");
        if (e.directory) {
            folders.push_back(target);
            continue;
        }
        if (stdfs::is_directory(target, ec)) refuse(e.name, "ที่ในเครื่องเป็นโฟลเดอร์");
        if (!seen.insert(lower(target.generic_string())).second) refuse(e.name, "ซ้ำกันสองครั้ง");
        // The audit trail only grows: the one of this machine stays (it holds what was done
        // since the backup, and the restore itself); an archive's trail comes in only where there
        // is none yet.
        if (trail_here && trail_paths.count(lower(target.generic_string()))) continue;
        moves.push_back({&e, target, {}});
        total += e.size;
    }
    if (moves.empty())
        throw Error(ErrorKind::Invalid,
                    "แฟ้มข้อมูลสำรอง " + zip.string() + " ไม่มีแฟ้มข้อมูล ไม่ได้นำข้อมูลใดกลับมาใช้", zip);
    // The sizes an archive claims bound what comes out of it (extract() refuses more): a claim
    // beyond any real backup of this size is refused before anything is written.
    std::error_code ec;
    const std::uint64_t archive_size = stdfs::file_size(zip, ec);
    const std::uint64_t bound = std::max<std::uint64_t>(kMinUnpacked, archive_size * kMaxRatio);
    if (total > bound)
        throw Error(ErrorKind::Invalid,
                    "แฟ้มข้อมูลสำรอง " + zip.string() + " ระบุขนาดข้อมูลเมื่อขยายออก " + size_text(total) +
                        " ไบต์ ซึ่งมากเกินกว่าข้อมูลสำรองขนาด " + size_text(archive_size) +
                        " ไบต์จะมีได้ แฟ้มอาจเสียหายหรือถูกดัดแปลง ไม่ได้นำข้อมูลใดกลับมาใช้",
                    zip);
    stdfs::space_info space = stdfs::space(root, ec);
    if (!ec && space.available < total + total / 16 + (1u << 20))
        throw Error(ErrorKind::Io,
                    "พื้นที่ว่างบนดิสก์ไม่พอสำหรับนำข้อมูลกลับมาใช้ (ต้องการ " + size_text(total) +
                        " ไบต์) ไม่ได้นำข้อมูลใดกลับมาใช้",
                    root);

    // Every entry out and checked before anything in the root is touched: its CRC and size,
    // and every table opened as a table with the fields the system needs of it. Each is staged
    // under its own name (with its memo files beside it), as the engine opens tables.
    StagingFolder staging;
    std::uint64_t done = 0;
    for (Move& m : moves) {
        const stdfs::path dir = staging.dir() / paths::path_of_utf8(lower(m.entry->parts[1]));
        if (!present(dir)) fs::current().create_dirs(dir);
        m.staged = dir / paths::path_of_utf8(m.entry->parts.back());
        reader.extract(*m.entry, m.staged, [&](std::uint64_t n) {
            done += n;
            if (progress) progress(done, total);
        });
    }
    for (const Move& m : moves) {
        if (!is_table_file(m.staged)) continue;
        std::string missing;
        bool fits = false;
        try {
            table::Table t = table::Table::open(m.staged, table::OpenMode::Shared);
            const std::optional<table::Layout> required =
                store::required_fields(m.staged.stem().string(), plan.kind != Kind::SD);
            fits = !required || store::has_fields(t, *required, missing);
        } catch (const Error& e) {
            table::Table::close_all();
            refuse(m.entry->name, "ที่ไม่ใช่ตารางที่อ่านได้ (" + e.message() + ")");
        }
        table::Table::close_all();
        if (!fits) refuse(m.entry->name, "ที่ไม่ใช่ตารางตามรูปแบบที่ระบบใช้ (ไม่มีช่อง " + missing + ")");
    }

    table::Table::close_all();
    std::vector<FileLock> locks;
    for (const Move& m : moves) {
        if (!is_table_file(m.target) || !stdfs::exists(m.target, ec)) continue;
        FileLock lock;
        if (!lock.acquire(lock_file_for(m.target), true))
            throw Error(ErrorKind::InUse,
                        "ตาราง " + m.target.filename().string() +
                            " กำลังถูกใช้งานอยู่ในโปรแกรมอื่น ปิดโปรแกรมนั้นก่อนนำข้อมูลกลับมาใช้ "
                            "ไม่ได้นำข้อมูลใดกลับมาใช้",
                        m.target);
        locks.push_back(std::move(lock));
    }

    store::FileScope scope;
    scope.name("นำข้อมูลสำรองกลับมาใช้");
    std::set<stdfs::path> touched;
    for (const stdfs::path& f : folders) store::ensure_folder(f);
    for (const Move& m : moves) {
        store::ensure_folder(m.target.parent_path());
        scope.keep(m.target);
        fs::current().rename(m.staged, m.target);
        touched.insert(m.target.parent_path());
    }
    for (const stdfs::path& dir : touched) fs::current().sync_dir(dir);
    const std::u8string archive = zip.filename().u8string();
    safety::audit::append(scope, {{"นำข้อมูลสำรองกลับมาใช้", "", "", "", "",
                                   std::string(archive.begin(), archive.end())}});
    scope.commit();
    return moves.size();
}

void remove_leftovers() noexcept {
    const stdfs::path root = paths::root();
    std::error_code ec;
    if (!stdfs::is_directory(root, ec)) return;
    FileLock busy;
    try {
        if (!busy.acquire(root / kBusyLock, true)) return;  // a backup or restore under way
    } catch (const Error&) {
        return;
    }
    stdfs::remove_all(root / kStaging, ec);
    std::vector<stdfs::path> folders = {root};
    const stdfs::path note = root / kBackupNote;
    if (present(note)) {
        try {
            folders.push_back(paths::path_of_utf8(fs::current().read_file(note)));
        } catch (const Error&) {
        }
    }
    for (const stdfs::path& folder : folders)
        for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_regular_file(kind) && backup_leftover(paths::utf8_of(it->path().filename())))
                remove_quietly(it->path());
        }
    remove_quietly(note);
}

std::string when_text(std::time_t t) {
    if (t <= 0) return {};
    const std::tm tm = platform::local_time(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  buddhist_year(tm.tm_year + 1900), tm.tm_hour, tm.tm_min);
    return buf;
}

std::string size_text(std::uint64_t bytes) {
    std::string digits = std::to_string(bytes);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace kelvara::backup
