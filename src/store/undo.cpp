// The undo record in \Salary\journal\undo: the originals as files "1", "2", ... and "manifest":
//
//     kelvara-undo 3
//     operation <text>
//     when <text>
//     account <text>
//     F <existed 0|1> <present 0|1> <size> <hash16> <original name or -> <path>
//
// one F line per file the operation changed, the path last (UTF-8, to the end of the line); the
// hash is file_hash(), FNV-1a in records of the first version ("kelvara-undo 1"), which are still
// read. The path is relative to the data root (paths::root_relative()), so that the undo in a copy
// of a root undoes the copy's files, never the original's; it is resolved in the root the record
// is found in, and a record with a name that leads out of it is refused whole. Records of versions
// 1 and 2 hold absolute paths: those inside this root are read as relative to it. A changed file
// that the undo leaves as it is (the audit trail) has a line of its own,
//
//     L <path>
//
// with neither an original nor a hash: the record only says that it changed. The manifest is
// written last and atomically, and removed first: a folder without it is no record.
// Inner operations' originals wait in \Salary\journal\undo.part until the outermost commits.
#include "store/undo.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/undo_journal.h"
#include "table/table.h"

namespace kelvara::store {

namespace {

using paths::path_of_utf8;
using paths::present;
using paths::utf8_of;

constexpr const char* kManifest = "manifest";

stdfs::path part_folder() { return paths::child(journal_folder(), "undo.part"); }
stdfs::path new_folder() { return paths::child(journal_folder(), "undo.new"); }

// Removes a folder's files and then the folder (the record folders hold only files).
void remove_folder(const stdfs::path& dir) {
    if (!present(dir)) return;
    fs::FileSystem& f = fs::current();
    std::vector<stdfs::path> files;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(dir, ec)) files.push_back(e.path());
    for (const stdfs::path& p : files) f.remove(p);
    f.remove(dir);
}

// What inner operations handed over, by path: the oldest original of each file.
struct Handed {
    detail::KeptFile file;  // `kept` in undo.part
};
std::map<std::string, Handed>& handed() {
    static std::map<std::string, Handed> files;
    return files;
}
unsigned& handed_counter() {
    static unsigned n = 0;
    return n;
}

struct Group {
    int depth = 0;
    std::string name;
    std::string fallback;  // the name when no operation inside gave one
    bool forget = false;
};
Group& group() {
    static Group g;
    return g;
}

std::string& account_text() {
    static std::string text;
    return text;
}

std::string now_text() {
    const Date d = clock::today();
    char out[40];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d ", d.day, d.month, buddhist_year(d.year));
    return out + clock::time_of_day().substr(0, 5);
}

bool one_line(std::string_view s) { return s.find('\n') == std::string_view::npos; }

}  // namespace

std::string UndoRecord::shown() const {
    return operation.empty() ? std::string("การทำงานล่าสุด") : operation;
}

stdfs::path undo_folder() { return paths::child(journal_folder(), "undo"); }

void set_account(std::string utf8) { account_text() = std::move(utf8); }

const std::string& account() {
    if (account_text().empty()) {
        const std::string user = platform::machine_user();
        account_text() = "command line " + (user.empty() ? std::string("?") : user);
    }
    return account_text();
}

std::uint64_t fnv_file_hash(const stdfs::path& file) {
    const std::string bytes = fs::current().read_file(file);
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotl(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = 0;  // little-endian on every machine
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
}

std::uint64_t lane(std::uint64_t acc, std::uint64_t word) {
    return rotl(acc + word * kPrime2, 31) * kPrime1;
}

std::uint64_t mixed(std::uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    return h ^ (h >> 32);
}

}  // namespace

std::uint64_t file_hash(const stdfs::path& file) {
    // Read a block at a time: the files are the tables an operation changed, up to the whole
    // ledger and the audit trail, and need not be in memory at once.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(ErrorKind::NotFound, "อ่านแฟ้มไม่ได้", file);
    std::vector<char> block(std::size_t{1} << 20);  // a multiple of 32 bytes
    std::uint64_t a[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::uint64_t n = 0;
    std::size_t got = 0;
    const unsigned char* p = nullptr;
    std::size_t i = 0;
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        got = static_cast<std::size_t>(in.gcount());
        n += got;
        p = reinterpret_cast<const unsigned char*>(block.data());
        for (i = 0; i + 32 <= got; i += 32)
            for (int k = 0; k < 4; ++k) a[k] = lane(a[k], load64(p + i + 8 * k));
        if (got < block.size()) break;  // the last block: its tail of under 32 bytes follows
    }
    if (in.bad()) throw Error(ErrorKind::Io, "อ่านแฟ้มไม่ได้", file);
    std::uint64_t h = rotl(a[0], 1) + rotl(a[1], 7) + rotl(a[2], 12) + rotl(a[3], 18);
    for (int k = 0; k < 4; ++k) h = (h ^ lane(0, a[k])) * kPrime1 + kPrime2;
    h += n;
    for (; i < got; ++i) h = rotl(h ^ (p[i] * kPrime1), 11) * kPrime2;
    return mixed(h);
}

namespace detail {

void drop_undo_manifest() {
    const stdfs::path m = undo_folder() / kManifest;
    if (!present(m)) return;
    fs::current().remove(m);
    // At a commit, flushed with the job's files, before its commit point.
    fs::flush_folder(undo_folder());
}

void drop_pending_undo() noexcept {
    handed().clear();
    try {
        remove_folder(part_folder());
    } catch (...) {
    }
}

void keep_for_undo(const std::vector<KeptFile>& files, const std::string& operation, bool forget,
                   bool outermost) noexcept {
    fs::FileSystem& f = fs::current();
    try {
        if (!outermost && forget) {
            // The undo inside a group: nothing before it can be undone any more.
            group().forget = true;
            remove_folder(undo_folder());
            drop_pending_undo();
            return;
        }
        if (!outermost) {
            if (group().depth > 0 && group().name.empty()) group().name = operation;
            // Handed to the outer operation; a file it kept before keeps that older original.
            if (!present(part_folder())) f.create_dirs(part_folder());
            for (const KeptFile& k : files) {
                const std::string key = k.path.string();
                if (k.left) {
                    // Only whether it changed is handed over; its original stays behind.
                    std::error_code ec;
                    const bool now = present(k.path);
                    if (k.existed ? now && stdfs::equivalent(k.kept, k.path, ec) : !now) continue;
                    if (handed().count(key) == 0)
                        handed()[key] = {{false, k.path, {}, k.seq, true}};
                    continue;
                }
                auto it = handed().find(key);
                if (it != handed().end() && it->second.file.seq <= k.seq) continue;
                KeptFile moved = k;
                if (k.existed) {
                    moved.kept = part_folder() / std::to_string(++handed_counter());
                    f.rename(k.kept, moved.kept);
                }
                handed()[key] = {moved};
            }
            return;
        }
        std::map<std::string, KeptFile> all;
        for (const KeptFile& k : files) all[k.path.string()] = k;
        for (const auto& [key, h] : handed()) {
            auto it = all.find(key);
            if (it == all.end() || h.file.seq < it->second.seq) all[key] = h.file;
        }
        if (forget) {
            remove_folder(undo_folder());
            drop_pending_undo();
            return;
        }
        // Nothing changed: the record of the operation before is still the last one's.
        const bool any_change = std::any_of(all.begin(), all.end(), [](const auto& entry) {
            const KeptFile& k = entry.second;
            const bool now = present(k.path);
            std::error_code ec;
            return k.existed ? !now || !stdfs::equivalent(k.kept, k.path, ec) : now;
        });
        if (!any_change) {
            drop_pending_undo();
            return;
        }
        remove_folder(new_folder());
        f.create_dirs(new_folder());
        std::string manifest = "kelvara-undo 3\n";
        manifest += "operation " + (one_line(operation) ? operation : std::string()) + "\n";
        manifest += "when " + now_text() + "\n";
        manifest += "account " + (one_line(account()) ? account() : std::string()) + "\n";
        unsigned n = 0;
        for (const auto& [key, k] : all) {
            const bool now = present(k.path);
            std::error_code ec;
            if (!k.existed && !now) continue;                                         // never made
            if (k.existed && now && stdfs::equivalent(k.kept, k.path, ec)) continue;  // unchanged
            const std::optional<std::string> name = paths::root_relative(k.path);
            if (!name || !one_line(*name)) throw Error(ErrorKind::Invalid, "ชื่อแฟ้มใช้ไม่ได้", k.path);
            const std::string& p = *name;
            if (k.left) {
                manifest += "L " + p + "\n";
                continue;
            }
            std::string original = "-";
            if (k.existed) {
                original = std::to_string(++n);
                f.rename(k.kept, new_folder() / original);
            }
            char line[96];
            std::snprintf(
                line, sizeof line, "F %d %d %ju %016llx %s ", k.existed ? 1 : 0, now ? 1 : 0,
                now ? static_cast<std::uintmax_t>(stdfs::file_size(k.path)) : std::uintmax_t{0},
                static_cast<unsigned long long>(now ? file_hash(k.path) : 0), original.c_str());
            manifest += line + p + "\n";
        }
        fs::write_atomic(new_folder() / kManifest, manifest);
        remove_folder(undo_folder());
        f.rename(new_folder(), undo_folder());
        f.sync_dir(journal_folder());
    } catch (...) {
        try {
            remove_folder(new_folder());
        } catch (...) {
        }
    }
    if (outermost) drop_pending_undo();
}

bool grouping() noexcept { return group().depth > 0; }

std::string operation_label(const std::string& operation) {
    const Group& g = group();
    std::string name = g.depth > 0 && !g.name.empty() ? g.name : operation;
    const std::string fallback = g.depth > 0 ? g.fallback : std::string();
    if (name.empty()) return fallback;
    if (!fallback.empty() && fallback != name) name += " (" + fallback + ")";
    return name;
}

bool undo_pending() noexcept { return !handed().empty(); }

}  // namespace detail

OperationGroup::OperationGroup(std::string name, std::string fallback) {
    if (group().depth++ == 0) group() = {1, std::move(name), std::move(fallback), false};
}

OperationGroup::~OperationGroup() {
    if (--group().depth > 0) return;
    const Group g = std::exchange(group(), Group{});
    if (g.forget || handed().empty()) {
        detail::drop_pending_undo();
        return;
    }
    detail::keep_for_undo({}, g.name.empty() ? g.fallback : g.name, false, true);
}

namespace {

Error outside_root(const std::string& name) {
    return Error(ErrorKind::Invalid, "บันทึกการทำงานล่าสุดอ้างถึงแฟ้มนอกโฟลเดอร์ข้อมูลนี้ (" + name +
                                         ") จึงย้อนการทำงานนั้นไม่ได้ ข้อมูลไม่ได้ถูกเปลี่ยน");
}

// A path of the record, in this root: kelvara::Error naming it when it leads elsewhere.
stdfs::path resolved(std::string_view stored) {
    std::optional<stdfs::path> p = paths::resolve_root_relative(stored);
    if (!p) throw outside_root(std::string(stored));
    return *p;
}

}  // namespace

std::optional<UndoRecord> last_operation() {
    const stdfs::path dir = undo_folder();
    const stdfs::path m = dir / kManifest;
    if (!present(m)) return std::nullopt;
    std::string text;
    try {
        text = fs::current().read_file(m);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) ||
        (line != "kelvara-undo 1" && line != "kelvara-undo 2" && line != "kelvara-undo 3"))
        return std::nullopt;
    if (!paths::leads_inside_root(dir)) throw outside_root(utf8_of(dir));
    const bool fnv = line == "kelvara-undo 1";
    UndoRecord r;
    auto value = [&](const char* key, std::string& out) {
        const std::string prefix = std::string(key) + " ";
        if (!std::getline(in, line) || line.rfind(prefix, 0) != 0) return false;
        out = line.substr(prefix.size());
        return true;
    };
    if (!value("operation", r.operation) || !value("when", r.when) || !value("account", r.account))
        return std::nullopt;
    while (std::getline(in, line)) {
        UndoFile u;
        if (line.rfind("L ", 0) == 0 && line.size() > 2) {
            u.left = true;
            u.path = resolved(std::string_view(line).substr(2));
            r.files.push_back(std::move(u));
            continue;
        }
        int existed = 0, now = 0;
        std::uintmax_t size = 0;
        unsigned long long hash = 0;
        char original[32] = {};
        int used = 0;
        if (std::sscanf(line.c_str(), "F %d %d %ju %16llx %31s %n", &existed, &now, &size, &hash,
                        original, &used) < 5 ||
            used <= 0 || static_cast<std::size_t>(used) > line.size())
            return std::nullopt;
        u.existed = existed == 1;
        u.present = now == 1;
        u.size = size;
        u.hash = hash;
        u.fnv = fnv;
        if (u.existed) {
            // An original is a numbered plain file of the record's folder.
            const std::string_view o = original;
            if (o.empty() || o.find_first_not_of("0123456789") != std::string_view::npos)
                return std::nullopt;
            u.original = dir / original;
            std::error_code ec;
            if (stdfs::is_symlink(u.original, ec)) throw outside_root(utf8_of(u.original));
        }
        u.path = resolved(std::string_view(line).substr(static_cast<std::size_t>(used)));
        if (u.path.empty() || (u.existed && !present(u.original))) return std::nullopt;
        r.files.push_back(std::move(u));
    }
    if (r.files.empty()) return std::nullopt;
    return r;
}

static bool listed(const std::vector<stdfs::path>& files, const stdfs::path& p) {
    for (const stdfs::path& f : files) {
        std::error_code ec;
        if (stdfs::absolute(f, ec).lexically_normal() == p) return true;
    }
    return false;
}

std::vector<stdfs::path> changed_since(const UndoRecord& record,
                                       const std::vector<stdfs::path>& leave) {
    std::vector<stdfs::path> out;
    for (const UndoFile& u : record.files) {
        if (u.left || listed(leave, u.path)) continue;
        const bool now = present(u.path);
        bool same = now == u.present;
        if (same && now) {
            std::error_code ec;
            same = stdfs::file_size(u.path, ec) == u.size && !ec &&
                   (u.fnv ? fnv_file_hash(u.path) : file_hash(u.path)) == u.hash;
        }
        if (!same) out.push_back(u.path);
    }
    return out;
}

std::string undo_last_operation(const std::vector<stdfs::path>& leave,
                                const std::function<void(FileScope&, const UndoRecord&)>& inside) {
    std::optional<UndoRecord> record = last_operation();
    if (!record)
        throw Error(ErrorKind::NotFound, "ไม่มีการทำงานที่ย้อนได้ (ย้อนได้เฉพาะการทำงานล่าสุดเพียงครั้งเดียว)");
    table::Table::close_all();
    std::vector<stdfs::path> tables, others;
    for (const UndoFile& u : record->files) {
        if (u.left || listed(leave, u.path)) continue;
        (text::iequals(u.path.extension().string(), ".dbf") ? tables : others).push_back(u.path);
    }
    FileScope scope;
    scope.forget_undo();
    try {
        // The locks first: no other program changes a table between the check and the undo.
        scope.keep_tables(tables, others);
        const std::vector<stdfs::path> changed = changed_since(*record, leave);
        if (!changed.empty())
            throw Error(ErrorKind::Invalid,
                        "ย้อน \"" + record->shown() +
                            "\" ไม่ได้ เพราะแฟ้มนี้ถูกเปลี่ยนแปลงไปแล้วหลังจากนั้น ข้อมูลไม่ได้ถูกเปลี่ยน",
                        changed.front());
        fs::FileSystem& f = fs::current();
        std::vector<stdfs::path> folders;
        for (const UndoFile& u : record->files) {
            if (u.left || listed(leave, u.path)) continue;
            if (std::find(folders.begin(), folders.end(), u.path.parent_path()) == folders.end())
                folders.push_back(u.path.parent_path());
            if (!u.existed) {
                if (present(u.path)) f.remove(u.path);
                continue;
            }
            // The original takes its place under a second name, so the record stays whole
            // until the undo commits.
            const stdfs::path tmp = fs::temp_beside(u.path);
            if (present(tmp)) f.remove(tmp);
            if (f.link(u.original, tmp))
                f.rename(tmp, u.path);
            else
                fs::write_atomic(u.path, f.read_file(u.original));
        }
        for (const stdfs::path& folder : folders)
            if (present(folder)) f.sync_dir(folder);
        if (inside) inside(scope, *record);
        scope.commit();
    } catch (...) {
        scope.rollback();
        throw;
    }
    return record->shown();
}

}  // namespace kelvara::store
