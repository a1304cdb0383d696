// kelvara-cli item: the item maintenance screen's add, rename and delete, each followed by "บันทึก"
// and "ปิด" (with all the closing steps). What the screen would not let the user do - renaming or
// deleting D01 or P01, a name too long for the box - is refused with a message and status 1, and
// then nothing is written: the screen closes with its changes discarded.
#include <iostream>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/text.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/item_maintenance.h"
#include "screens/session.h"

namespace kelvara::cli {

namespace {

using screens::ItemMaintenance;

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text::trim_space(text) << "\n";
}

// Lists the side of `code` and selects the item; false (with the message printed) when the
// catalogue has no such item.
bool select_item(ItemMaintenance& screen, const std::string& code) {
    if (screen.select_code(code)) return true;
    std::cout << "ไม่มีรายการ " << code << " ในแฟ้มรายการ\n";
    return false;
}

// Opens the screen, runs `job` on it, saves when the job went through and closes in every case.
template <typename Job>
int on_screen(Job&& job) {
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    ItemMaintenance screen(dialogs, session);
    screen.open();
    std::optional<std::string> out = job(screen);
    if (out) screen.save();
    screen.close();
    print_messages(dialogs);
    if (!out) return 1;
    if (!out->empty()) std::cout << *out << "\n";
    return 0;
}

}  // namespace

int run_item(const Args& args) {
    const Command& cmd = find_command("item");
    if (args.empty()) return usage_error(cmd, "add, rename or delete?");
    const std::string& what = args[0];

    if (what == "add") {
        std::optional<std::string> name;
        std::optional<char> side;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--name") {
                if (i + 1 >= args.size()) return usage_error(cmd, "--name needs a value");
                name = args[++i];
            } else if ((args[i] == "D" || args[i] == "P") && !side) {
                side = args[i][0];
            } else {
                return usage_error(cmd, "unexpected argument " + args[i]);
            }
        }
        if (!side) return usage_error(cmd, "item add needs D or P");
        return on_screen([&](ItemMaintenance& screen) -> std::optional<std::string> {
            const std::size_t before = screen.items().size();
            if (!screen.choose_side(*side) || !screen.add()) return std::nullopt;
            if (screen.items().size() == before) return std::nullopt;  // the 99 limit, told
            if (name && !screen.set_new_name(*name)) {
                if (!screen.new_name_enabled())
                    std::cout << "รายการ " << screen.selected_code() << " เปลี่ยนชื่อไม่ได้\n";
                return std::nullopt;
            }
            return screen.selected_code();
        });
    }

    if (what == "rename") {
        if (args.size() != 3) return usage_error(cmd, "item rename takes CODE and TEXT");
        const std::string code = text::upper(text::trim_space(args[1]));
        const std::string text = args[2];
        return on_screen([&](ItemMaintenance& screen) -> std::optional<std::string> {
            if (!select_item(screen, code)) return std::nullopt;
            if (!screen.new_name_enabled()) {
                std::cout << "รายการ " << code << " เปลี่ยนชื่อไม่ได้\n";
                return std::nullopt;
            }
            if (!screen.set_new_name(text)) return std::nullopt;
            return std::string();
        });
    }

    if (what == "delete") {
        if (args.size() != 2) return usage_error(cmd, "item delete takes CODE");
        const std::string code = text::upper(text::trim_space(args[1]));
        return on_screen([&](ItemMaintenance& screen) -> std::optional<std::string> {
            if (!select_item(screen, code)) return std::nullopt;
            if (!screen.remove()) {
                std::cout << "รายการ " << code << " ลบไม่ได้\n";
                return std::nullopt;
            }
            return std::string();
        });
    }

    return usage_error(cmd, "unknown subcommand " + what);
}

}  // namespace kelvara::cli
