#include "accounts/settings.h"

#include <system_error>

#include "accounts/passwords.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"

namespace kelvara::accounts {

namespace {

void owner_only(const stdfs::path& file) {
    std::error_code ec;
    stdfs::permissions(file, stdfs::perms::owner_read | stdfs::perms::owner_write,
                       stdfs::perm_options::replace, ec);
    if (ec) throw Error(ErrorKind::Io, "กำหนดสิทธิ์แฟ้มการตั้งค่าไม่สำเร็จ", file);
}

void refuse_line_break(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw Error(ErrorKind::Invalid, "ค่าการตั้งค่าต้องอยู่ในบรรทัดเดียว");
}

}  // namespace

stdfs::path settings_file() { return paths::map("\\Salary\\settings.ini"); }

std::map<std::string, std::string> read_settings() {
    std::map<std::string, std::string> out;
    std::string text;
    try {
        text = fs::current().read_file(settings_file());
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound) return out;
        throw;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = trim_blanks(line.substr(0, eq));
        if (!key.empty()) out[key] = trim_blanks(line.substr(eq + 1));
    }
    return out;
}

void write_setting(std::string_view key, std::string_view value) {
    write_settings({{std::string(key), std::string(value)}});
}

void write_settings(const std::map<std::string, std::string>& changes) {
    auto settings = read_settings();
    for (const auto& [key, value] : changes) {
        refuse_line_break(key);
        refuse_line_break(value);
        std::string k = trim_blanks(key);
        if (k.empty() || k.find('=') != std::string::npos)
            throw Error(ErrorKind::Invalid, "ชื่อการตั้งค่าไม่ถูกต้อง");
        settings[k] = trim_blanks(value);
    }
    std::string text;
    for (const auto& [name, v] : settings) text += name + "=" + v + "\n";

    stdfs::path file = settings_file();
    fs::current().create_dirs(file.parent_path());
    // The new content is written into a file beside that is made owner-only before anything goes
    // into it (a truncating create keeps the mode), so the settings are never readable by others,
    // not even for a moment.
    stdfs::path beside = fs::temp_beside(file);
    fs::current().create(beside)->close();
    owner_only(beside);
    fs::write_atomic(file, text);
    owner_only(file);
}

std::optional<std::string> admin_password_digest() {
    auto settings = read_settings();
    auto it = settings.find(std::string(kAdminDigestKey));
    if (it == settings.end() || !is_safe_form(it->second)) return std::nullopt;
    return it->second;
}

void set_admin_password(std::string_view password) {
    write_setting(kAdminDigestKey, hash_password(password));
}

std::string make_admin_password() {
    std::string password = random_password();
    set_admin_password(password);
    return password;
}

std::string read_password_file(const stdfs::path& file) {
    std::string text;
    try {
        text = fs::current().read_file(file);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound)
            throw Error(ErrorKind::NotFound, "ไม่พบแฟ้มรหัสผ่าน", file);
        throw;
    }
    std::size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    wipe(text);
    if (trim_blanks(line).empty()) {
        throw Error(ErrorKind::Invalid, "แฟ้มรหัสผ่านไม่มีรหัสผ่านในบรรทัดแรก", file);
    }
    return line;
}

}  // namespace kelvara::accounts
