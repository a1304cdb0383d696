// kelvara-cli convert: the register conversion screen from choosing the file to Import (or Export),
// then Close. The format option follows the file's extension, as the user would pick it before
// browsing; every message the screen shows is printed, and so is the count label when it is set.
// With --preview the screen goes up to Show all and the import preview is printed as CSV instead
// of importing: only the working tables are written, and the screen's closing deletes them.
#include <iostream>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "preview/preview.h"
#include "screens/dialogs.h"
#include "screens/import_preview.h"
#include "screens/register_conversion.h"
#include "screens/session.h"

namespace kelvara::cli {

int run_convert(const Args& args) {
    const Command& cmd = find_command("convert");
    std::optional<std::string> file;
    registers::PaymentKind kind = registers::PaymentKind::Pension;
    bool keep = false, export_instead = false, preview = false;
    std::string share;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--preview") {
            preview = true;
        } else if (args[i] == "--share") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--share needs a percent");
            share = args[++i];
            if (!preview::parse_share(share))
                return usage_error(cmd, "--share is a percent from 0 to 1000, at most one decimal");
        } else if (args[i] == "--kind") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--kind needs 1 or 2");
            std::optional<registers::PaymentKind> chosen = registers::payment_kind_of(args[++i]);
            if (!chosen) return usage_error(cmd, "--kind is 1 or 2");
            kind = *chosen;
        } else if (args[i] == "--keep") {
            keep = true;
        } else if (args[i] == "--export") {
            export_instead = true;
        } else if (!args[i].starts_with("--") && !file) {
            file = args[i];
        } else {
            return usage_error(cmd, "unexpected argument " + args[i]);
        }
    }
    if (!file) return usage_error(cmd, "FILE is missing");
    if (preview && export_instead)
        return usage_error(cmd, "--preview and --export exclude each other");
    if (!share.empty() && !preview) return usage_error(cmd, "--share goes with --preview");
    const std::filesystem::path path = paths::path_of_utf8(*file);
    const std::string ext = text::lower(path.extension().string());
    if (ext != ".txt" && ext != ".xls") return usage_error(cmd, "FILE must end in .txt or .xls");
    // A preview only reads: the start-up's cleaning, which may rewrite the ledger, is not run.
    if (!(preview ? month_set() : startup_checks())) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::RegisterConversion screen(dialogs, session);
    screen.open();
    screen.choose_format(ext == ".txt" ? screens::RegisterConversion::Format::Text
                                       : screens::RegisterConversion::Format::Workbook);
    screen.choose_kind(kind);
    screen.set_replace(!keep);
    // The command goes from Receive to Import in one job: TmpFox is written once, by the import.
    screen.set_import_follows(!preview && !export_instead);
    dialogs.file_answers.push_back(std::filesystem::absolute(path));
    screen.browse();

    if (preview) {
        std::string out;
        TerminalProgress progress("ตรวจสอบก่อนนำเข้า");
        bool done = screen.receive() && screen.show_all();
        if (done) {
            try {
                out = preview::csv(*screen.import_preview(screens::preview_share(share)));
            } catch (const Error& e) {
                dialogs.notice(e.message());
                done = false;
            }
        }
        if (done) progress.done();
        screen.close();
        for (const std::string& text : dialogs.texts()) std::cout << text::trim_space(text) << "\n";
        std::cout << out;
        return done ? 0 : 1;
    }
    TerminalProgress progress(export_instead ? "ส่งออกทะเบียนจ่าย" : "นำเข้าทะเบียนจ่าย");
    auto step = [&](const char* name) {
        progress.step(name);
        return true;
    };
    bool done = step("อ่านแฟ้ม") && screen.receive() && step("ตรวจสอบ") && screen.check() &&
                step("แสดงทั้งหมด") && screen.show_all() &&
                (export_instead ? step("ส่งออก") && screen.export_workbooks()
                                : step("นำเข้า") && screen.import());
    if (done) progress.done();
    if (!screen.count_label().empty()) std::cout << screen.count_label() << "\n";
    screen.close();
    for (const std::string& text : dialogs.texts()) std::cout << text::trim_space(text) << "\n";
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
