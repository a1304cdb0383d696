// Stored passwords of the accounts in `user`.
//
// The safe form is an Argon2id digest in libsodium's self-describing text ("$argon2id$v=19$m=...,
// t=...,p=...$salt$digest", 97 characters, ASCII), salted afresh for every password. Every password
// the program stores is stored in this form; the field cpwd is 128 wide so that the text fits. Any
// stored value without the marker is in the legacy form of the earlier scrambler and is only read.
//
// Passwords are taken as UTF-8 (what the boxes and the command line give) and compared with
// leading and trailing blanks removed. Nothing here logs or keeps a password.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::accounts {

inline constexpr std::string_view kSafeMarker = "$argon2id$";
// The width of cpwd: the digest text with room to spare.
inline constexpr int kPasswordWidth = 128;

// `text` without leading and trailing blanks.
std::string trim_blanks(std::string_view text);

// Overwrites the characters of `secret` with zeros and empties it.
void wipe(std::string& secret);

// The safe form of `password` (blanks around it removed). ErrorKind::Invalid when nothing is left;
// ErrorKind::Io when the system cannot provide the memory the scheme needs.
std::string hash_password(std::string_view password);

// True when `stored` (cpwd, blanks around it ignored) is in the safe form.
bool is_safe_form(std::string_view stored);

// True when the typed password (UTF-8, blanks around it removed) matches `stored` (cpwd as read,
// CP874). A blank password or a blank stored value never matches. A legacy value matches only when
// depassword() can unscramble it.
bool verify_password(std::string_view typed, std::string_view stored);

// The earlier scrambler's pair, kept here as the one place where its constants belong. They must
// be those of the tables in use and are not known to this program, so both answer std::nullopt
// ("cannot be done"): an account in the legacy form cannot log in until the machine's owner gives
// it a new password (kelvara-cli user passwd). Texts are CP874.
std::optional<std::string> depassword(std::string_view scrambled);
std::optional<std::string> enpassword(std::string_view plain);

// A new random password of `length` characters from an alphabet without look-alike characters
// (no 0/O, 1/l/I), drawn from the system's secure random source.
std::string random_password(std::size_t length = 12);

}  // namespace kelvara::accounts
