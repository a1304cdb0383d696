// A file system for tests whose disk fills up.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/fs.h"

namespace kelvara::testing {

// A disk that fills up: appends and writes in place fail once `free` bytes were written; renames,
// removals, links and cuts need no space and go through.
class FullDisk : public fs::FileSystem {
  public:
    explicit FullDisk(std::size_t free) : free_(free) {}
    bool full() const { return full_; }

    std::unique_ptr<fs::WritableFile> create(const fs::stdfs::path& path) override {
        return std::make_unique<File>(this, fs::real().create(path), path);
    }
    std::string read_file(const fs::stdfs::path& p) override { return fs::real().read_file(p); }
    fs::Bytes read_bytes(const fs::stdfs::path& p) override { return fs::real().read_bytes(p); }
    void rename(const fs::stdfs::path& a, const fs::stdfs::path& b) override {
        fs::real().rename(a, b);
    }
    void remove(const fs::stdfs::path& p) override { fs::real().remove(p); }
    void sync_dir(const fs::stdfs::path& d) override { fs::real().sync_dir(d); }
    void create_dirs(const fs::stdfs::path& d) override { fs::real().create_dirs(d); }
    bool link(const fs::stdfs::path& a, const fs::stdfs::path& b) override {
        return fs::real().link(a, b);
    }
    std::unique_ptr<fs::EditableFile> open_in_place(const fs::stdfs::path& path) override {
        return std::make_unique<Edit>(this, fs::real().open_in_place(path), path);
    }

  private:
    void take(std::size_t bytes, const fs::stdfs::path& path) {
        if (bytes > free_) {
            full_ = true;
            throw Error(ErrorKind::Io, "เขียนแฟ้มไม่สำเร็จ (No space left on device)", path);
        }
        free_ -= bytes;
    }

    class Edit : public fs::EditableFile {
      public:
        Edit(FullDisk* disk, std::unique_ptr<fs::EditableFile> inner, fs::stdfs::path path)
            : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
        void write_at(std::uint64_t offset, std::string_view data) override {
            disk_->take(data.size(), path_);
            inner_->write_at(offset, data);
        }
        void truncate(std::uint64_t length) override { inner_->truncate(length); }
        void sync() override { inner_->sync(); }
        void close() override { inner_->close(); }

      private:
        FullDisk* disk_;
        std::unique_ptr<fs::EditableFile> inner_;
        fs::stdfs::path path_;
    };

    class File : public fs::WritableFile {
      public:
        File(FullDisk* disk, std::unique_ptr<fs::WritableFile> inner, fs::stdfs::path path)
            : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
        void append(std::string_view data) override {
            disk_->take(data.size(), path_);
            inner_->append(data);
        }
        void sync() override { inner_->sync(); }
        void close() override { inner_->close(); }

      private:
        FullDisk* disk_;
        std::unique_ptr<fs::WritableFile> inner_;
        fs::stdfs::path path_;
    };

    std::size_t free_;
    bool full_ = false;
};

}  // namespace kelvara::testing
