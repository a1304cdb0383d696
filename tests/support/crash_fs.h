// A file system for crash tests, used in a child process: it passes every call to the real file
// system, counts the mutating steps (create, append, sync, close, rename, remove, folder flush,
// folder creation, link, and of a file written in place: opening, each write, cut, flush, close)
// and, right after step `kill_at`, ends the process with SIGKILL, as a `kill -9` would.
//
// With `power_loss`, it first undoes what a power failure at that moment would lose: every change
// of a folder's entries (a file created, renamed, removed or linked, a folder created) that no
// flush of that folder followed, the newest first, every byte appended to a file after its last
// flush, and every write and cut of a file written in place since its last flush (its bytes and
// its length as they were). Replaced and removed files are kept under a second name in `stash` (a
// folder on the same file system) so that they can be brought back.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/fs.h"

namespace kelvara::testing {

class CrashFileSystem : public fs::FileSystem {
  public:
    CrashFileSystem(int kill_at, bool power_loss, std::filesystem::path stash)
        : kill_at_(kill_at), power_loss_(power_loss), stash_(std::move(stash)) {}

    int steps() const { return steps_; }

    std::unique_ptr<fs::WritableFile> create(const fs::stdfs::path& path) override {
        const bool existed = exists(path);
        auto inner = fs::real().create(path);
        if (!existed) log_.push_back({Op::Create, path, {}, {}});
        sizes_[path.string()] = {0, 0};
        step();
        return std::make_unique<File>(this, std::move(inner), path);
    }
    std::string read_file(const fs::stdfs::path& path) override {
        return fs::real().read_file(path);
    }
    fs::Bytes read_bytes(const fs::stdfs::path& path) override {
        return fs::real().read_bytes(path);
    }
    void rename(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        Entry e{Op::Rename, to, from, {}};
        if (exists(to)) e.saved = stash(to);
        fs::real().rename(from, to);
        log_.push_back(e);
        if (auto it = sizes_.find(from.string()); it != sizes_.end()) {
            sizes_[to.string()] = it->second;
            sizes_.erase(it);
        }
        step();
    }
    void remove(const fs::stdfs::path& path) override {
        std::error_code ec;
        const bool was_dir = std::filesystem::is_directory(path, ec);
        if (exists(path)) {
            Entry e{was_dir ? Op::RemoveDir : Op::Remove, path, {}, {}};
            if (!was_dir) e.saved = stash(path);
            fs::real().remove(path);
            log_.push_back(e);
        } else {
            fs::real().remove(path);
        }
        step();
    }
    void sync_dir(const fs::stdfs::path& dir) override {
        fs::real().sync_dir(dir);
        const std::string d = norm(dir);
        for (Entry& e : log_)
            if (norm(e.path.parent_path()) == d &&
                (e.from.empty() || norm(e.from.parent_path()) == d))
                e.synced = true;
        step();
    }
    void sync_file(const fs::stdfs::path& path) override {
        fs::real().sync_file(path);
        Sizes& s = sizes_[path.string()];
        s.synced = s.written;
        step();
    }
    void create_dirs(const fs::stdfs::path& dir) override {
        std::vector<fs::stdfs::path> made;
        for (fs::stdfs::path p = dir; !p.empty() && !exists(p); p = p.parent_path()) {
            made.push_back(p);
            if (p == p.parent_path()) break;
        }
        fs::real().create_dirs(dir);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            log_.push_back({Op::MakeDir, *it, {}, {}});
        step();
    }
    bool link(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        const bool linked = fs::real().link(from, to);
        if (linked) log_.push_back({Op::Link, to, {}, {}});
        step();
        return linked;
    }
    std::unique_ptr<fs::EditableFile> open_in_place(const fs::stdfs::path& path) override {
        auto inner = fs::real().open_in_place(path);
        step();
        return std::make_unique<Edit>(this, std::move(inner), path);
    }

  private:
    enum class Op { Create, Rename, Remove, RemoveDir, MakeDir, Link };
    struct Entry {
        Op op;
        fs::stdfs::path path;   // the entry changed (the target of a rename)
        fs::stdfs::path from;   // a rename's source
        fs::stdfs::path saved;  // the replaced or removed file, in the stash
        bool synced = false;
    };
    struct Sizes {
        std::uintmax_t written = 0;
        std::uintmax_t synced = 0;
    };

    class File : public fs::WritableFile {
      public:
        File(CrashFileSystem* owner, std::unique_ptr<fs::WritableFile> inner, fs::stdfs::path path)
            : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}
        void append(std::string_view data) override {
            inner_->append(data);
            owner_->sizes_[path_.string()].written += data.size();
            owner_->step();
        }
        void sync() override {
            inner_->sync();
            Sizes& s = owner_->sizes_[path_.string()];
            s.synced = s.written;
            owner_->step();
        }
        void close() override {
            inner_->close();
            owner_->step();
        }

      private:
        CrashFileSystem* owner_;
        std::unique_ptr<fs::WritableFile> inner_;
        fs::stdfs::path path_;
    };

    // One write or cut in place not flushed yet: the file's length before it and the bytes it
    // overwrote (from `offset`), to put back in the reverse order.
    struct Overwritten {
        std::uintmax_t size;
        std::uintmax_t offset;
        std::string bytes;
    };

    class Edit : public fs::EditableFile {
      public:
        Edit(CrashFileSystem* owner, std::unique_ptr<fs::EditableFile> inner, fs::stdfs::path path)
            : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}
        void write_at(std::uint64_t offset, std::string_view data) override {
            owner_->overwrite(path_, offset, data.size());
            inner_->write_at(offset, data);
            owner_->step();
        }
        void truncate(std::uint64_t length) override {
            owner_->overwrite(path_, length, std::uintmax_t(-1));
            inner_->truncate(length);
            owner_->step();
        }
        void sync() override {
            inner_->sync();
            owner_->in_place_[path_.string()].clear();
            owner_->step();
        }
        void close() override {
            inner_->close();
            owner_->step();
        }

      private:
        CrashFileSystem* owner_;
        std::unique_ptr<fs::EditableFile> inner_;
        fs::stdfs::path path_;
    };

    // Notes what a write of `n` bytes at `offset` (or a cut there: n -1) is about to change.
    void overwrite(const fs::stdfs::path& path, std::uintmax_t offset, std::uintmax_t n) {
        std::error_code ec;
        Overwritten o{std::filesystem::file_size(path, ec), offset, {}};
        if (offset < o.size) {
            std::ifstream in(path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(offset));
            o.bytes.assign(static_cast<std::size_t>(std::min(n, o.size - offset)), '\0');
            in.read(o.bytes.data(), static_cast<std::streamsize>(o.bytes.size()));
        }
        in_place_[path.string()].push_back(std::move(o));
    }

    static bool exists(const fs::stdfs::path& p) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
    }
    static std::string norm(const fs::stdfs::path& p) {
        return std::filesystem::absolute(p).lexically_normal().string();
    }
    fs::stdfs::path stash(const fs::stdfs::path& p) {
        fs::stdfs::path s = stash_ / std::to_string(++stashed_);
        std::filesystem::create_hard_link(p, s);
        return s;
    }

    void step() {
        if (++steps_ != kill_at_) return;
        if (power_loss_) lose_power();
        ::kill(::getpid(), SIGKILL);
    }

    // What the disk holds after a power failure now.
    void lose_power() {
        std::error_code ec;
        for (const auto& [path, changes] : in_place_) {
            if (!exists(path)) continue;
            for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
                std::filesystem::resize_file(path, it->size, ec);
                std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
                f.seekp(static_cast<std::streamoff>(it->offset));
                f.write(it->bytes.data(), static_cast<std::streamsize>(it->bytes.size()));
            }
        }
        for (const auto& [path, s] : sizes_)
            if (s.written > s.synced && exists(path))
                std::filesystem::resize_file(path, s.synced, ec);
        for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
            const Entry& e = *it;
            if (e.synced) continue;
            switch (e.op) {
                case Op::Create:
                case Op::Link:
                    std::filesystem::remove(e.path, ec);
                    break;
                case Op::MakeDir:
                    std::filesystem::remove_all(e.path, ec);
                    break;
                case Op::RemoveDir:
                    std::filesystem::create_directory(e.path, ec);
                    break;
                case Op::Remove:
                    std::filesystem::rename(e.saved, e.path, ec);
                    break;
                case Op::Rename:
                    std::filesystem::rename(e.path, e.from, ec);
                    if (!e.saved.empty()) std::filesystem::rename(e.saved, e.path, ec);
                    break;
            }
        }
    }

    int kill_at_;
    bool power_loss_;
    fs::stdfs::path stash_;
    int steps_ = 0;
    int stashed_ = 0;
    std::vector<Entry> log_;
    std::map<std::string, Sizes> sizes_;
    std::map<std::string, std::vector<Overwritten>> in_place_;
};

}  // namespace kelvara::testing
