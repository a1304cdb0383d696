// The level of an account, as `user`.clevel stores it: "1" administrator, "2" user. The codes are
// turned into the level and back only here.
#pragma once

#include <optional>
#include <string_view>

namespace kelvara::accounts {

enum class Level { Administrator, User };

// The level a clevel code stands for (the code with the blanks around it removed); std::nullopt
// for any other code.
constexpr std::optional<Level> level_of(std::string_view clevel) {
    if (clevel == "1") return Level::Administrator;
    if (clevel == "2") return Level::User;
    return std::nullopt;
}

// The clevel code of a level.
constexpr std::string_view level_code(Level level) {
    return level == Level::Administrator ? "1" : "2";
}

}  // namespace kelvara::accounts
