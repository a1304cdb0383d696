// A throw-away root folder for one test: paths::root() points into it while it lives.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace kelvara::testing {

class AppRoot : public RootFolder {
  public:
    AppRoot() : RootFolder("app") {}
    const std::filesystem::path& dir() const { return path(); }

    // Copies one of the program's own pictures into \Salary\Pic, as start-up does.
    std::filesystem::path install_picture(const std::string& name) const {
        std::filesystem::path pic = path() / "Salary" / "Pic";
        std::filesystem::create_directories(pic);
        std::filesystem::copy_file(
            std::filesystem::path(KELVARA_SOURCE_DIR) / "resources" / "pic" / name, pic / name,
            std::filesystem::copy_options::overwrite_existing);
        return pic / name;
    }
};

}  // namespace kelvara::testing
