#include "table/file_lock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>

#include "base/error.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvara::table::detail {

std::filesystem::path lock_file_for(const std::filesystem::path& table) {
    std::filesystem::path name = ".";
    name += table.filename();
    name += ".lck";
    return table.parent_path() / name;
}

namespace {

#ifndef _WIN32
using Handle = int;
constexpr Handle kNoHandle = -1;
int current_process() { return static_cast<int>(::getpid()); }

// Open-file-description locks: owned by the descriptor rather than by the process, so they are
// not dropped when some other descriptor of the same file is closed (as classic fcntl locks
// are), and a shared lock converts to exclusive atomically (flock may drop it on the way).
bool set_lock(Handle fd, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        return false;
    }
}

Handle open_lock_file(const std::filesystem::path& lock_file) {
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        throw Error(ErrorKind::Io,
                    "เปิดแฟ้มล็อกของตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                    lock_file);
    }
    return fd;
}

// Takes the lock anew; false when another process holds one that conflicts.
bool lock_first(Handle fd, bool exclusive, const std::filesystem::path& lock_file) {
    if (set_lock(fd, exclusive ? F_WRLCK : F_RDLCK)) return true;
    int err = errno;
    if (err == EAGAIN || err == EACCES) return false;
    throw Error(ErrorKind::Io, "ล็อกตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                lock_file);
}

bool raise_lock(Handle fd) { return set_lock(fd, F_WRLCK); }
void lower_lock(Handle fd) { set_lock(fd, F_RDLCK); }
void close_handle(Handle fd) { ::close(fd); }  // closing the descriptor releases its lock

#else
using Handle = void*;
constexpr Handle kNoHandle = nullptr;
int current_process() { return static_cast<int>(_getpid()); }

bool lock_range(HANDLE h, bool exclusive) {
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, 1, 0, &ov) != 0;
}
void unlock_range(HANDLE h) {
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, 1, 0, &ov);
}

Handle open_lock_file(const std::filesystem::path& lock_file) {
    HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw Error(ErrorKind::Io, "เปิดแฟ้มล็อกของตารางไม่สำเร็จ", lock_file);
    return h;
}

bool lock_first(Handle h, bool exclusive, const std::filesystem::path&) {
    return lock_range(static_cast<HANDLE>(h), exclusive);
}

// Windows cannot convert a lock in place: it is released and taken anew. When the exclusive lock
// is refused, the shared one is taken again; only another process upgrading at the same instant
// could slip in between.
bool raise_lock(Handle h) {
    HANDLE w = static_cast<HANDLE>(h);
    unlock_range(w);
    if (lock_range(w, true)) return true;
    lock_range(w, false);
    return false;
}
void lower_lock(Handle h) {
    HANDLE w = static_cast<HANDLE>(h);
    unlock_range(w);
    lock_range(w, false);
}
void close_handle(Handle h) { CloseHandle(static_cast<HANDLE>(h)); }
#endif

std::string key_of(const std::filesystem::path& p) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(p, ec);
    if (ec) return p.lexically_normal().string();
    auto canon = std::filesystem::weakly_canonical(abs, ec);
    return (ec ? abs.lexically_normal() : canon).string();
}

}  // namespace

// The one operating-system lock of this process on one lock file, and how many FileLocks of the
// process want it shared or exclusive.
struct FileLock::Shared {
    std::string key;
    Handle handle = kNoHandle;
    int shared = 0;
    int exclusive = 0;
    bool os_exclusive = false;

    ~Shared() {
        if (handle != kNoHandle) close_handle(handle);
    }
};

namespace {

struct Registry {
    int process = 0;
    std::unordered_map<std::string, std::weak_ptr<FileLock::Shared>> locks;
};

// The locks of this process. A child made by fork() inherits the parent's descriptors, and with
// them its locks, which the child does not own: it starts with none of its own.
Registry& registry() {
    static Registry r;
    const int pid = current_process();
    if (r.process != pid) {
        for (auto& [key, weak] : r.locks)
            if (auto s = weak.lock()) {
                close_handle(s->handle);
                s->handle = kNoHandle;
            }
        r.locks.clear();
        r.process = pid;
    }
    return r;
}

}  // namespace

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept { *this = std::move(other); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        shared_ = std::move(other.shared_);
        exclusive_ = other.exclusive_;
        other.exclusive_ = false;
    }
    return *this;
}

bool FileLock::acquire(const std::filesystem::path& lock_file, bool exclusive) {
    release();
    Registry& r = registry();
    const std::string key = key_of(lock_file);
    std::shared_ptr<Shared> s;
    if (auto it = r.locks.find(key); it != r.locks.end()) s = it->second.lock();
    if (s && s->handle == kNoHandle) s.reset();
    if (!s) {
        Handle h = open_lock_file(lock_file);
        bool taken = false;
        try {
            taken = lock_first(h, exclusive, lock_file);
        } catch (...) {
            close_handle(h);
            throw;
        }
        if (!taken) {
            close_handle(h);
            return false;
        }
        s = std::make_shared<Shared>();
        s->key = key;
        s->handle = h;
        s->os_exclusive = exclusive;
        r.locks[key] = s;
    } else if (exclusive && !s->os_exclusive) {
        if (!raise_lock(s->handle)) return false;
        s->os_exclusive = true;
    }
    (exclusive ? s->exclusive : s->shared) += 1;
    shared_ = std::move(s);
    exclusive_ = exclusive;
    return true;
}

bool FileLock::change(bool exclusive) {
    if (!held()) return false;
    if (exclusive == exclusive_) return true;
    Shared& s = *shared_;
    if (exclusive) {
        if (!s.os_exclusive) {
            if (!raise_lock(s.handle)) return false;
            s.os_exclusive = true;
        }
        s.shared -= 1;
        s.exclusive += 1;
    } else {
        s.exclusive -= 1;
        s.shared += 1;
        if (s.exclusive == 0 && s.os_exclusive) {
            lower_lock(s.handle);
            s.os_exclusive = false;
        }
    }
    exclusive_ = exclusive;
    return true;
}

void FileLock::release() {
    if (!shared_) return;
    std::shared_ptr<Shared> s = std::move(shared_);
    (exclusive_ ? s->exclusive : s->shared) -= 1;
    exclusive_ = false;
    if (s->handle == kNoHandle) return;
    if (s->exclusive + s->shared == 0) {
        Registry& r = registry();
        if (auto it = r.locks.find(s->key); it != r.locks.end() && it->second.lock() == s)
            r.locks.erase(it);
        close_handle(s->handle);
        s->handle = kNoHandle;
    } else if (s->exclusive == 0 && s->os_exclusive) {
        lower_lock(s->handle);
        s->os_exclusive = false;
    }
}

bool FileLock::held() const { return shared_ && shared_->handle != kNoHandle; }

}  // namespace kelvara::table::detail
