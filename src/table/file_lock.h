// Operating-system locks on the lock file beside a table. The table file itself is replaced by
// every atomic save, so a lock on it would be lost; the lock file is never replaced or deleted.
#pragma once

#include <filesystem>
#include <memory>

namespace kelvara::table::detail {

// ".<file name>.lck" in the table's folder: ".BSala.dbf.lck" for BSala.dbf.
std::filesystem::path lock_file_for(const std::filesystem::path& table);

// A shared or exclusive lock held by this process on one lock file. Between processes a shared
// lock admits other shared locks and keeps exclusive ones out; an exclusive lock keeps every
// other lock out. The lock is released when the object is destroyed (or the process ends).
//
// Inside one process the locks on one lock file are one operating-system lock: a second FileLock
// on the same file shares it and never conflicts with the first, and the lock stays exclusive
// while any of them asks for that. So an operation can take a table's lock before it reads the
// table, and the table, opened later in the same process, works under it.
class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating when missing) the lock file and takes the lock without waiting. False when
    // another process holds a lock that conflicts; kelvara::Error (Io) when the file cannot be
    // opened.
    bool acquire(const std::filesystem::path& lock_file, bool exclusive);
    // Changes a held lock to exclusive or shared. A refused change keeps the lock as it was.
    bool change(bool exclusive);
    void release();

    bool held() const;
    bool exclusive() const { return exclusive_; }

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    bool exclusive_ = false;
};

}  // namespace kelvara::table::detail
