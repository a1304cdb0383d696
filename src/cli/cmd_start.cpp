// kelvara-cli start: the program's start-up up to the login screen.
#include <iostream>

#include "cli/commands.h"
#include "screens/session.h"
#include "store/journal.h"
#include "store/startup.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

constexpr const char* kNoDateCfg =
    "ไม่พบข้อมูลกำหนดเดือน (datecfg) ต้องนำข้อมูลสำรองของระบบเงินเดือนมาใช้ก่อน";

}  // namespace

namespace {

// `start` reports it as its result; beside another command's output it is a warning, on stderr.
void say_recovery(const store::StartupResult& result, std::ostream& out) {
    if (result.recovery.any()) out << store::recovery_message(result.recovery) << "\n";
    // A notice beside the command's result, never in it.
    if (const std::string notice = store::open_root_notice(result); !notice.empty())
        std::cerr << notice << "\n";
}

}  // namespace

namespace {

bool checks(store::LedgerRepair ledger) {
    store::StartupResult result = store::run_startup(ledger);
    say_recovery(result, std::cerr);
    if (result.has_datecfg) return true;
    std::cout << kNoDateCfg << "\n";
    return false;
}

}  // namespace

bool startup_checks() { return checks(store::LedgerRepair::Now); }

bool startup_checks_ledger_by_caller() { return checks(store::LedgerRepair::ByCaller); }

screens::Session working_session() {
    screens::Session session;
    session.xmonth = store::read_xmonth().value_or("");
    return session;
}

bool month_set() {
    if (store::read_xmonth()) return true;
    std::cout << kNoDateCfg << "\n";
    return false;
}

int run_start(const Args& args) {
    if (!args.empty()) return usage_error(find_command("start"), "start takes no arguments");
    store::StartupResult result = store::run_startup();
    say_recovery(result, std::cout);
    if (!result.has_datecfg) {
        std::cout << kNoDateCfg << "\n";
        return 1;
    }
    std::cout << result.xmonth << "\n";
    return 0;
}

}  // namespace kelvara::cli
