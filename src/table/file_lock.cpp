#include "table/file_lock.h"

#include <string>
#include <system_error>
#include <unordered_map>

#include "base/error.h"
#include "base/platform.h"

namespace kelvara::table::detail {

std::filesystem::path lock_file_for(const std::filesystem::path& table) {
    std::filesystem::path name = ".";
    name += table.filename();
    name += ".lck";
    return table.parent_path() / name;
}

namespace {

using platform::close_lock;
using platform::LockHandle;
using platform::lower_lock;
using platform::process_id;
using platform::raise_lock;

}  // namespace

// The one operating-system lock of this process on one lock file, and how many FileLocks of the
// process want it shared or exclusive.
struct FileLock::Shared {
    std::string key;
    LockHandle handle = platform::kNoLock;
    int shared = 0;
    int exclusive = 0;
    bool os_exclusive = false;

    ~Shared() {
        if (handle != platform::kNoLock) close_lock(handle);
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
    const int pid = process_id();
    if (r.process != pid) {
        for (auto& [key, weak] : r.locks)
            if (auto s = weak.lock()) {
                close_lock(s->handle);
                s->handle = platform::kNoLock;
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
    const std::string key = platform::path_key(lock_file);
    std::shared_ptr<Shared> s;
    if (auto it = r.locks.find(key); it != r.locks.end()) s = it->second.lock();
    if (s && s->handle == platform::kNoLock) s.reset();
    if (!s) {
        LockHandle h = platform::open_lock_file(lock_file);
        bool taken = false;
        try {
            taken = platform::try_lock(h, exclusive, lock_file);
        } catch (...) {
            close_lock(h);
            throw;
        }
        if (!taken) {
            close_lock(h);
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
    if (s->handle == platform::kNoLock) return;
    if (s->exclusive + s->shared == 0) {
        Registry& r = registry();
        if (auto it = r.locks.find(s->key); it != r.locks.end() && it->second.lock() == s)
            r.locks.erase(it);
        close_lock(s->handle);
        s->handle = platform::kNoLock;
    } else if (s->exclusive == 0 && s->os_exclusive) {
        lower_lock(s->handle);
        s->os_exclusive = false;
    }
}

bool FileLock::held() const { return shared_ && shared_->handle != platform::kNoLock; }

}  // namespace kelvara::table::detail
