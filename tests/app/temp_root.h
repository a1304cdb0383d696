// A throw-away root folder for one test: paths::root() points into it while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/paths.h"

namespace kelvara::testing {

class TempRoot {
  public:
    TempRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvara-app-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        paths::set_root(dir_);
    }
    ~TempRoot() {
        paths::set_root({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

    // Copies one of the program's own pictures into \Salary\Pic, as start-up does.
    std::filesystem::path install_picture(const std::string& name) const {
        std::filesystem::path pic = dir_ / "Salary" / "Pic";
        std::filesystem::create_directories(pic);
        std::filesystem::copy_file(
            std::filesystem::path(KELVARA_SOURCE_DIR) / "resources" / "pic" / name, pic / name,
            std::filesystem::copy_options::overwrite_existing);
        return pic / name;
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace kelvara::testing
