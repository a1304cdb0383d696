// The one seam through which the program writes files. Tables, workbooks and every other file the
// program produces are written through current(), so a test can put a file system in its place that
// fails at a chosen write, flush or rename and then check that nothing was left half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara::fs {

namespace stdfs = std::filesystem;

// A file's bytes in one buffer that a read fills directly: unlike a std::string it can be made
// longer without its new bytes being cleared first, which on a table of 30 MB read at every open
// is a pass over the memory of its own. Grows like a std::string otherwise.
class Bytes {
  public:
    Bytes() = default;
    explicit Bytes(std::string_view s) { append(s); }
    Bytes(const Bytes& o) : Bytes(o.view()) {}
    Bytes& operator=(const Bytes& o) {
        if (this != &o) {
            size_ = 0;
            append(o.view());
        }
        return *this;
    }
    Bytes(Bytes&& o) noexcept
        : p_(std::move(o.p_)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
    Bytes& operator=(Bytes&& o) noexcept {
        p_ = std::move(o.p_);
        size_ = std::exchange(o.size_, 0);
        cap_ = std::exchange(o.cap_, 0);
        return *this;
    }

    char* data() { return p_.get(); }
    const char* data() const { return p_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {p_.get(), size_}; }
    operator std::string_view() const { return view(); }
    char& operator[](std::size_t i) { return p_[i]; }
    char operator[](std::size_t i) const { return p_[i]; }
    char back() const { return p_[size_ - 1]; }

    // Makes the content `n` bytes long; bytes beyond the old size are not set: the caller
    // writes them before anything reads them.
    void resize_for_overwrite(std::size_t n) {
        if (n > cap_) grow(n);
        size_ = n;
    }
    // Drops the bytes from `n` on (n at most size()).
    void truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
    void append(std::string_view s) {
        if (s.empty()) return;
        // `s` may lie in this buffer: its place is kept as an offset across the growth.
        const std::size_t old = size_;
        const bool inside = p_ && s.data() >= p_.get() && s.data() < p_.get() + size_;
        const std::size_t from = inside ? static_cast<std::size_t>(s.data() - p_.get()) : 0;
        resize_for_overwrite(old + s.size());
        std::memmove(p_.get() + old, inside ? p_.get() + from : s.data(), s.size());
    }
    void push_back(char c) {
        resize_for_overwrite(size_ + 1);
        p_[size_ - 1] = c;
    }
    void pop_back() { --size_; }
    // Room for `n` bytes in all, exactly (nothing when there is room already). The buffer grows
    // in place where the allocator can (realloc: a large buffer's pages are moved, not copied),
    // so that a table made longer in memory is not held twice while it grows. Throws
    // std::bad_alloc, the content as it was.
    void reserve(std::size_t n) {
        if (n <= cap_) return;
        char* p = static_cast<char*>(std::realloc(p_.get(), n));  // not cleared
        if (!p) throw std::bad_alloc();
        (void)p_.release();
        p_.reset(p);
        cap_ = n;
    }
    // Empties the buffer and gives its memory back.
    void release() {
        p_.reset();
        size_ = cap_ = 0;
    }

  private:
    void grow(std::size_t n) { reserve(n > cap_ * 2 ? n : cap_ * 2); }

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char[], Free> p_;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

class WritableFile {
  public:
    virtual ~WritableFile() = default;
    virtual void append(std::string_view data) = 0;
    // Flushes what was appended to the disk.
    virtual void sync() = 0;
    virtual void close() = 0;
};

// An existing file written where it lies: bytes put at any offset (past the end, the file grows),
// the file cut to a length, and flushed. For a file that only grows at its end (the audit trail),
// whose rewriting as a whole would cost more the longer it gets; the journal keeps what such a
// write changes (FileScope::keep_table_for_append).
class EditableFile {
  public:
    virtual ~EditableFile() = default;
    virtual void write_at(std::uint64_t offset, std::string_view data) = 0;
    virtual void truncate(std::uint64_t length) = 0;
    // Flushes what was written, and the file's length, to the disk.
    virtual void sync() = 0;
    virtual void close() = 0;
};

// Every call throws kelvara::Error (ErrorKind::Io, a Thai message naming the file) on failure.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Creates or truncates `path` for writing.
    virtual std::unique_ptr<WritableFile> create(const stdfs::path& path) = 0;
    // The whole content of `path`. ErrorKind::NotFound when it does not exist.
    virtual std::string read_file(const stdfs::path& path) = 0;
    // The same into a Bytes, for large files read whole (tables): the real file system reads
    // straight into the buffer without clearing it first. By default a copy of read_file().
    virtual Bytes read_bytes(const stdfs::path& path) { return Bytes(read_file(path)); }
    // Opens the existing file `path` for writing in place, leaving its bytes as they are.
    // ErrorKind::NotFound when it does not exist. By default the real file system's.
    virtual std::unique_ptr<EditableFile> open_in_place(const stdfs::path& path);
    // Renames `from` to `to`, replacing `to` when it exists.
    virtual void rename(const stdfs::path& from, const stdfs::path& to) = 0;
    // Removes a file; a missing file is no error.
    virtual void remove(const stdfs::path& path) = 0;
    // Flushes a folder's entries (a rename inside it) to the disk.
    virtual void sync_dir(const stdfs::path& dir) = 0;
    // Creates the folder and its missing parents.
    virtual void create_dirs(const stdfs::path& dir) = 0;
    // Flushes the bytes of the existing file `path`, opened by its name, to the disk. By default
    // the real file system's.
    virtual void sync_file(const stdfs::path& path);
    // Gives the file `from` a second name `to` (a hard link; `to` must not exist). False where
    // the file system refuses links (another volume, a file system without them): the caller
    // then copies. By default links are refused.
    virtual bool link(const stdfs::path& from, const stdfs::path& to) {
        (void)from;
        (void)to;
        return false;
    }
};

// The operating system's file system (defined in the platform file of the system).
FileSystem& real();

// The file system in use: real() unless a test has put another in place.
FileSystem& current();

// Puts `fs` in place of the current file system for its lifetime (tests).
class ScopedFileSystem {
  public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

  private:
    FileSystem* previous_;
};

// Writes `bytes` as the new content of `path` so that a crash leaves either the old file or the new
// one: the bytes go to a file beside it, are flushed, the file is renamed over `path` and the
// folder is flushed. On failure the file beside is removed and `path` is untouched.
void write_atomic(const stdfs::path& path, std::string_view bytes);
// The same, the bytes given by `body` in pieces.
void write_atomic_in_pieces(const stdfs::path& path,
                            const std::function<void(WritableFile&)>& body);

// The name of the file beside `path` that write_atomic() writes first.
stdfs::path temp_beside(const stdfs::path& path);

// Flushes put off to one point. While a durable scope's journal guards the files of a job
// (store::FileScope turns this on at its first keep and off at its commit or rollback), a crash
// before the commit puts every guarded file back whatever the disk holds of its new content, so
// flushing each new file and its folder as it is written buys nothing: write_atomic(), the saves
// of tables and workbooks and the folders made for them rename the file into place (or make the
// folder) and note the file and its folder here instead. The commit flushes everything noted, all
// at once (flush_deferred()), before its commit point, so that what it commits is on the disk
// when the journal leaves it. Nesting counts: flushes are put off until the last end.
void begin_deferred_flushes();
void end_deferred_flushes();
bool flushes_deferred();
// After `path` was written and renamed into place (its own bytes not flushed yet): flushes the
// file and its folder now, or notes both for flush_deferred().
void flush_written(const stdfs::path& path);
// After an entry of `dir` changed (a rename into it, a folder made in it): flushes the folder
// now, or notes it for flush_deferred().
void flush_folder(const stdfs::path& dir);
// Flushes `files` (those that still exist; a file renamed or removed since is gone) and `folders`
// (those that exist), and everything noted while flushes were deferred, which is forgotten. On the
// real file system the flushes run side by side on a few threads, which lets the disk take them
// in one go; otherwise (a test's file system, which counts its steps) one after the other. Throws
// the first failure, once every flush was tried.
void flush_deferred(const std::vector<stdfs::path>& files = {},
                    const std::vector<stdfs::path>& folders = {});
// Forgets what was noted (a rollback, which puts the files back itself).
void forget_deferred();

}  // namespace kelvara::fs
