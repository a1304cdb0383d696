#include "screens/dialogs.h"

#include "base/error.h"

namespace kelvara::screens {

namespace {
constexpr std::string_view kPad = "     ";
}

std::string padded(std::string_view text) {
    std::string out(kPad);
    out += text;
    out += kPad;
    return out;
}

std::string export_message(const std::filesystem::path& file) {
    return "ส่งออกไฟล์ไว้ที่  " + file.string() + "  เรียบร้อยแล้ว";
}

void ScriptedDialogs::notice(const std::string& text) {
    said.push_back({std::string(kNoticeTitle), text});
}

bool ScriptedDialogs::confirm(const std::string& text) {
    said.push_back({std::string(kConfirmTitle), text});
    if (confirm_answers.empty()) return default_confirm;
    bool a = confirm_answers.front();
    confirm_answers.pop_front();
    return a;
}

void ScriptedDialogs::error_box(const std::string& text) {
    said.push_back({std::string(kErrorTitle), text});
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_file(
    const std::string&, const std::vector<std::string>&,
    const std::filesystem::path& start_folder) {
    chooser_starts.push_back(start_folder);
    if (file_answers.empty()) return std::nullopt;
    auto a = file_answers.front();
    file_answers.pop_front();
    return a;
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_folder(
    const std::string&, const std::filesystem::path& start_folder) {
    chooser_starts.push_back(start_folder);
    if (folder_answers.empty()) return std::nullopt;
    auto a = folder_answers.front();
    folder_answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedDialogs::input(const std::string&, const std::string&) {
    if (input_answers.empty()) return std::nullopt;
    auto a = input_answers.front();
    input_answers.pop_front();
    return a;
}

void Dialogs::preview_report(const reports::Report& report, ReportOutput) {
    throw Error(ErrorKind::Invalid, "แสดงรายงาน " + report.layout.name + " ทางหน้าจอนี้ไม่ได้");
}

void ScriptedDialogs::preview_report(const reports::Report& report, ReportOutput output) {
    reports.push_back({report, output});
}

bool Dialogs::preview_import(const preview::Preview&, const std::string&) { return true; }

bool ScriptedDialogs::preview_import(const preview::Preview& preview, const std::string&) {
    previews.push_back(preview);
    if (preview_answers.empty()) return true;
    const bool go_on = preview_answers.front();
    preview_answers.pop_front();
    return go_on;
}

std::vector<std::string> ScriptedDialogs::texts() const {
    std::vector<std::string> out;
    for (const Said& s : said) out.push_back(s.text);
    return out;
}

std::string ScriptedDialogs::last() const {
    return said.empty() ? std::string() : said.back().text;
}

}  // namespace kelvara::screens
