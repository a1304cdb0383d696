// A file system for tests that passes every call to the real one and counts how often each table
// file is put in place: every whole-file write of a table ends in a rename over it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/fs.h"

namespace kelvara::testing {

class RenameCount : public fs::FileSystem {
  public:
    std::map<std::string, int> tables;

    std::unique_ptr<fs::WritableFile> create(const fs::stdfs::path& p) override {
        return fs::real().create(p);
    }
    std::string read_file(const fs::stdfs::path& p) override { return fs::real().read_file(p); }
    fs::Bytes read_bytes(const fs::stdfs::path& p) override { return fs::real().read_bytes(p); }
    void rename(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        fs::real().rename(from, to);
        if (to.extension() == ".dbf" && to.parent_path().filename() != "journal") {
            ++tables[to.filename().string()];
        }
    }
    void remove(const fs::stdfs::path& p) override { fs::real().remove(p); }
    void sync_dir(const fs::stdfs::path& d) override { fs::real().sync_dir(d); }
    void create_dirs(const fs::stdfs::path& d) override { fs::real().create_dirs(d); }
    bool link(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        return fs::real().link(from, to);
    }
    std::unique_ptr<fs::EditableFile> open_in_place(const fs::stdfs::path& p) override {
        return fs::real().open_in_place(p);
    }
};

}  // namespace kelvara::testing
