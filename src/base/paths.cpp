#include "base/paths.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/platform.h"

namespace kelvara::paths {

namespace {

std::optional<stdfs::path> chosen_root;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void check_component(std::string_view name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || (name.size() >= 2 && name[1] == ':'))
        throw Error(ErrorKind::Invalid, "ชื่อแฟ้มไม่ถูกต้อง: \"" + std::string(name) + "\"");
}

// The existing entry of `dir` spelled like `name` but for letter case, or `name` itself. Names
// are UTF-8 on every system. On Windows a name found in any case says nothing of its spelling on
// the disk, so the folder is always listed there.
std::string resolve_component(const stdfs::path& dir, std::string_view name) {
    std::error_code ec;
#ifndef _WIN32
    stdfs::path exact = dir / path_of_utf8(name);
    if (stdfs::exists(stdfs::symlink_status(exact, ec))) return std::string(name);
#endif
    std::optional<std::string> best;
    for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = utf8_of(it->path().filename());
        if (equal_nocase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best ? *best : std::string(name);
}

std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

stdfs::path default_root() { return platform::default_root(); }

stdfs::path root() { return chosen_root ? *chosen_root : default_root(); }

void set_root(const stdfs::path& dir) {
    if (dir.empty())
        chosen_root.reset();
    else
        chosen_root = stdfs::absolute(dir);
}

void ensure_root() {
    stdfs::path r = root();
    std::error_code ec;
    if (stdfs::exists(r, ec)) return;
    stdfs::create_directories(r, ec);
    if (ec) throw Error(ErrorKind::Io, "สร้างโฟลเดอร์ข้อมูลไม่สำเร็จ", r);
    platform::restrict_to_owner(r);
}

stdfs::path child(const stdfs::path& dir, std::string_view name) {
    check_component(name);
    return dir / path_of_utf8(resolve_component(dir, name));
}

stdfs::path map(std::string_view system_path) {
    std::string_view rest = system_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (lower(rest[0]) != 'c')
            throw Error(ErrorKind::Invalid,
                        "ที่เก็บแฟ้มต้องอยู่ในไดรฟ์ C: \"" + std::string(system_path) + "\"");
        rest.remove_prefix(2);
    }
    stdfs::path out = root();
    for (const std::string& part : split(rest)) {
        if (part == ".") continue;
        out = child(out, part);
    }
    return out;
}

namespace {

// The root as an absolute, lexically normal path without a trailing separator.
stdfs::path normal_root() {
    std::error_code ec;
    stdfs::path r = stdfs::absolute(root(), ec).lexically_normal();
    if (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
    return r;
}

// True when the lexically normal `p` lies in (or is) `dir`, both absolute and normal.
bool lexically_inside(const stdfs::path& p, const stdfs::path& dir) {
    const stdfs::path rel = p.lexically_relative(dir);
    if (rel.empty()) return false;
    const auto first = rel.begin();
    return first == rel.end() || *first != "..";
}

}  // namespace

std::optional<std::string> root_relative(const stdfs::path& file) {
    std::error_code ec;
    const stdfs::path p = stdfs::absolute(file, ec).lexically_normal();
    if (ec) return std::nullopt;
    const stdfs::path rel = p.lexically_relative(normal_root());
    if (rel.empty() || rel == ".") return std::nullopt;
    std::string out;
    for (const stdfs::path& part : rel) {
        const std::string name = utf8_of(part);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        if (!out.empty()) out += '/';
        out += name;
    }
    return out;
}

bool leads_inside_root(const stdfs::path& p) {
    std::error_code ec;
    const stdfs::path real_root = stdfs::weakly_canonical(normal_root(), ec);
    if (ec) return false;
    const stdfs::path real = stdfs::weakly_canonical(p, ec);
    if (ec) return false;
    return lexically_inside(real.lexically_normal(), real_root.lexically_normal());
}

std::optional<stdfs::path> resolve_root_relative(std::string_view stored) {
    if (stored.empty() || stored.find('\0') != std::string_view::npos) return std::nullopt;
    std::string_view rest = stored;
    if (stored.front() == '/' || path_of_utf8(stored).is_absolute()) {
        // A name of a record made before names were relative: taken only when it lies in this
        // root, and then read as the name relative to it.
        const stdfs::path p = path_of_utf8(stored).lexically_normal();
        if (!lexically_inside(p, normal_root())) return std::nullopt;
        const std::optional<std::string> rel = root_relative(p);
        if (!rel) return std::nullopt;
        return resolve_root_relative(*rel);
    }
    stdfs::path out = normal_root();
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of("\\:") != std::string_view::npos)
            return std::nullopt;
        out /= path_of_utf8(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (!leads_inside_root(out)) return std::nullopt;
    return out;
}

stdfs::path map_user_path(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && lower(path[0]) == 'c') return map(path);
    if (!path.empty() && path[0] == '\\') return map(path);
    return path_of_utf8(path);
}

}  // namespace kelvara::paths
