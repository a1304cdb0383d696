#include "accounts/users.h"

#include <cstdio>
#include <set>

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "store/catalogue.h"
#include "store/store.h"

namespace kelvara::accounts {

using table::Field;
using table::OpenMode;
using table::RowId;
using table::Table;

table::Layout user_layout() { return store::user_layout(); }

stdfs::path user_table_path() { return store::table_file("user"); }

void widen_password_field() {
    stdfs::path path = user_table_path();
    std::error_code ec;
    if (!stdfs::exists(path, ec)) return;
    Table t = Table::open(path, OpenMode::Exclusive);
    table::Layout layout = t.layout();
    auto& cpwd = layout[t.field("cpwd")];
    if (cpwd.type == 'C' && cpwd.width >= kPasswordWidth) return;
    cpwd.type = 'C';
    cpwd.width = kPasswordWidth;
    cpwd.decimals = 0;
    t.restructure(layout);
}

DefaultAccount ensure_default_account() {
    stdfs::path path = user_table_path();
    std::error_code ec;
    bool exists = stdfs::exists(path, ec);
    if (exists) {
        Table t = Table::open(path, OpenMode::Shared);
        if (!t.rows().empty()) return DefaultAccount::Present;
    }
    std::optional<std::string> digest = admin_password_digest();
    if (!digest) return DefaultAccount::NoSetting;

    Table t;
    if (exists) {
        widen_password_field();
        t = Table::open(path, OpenMode::Shared);
        // Another program may have added the account in the meantime.
        if (!t.rows().empty()) return DefaultAccount::Present;
    } else {
        fs::current().create_dirs(path.parent_path());
        t = Table::create(path, user_layout());
    }
    RowId row = t.append_blank();
    t.set_text(row, "cusername", "administrator");
    t.set_text(row, "cpwd", *digest);
    t.set_text(row, "clevel", level_code(Level::Administrator));
    t.set_text(row, "cfname", cp874::tis("ผู้ใช้ระบบ"));
    t.set_text(row, "clname", cp874::tis("ข้อมูลบำนาญ"));
    t.set_text(row, "cpicture", "C:\\SALARY\\PIC\\BLISS.BMP");
    t.set_text(row, "ecode", kFirstAdminCode);
    t.save();
    return DefaultAccount::Created;
}

std::optional<RowId> find_login(const Table& users, std::string_view name) {
    std::size_t f = users.field("cusername");
    std::size_t width = static_cast<std::size_t>(users.layout()[f].width);
    std::string wanted = trim_blanks(name);
    if (wanted.empty() || wanted.size() > width) return std::nullopt;
    wanted.resize(width, ' ');
    return users.locate([&](const Table& t, RowId r) { return t.raw(r, f) == wanted; });
}

std::optional<RowId> find_other_with_name(const Table& users, std::string_view name,
                                          std::optional<RowId> except) {
    std::string wanted = trim_blanks(name);
    std::size_t f = users.field("cusername");
    return users.locate([&](const Table& t, RowId r) {
        return r != except && trim_blanks(t.text(r, f)) == wanted;
    });
}

std::string next_free_ecode(const Table& users) {
    std::set<std::string> used;
    std::size_t f = users.field("ecode");
    for (RowId r : users.rows()) used.insert(trim_blanks(users.text(r, f)));
    for (int n = 1; n <= 99999; ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "%05d", n);
        if (!used.count(code)) return code;
    }
    throw Error(ErrorKind::TooWide, "รหัสผู้ใช้ระบบเต็มแล้ว ไม่สามารถเพิ่มผู้ใช้ได้");
}

void set_password(Table& users, RowId row, std::string_view password) {
    std::size_t f = users.field("cpwd");
    std::string digest = hash_password(password);
    if (static_cast<std::size_t>(users.layout()[f].width) < digest.size())
        throw Error(ErrorKind::Layout, "ช่องรหัสผ่านของตาราง user แคบเกินไป", users.path());
    users.set_text(row, f, digest);
}

bool change_password(std::string_view name, std::string_view password) {
    widen_password_field();
    Table users = Table::open(user_table_path(), OpenMode::Shared);
    std::optional<RowId> row = name.empty() ? std::nullopt : find_login(users, name);
    if (!row) return false;
    set_password(users, *row, password);
    users.save();
    return true;
}

RowId append_account(Table& users) {
    const std::string ecode = next_free_ecode(users);
    const RowId row = users.append_blank();
    users.set_text(row, store::fields::user::ecode, ecode);
    users.set_text(row, store::fields::user::clevel, level_code(Level::User));
    return row;
}

void save_account(Table& users, RowId row, const AccountValues& values) {
    namespace f = store::fields::user;
    users.set_text(row, f::cusername, values.user_name);
    users.set_text(row, f::cfname, values.first_name);
    users.set_text(row, f::clname, values.last_name);
    users.set_text(row, f::cpicture, values.picture);
    if (!trim_blanks(values.password).empty()) set_password(users, row, values.password);
    users.save();
}

void delete_account(Table& users, RowId row) {
    users.delete_row(row);
    try {
        users.save();
    } catch (...) {
        users.revert();
        throw;
    }
    try {
        users.pack();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::InUse) throw;
    }
}

}  // namespace kelvara::accounts
