// The program's settings: the file \Salary\settings.ini under the root, one "key=value" a line.
// Blank lines and lines beginning with '#' or ';' are comments. The file is written atomically and
// kept readable by its owner only.
//
// The installation's one setting today is the initial administrator password, stored as its
// Argon2id digest (never the password itself) under kAdminDigestKey; the login screen puts it into
// the default account when the table `user` is empty.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::accounts {

namespace stdfs = std::filesystem;

inline constexpr std::string_view kAdminDigestKey = "admin_password_digest";

// The settings file under the present root.
stdfs::path settings_file();

// Every setting; an empty map when the file does not exist. ErrorKind::Io when it cannot be read.
std::map<std::string, std::string> read_settings();

// Sets one key (keeping the others) and rewrites the file atomically, owner-only. Keys and values
// are one line each: ErrorKind::Invalid for a line break, or for '=' in a key.
void write_setting(std::string_view key, std::string_view value);
// Sets several keys in one rewrite (all of them or none), with the same rules.
void write_settings(const std::map<std::string, std::string>& changes);

// The initial administrator password digest, when the installation has set one in the safe form.
std::optional<std::string> admin_password_digest();

// Stores the digest of `password` as the initial administrator password (ErrorKind::Invalid when
// it is blank).
void set_admin_password(std::string_view password);

// Makes a random password (for the demo set-up), stores its digest as the initial administrator
// password and returns the password for the caller to show once.
std::string make_admin_password();

// The password in a password file: its first line without the line break. ErrorKind::NotFound when
// the file is missing, ErrorKind::Invalid when the line is blank.
std::string read_password_file(const stdfs::path& file);

}  // namespace kelvara::accounts
