// kelvara-cli history: the month backups, two months compared, one person across the months.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "safety/history.h"
#include "screens/dialogs.h"
#include "screens/month_history.h"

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
    const bool pdf = args.size() == 4 && args[2] == "--pdf";
    if ((args.size() != 2 && !pdf) || args[0].starts_with("--") || args[1].starts_with("--"))
        return usage_error(me, "give two months YYMM YYMM [--pdf FILE], or --person PCODE");
    if (!pdf) {
        std::cout << safety::csv(safety::compare_months(args[0], args[1]));
        return 0;
    }
    // The screen's "เปรียบเทียบ" and "พิมพ์".
    screens::ScriptedDialogs dialogs;
    screens::MonthHistory screen(dialogs);
    screen.set_months(args[0], args[1]);
    const bool done = screen.compare() && (screen.print(screens::ReportOutput::Screen), true) &&
                      write_shown_report(dialogs, args[3]);
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
