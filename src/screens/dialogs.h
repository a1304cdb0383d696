// How a screen model reports to the user. The Qt screens implement Dialogs with modal message boxes
// and file dialogs; tests and kelvara-cli use ScriptedDialogs, which records what was said and
// answers from a script. All texts are UTF-8 (converted from CP874 at this edge).
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/preview.h"
#include "reports/report.h"

namespace kelvara::screens {

// Titles of the kinds of message box.
inline constexpr std::string_view kNoticeTitle = "แจ้งให้ทราบ";  // one OK button
inline constexpr std::string_view kConfirmTitle = "โปรดยืนยัน";  // Yes and No
inline constexpr std::string_view kErrorTitle = "ข้อผิดพลาด";    // the error routine's box

// The text of a message box: the message with a run of blanks on both sides.
std::string padded(std::string_view text);

// "ส่งออกไฟล์ไว้ที่", two blanks, the file's full name, two blanks, "เรียบร้อยแล้ว".
std::string export_message(const std::filesystem::path& file);

// Where a report goes: the preview on screen, or a printer chosen in the print dialog.
enum class ReportOutput { Screen, Printer };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A notice ("แจ้งให้ทราบ", OK). `text` is the message itself; padding is added by the box.
    virtual void notice(const std::string& text) = 0;
    // A confirmation ("โปรดยืนยัน", Yes/No); true for Yes.
    virtual bool confirm(const std::string& text) = 0;
    // The error box ("ข้อผิดพลาด", OK).
    virtual void error_box(const std::string& text) = 0;
    // A file to open; `extensions` without dots ("xls", "txt"); std::nullopt when cancelled.
    // `start_folder` is where the file is expected (the register's download folder, the month
    // work folder); empty for the folder used last.
    virtual std::optional<std::filesystem::path> choose_file(
        const std::string& caption, const std::vector<std::string>& extensions,
        const std::filesystem::path& start_folder = {}) = 0;
    // A folder, opened at `start_folder` (empty: the folder used last); std::nullopt when
    // cancelled.
    virtual std::optional<std::filesystem::path> choose_folder(
        const std::string& caption, const std::filesystem::path& start_folder = {}) = 0;
    // A line of text; std::nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string& caption,
                                             const std::string& initial) = 0;
    // Shows a report: the preview (zoom, page through, print, save as PDF) or the print dialog and
    // then the printer. Returns when the preview is closed or the pages are printed. The base
    // refuses with a message, for faces that have no way of showing one.
    virtual void preview_report(const reports::Report& report, ReportOutput output);
    // The import preview shown before an import ("นำเข้าสู่ระบบ"): its findings and totals, with
    // printing; true to go on with the import, false to cancel it. `what` names the import
    // ("ทะเบียนจ่ายตรง", "รายการ P05 เงินกู้"). The base goes on: a face without a window
    // imports as it was told.
    virtual bool preview_import(const preview::Preview& preview, const std::string& what);
    // True when preview_import() shows the preview to someone. A face that does not is not given
    // one: working it out reads the month and the last closed month whole, which the command
    // line's import has no use for.
    virtual bool shows_import_preview() const { return false; }
};

// Dialogs without a window: every message is recorded (in order, unpadded), confirmations and
// choices are answered from queues (a confirmation with an empty queue answers `default_confirm`,
// a choice with an empty queue is a cancel).
class ScriptedDialogs : public Dialogs {
  public:
    struct Said {
        std::string title;
        std::string text;
    };

    std::vector<Said> said;
    std::deque<bool> confirm_answers;
    bool default_confirm = true;
    std::deque<std::optional<std::filesystem::path>> file_answers;
    std::deque<std::optional<std::filesystem::path>> folder_answers;
    std::deque<std::optional<std::string>> input_answers;
    // The start folder each file or folder choice was opened at, in order.
    std::vector<std::filesystem::path> chooser_starts;
    // Every report shown, in order, as it was handed over.
    struct Shown {
        reports::Report report;
        ReportOutput output;
    };
    std::vector<Shown> reports;

    void notice(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void error_box(const std::string& text) override;
    std::optional<std::filesystem::path> choose_file(
        const std::string& caption, const std::vector<std::string>& extensions,
        const std::filesystem::path& start_folder = {}) override;
    std::optional<std::filesystem::path> choose_folder(
        const std::string& caption, const std::filesystem::path& start_folder = {}) override;
    std::optional<std::string> input(const std::string& caption,
                                     const std::string& initial) override;
    void preview_report(const reports::Report& report, ReportOutput output) override;
    // Every import preview shown, in order; answered from `preview_answers` (empty: go on).
    // Previews are worked out and shown only when `show_import_previews` is set.
    std::vector<preview::Preview> previews;
    std::deque<bool> preview_answers;
    bool show_import_previews = false;
    bool preview_import(const preview::Preview& preview, const std::string& what) override;
    bool shows_import_preview() const override { return show_import_previews; }

    // The texts said so far, in order.
    std::vector<std::string> texts() const;
    // The last text said, or empty.
    std::string last() const;
};

}  // namespace kelvara::screens
