// kelvara-cli publish: the publication screen with the year box, the month and the data options
// set, then "เตรียมข้อมูลขึ้นอินเทอร์เน็ต". kelvara-cli web-address: the web address file, printed,
// or set as the web settings screen sets it.
#include <iostream>
#include <optional>
#include <string>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "publish/web_address.h"
#include "screens/dialogs.h"
#include "screens/publication.h"
#include "screens/session.h"
#include "screens/web_settings.h"

namespace kelvara::cli {

namespace {

using screens::Publication;

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
}

// The option of a part name of --only.
std::optional<Publication::Option> option_named(const std::string& name) {
    if (name == "desc") return Publication::Option::ItemNames;
    if (name == "schools") return Publication::Option::Schools;
    if (name == "titles") return Publication::Option::Titles;
    if (name == "users") return Publication::Option::Persons;
    if (name == "sala") return Publication::Option::Ledger;
    return std::nullopt;
}

}  // namespace

int run_publish(const Args& args) {
    const Command& cmd = find_command("publish");
    std::vector<std::string> positional;
    bool outstanding = false;
    std::optional<std::string> only;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--outstanding") {
            outstanding = true;
        } else if (args[i] == "--only") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--only needs a list of parts");
            only = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usage_error(cmd, "unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return usage_error(cmd, "publish takes YYYY and MM");
    std::string month = positional[1];
    if (month.size() == 1) month = "0" + month;
    if (month.size() != 2 || month < "01" || month > "12" ||
        month.find_first_not_of("0123456789") != std::string::npos)
        return usage_error(cmd, "MM is a month 01..12");

    std::vector<Publication::Option> parts;
    if (only) {
        std::size_t start = 0;
        while (start <= only->size()) {
            std::size_t comma = only->find(',', start);
            if (comma == std::string::npos) comma = only->size();
            const std::string name = only->substr(start, comma - start);
            std::optional<Publication::Option> o = option_named(name);
            if (!o) return usage_error(cmd, "unknown part " + name);
            parts.push_back(*o);
            start = comma + 1;
        }
    }
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    Publication screen(dialogs, session);
    screen.open();
    screen.set_year(positional[0]);
    if (month != screen.month()) {
        bool found = false;
        for (std::size_t i = 0; i < screen.month_list().size() && !found; ++i)
            if (screen.month_list()[i].value == month) found = screen.choose_month(i);
        if (!found) {
            std::cout << "ไม่มีเดือน " << month << " ในแฟ้ม smonth\n";
            return 1;
        }
    }
    if (only) {
        for (std::size_t i = 0; i < Publication::kOptions; ++i)
            screen.set_ticked(static_cast<Publication::Option>(i), false);
        for (Publication::Option o : parts) screen.set_ticked(o, true);
    }
    if (outstanding && !screen.set_outstanding(true)) {
        std::cout << Publication::kOutstandingOff << "\n";
        return 1;
    }
    TerminalProgress progress("เตรียมข้อมูลสู่อินเทอร์เน็ต");
    if (progress.active())
        screen.on_progress = [&] {
            progress.percent(static_cast<int>(screen.progress_fraction() * 100));
        };
    const bool done = screen.prepare();
    if (done) progress.done();
    print_messages(dialogs);
    if (!done) return 1;
    for (const std::filesystem::path& f : screen.written()) std::cout << f.string() << "\n";
    screen.close();
    return 0;
}

int run_web_address(const Args& args) {
    const Command& cmd = find_command("web-address");
    if (args.size() > 1) return usage_error(cmd, "web-address takes at most one URL");
    screens::ScriptedDialogs dialogs;
    if (args.empty()) {
        std::optional<std::string> address = publish::read_address();
        if (!address || address->empty() || publish::is_canceled(*address)) {
            std::cout << "ยังไม่ได้กำหนดชื่อเว็บ\n";
            return 1;
        }
        std::cout << cp874::to_utf8(*address) << "\n";
        return 0;
    }
    screens::Session session;
    screens::WebSettings screen(dialogs, session);
    screen.open();
    const bool done = screen.leave_address(args[0]);
    screen.close();
    print_messages(dialogs);
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
