#include "table/file_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/error.h"

#ifdef _WIN32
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

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept { *this = std::move(other); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
#ifdef _WIN32
        handle_ = other.handle_;
        other.handle_ = nullptr;
#else
        fd_ = other.fd_;
        other.fd_ = -1;
#endif
        exclusive_ = other.exclusive_;
    }
    return *this;
}

#ifndef _WIN32

namespace {
// Open-file-description locks: owned by this descriptor rather than by the process, so they are
// not dropped when some other descriptor of the same file is closed (as classic fcntl locks
// are), and a shared lock converts to exclusive atomically (flock may drop it on the way).
bool set_lock(int fd, short type) {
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
}  // namespace

bool FileLock::acquire(const std::filesystem::path& lock_file, bool exclusive) {
    release();
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        throw Error(ErrorKind::Io,
                    "เปิดแฟ้มล็อกของตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                    lock_file);
    }
    if (!set_lock(fd, exclusive ? F_WRLCK : F_RDLCK)) {
        int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES) return false;
        throw Error(ErrorKind::Io, "ล็อกตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                    lock_file);
    }
    fd_ = fd;
    exclusive_ = exclusive;
    return true;
}

bool FileLock::change(bool exclusive) {
    if (fd_ < 0) return false;
    if (exclusive == exclusive_) return true;
    if (!set_lock(fd_, exclusive ? F_WRLCK : F_RDLCK)) return false;
    exclusive_ = exclusive;
    return true;
}

void FileLock::release() {
    // Closing the descriptor releases its lock; an explicit unlock is not needed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    exclusive_ = false;
}

bool FileLock::held() const { return fd_ >= 0; }

#else

namespace {
bool lock_range(HANDLE h, bool exclusive) {
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, 1, 0, &ov) != 0;
}
void unlock_range(HANDLE h) {
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, 1, 0, &ov);
}
}  // namespace

bool FileLock::acquire(const std::filesystem::path& lock_file, bool exclusive) {
    release();
    HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw Error(ErrorKind::Io, "เปิดแฟ้มล็อกของตารางไม่สำเร็จ", lock_file);
    if (!lock_range(h, exclusive)) {
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    exclusive_ = exclusive;
    return true;
}

bool FileLock::change(bool exclusive) {
    if (!handle_) return false;
    if (exclusive == exclusive_) return true;
    HANDLE h = static_cast<HANDLE>(handle_);
    // Windows cannot convert a lock in place: it is released and taken anew. When the exclusive
    // lock is refused, the shared one is taken again; only another process upgrading at the same
    // instant could slip in between.
    unlock_range(h);
    if (lock_range(h, exclusive)) {
        exclusive_ = exclusive;
        return true;
    }
    if (!lock_range(h, exclusive_)) {
        CloseHandle(h);
        handle_ = nullptr;
    }
    return false;
}

void FileLock::release() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    exclusive_ = false;
}

bool FileLock::held() const { return handle_ != nullptr; }

#endif

}  // namespace kelvara::table::detail
