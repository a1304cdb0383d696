// kelvara-cli amount: the salary editing screen opened, ITEM selected, the per-person amount
// screen opened over it, the first row of PCODE found, AMOUNT saved, both screens closed (the item
// posted and its month files written, then every closing step of the salary editing screen).
#include <iostream>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/text.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/person_amounts.h"
#include "screens/salary_editing.h"
#include "screens/session.h"

namespace kelvara::cli {

namespace {

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
}

}  // namespace

int run_amount(const Args& args) {
    const Command& cmd = find_command("amount");
    if (args.size() != 3) return usage_error(cmd, "amount takes ITEM, PCODE and AMOUNT");
    const std::string item = text::upper(args[0]);
    const std::string pcode = args[1];
    const std::string amount = args[2];
    if (pcode.empty()) return usage_error(cmd, "PCODE is empty");
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::SalaryEditing salary(dialogs, session);
    salary.open();
    if (!salary.select_code(item)) {
        std::cout << "ไม่มีรายการ " << item << " ในแฟ้มรายการ\n";
        salary.close();
        return 1;
    }

    bool saved = false;
    std::optional<money::Satang> total;
    {
        screens::PersonAmounts screen(dialogs, session);
        screen.open();
        // The code box holds the first five characters of a code; the row is then picked by the
        // whole code.
        const std::string prefix = pcode.substr(0, screens::PersonAmounts::kCodeWidth);
        if (prefix.size() > 1 &&
            screen.boxes().fill(dialogs, screens::PersonAmounts::Field::Code, prefix))
            screen.search();
        else
            screen.view_all();
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < screen.row_count() && !found; ++i)
            if (screen.row(i).pcode == pcode) found = i;
        if (!found) {
            std::cout << "ไม่พบเลขประจำตัวประชาชน " << pcode << " ในรายการ " << item << "\n";
        } else {
            screen.select(*found);
            screen.set_new_amount(amount);
            saved = screen.save();
        }
        total = screen.close();
    }
    salary.refresh();
    salary.close();
    print_messages(dialogs);
    if (!saved) return 1;
    if (total) std::cout << item << " " << screens::SalaryEditing::shown(*total) << "\n";
    return 0;
}

}  // namespace kelvara::cli
