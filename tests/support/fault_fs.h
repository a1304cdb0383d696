// A file system for tests that fails at its N-th mutating step (create, append, sync, close,
// rename, remove, flush of a file by its name, folder flush, folder creation, link; opening a file
// to write in place, each write and cut there, its flush and close), passing every other call to
// the real one. A test runs an operation with the failure at step 1, 2, ... until the operation
// completes, and after each failure checks that the files on disk are whole: the old content or the
// new.
#pragma once

#include <memory>

#include "base/error.h"
#include "base/fs.h"

namespace kelvara::testing {

class FaultFileSystem : public fs::FileSystem {
  public:
    // fail_at = 0 never fails.
    explicit FaultFileSystem(int fail_at = 0) : fail_at_(fail_at) {}

    void fail_at(int step) { fail_at_ = step, steps_ = 0, failed_ = false; }
    int steps() const { return steps_; }
    bool failed() const { return failed_; }

    std::unique_ptr<fs::WritableFile> create(const fs::stdfs::path& path) override {
        step(path);
        return std::make_unique<File>(this, fs::real().create(path), path);
    }
    std::string read_file(const fs::stdfs::path& path) override {
        return fs::real().read_file(path);
    }
    fs::Bytes read_bytes(const fs::stdfs::path& path) override {
        return fs::real().read_bytes(path);
    }
    void rename(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        step(to);
        fs::real().rename(from, to);
    }
    void remove(const fs::stdfs::path& path) override {
        step(path);
        fs::real().remove(path);
    }
    void sync_dir(const fs::stdfs::path& dir) override {
        step(dir);
        fs::real().sync_dir(dir);
    }
    void sync_file(const fs::stdfs::path& path) override {
        step(path);
        fs::real().sync_file(path);
    }
    void create_dirs(const fs::stdfs::path& dir) override {
        step(dir);
        fs::real().create_dirs(dir);
    }
    bool link(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        step(to);
        return fs::real().link(from, to);
    }
    std::unique_ptr<fs::EditableFile> open_in_place(const fs::stdfs::path& path) override {
        step(path);
        return std::make_unique<Edit>(this, fs::real().open_in_place(path), path);
    }

  private:
    class File : public fs::WritableFile {
      public:
        File(FaultFileSystem* owner, std::unique_ptr<fs::WritableFile> inner, fs::stdfs::path path)
            : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}
        void append(std::string_view data) override {
            owner_->step(path_);
            inner_->append(data);
        }
        void sync() override {
            owner_->step(path_);
            inner_->sync();
        }
        void close() override {
            owner_->step(path_);
            inner_->close();
        }

      private:
        FaultFileSystem* owner_;
        std::unique_ptr<fs::WritableFile> inner_;
        fs::stdfs::path path_;
    };

    class Edit : public fs::EditableFile {
      public:
        Edit(FaultFileSystem* owner, std::unique_ptr<fs::EditableFile> inner, fs::stdfs::path path)
            : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}
        void write_at(std::uint64_t offset, std::string_view data) override {
            owner_->step(path_);
            inner_->write_at(offset, data);
        }
        void truncate(std::uint64_t length) override {
            owner_->step(path_);
            inner_->truncate(length);
        }
        void sync() override {
            owner_->step(path_);
            inner_->sync();
        }
        void close() override {
            owner_->step(path_);
            inner_->close();
        }

      private:
        FaultFileSystem* owner_;
        std::unique_ptr<fs::EditableFile> inner_;
        fs::stdfs::path path_;
    };

    void step(const fs::stdfs::path& path) {
        ++steps_;
        if (fail_at_ != 0 && steps_ == fail_at_) {
            failed_ = true;
            throw Error(ErrorKind::Io, "injected failure", path);
        }
    }

    int fail_at_;
    int steps_ = 0;
    bool failed_ = false;
};

}  // namespace kelvara::testing
