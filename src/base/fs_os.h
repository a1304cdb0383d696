// For the platform files only: what the operating system's file system does alike on every
// system. Each platform file derives its file system from OsFileSystem and adds the calls that
// differ (create, rename, sync_dir, link, and read_whole, the one read of a whole file).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/fs.h"

namespace kelvara::fs::detail {

// Throws kelvara::Error (ErrorKind::Io): `what`, with the system's text for `err` when not 0.
[[noreturn]] void io_error(const char* what, const std::filesystem::path& path, int err);

// Removing a file and making folders, through the standard library.
void remove_file(const std::filesystem::path& path);
void make_dirs(const std::filesystem::path& dir);

// `Os` provides `template <class Buffer, class Resize> static void read_whole(path, Buffer&,
// Resize)`, which fills a std::string or a Bytes sized through `resize`.
template <class Os>
class OsFileSystem : public FileSystem {
  public:
    std::string read_file(const std::filesystem::path& path) override {
        std::string data;
        Os::read_whole(path, data, [&data](std::size_t n) { data.resize(n); });
        return data;
    }
    Bytes read_bytes(const std::filesystem::path& path) override {
        Bytes data;
        Os::read_whole(path, data, [&data](std::size_t n) { data.resize_for_overwrite(n); });
        return data;
    }
    void remove(const std::filesystem::path& path) override { remove_file(path); }
    void create_dirs(const std::filesystem::path& dir) override { make_dirs(dir); }
};

}  // namespace kelvara::fs::detail
