// kelvara-cli month, office and bank: the administrator's screens without a window. Each opens its
// screen, does what the options say as the user would on the screen, and closes it; what the screen
// would refuse is refused here with its message and status 1.
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "admin/month.h"
#include "base/csv.h"
#include "base/error.h"
#include "base/money.h"
#include "base/text.h"
#include "cli/commands.h"
#include "screens/bank_screen.h"
#include "screens/dialogs.h"
#include "screens/office_settings.h"
#include "screens/session.h"
#include "screens/working_month.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& t : dialogs.texts()) std::cout << text::trim(t) << "\n";
}

bool four_digit_month(const std::string& s) { return store::is_month(s); }

}  // namespace

// --- month ---

int run_month(const Args& args) {
    const Command& cmd = find_command("month");
    std::optional<std::string> yymm, date;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--date") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--date needs DD/MM/YYYY");
            date = args[++i];
        } else if (!yymm && four_digit_month(args[i])) {
            yymm = args[i];
        } else {
            return usage_error(cmd, "unexpected argument " + args[i]);
        }
    }
    if (!yymm) return usage_error(cmd, "month needs YYMM (Buddhist-era year, month 01..12)");
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    screens::WorkingMonth screen(dialogs, session);
    screen.open();
    switch (screen.choose(*yymm)) {
        case screens::WorkingMonth::Pick::Chosen:
            break;
        case screens::WorkingMonth::Pick::YearBefore:
            std::cout << admin::kNoDataMessage << "\n";
            return 1;
        case screens::WorkingMonth::Pick::YearTooFar:
            std::cout << admin::kTooFarMessage << "\n";
            return 1;
        case screens::WorkingMonth::Pick::MonthMissing:
            std::cout << "แฟ้มชื่อเดือน (smonth) ไม่มีเดือน " << yymm->substr(2, 2) << "\n";
            return 1;
    }
    if (date && !screen.leave_date(*date)) {
        std::cout << "วันสิ้นเดือนไม่ถูกต้อง: " << *date << "\n";
        return 1;
    }
    const bool accepted = screen.ok();
    print_messages(dialogs);
    if (!accepted) return 1;
    std::cout << session.xmonth << "  " << screen.date_text() << "\n";
    return 0;
}

// --- office ---

namespace {

const std::map<std::string, std::string>& office_options() {
    static const std::map<std::string, std::string> options = {
        {"--org-id", "org_id"},     {"--name", "name"},       {"--nickname", "nickname"},
        {"--areacode", "areacode"}, {"--chaname", "chaname"}, {"--address", "address"},
        {"--address2", "address2"}, {"--phone", "phone"},     {"--fax", "fax"},
        {"--org-no", "org_no"},     {"--tax-no", "tax_no"},   {"--budname", "budname"},
    };
    return options;
}

}  // namespace

int run_office(const Args& args) {
    const Command& cmd = find_command("office");
    std::vector<std::pair<std::string, std::string>> sets;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto it = office_options().find(args[i]);
        if (it == office_options().end()) return usage_error(cmd, "unknown option " + args[i]);
        if (i + 1 >= args.size()) return usage_error(cmd, args[i] + " needs a value");
        sets.emplace_back(it->second, args[++i]);
    }
    if (!startup_checks()) return 1;

    using screens::OfficeSettings;
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    OfficeSettings screen(dialogs, session);
    screen.open();
    for (const auto& [field, value] : sets) {
        const std::size_t box = OfficeSettings::box_of(field);
        if (!screen.box_enabled(box)) {
            std::cout << screen.box_disabled_reason(box) << "\n";
            return 1;
        }
        if (!screen.set_value(box, value)) {
            print_messages(dialogs);
            return 1;
        }
    }
    for (std::size_t b = 0; b < OfficeSettings::boxes().size(); ++b)
        std::cout << OfficeSettings::boxes()[b].caption << " (" << OfficeSettings::boxes()[b].field
                  << "): " << screen.value(b) << "\n";
    if (!sets.empty()) screen.save();
    screen.close();
    print_messages(dialogs);
    return 0;
}

// --- bank ---

namespace {

struct BankValues {
    std::optional<std::string> name, prefix, fee, kind, role, from;
};

// Reads the options of bank add / edit from args[from..]; an error text on a bad option.
std::optional<std::string> read_bank_values(const Args& args, std::size_t from, BankValues& v) {
    for (std::size_t i = from; i < args.size(); ++i) {
        std::optional<std::string>* slot = nullptr;
        if (args[i] == "--name")
            slot = &v.name;
        else if (args[i] == "--prefix")
            slot = &v.prefix;
        else if (args[i] == "--fee")
            slot = &v.fee;
        else if (args[i] == "--kind")
            slot = &v.kind;
        else if (args[i] == "--role")
            slot = &v.role;
        else if (args[i] == "--from")
            slot = &v.from;
        else
            return "unknown option " + args[i];
        if (i + 1 >= args.size()) return args[i] + " needs a value";
        *slot = args[++i];
    }
    if (v.role && *v.role != "0" && *v.role != "1") return "--role is 0 or 1";
    return std::nullopt;
}

// Puts the values into the boxes of the row in edit mode; false with the reason printed.
bool fill(screens::BankScreen& screen, const BankValues& v, screens::ScriptedDialogs& dialogs) {
    auto pick = [](const std::vector<screens::BankScreen::Choice>& list,
                   const std::string& value) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].value == value) return i;
        return std::nullopt;
    };
    bool ok = true;
    if (ok && v.name) ok = screen.set_branch_name(*v.name);
    if (ok && v.prefix) ok = screen.set_prefix(*v.prefix);
    if (ok && v.fee) ok = screen.set_fee_text(*v.fee);
    if (ok && v.kind) {
        std::optional<std::size_t> i = pick(screen.kinds(), *v.kind);
        if (!i) dialogs.notice("ไม่มีประเภทธนาคาร " + *v.kind + " ในแฟ้ม banktype");
        ok = i && screen.set_kind(*i);
    }
    if (ok && v.role) ok = screen.set_role(*pick(screens::BankScreen::roles(), *v.role));
    if (ok && v.from) {
        std::optional<std::size_t> i = pick(screen.main_banks(), *v.from);
        if (!i) dialogs.notice("ไม่มีธนาคารหลักที่มีรหัส " + *v.from);
        ok = i && screen.set_main_bank(*i);
    }
    return ok;
}

bool select_code(screens::BankScreen& screen, const std::string& bcode) {
    std::vector<screens::BankScreen::Row> rows = screen.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].bcode == bcode) return screen.select(i);
    std::cout << "ไม่มีธนาคารลำดับที่ " << bcode << "\n";
    return false;
}

}  // namespace

int run_bank(const Args& args) {
    const Command& cmd = find_command("bank");
    if (args.empty()) return usage_error(cmd, "list, add, edit, delete or close?");
    const std::string& what = args[0];
    BankValues values;
    bool ktb_only = false;
    std::string bcode;
    if (what == "list") {
        if (args.size() != 1) return usage_error(cmd, "bank list takes no arguments");
    } else if (what == "add") {
        if (auto bad = read_bank_values(args, 1, values)) return usage_error(cmd, *bad);
    } else if (what == "edit") {
        if (args.size() < 2) return usage_error(cmd, "bank edit needs BCODE");
        bcode = args[1];
        if (auto bad = read_bank_values(args, 2, values)) return usage_error(cmd, *bad);
    } else if (what == "delete") {
        if (args.size() != 2) return usage_error(cmd, "bank delete takes BCODE");
        bcode = args[1];
    } else if (what == "close") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] != "--ktb-only") return usage_error(cmd, "unexpected argument " + args[i]);
            ktb_only = true;
        }
    } else {
        return usage_error(cmd, "unknown subcommand " + what);
    }
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    screens::BankScreen screen(dialogs, session);
    screen.open();
    int status = 0;
    if (what == "list") {
        std::cout << "bcode,bname,bank,money\n";
        for (const screens::BankScreen::Row& r : screen.rows())
            std::cout << csv_field(r.bcode) << "," << csv_field(r.bname) << "," << csv_field(r.bank)
                      << "," << money::format_plain(r.money) << "\n";
    } else if (what == "add" || what == "edit") {
        const bool started =
            what == "add" ? screen.add() : select_code(screen, bcode) && screen.edit();
        if (!started) {
            status = 1;
        } else if (!fill(screen, values, dialogs)) {
            screen.cancel();
            status = 1;
        } else if (!screen.save() && screen.editing()) {
            screen.cancel();  // refused by the save (its reason told)
            status = 1;
        }
    } else if (what == "delete") {
        if (!select_code(screen, bcode)) {
            status = 1;
        } else if (!screen.remove()) {
            std::cout << screen.delete_disabled_reason() << "\n";
            status = 1;
        }
    } else if (what == "close") {
        screen.set_ktb_only(ktb_only);
    }
    screen.close();
    print_messages(dialogs);
    return status;
}

}  // namespace kelvara::cli
