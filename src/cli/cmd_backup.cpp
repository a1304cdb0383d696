// kelvara-cli backup, restore and first-restore: the backup screen (folder chosen, "ตกลง"), the
// restore screen and the first-run restore screen (archive chosen, "ตกลง"). What the screen would
// show in its result lines and message boxes is printed, one line each.
#include <filesystem>
#include <iostream>
#include <string>

#include "backup/backup.h"
#include "base/csv.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "screens/backup.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "store/startup.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

// The commands drive screen models and turn the result of ok() into the exit status, while the
// dialogs gather messages that are printed after the screen closes. Both restore commands share
// one routine and differ only in the kind they pass. Listing archives reads the folder directly
// and uses no screen.
void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
}

// "ตกลง" on the backup or restore screen with the archive's progress on the terminal, then the
// screen closed. True when the work was done.
template <class Screen>
bool ok_with_progress(Screen& screen, const char* what) {
    TerminalProgress progress(what);
    if (progress.active())
        screen.progress = [&](std::uint64_t done, std::uint64_t total) {
            progress.fraction(done, total);
        };
    const bool done = screen.ok();
    if (done) progress.done();
    screen.close();
    screen.progress = {};  // it spoke to this function's progress line
    return done;
}

int restore_with(screens::RestoreScreen::Kind kind, const std::string& zip) {
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    store::StartupResult start = store::run_startup();
    session.start(start);
    if (kind == screens::RestoreScreen::Kind::Menu && !start.has_datecfg) {
        std::cout << "ไม่พบข้อมูลกำหนดเดือน (datecfg) ใช้คำสั่ง first-restore กับแฟ้ม SD ของระบบ "
                     "Velmira ก่อน\n";
        return 1;
    }
    if (kind == screens::RestoreScreen::Kind::FirstRun && start.has_datecfg) {
        std::cout << "ระบบมีข้อมูลกำหนดเดือนแล้ว หน้าจอนำข้อมูลเริ่มต้นระบบจะไม่เปิด ใช้คำสั่ง restore\n";
        return 1;
    }
    screens::RestoreScreen screen(dialogs, session, kind);
    screen.open();
    screen.set_archive(paths::path_of_utf8(zip));
    const bool done = ok_with_progress(screen, "นำข้อมูลสำรองกลับ");
    print_messages(dialogs);
    return done ? 0 : 1;
}

}  // namespace

int run_backup(const Args& args) {
    const Command& cmd = find_command("backup");
    if (args.size() == 2 && args[0] == "--list") {
        std::error_code ec;
        const std::filesystem::path folder = paths::path_of_utf8(args[1]);
        if (!std::filesystem::is_directory(folder, ec)) {
            std::cout << "ไม่พบโฟลเดอร์ " << args[1] << "\n";
            return 1;
        }
        std::cout << "name,date,size\n";
        for (const backup::ListedArchive& a : backup::list_archives(folder))
            std::cout << csv_field(a.name) << "," << backup::when_text(a.mtime) << "," << a.size
                      << "\n";
        return 0;
    }
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return usage_error(cmd, "backup takes one FOLDER (or --list FOLDER)");
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::BackupScreen screen(dialogs, session);
    screen.open();
    screen.set_folder(paths::path_of_utf8(args[0]));
    const bool done = ok_with_progress(screen, "สำรองข้อมูล");
    print_messages(dialogs);
    if (!done) return 1;
    for (const std::string& line : screen.result_lines()) std::cout << line << "\n";
    return 0;
}

int run_restore(const Args& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return usage_error(find_command("restore"), "restore takes one ZIP");
    return restore_with(screens::RestoreScreen::Kind::Menu, args[0]);
}

int run_first_restore(const Args& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return usage_error(find_command("first-restore"), "first-restore takes one ZIP");
    return restore_with(screens::RestoreScreen::Kind::FirstRun, args[0]);
}

}  // namespace kelvara::cli
