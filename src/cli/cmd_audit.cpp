// kelvara-cli audit: the audit trail as CSV, filtered by person, item, month and account.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "safety/audit.h"
#include "store/store.h"

namespace kelvara::cli {

int run_audit(const Args& args) {
    const Command& me = find_command("audit");
    audit::Filter filter;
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
        else
            return usage_error(me, "unknown argument " + args[i]);
        if (i + 1 >= args.size()) return usage_error(me, args[i] + " needs a value");
        *target = args[++i];
    }
    if (!filter.month.empty() && !store::is_month(filter.month))
        return usage_error(me, "--month takes a month as YYMM (for example 6903)");
    std::cout << audit::csv(audit::read(filter));
    return 0;
}

}  // namespace kelvara::cli
