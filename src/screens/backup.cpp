#include "screens/backup.h"

#include <algorithm>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/thaidate.h"
#include "store/store.h"

namespace kelvara::screens {

namespace {

constexpr const char* kNothingRestored = "ไม่ได้นำข้อมูลใดกลับมาใช้";

// "มกราคม 2569" for "6901".
std::string month_text(const std::string& yymm) {
    if (!store::is_month(yymm)) return {};
    return cp874::to_utf8(thai_month_name(std::stoi(yymm.substr(2, 2)))) + " 25" +
           yymm.substr(0, 2);
}

}  // namespace

std::string shown_path(const std::filesystem::path& p) {
    const std::filesystem::path rel = p.lexically_normal().lexically_relative(paths::root());
    if (rel.empty() || *rel.begin() == "..") return p.string();
    std::string out = "C:\\";
    for (const auto& part : rel) {
        if (part == ".") continue;
        if (out.back() != '\\') out += '\\';
        out += part.string();
    }
    return out;
}

// --- Backup ---

BackupScreen::BackupScreen(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

BackupScreen::~BackupScreen() {
    if (open_) close();
}

void BackupScreen::open() {
    if (open_) return;
    open_ = true;
    session_.ena(true);
    set_folder(paths::root());
}

void BackupScreen::close() {
    if (!open_) return;
    open_ = false;
    session_.ena(false);
}

void BackupScreen::set_folder(const std::filesystem::path& folder) {
    folder_ = folder;
    folder_text_ = shown_path(folder);
    // The folder dialog gives no trailing separator; the box shows one as the system always did.
    if (!folder_text_.empty() && folder_text_.back() != '\\' && folder_text_.back() != '/')
        folder_text_ += folder_text_.find('\\') != std::string::npos ? '\\' : '/';
    list(folder);
}

void BackupScreen::list(const std::filesystem::path& folder) {
    archives_.clear();
    listed_text_ = shown_path(folder);
    for (const backup::ListedArchive& a : backup::list_archives(folder))
        archives_.push_back({a.name, backup::when_text(a.mtime), backup::size_text(a.size)});
}

bool BackupScreen::choose_folder() {
    if (!open_) return false;
    std::filesystem::path start = folder_.empty() ? paths::root() : folder_;
    std::optional<std::filesystem::path> chosen = dialogs_.choose_folder(kChooseCaption, start);
    if (!chosen) return false;
    set_folder(*chosen);
    return true;
}

bool BackupScreen::ok() {
    if (!ok_enabled()) return false;
    backup::BackupResult made;
    try {
        made = backup::make_backup(folder_, session_.xmonth, {}, progress);
    } catch (const Error& e) {
        dialogs_.notice("สำรองข้อมูลไม่สำเร็จ  " + e.message());
        return false;
    }
    lines_[0] = kDoneLine;
    lines_[1] = made.bb.empty() ? "(ยังไม่มีข้อมูลสำรองประจำเดือนของปี " + session_.xmonth.substr(0, 2) +
                                      " จึงไม่ได้สร้างแฟ้ม BB)"
                                : shown_path(made.bb);
    lines_[2] = shown_path(made.bd);
    const std::filesystem::path written = folder_;
    folder_.clear();
    folder_text_.clear();
    list(written);
    return true;
}

// --- Restore ---

RestoreScreen::RestoreScreen(Dialogs& dialogs, Session& session, Kind kind)
    : dialogs_(dialogs), session_(session), kind_(kind) {}

RestoreScreen::~RestoreScreen() {
    if (open_) close();
}

void RestoreScreen::open() {
    if (open_) return;
    open_ = true;
    session_.ena(true);
}

RestoreScreen::Outcome RestoreScreen::close() {
    if (open_) {
        open_ = false;
        session_.ena(false);
    }
    return kind_ == Kind::FirstRun ? Outcome::EndProgram : Outcome::Closed;
}

bool RestoreScreen::choose_archive() {
    if (!open_) return false;
    std::filesystem::path start = archive_.empty() ? paths::root() : archive_.parent_path();
    std::optional<std::filesystem::path> chosen =
        dialogs_.choose_file(kChooseCaption, {"zip"}, start);
    if (!chosen) return false;
    set_archive(*chosen);
    return true;
}

void RestoreScreen::set_archive(const std::filesystem::path& zip) {
    archive_ = zip;
    archive_text_ = zip.string();
    contents_.clear();
    note_.clear();
    question_.clear();
    listed_files_ = 0;
    try {
        backup::Contents c = backup::read_contents(zip);
        listed_files_ = c.files.size();
        std::time_t newest = 0;
        for (const backup::Contents::File& f : c.files) newest = std::max(newest, f.mtime);
        question_ = "นำข้อมูลจากแฟ้มสำรอง " + zip.filename().string();
        if (c.xmonth) question_ += " (ข้อมูลของเดือน " + month_text(*c.xmonth) + ")";
        if (newest) question_ += " บันทึกเมื่อ " + backup::when_text(newest);
        question_ += " มาแทนที่ข้อมูลในเครื่อง";
        if (std::optional<std::string> here = store::read_xmonth())
            question_ += " ซึ่งเป็นข้อมูลของเดือน " + month_text(*here);
        question_ += " แฟ้ม " + std::to_string(c.files.size()) +
                     " แฟ้มที่ชื่อตรงกันในเครื่องจะถูกแทนที่ด้วยแฟ้มจากแฟ้มสำรอง";
        if (kind_ == Kind::Menu) question_ += " (ย้อนคืนได้ด้วยเมนู \"ย้อนการทำงานล่าสุด\")";
        question_ += " ต้องการนำข้อมูลกลับมาใช้หรือไม่";
        for (const backup::Contents::File& f : c.files)
            contents_.push_back({f.name, month_text(f.month), backup::when_text(f.mtime),
                                 backup::size_text(f.size)});
        if (c.xmonth) note_ = "ข้อมูลของเดือน " + month_text(*c.xmonth);
        note_ += (note_.empty() ? "" : "  ") + std::to_string(c.files.size()) + " แฟ้ม";
    } catch (const Error& e) {
        note_ = e.message();
    }
}

bool RestoreScreen::ok() {
    if (!ok_enabled()) return false;
    const std::filesystem::path zip = archive_;
    const std::size_t listed = listed_files_;
    const backup::RestoreKind kind =
        kind_ == Kind::FirstRun ? backup::RestoreKind::FirstRun : backup::RestoreKind::Menu;
    const bool accepted = backup::name_accepted(zip.string(), kind);
    // Nothing is touched until the user has seen what is replaced and said yes; No (the default)
    // keeps the archive in the box.
    if (accepted && !question_.empty() && !dialogs_.confirm(question_)) return false;
    archive_.clear();
    archive_text_.clear();
    contents_.clear();
    note_.clear();
    question_.clear();
    if (!accepted) {
        dialogs_.notice(backup::kWrongName);
        return false;
    }
    std::size_t files = 0;
    try {
        files = backup::restore(zip, progress);
    } catch (const Error& e) {
        std::string text = e.message();
        if (text.find(kNothingRestored) == std::string::npos)
            text += "  " + std::string(kNothingRestored) + " ข้อมูลเดิมยังอยู่ครบ";
        dialogs_.notice(text);
        return false;
    }
    // Screens opened from now on work in the restored data's month.
    if (std::optional<std::string> month = store::read_xmonth()) session_.xmonth = *month;
    std::string done =
        "นำข้อมูลจาก " + zip.string() + " กลับมาใช้เรียบร้อยแล้ว (" + std::to_string(files) + " แฟ้ม";
    // The one file a restore leaves out: this machine's audit trail, which only grows.
    if (listed > files)
        done += " จาก " + std::to_string(listed) +
                " แฟ้มในแฟ้มสำรอง ประวัติการแก้ไขข้อมูลของเครื่องนี้ใช้ต่อ ไม่ถูกแทนที่";
    done += ")";
    if (kind_ == Kind::FirstRun) done += " ระบบจะเริ่มต้นด้วยข้อมูลนี้";
    dialogs_.notice(done);
    restored_ = true;
    return true;
}

}  // namespace kelvara::screens
