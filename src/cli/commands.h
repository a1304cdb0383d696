// The commands of kelvara-cli. Each takes its own arguments (after the command name) and returns
// the exit status: 0 done, 1 refused by the system or an input that could not be read, 2 usage.
// kelvara::Error thrown by a command is reported by main() with status 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvara::screens {
class ScriptedDialogs;
struct Session;
}  // namespace kelvara::screens

namespace kelvara::cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;    // one line, after "kelvara-cli [--root DIR] "
    const char* summary;  // one line for the command list
    const char* help;     // the rest of `kelvara-cli COMMAND --help`
    int (*run)(const Args& args);
    const char* options = nullptr;  // one option a line: "--keep   unticks ..."
    const char* example = nullptr;  // one or more example lines, after "kelvara-cli "
};

// Every command, in the order --help lists them.
const std::vector<Command>& commands();

// The command called `name`; a programming error when there is none.
const Command& find_command(std::string_view name);

// Runs a command as one job of the user: one operation for `kelvara-cli undo` (named `name` when
// nothing done in it has a name of its own) and one durable store::FileScope that every scope of
// its steps joins, committed only when the command returns 0. A kill, a full disk, an error or a
// refusal part-way leaves every file as before the command; success leaves every file as after.
int run_job(int (*run)(const Args& args), const Args& args, const std::string& name);

// Prints a usage error for `command` to standard error and returns 2.
int usage_error(const Command& command, const std::string& what);

// The start-up checks that a command which changes tables runs first, as the program would
// (folders, tables, first-run take-over, cleaning). False, with the message printed, when there is
// no working-month setting yet (the program would open the first-run restore screen).
bool startup_checks();
// The same for a command that opens the ledger next and repairs it there (the salary screen's
// opening), so that the ledger is read once (store::LedgerRepair::ByCaller).
bool startup_checks_ledger_by_caller();

// A session as the window program holds it once the menu is open: the working month of DateCfg
// (empty without one).
screens::Session working_session();

// What a command that only reads checks instead: the data folder holds a working month. False,
// with the same message printed, when it does not. Nothing is written.
bool month_set();

int run_dump(const Args& args);
int run_demo(const Args& args);
int run_start(const Args& args);
int run_setup(const Args& args);
int run_user(const Args& args);
int run_login(const Args& args);
int run_convert(const Args& args);
int run_salary(const Args& args);
int run_item(const Args& args);
int run_report(const Args& args);
int run_report_creditor(const Args& args);
// Writes the last report a command's screen showed to the PDF `file` (and says so); false when it
// showed none.
bool write_shown_report(const screens::ScriptedDialogs& dialogs, const std::string& file);
int run_month(const Args& args);
int run_office(const Args& args);
int run_bank(const Args& args);
int run_amount(const Args& args);
int run_person(const Args& args);
int run_publish(const Args& args);
int run_web_address(const Args& args);
int run_backup(const Args& args);
int run_restore(const Args& args);
int run_first_restore(const Args& args);
int run_sheet(const Args& args);
int run_check(const Args& args);
int run_audit(const Args& args);
int run_undo(const Args& args);
int run_history(const Args& args);
int run_year(const Args& args);

}  // namespace kelvara::cli
