// kelvara-cli history: the month backups, two months compared, one person across the months.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "safety/history.h"

namespace kelvara::cli {

int run_history(const Args& args) {
    const Command& me = find_command("history");
    if (args.empty()) {
        std::cout << "month\n";
        for (const std::string& m : safety::backup_months()) std::cout << m << "\n";
        return 0;
    }
    if (args[0] == "--person") {
        if (args.size() < 2 || args.size() > 3) return usage_error(me, "--person needs PCODE [YY]");
        std::cout << safety::csv(safety::person_history(args[1], args.size() == 3 ? args[2] : ""));
        return 0;
    }
    if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--"))
        return usage_error(me, "give two months YYMM YYMM, or --person PCODE");
    std::cout << safety::csv(safety::compare_months(args[0], args[1]));
    return 0;
}

}  // namespace kelvara::cli
