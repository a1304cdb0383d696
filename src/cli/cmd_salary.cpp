// kelvara-cli salary: the salary editing screen, opened, optionally "คำนวณทุกรายการ", and closed
// with every closing step (month backups, bank export, totals and names, critical items, the
// negative-balance listing).
#include <iostream>
#include <string>

#include "base/paths.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "screens/dialogs.h"
#include "screens/salary_editing.h"
#include "screens/session.h"

namespace kelvara::cli {

int run_salary(const Args& args) {
    const Command& cmd = find_command("salary");
    bool compute_all = false;
    for (const std::string& a : args) {
        if (a == "--compute-all")
            compute_all = true;
        else
            return usage_error(cmd, "unexpected argument " + a);
    }
    // The screen's opening repairs the ledger as the start-up would, on the one reading of it.
    if (!startup_checks_ledger_by_caller()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::SalaryEditing screen(dialogs, session);
    // The command is one job (run_job's durable scope): the ledger is written once, on closing.
    screen.save_ledger_at_close();
    screen.repair_ledger_on_open();
    screen.open();
    if (compute_all) {
        // A failed posting leaves every table as before; the screen is then left without its
        // closing steps, so that nothing is written on the way out either.
        TerminalProgress progress("คำนวณทุกรายการ");
        screen.compute_all(progress.active() ? [&](int percent) { progress.percent(percent); }
                                             : screens::SalaryEditing::Progress{});
        progress.done();
    }
    std::cout << screens::SalaryEditing::kIncomeTotal << " "
              << screens::SalaryEditing::shown(screen.income_total()) << "\n"
              << screens::SalaryEditing::kDeductionTotal << " "
              << screens::SalaryEditing::shown(screen.deduction_total()) << "\n"
              << screens::SalaryEditing::kBalanceTotal << " "
              << screens::SalaryEditing::shown(screen.balance_total()) << "\n";
    screens::CriticalListing listing = screen.close();
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
    if (!listing.rows.empty())
        std::cout << "ยอดคงเหลือติดลบ " << listing.rows.size() << " ราย  "
                  << paths::map("C:\\TmpxSal.xls").string() << "\n";
    return 0;
}

}  // namespace kelvara::cli
