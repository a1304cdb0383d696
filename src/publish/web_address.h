// The web address file \Salary\config.txt: the address of the site's upload page, which the browser
// window opens. A text file of fixed-width lines in code page 874: each line holds the address in
// its first 100 characters, padded with blanks, and ends with CR LF. It normally holds one line.
// "Canceled" at the start of a line means that the first-time question was cancelled.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::publish {

inline constexpr std::size_t kAddressWidth = 100;
inline constexpr std::string_view kCanceled = "Canceled";

std::filesystem::path web_address_file();

// Every line of the file, each its first 100 characters with blanks trimmed (CP874);
// std::nullopt when the file does not exist. An unreadable file is ErrorKind::Io.
std::optional<std::vector<std::string>> read_address_lines();

// The file's first line as read_address_lines() gives it ("" for an empty file); std::nullopt
// when the file does not exist.
std::optional<std::string> read_address();

// Rewrites the file with `lines` lines (at least one), each holding `address` (CP874, at most 100
// characters: ErrorKind::TooWide otherwise, and the file is untouched).
void write_address(std::string_view address, std::size_t lines = 1);

// Removes the file when it exists.
void remove_address_file();

// True when `address` begins with "Canceled".
bool is_canceled(std::string_view address);

}  // namespace kelvara::publish
