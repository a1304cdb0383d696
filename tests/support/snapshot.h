// The files of a root as bytes, to compare a data folder before and after, and the names of
// those that differ.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kelvara::testing {

using Files = std::map<std::string, std::string>;

// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under `root` but the lock files (".<name>.lck") and the undo record of the last
// operation (journal/undo*, which is no data), by its path relative to `root`.
inline Files files_under(const std::filesystem::path& root) {
    Files out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
        const std::string name = std::filesystem::relative(e.path(), root).generic_string();
        if (name.find("journal/undo") != std::string::npos) continue;
        out[name] = slurp(e.path());
    }
    return out;
}

// The names that differ between `a` and `b` (+ only in b, - only in a, ~ changed).
inline std::string differences(const Files& a, const Files& b) {
    std::string out;
    for (const auto& [name, bytes] : b) {
        auto it = a.find(name);
        if (it == a.end())
            out += " +" + name;
        else if (it->second != bytes)
            out += " ~" + name;
    }
    for (const auto& [name, bytes] : a)
        if (!b.count(name)) out += " -" + name;
    return out;
}

}  // namespace kelvara::testing
