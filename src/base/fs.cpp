// The seam and the atomic write; the operating system's file system behind real() is in the
// platform file (platform_posix.cpp, platform_windows.cpp).
#include "base/fs.h"

#include <cstring>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/fs_os.h"
#include "base/paths.h"
#include "base/platform.h"

namespace kelvara::fs {

namespace detail {

void io_error(const char* what, const stdfs::path& path, int err) {
    std::string msg = std::string(what);
    if (err != 0) msg += " (" + std::string(std::strerror(err)) + ")";
    throw Error(ErrorKind::Io, msg, path);
}

// The standard library reports errno values on POSIX and Windows error numbers on Windows: the
// code's own category words it.
[[noreturn]] void io_error(const char* what, const stdfs::path& path, const std::error_code& ec) {
    throw Error(ErrorKind::Io, std::string(what) + " (" + ec.message() + ")", path);
}

void remove_file(const stdfs::path& path) {
    std::error_code ec;
    stdfs::remove(path, ec);
    if (ec) io_error("ลบแฟ้มไม่สำเร็จ", path, ec);
}

void make_dirs(const stdfs::path& dir) {
    // The folders made under the root are the owner's only, as its files are.
    std::vector<stdfs::path> made;
    std::error_code ec;
    for (stdfs::path p = dir; !p.empty() && !stdfs::exists(p, ec); p = p.parent_path()) {
        made.push_back(p);
        if (p == p.parent_path()) break;
    }
    stdfs::create_directories(dir, ec);
    if (ec) io_error("สร้างโฟลเดอร์ไม่สำเร็จ", dir, ec);
    for (const stdfs::path& p : made)
        if (paths::root_relative(p)) platform::restrict_to_owner(p);
}

}  // namespace detail

namespace {

FileSystem* installed = nullptr;

}  // namespace

std::unique_ptr<EditableFile> FileSystem::open_in_place(const stdfs::path& path) {
    return real().open_in_place(path);
}

FileSystem& current() { return installed ? *installed : real(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(installed) { installed = &fs; }
ScopedFileSystem::~ScopedFileSystem() { installed = previous_; }

stdfs::path temp_beside(const stdfs::path& path) {
    stdfs::path t = path;
    t += ".~new";
    return t;
}

void write_atomic(const stdfs::path& path, std::string_view bytes) {
    FileSystem& fs = current();
    stdfs::path tmp = temp_beside(path);
    try {
        auto file = fs.create(tmp);
        file->append(bytes);
        file->sync();
        file->close();
        platform::carry_permissions(path, tmp);
        fs.rename(tmp, path);
    } catch (...) {
        try {
            fs.remove(tmp);
        } catch (...) {
        }
        throw;
    }
    // The new content is in place; a failure to flush the folder entry is still reported, since
    // a crash now could bring the old file back.
    fs.sync_dir(path.parent_path());
}

}  // namespace kelvara::fs

namespace kelvara::platform::detail {

stdfs::path canonical_form(const stdfs::path& p) {
    std::error_code ec;
    auto abs = stdfs::absolute(p, ec);
    if (ec) return p.lexically_normal();
    auto canon = stdfs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : canon;
}

}  // namespace kelvara::platform::detail
