// The one seam through which the program writes files. Tables, workbooks and every other file the
// program produces are written through current(), so a test can put a file system in its place that
// fails at a chosen write, flush or rename and then check that nothing was left half written.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kelvara::fs {

namespace stdfs = std::filesystem;

class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual void append(std::string_view data) = 0;
    // Flushes what was appended to the disk.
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
    // Renames `from` to `to`, replacing `to` when it exists.
    virtual void rename(const stdfs::path& from, const stdfs::path& to) = 0;
    // Removes a file; a missing file is no error.
    virtual void remove(const stdfs::path& path) = 0;
    // Flushes a folder's entries (a rename inside it) to the disk.
    virtual void sync_dir(const stdfs::path& dir) = 0;
    // Creates the folder and its missing parents.
    virtual void create_dirs(const stdfs::path& dir) = 0;
};

// The operating system's file system.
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
// one: the bytes go to a file beside it, are flushed, the file is renamed over `path` and the folder
// is flushed. On failure the file beside is removed and `path` is untouched.
void write_atomic(const stdfs::path& path, std::string_view bytes);

// The name of the file beside `path` that write_atomic() writes first.
stdfs::path temp_beside(const stdfs::path& path);

}  // namespace kelvara::fs
