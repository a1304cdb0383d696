// The one way tests get a folder to write in: a fresh empty folder under the system's temporary
// folder, removed with everything in it when the object goes. A RootFolder also points the root
// that stands for drive C: at it (and fixes today's date when asked) for its lifetime.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/clock.h"
#include "base/date.h"
#include "base/paths.h"
#include "table/table.h"

namespace kelvara::testing {

class TempFolder {
  public:
    // `tag` names the folder ("kelvara-<tag>-XXXXXX") so that one left by a crashed test says
    // whose it was.
    explicit TempFolder(const std::string& tag = "test") {
#ifdef _WIN32
        // Windows has no mkdtemp: a made-up name, tried until one is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            auto p = std::filesystem::temp_directory_path() /
                     ("kelvara-" + tag + "-" + std::to_string(random() % 1000000000u));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec)) path_ = p;
        }
        if (path_.empty()) throw std::runtime_error("no temporary folder for " + tag);
#else
        std::string tmpl =
            (std::filesystem::temp_directory_path() / ("kelvara-" + tag + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder: " + tmpl);
        path_ = tmpl;
#endif
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  private:
    std::filesystem::path path_;
};

// A TempFolder that is the root while it lives; every table is closed before the root goes back
// to the default and the folder is removed.
class RootFolder {
  public:
    explicit RootFolder(const std::string& tag = "test", std::optional<Date> today = std::nullopt)
        : folder_(tag), fixed_today_(today.has_value()) {
        paths::set_root(folder_.path());
        if (today) clock::set_today(today);
    }
    ~RootFolder() {
        table::Table::close_all();
        if (fixed_today_) clock::set_today(std::nullopt);
        paths::set_root({});
    }
    RootFolder(const RootFolder&) = delete;
    RootFolder& operator=(const RootFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    TempFolder folder_;
    bool fixed_today_;
};

}  // namespace kelvara::testing
