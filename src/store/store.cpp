#include "store/store.h"

#include <cctype>
#include <system_error>

#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/thaidate.h"

namespace kelvara::store {

namespace {

void check_table_name(std::string_view name) {
    if (name.empty()) throw Error(ErrorKind::Invalid, "ไม่ได้ระบุชื่อแฟ้มข้อมูล");
}

std::string_view part_name(MonthPart part) {
    switch (part) {
        case MonthPart::Convert:
            return "Convert";
        case MonthPart::School:
            return "School";
        case MonthPart::NET:
            return "NET";
        case MonthPart::BANK:
            return "BANK";
        case MonthPart::BackUp:
            return "BackUp";
        case MonthPart::Temp:
            return "Temp";
    }
    return "Temp";
}

void check_month(std::string_view yymm) {
    if (!is_month(yymm))
        throw Error(ErrorKind::Invalid, "เดือนปฏิบัติงานไม่ถูกต้อง: \"" + std::string(yymm) + "\"");
}

using text::trim;

bool file_exists(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::exists(p, ec);
}

}  // namespace

stdfs::path install_folder() { return paths::map("\\Salary"); }
stdfs::path data_folder() { return paths::map("\\Salary\\Bdat"); }
stdfs::path velmira_folder() { return paths::map("\\Salary\\Dat"); }
stdfs::path pic_folder() { return paths::map("\\Salary\\Pic"); }
stdfs::path download_folder() { return paths::map("\\Salary\\Download"); }

stdfs::path table_file(std::string_view name) {
    check_table_name(name);
    return paths::child(data_folder(), std::string(name) + ".dbf");
}

bool table_exists(std::string_view name) { return file_exists(table_file(name)); }

table::Table open_table(std::string_view name, table::OpenMode mode) {
    return table::Table::open(table_file(name), mode);
}

table::Table create_table(std::string_view name, const table::Layout& layout) {
    return table::Table::create(table_file(name), layout);
}

stdfs::path working_file(std::string_view file_name) {
    return paths::child(install_folder(), file_name);
}

std::string month_of(const Date& day) {
    const int yy = buddhist_year(day.year) % 100;
    return {char('0' + yy / 10), char('0' + yy % 10), char('0' + day.month / 10),
            char('0' + day.month % 10)};
}

bool is_working_table(const stdfs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".dbf" && ext != ".fpt" && ext != ".dbt") return false;
    std::error_code ec;
    const stdfs::path dir = stdfs::absolute(file, ec).lexically_normal().parent_path();
    stdfs::path root = stdfs::absolute(install_folder(), ec).lexically_normal();
    if (root.filename().empty()) root = root.parent_path();
    return dir == root;
}

bool is_month(std::string_view yymm) {
    if (yymm.size() != 4) return false;
    for (char c : yymm)
        if (c < '0' || c > '9') return false;
    int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    return month >= 1 && month <= 12;
}

stdfs::path month_folder(std::string_view yymm) {
    check_month(yymm);
    return paths::map("C:\\b" + std::string(yymm));
}

stdfs::path month_folder(std::string_view yymm, MonthPart part) {
    return paths::child(month_folder(yymm), part_name(part));
}

stdfs::path ensure_month_folder(std::string_view yymm, std::initializer_list<MonthPart> parts) {
    stdfs::path dir = month_folder(yymm);
    ensure_folder(dir);
    for (MonthPart p : parts) ensure_folder(month_folder(yymm, p));
    return dir;
}

stdfs::path month_backup_folder(std::string_view yymm) {
    check_month(yymm);
    return paths::child(install_folder(), "BackB" + std::string(yymm.substr(0, 2)));
}

stdfs::path ensure_month_backup_folder(std::string_view yymm) {
    stdfs::path dir = month_backup_folder(yymm);
    ensure_folder(dir);
    return dir;
}

stdfs::path catalogue_backup_file(std::string_view yymm) {
    return paths::child(month_backup_folder(yymm), "Besc" + std::string(yymm) + ".dbf");
}

stdfs::path ledger_backup_file(std::string_view yymm) {
    return paths::child(month_backup_folder(yymm), "Bala" + std::string(yymm) + ".dbf");
}

std::string month_of(std::string_view ntyear, std::string_view ntmonth) {
    std::string year = trim(ntyear);
    std::string month = trim(ntmonth);
    if (month.size() == 1) month = "0" + month;
    return (year.size() >= 4 ? year.substr(2, 2) : std::string()) + month;
}

std::optional<std::string> read_xmonth() {
    if (!table_exists("DateCfg")) return std::nullopt;
    table::Table t = open_table("DateCfg", table::OpenMode::Shared);
    std::vector<table::RowId> rows = t.rows();
    if (rows.empty()) return std::nullopt;
    auto year = t.find_field("ntyear");
    auto month = t.find_field("ntmonth");
    if (!year || !month)
        throw Error(ErrorKind::Layout, "แฟ้มกำหนดเดือน (DateCfg) ไม่มีช่อง ntyear หรือ ntmonth",
                    t.path());
    return month_of(t.text(rows.front(), *year), t.text(rows.front(), *month));
}

void ensure_folder(const stdfs::path& dir) {
    if (file_exists(dir)) return;
    // The folders that are missing, outermost first: each new entry is flushed in its parent, so
    // that files committed into the folder cannot lose the folder itself in a power failure.
    std::vector<stdfs::path> missing;
    for (stdfs::path p = dir; !p.empty() && !file_exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    fs::current().create_dirs(dir);
    // Under a durable scope the parents are flushed at its commit, with the files put in them.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        fs::flush_folder(it->parent_path());
}

}  // namespace kelvara::store
