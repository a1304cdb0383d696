// The seam and the atomic write; the operating system's file system behind real() is in the
// platform file (platform_posix.cpp, platform_windows.cpp).
#include "base/fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#include <thread>
#endif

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

void FileSystem::sync_file(const stdfs::path& path) {
    if (!platform::sync_file(path)) detail::io_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path, errno);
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
    write_atomic_in_pieces(path, [bytes](WritableFile& file) { file.append(bytes); });
}

void write_atomic_in_pieces(const stdfs::path& path,
                            const std::function<void(WritableFile&)>& body) {
    FileSystem& fs = current();
    stdfs::path tmp = temp_beside(path);
    const bool deferred = flushes_deferred();
    try {
        auto file = fs.create(tmp);
        body(*file);
        if (!deferred) file->sync();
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
    if (deferred)
        flush_written(path);
    else
        fs.sync_dir(path.parent_path());
}

namespace {

struct Deferred {
    int depth = 0;
    std::vector<stdfs::path> files, folders;
};

Deferred& deferred() {
    static Deferred d;
    return d;
}

void add_once(std::vector<stdfs::path>& to, const stdfs::path& p) {
    if (std::find(to.begin(), to.end(), p) == to.end()) to.push_back(p);
}

}  // namespace

void begin_deferred_flushes() { ++deferred().depth; }

void end_deferred_flushes() {
    if (deferred().depth > 0) --deferred().depth;
}

bool flushes_deferred() { return deferred().depth > 0; }

void flush_written(const stdfs::path& path) {
    if (!flushes_deferred()) {
        current().sync_file(path);
        current().sync_dir(path.parent_path());
        return;
    }
    add_once(deferred().files, path);
    add_once(deferred().folders, path.parent_path());
}

void flush_folder(const stdfs::path& dir) {
    if (!flushes_deferred()) {
        current().sync_dir(dir);
        return;
    }
    add_once(deferred().folders, dir);
}

void forget_deferred() {
    deferred().files.clear();
    deferred().folders.clear();
}

void flush_deferred(const std::vector<stdfs::path>& files_in,
                    const std::vector<stdfs::path>& folders_in) {
    std::vector<stdfs::path> files = std::move(deferred().files);
    std::vector<stdfs::path> folders = std::move(deferred().folders);
    forget_deferred();
    for (const stdfs::path& f : files_in) add_once(files, f);
    for (const stdfs::path& d : folders_in) add_once(folders, d);
    // One flush each; a file renamed or removed since it was noted is no longer there.
    struct Flush {
        stdfs::path path;
        bool folder;
    };
    std::vector<Flush> all;
    std::error_code ec;
    for (const stdfs::path& f : files)
        if (stdfs::is_regular_file(f, ec)) all.push_back({f, false});
    for (const stdfs::path& d : folders)
        if (stdfs::is_directory(d.empty() ? stdfs::path(".") : d, ec)) all.push_back({d, true});
    FileSystem& fs = current();
    auto run = [&fs](const Flush& f) {
        if (f.folder)
            fs.sync_dir(f.path);
        else
            fs.sync_file(f.path);
    };
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
    if (&fs == &real() && all.size() > 1) {
        // Each flush waits for the disk; side by side the file system commits them together.
        constexpr std::size_t kThreads = 8;
        std::vector<std::exception_ptr> failures(all.size());
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < all.size();) {
                try {
                    run(all[k]);
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            }
        };
        std::vector<std::thread> threads;
        const std::size_t n = std::min(kThreads, all.size()) - 1;
        try {
            for (std::size_t t = 0; t < n; ++t) threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had: the others (and this one) do the work.
        }
        work();
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& e : failures)
            if (e) std::rethrow_exception(e);
        return;
    }
#endif
    std::exception_ptr first;
    for (const Flush& f : all) {
        try {
            run(f);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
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
