// kelvara-cli: the program's jobs without a window. See README.md and `kelvara-cli --help`.
#include <exception>
#include <iostream>
#include <string>

#include "backup/backup.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/version.h"
#include "cli/commands.h"
#include "cli/qt_messages.h"
#include "cli/usage.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

// `help`, `help COMMAND`: as --help and COMMAND --help.
int run_help(const Args& rest) {
    if (rest.empty()) {
        print_overview(std::cout);
        return 0;
    }
    for (const Command& c : commands()) {
        if (rest[0] == c.name) {
            print_command_help(std::cout, c);
            return 0;
        }
    }
    std::cerr << "kelvara-cli: unknown command " << rest[0] << " (see kelvara-cli --help)\n";
    return 2;
}

// A rollback that could not finish while the command ran; the next start finishes it.
void say_unfinished_rollback() {
    const std::string message = store::take_unfinished_rollback();
    if (!message.empty()) std::cerr << message << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    silence_qt_messages();
    platform::use_utf8_console();
    // In UTF-8 on every system (on Windows from the UTF-16 command line), as paths and texts
    // are throughout the program.
    const Args args = platform::arguments(argc, argv);
    size_t i = 0;
    while (i < args.size() && args[i].rfind("-", 0) == 0) {
        if (args[i] == "--help" || args[i] == "-h") {
            print_overview(std::cout);
            return 0;
        }
        if (args[i] == "--version") {
            print_version(std::cout, "kelvara-cli");
            return 0;
        }
        if (args[i] == "--root") {
            if (i + 1 >= args.size()) {
                std::cerr << "kelvara-cli: --root needs a folder\n";
                return 2;
            }
            paths::set_root(paths::path_of_utf8(args[i + 1]));
            i += 2;
            continue;
        }
        std::cerr << "kelvara-cli: unknown option " << args[i] << "\n";
        return 2;
    }
    if (i >= args.size()) {
        // No command is a usage error: the overview goes where usage errors go.
        print_overview(std::cerr);
        return 2;
    }
    const std::string& name = args[i];
    if (name == "help") return run_help(Args(args.begin() + static_cast<long>(i) + 1, args.end()));
    for (const Command& c : commands()) {
        if (name != c.name) continue;
        Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
        for (const std::string& a : rest) {
            if (a == "--help" || a == "-h") {
                print_command_help(std::cout, c);
                return 0;
            }
        }
        try {
            // An operation a crash interrupted is undone before any command reads a table.
            const store::Recovery recovery = store::recover_interrupted();
            backup::remove_leftovers();
            // `start` reports it as its result; for every other command it is a warning beside
            // the command's own output (a listing, the CSV of `dump`), on stderr.
            if (recovery.any())
                (name == "start" ? std::cout : std::cerr)
                    << store::recovery_message(recovery) << "\n";
            // The whole command is one job: one durable scope and one operation for
            // `kelvara-cli undo`, named after the command when nothing done in it has a name.
            const int status = run_job(c.run, rest, "kelvara-cli " + std::string(c.name));
            say_unfinished_rollback();
            return status;
        } catch (const Error& e) {
            std::cout.flush();
            std::cerr << e.message();
            if (!e.file().empty()) std::cerr << " (" << e.file().string() << ")";
            std::cerr << "\n";
            say_unfinished_rollback();
            return 1;
        } catch (const std::exception& e) {
            // Not one of the expected failures: still said in words, never a crash.
            std::cout.flush();
            std::cerr << "เกิดข้อผิดพลาดภายในโปรแกรม: " << e.what() << "\n";
            say_unfinished_rollback();
            return 1;
        }
    }
    std::cerr << "kelvara-cli: unknown command " << name << " (see kelvara-cli --help)\n";
    return 2;
}

}  // namespace kelvara::cli

int main(int argc, char** argv) { return kelvara::cli::main(argc, argv); }
