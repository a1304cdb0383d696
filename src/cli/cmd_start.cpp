// kelvara-cli start: the program's start-up up to the login screen.
#include <iostream>

#include "cli/commands.h"
#include "screens/session.h"
#include "store/startup.h"

namespace kelvara::cli {

namespace {

const Command& start_command() {
    for (const Command& c : commands())
        if (std::string_view(c.name) == "start") return c;
    static const Command fallback = {"start", "start", "", "", run_start};
    return fallback;
}

}  // namespace

int run_start(const Args& args) {
    if (!args.empty()) return usage_error(start_command(), "start takes no arguments");
    screens::Session session;
    store::StartupResult result = store::run_startup(session);
    if (!result.has_datecfg) {
        std::cerr << "ไม่พบข้อมูลกำหนดเดือน (datecfg) ต้องนำข้อมูลสำรองของระบบเงินเดือนมาใช้ก่อน\n";
        return 1;
    }
    std::cout << result.xmonth << "\n";
    return 0;
}

}  // namespace kelvara::cli
