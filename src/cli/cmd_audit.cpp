// kelvara-cli audit: the audit trail as CSV, filtered by person, item, month and account.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "safety/audit.h"
#include "screens/dialogs.h"
#include "screens/safety.h"
#include "store/store.h"

namespace kelvara::cli {

int run_audit(const Args& args) {
    const Command& me = find_command("audit");
    safety::audit::Filter filter;
    std::string pdf;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string* target = nullptr;
        if (args[i] == "--person")
            target = &filter.person;
        else if (args[i] == "--item")
            target = &filter.item;
        else if (args[i] == "--month")
            target = &filter.month;
        else if (args[i] == "--account")
            target = &filter.account;
        else if (args[i] == "--pdf")
            target = &pdf;
        else
            return usage_error(me, "unknown argument " + args[i]);
        if (i + 1 >= args.size()) return usage_error(me, args[i] + " needs a value");
        *target = args[++i];
    }
    if (!filter.month.empty() && !store::is_month(filter.month))
        return usage_error(me, "--month takes a month as YYMM (for example 6903)");
    if (pdf.empty()) {
        std::cout << safety::audit::csv(safety::audit::read(filter));
        return 0;
    }
    // The listing screen's "แสดง" and "พิมพ์".
    screens::ScriptedDialogs dialogs;
    screens::AuditListing screen(dialogs);
    screen.set_person(filter.person);
    screen.set_item(filter.item);
    screen.set_month(filter.month);
    screen.set_account(filter.account);
    bool done = screen.refresh();
    if (done) screen.print(screens::ReportOutput::Screen);
    done = done && write_shown_report(dialogs, pdf);
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
