// kelvara-cli: the program's jobs without a window. See README.md and `kelvara-cli --help`.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <string>

#include "base/error.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/version.h"
#include "cli/commands.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

void print_overview() {
    std::cout << "Usage: kelvara-cli [--root DIR] COMMAND [ARGS]\n\n"
                 "DIR is the folder that stands for drive C: (install root DIR/Salary, data folder\n"
#ifdef _WIN32
                 "DIR/Salary/Bdat). Without --root: drive C:\\ itself.\n\nCommands:\n";
#else
                 "DIR/Salary/Bdat). Without --root: the KELVARA_ROOT setting, else the per-user\n"
                 "folder ~/.local/share/kelvara.\n\nCommands:\n";
#endif
    for (const Command& c : commands()) {
        std::string name = c.name;
        // A name as long as the column keeps it whole, with a blank before its summary.
        name.resize(std::max<std::size_t>(10, name.size() + 1), ' ');
        std::cout << "  " << name << c.summary << "\n";
    }
    std::cout << "\n`kelvara-cli COMMAND --help` (or `kelvara-cli help COMMAND`) describes one "
                 "command;\n`kelvara-cli --version` prints the version.\n"
                 "Exit status: 0 done, 1 refused or input unreadable, 2 usage error.\n";
}

void print_command_help(const Command& c) {
    std::cout << "Usage: kelvara-cli [--root DIR] " << c.usage << "\n\n" << c.summary << "\n";
    if (c.help && *c.help) std::cout << "\n" << c.help << "\n";
    if (c.options && *c.options) std::cout << "\nOptions:\n" << c.options << "\n";
    if (c.example && *c.example) {
        std::cout << "\nExample:\n";
        std::string_view lines = c.example;
        while (!lines.empty()) {
            std::size_t end = lines.find('\n');
            std::cout << "  kelvara-cli " << lines.substr(0, end) << "\n";
            if (end == std::string_view::npos) break;
            lines.remove_prefix(end + 1);
        }
    }
}

void print_version() {
    std::cout << "kelvara-cli " << kVersion;
    if (*kRevision) std::cout << " (" << kRevision << ")";
    std::cout << "\n";
}

// `help`, `help COMMAND`: as --help and COMMAND --help.
int run_help(const Args& rest) {
    if (rest.empty()) {
        print_overview();
        return 0;
    }
    for (const Command& c : commands()) {
        if (rest[0] == c.name) {
            print_command_help(c);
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
    platform::use_utf8_console();
    Args args(argv + 1, argv + argc);
    size_t i = 0;
    while (i < args.size() && args[i].rfind("-", 0) == 0) {
        if (args[i] == "--help" || args[i] == "-h") {
            print_overview();
            return 0;
        }
        if (args[i] == "--version") {
            print_version();
            return 0;
        }
        if (args[i] == "--root") {
            if (i + 1 >= args.size()) {
                std::cerr << "kelvara-cli: --root needs a folder\n";
                return 2;
            }
            paths::set_root(args[i + 1]);
            i += 2;
            continue;
        }
        std::cerr << "kelvara-cli: unknown option " << args[i] << "\n";
        return 2;
    }
    if (i >= args.size()) {
        print_overview();
        return 2;
    }
    const std::string& name = args[i];
    if (name == "help") return run_help(Args(args.begin() + static_cast<long>(i) + 1, args.end()));
    for (const Command& c : commands()) {
        if (name != c.name) continue;
        Args rest(args.begin() + static_cast<long>(i) + 1, args.end());
        for (const std::string& a : rest) {
            if (a == "--help" || a == "-h") {
                print_command_help(c);
                return 0;
            }
        }
        try {
            // An operation a crash interrupted is undone before any command reads a table.
            const store::Recovery recovery = store::recover_interrupted();
            if (recovery.any()) std::cout << store::recovery_message(recovery) << "\n";
            int status = 0;
            {
                // The whole command is one operation for `kelvara-cli undo`, named after the
                // command when nothing done in it has a name of its own.
                store::OperationGroup operation({}, "kelvara-cli " + std::string(c.name));
                status = c.run(rest);
            }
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
