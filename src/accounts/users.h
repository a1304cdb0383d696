// The table `user` (\Salary\Bdat\user.dbf) and the rules on its accounts that both the login screen
// and the account screen follow. Texts read from and written to the table are CP874; the password
// functions take UTF-8 as passwords.h does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/level.h"
#include "table/table.h"

namespace kelvara::accounts {

namespace stdfs = std::filesystem;

// The ecode of the first administrator, hidden from every other account on the account screen.
inline constexpr std::string_view kFirstAdminCode = "00001";
// Width of cusername: a typed name is padded to it and compared in full.
inline constexpr int kUserNameWidth = 15;

// The layout of `user` (the catalogue's): cusername C 15, cpwd C 128 (kPasswordWidth), clevel C 1,
// cfname C 15, clname C 15, cpicture C 100, ecode C 5.
table::Layout user_layout();

// The table's file under the present root.
stdfs::path user_table_path();

// Widens cpwd of an existing `user` table that is narrower than kPasswordWidth (a table of the
// earlier system), keeping every value. The table must not be open in this process; it is opened
// exclusively for the change. Does nothing when the table is missing or already wide enough.
void widen_password_field();

enum class DefaultAccount {
    Present,    // the table already holds an account
    Created,    // the default administrator account was added (the table created when missing)
    NoSetting,  // the table holds no account and the installation set no initial password
};

// When `user` is missing or holds no account, creates it (in user_layout()) or adds to it the
// default administrator account, whose cpwd is the installation's initial password digest.
// The table must not be open in this process.
DefaultAccount ensure_default_account();

// The first account whose cusername equals `name` (CP874, blanks around it removed) padded to
// kUserNameWidth, compared in full: letter case counts.
std::optional<table::RowId> find_login(const table::Table& users, std::string_view name);

// Another account (not `except`) whose user name, blanks around it removed, is exactly `name`.
std::optional<table::RowId> find_other_with_name(const table::Table& users, std::string_view name,
                                                 std::optional<table::RowId> except);

// The smallest number from 1 upward whose five-digit form ("00002") is the ecode of no account.
std::string next_free_ecode(const table::Table& users);

// Stores the safe form of `password` in the account's cpwd (pending until save()).
// ErrorKind::Layout when cpwd is too narrow for the digest (see widen_password_field()).
void set_password(table::Table& users, table::RowId row, std::string_view password);

// Gives the account that find_login() finds for `name` (CP874) a new password and saves `user`,
// widening cpwd first when it is narrow. False, with the table unchanged, when no account has
// that name (an empty name has none). The table must not be open in this process.
bool change_password(std::string_view name, std::string_view password);

// The account screen's jobs on `users`, which the screen holds open (shared) for as long as it is
// shown.

// Appends a user-level account with next_free_ecode() and nothing else filled in, pending until
// save_account() writes it or the screen reverts it. Returns the new row.
table::RowId append_account(table::Table& users);

// The values the account screen saves, in CP874, each already checked against its field's width
// by the screen (so that nothing is cut). An empty `password` (blanks only) keeps the stored one.
struct AccountValues {
    std::string user_name;
    std::string first_name;
    std::string last_name;
    std::string picture;
    std::string_view password;  // UTF-8, as typed
};

// Writes `values` into the account at `row` (with the pending rest of `users`, an appended account
// included) and saves the table. Refuses nothing itself: the screen checks the name against the
// other accounts first (find_other_with_name). ErrorKind::Layout when cpwd is too narrow for the
// digest. On failure the file is as before and the changes stay pending.
void save_account(table::Table& users, table::RowId row, const AccountValues& values);

// Deletes the account at `row` and saves the table, then packs it. On a failed save the deletion
// is taken back (nothing pending, the file as before). A pack refused because another program has
// the table open (ErrorKind::InUse) is left for a later deletion: the deleted row is hidden
// everywhere meanwhile.
void delete_account(table::Table& users, table::RowId row);

}  // namespace kelvara::accounts
