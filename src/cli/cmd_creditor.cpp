// kelvara-cli report creditor: the creditor form screen. Optionally joins items to main creditors
// (each as the screen's list would let the user, then "บันทึก"), then "จัดทำข้อมูล"; prints the
// file display and every message. A join the list does not offer, or a ledger with a negative
// balance, is refused with status 1 and nothing is prepared. --pdf FILE also renders the form
// from its report layout to FILE.
#include <iostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/commands.h"
#include "screens/creditor_form.h"
#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::cli {

namespace {

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const screens::ScriptedDialogs::Said& said : dialogs.said) std::cout << said.text << "\n";
}

}  // namespace

int run_report_creditor(const Args& args) {
    const Command& cmd = find_command("report");
    bool plain = false;
    std::string pdf;
    std::vector<std::pair<std::string, std::string>> joins;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--plain-names") {
            plain = true;
        } else if (a == "--pdf" && i + 1 < args.size()) {
            pdf = args[++i];
        } else if (a == "--join" && i + 1 < args.size()) {
            const std::string& pair = args[++i];
            std::size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size())
                return usage_error(cmd, "--join takes ITEM=MAIN, e.g. --join P05=P03");
            joins.push_back({text::upper(pair.substr(0, eq)), text::upper(pair.substr(eq + 1))});
        } else {
            return usage_error(cmd, "unexpected argument " + a);
        }
    }
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::CreditorForm screen(dialogs, session);
    screen.open();
    for (const auto& [item, main] : joins) {
        const auto& items = screen.items();
        std::size_t row = 0;
        while (row < items.size() && items[row].code != item) ++row;
        if (row == items.size() || (screen.select(row), !screen.set_join(main))) {
            screen.close();
            print_messages(dialogs);
            std::cout << "ให้ " << item << " หักหนี้ร่วมกับ " << main
                      << " ไม่ได้: ไม่มีในรายการที่หน้าจอให้เลือก\n";
            return 1;
        }
    }
    if (!joins.empty()) screen.save();
    screen.set_name_choice(plain ? 1 : 0);
    bool done = screen.prepare_enabled() && screen.prepare();
    for (const std::string& line : screen.file_display()) std::cout << line << "\n";
    if (done && !pdf.empty()) done = screen.show_form();
    screen.close();
    print_messages(dialogs);
    if (done && !pdf.empty()) write_shown_report(dialogs, pdf);
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
