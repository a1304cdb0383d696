// kelvara-cli person: the person register screen's search, edit and delete, and the person adding
// screen's two passes (names, then amounts), each run through the screen models as a user would.
// What a screen would not allow - a search text of one character, adding for a code that is not
// 13 characters, a duplicate, changing the names of a person already in the ledger on the adding
// screen - is refused with the screen's message (or a clear one) and status 1.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/csv.h"
#include "base/error.h"
#include "base/text.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/person_adding.h"
#include "screens/person_register.h"
#include "screens/session.h"

namespace kelvara::cli {

namespace {

using screens::PersonAdding;
using screens::PersonRegister;
using Field = ledger::PersonField;

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
}

// Searches on the register screen; false (message printed) when the search is refused.
bool search(PersonRegister& screen, screens::ScriptedDialogs& dialogs, Field field,
            const std::string& text) {
    if (!screen.boxes().fill(dialogs, field, text)) return false;
    if (!screen.search()) {
        dialogs.notice("ค้นหาได้เมื่อพิมพ์ข้อความที่จะค้นมากกว่า 1 ตัวอักษร");
        return false;
    }
    return true;
}

// Selects the person of exactly `pcode` among the rows found.
bool select_person(PersonRegister& screen, screens::ScriptedDialogs& dialogs,
                   const std::string& pcode) {
    for (std::size_t i = 0; i < screen.row_count(); ++i)
        if (screen.row(i).pcode == pcode) return screen.select(i);
    dialogs.notice("ไม่พบเลขประจำตัวประชาชน " + pcode + " ในแฟ้มข้อมูลเงินเดือน");
    return false;
}

std::optional<std::size_t> title_of(const std::vector<screens::TitleChoice>& titles,
                                    const std::string& code) {
    std::optional<std::size_t> i = screens::title_index(titles, code);
    if (i && *i == 0) return std::nullopt;  // the blank entry is no title
    return i;
}

// Opens the register screen, runs `job` and closes it; messages are printed after.
template <typename Job>
int on_register(Job&& job) {
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    bool ok = false;
    {
        PersonRegister screen(dialogs, session);
        screen.open();
        try {
            ok = job(screen, dialogs, session);
        } catch (...) {
            if (screen.is_open() && screen.state() != PersonRegister::State::Browsing)
                screen.cancel();
            print_messages(dialogs);
            throw;
        }
        if (screen.is_open() && screen.state() != PersonRegister::State::Browsing) screen.cancel();
        screen.close();
    }
    print_messages(dialogs);
    return ok ? 0 : 1;
}

// person find TEXT [--by code|first|last]: the rows found, as CSV.
int person_find(const Command& cmd, const Args& args) {
    std::optional<std::string> text;
    Field field = Field::Code;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--by") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--by needs code, first or last");
            const std::string& by = args[++i];
            if (by == "code")
                field = Field::Code;
            else if (by == "first")
                field = Field::GivenName;
            else if (by == "last")
                field = Field::Surname;
            else
                return usage_error(cmd, "--by takes code, first or last");
        } else if (!text) {
            text = args[i];
        } else {
            return usage_error(cmd, "unexpected argument " + args[i]);
        }
    }
    if (!text) return usage_error(cmd, "person find needs TEXT");
    std::string out;
    int status = on_register(
        [&](PersonRegister& screen, screens::ScriptedDialogs& dialogs, screens::Session&) {
            if (!search(screen, dialogs, field, *text)) return false;
            out += csv_field(PersonRegister::kColumns[0]);
            for (int c = 1; c < 4; ++c) out += "," + csv_field(PersonRegister::kColumns[c]);
            out += "\n";
            for (std::size_t i = 0; i < screen.row_count(); ++i) {
                PersonRegister::PersonRow r = screen.row(i);
                out += csv_field(r.pcode) + "," + csv_field(r.title) + "," + csv_field(r.fname) +
                       "," + csv_field(r.lname) + "\n";
            }
            return true;
        });
    std::cout << out;
    return status;
}

// person delete PCODE.
int person_delete(const Command& cmd, const Args& args) {
    if (args.size() != 2) return usage_error(cmd, "person delete takes PCODE");
    const std::string pcode = args[1];
    return on_register(
        [&](PersonRegister& screen, screens::ScriptedDialogs& dialogs, screens::Session&) {
            if (!search(screen, dialogs, Field::Code, pcode)) return false;
            if (!select_person(screen, dialogs, pcode)) return false;
            return screen.remove() && screen.save();
        });
}

// person edit PCODE [--title T] [--first F] [--last L] [--account A].
int person_edit(const Command& cmd, const Args& args) {
    if (args.size() < 2) return usage_error(cmd, "person edit takes PCODE");
    const std::string pcode = args[1];
    std::optional<std::string> title, first, last, account;
    for (std::size_t i = 2; i < args.size(); ++i) {
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = args[i] == "--title"     ? value(title)
                  : args[i] == "--first"   ? value(first)
                  : args[i] == "--last"    ? value(last)
                  : args[i] == "--account" ? value(account)
                                           : false;
        if (!ok) return usage_error(cmd, "unexpected or incomplete argument " + args[i]);
    }
    return on_register(
        [&](PersonRegister& screen, screens::ScriptedDialogs& dialogs, screens::Session&) {
            if (!search(screen, dialogs, Field::Code, pcode)) return false;
            if (!select_person(screen, dialogs, pcode)) return false;
            if (!screen.edit()) return false;
            if (title) {
                std::optional<std::size_t> t = title_of(screen.titles(), *title);
                if (!t) {
                    dialogs.notice("ไม่มีคำนำหน้าชื่อรหัส " + *title + " ในตารางคำนำหน้าชื่อ");
                    return false;
                }
                screen.set_title(*t);
            }
            if (first && !screen.set_fname(*first)) return false;
            if (last && !screen.set_lname(*last)) return false;
            if (account && !screen.set_account(*account)) return false;
            return screen.save();
        });
}

// What person add was given: the names of a new person and the amounts to put in.
struct Addition {
    std::string pcode;
    std::optional<std::string> title, first, last;
    std::vector<std::pair<std::string, std::string>> amounts;  // item code, amount as typed
};

// The adding screen's first pass: the names of a new person saved, or (a person already in the
// ledger) refused when names were given.
bool add_names(PersonAdding& adding, screens::ScriptedDialogs& dialogs, const Addition& a) {
    if (adding.mode() != PersonAdding::Mode::Adding) {
        if (!a.title && !a.first && !a.last) return true;
        dialogs.notice("เลขประจำตัวประชาชน " + a.pcode +
                       " มีอยู่ในแฟ้มข้อมูลเงินเดือนแล้ว แก้ไขชื่อได้ด้วยคำสั่ง person edit");
        return false;
    }
    if (!a.title || !a.first || !a.last) {
        dialogs.notice("บุคคลใหม่ต้องระบุ --title, --first และ --last");
        return false;
    }
    std::optional<std::size_t> t = title_of(adding.titles(), *a.title);
    if (!t) {
        dialogs.notice("ไม่มีคำนำหน้าชื่อรหัส " + *a.title + " ในตารางคำนำหน้าชื่อ");
        return false;
    }
    if (!adding.set_title(*t) || !adding.set_fname(*a.first) || !adding.set_lname(*a.last))
        return false;
    if (!adding.check() || !adding.save_enabled()) return false;
    return adding.save();
}

// The second pass ("แก้ไข"): each amount put on its item's line, not yet saved.
bool put_amounts(PersonAdding& adding, screens::ScriptedDialogs& dialogs, const Addition& a) {
    if (!adding.check()) return false;
    for (const auto& [item, amount] : a.amounts) {
        std::optional<std::size_t> line;
        for (std::size_t k = 0; k < adding.amounts().size(); ++k)
            if (adding.amounts()[k].code == item) line = k;
        if (!line) {
            dialogs.notice("ไม่มีรายการ " + item + " ในแฟ้มรายการ");
            return false;
        }
        if (!adding.set_amount(*line, amount)) return false;
    }
    return true;
}

// person add PCODE [--title T --first F --last L] [--amount ITEM=AMOUNT]...
int person_add(const Command& cmd, const Args& args) {
    if (args.size() < 2) return usage_error(cmd, "person add takes PCODE");
    Addition a;
    a.pcode = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage_error(cmd, args[i] + " needs a value");
        const std::string& opt = args[i];
        const std::string& v = args[++i];
        if (opt == "--title") {
            a.title = v;
        } else if (opt == "--first") {
            a.first = v;
        } else if (opt == "--last") {
            a.last = v;
        } else if (opt == "--amount") {
            std::size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage_error(cmd, "--amount takes ITEM=AMOUNT");
            a.amounts.emplace_back(text::upper(v.substr(0, eq)), v.substr(eq + 1));
        } else {
            return usage_error(cmd, "unexpected argument " + opt);
        }
    }
    return on_register(
        [&](PersonRegister& screen, screens::ScriptedDialogs& dialogs, screens::Session& session) {
            if (!search(screen, dialogs, Field::Code, a.pcode)) return false;
            if (screen.offer() == PersonRegister::Offer::None) {
                dialogs.notice("เพิ่มข้อมูลบุคคลได้เฉพาะเลขประจำตัวประชาชน 13 หลัก");
                return false;
            }
            PersonAdding adding(dialogs, session, screen.offer_code());
            adding.open();
            bool ok = true;
            try {
                // A refusal returns at once; on_register then cancels the register screen.
                if (!add_names(adding, dialogs, a)) return false;
                if (!a.amounts.empty()) {
                    if (!put_amounts(adding, dialogs, a)) return false;
                    ok = adding.save();
                }
            } catch (...) {
                adding.close();
                screen.after_adding();
                throw;
            }
            adding.close();
            screen.after_adding();
            return ok;
        });
}

}  // namespace

int run_person(const Args& args) {
    const Command& cmd = find_command("person");
    if (args.empty()) return usage_error(cmd, "find, add, edit or delete?");
    const std::string& what = args[0];
    if (what == "find") return person_find(cmd, args);
    if (what == "delete") return person_delete(cmd, args);
    if (what == "edit") return person_edit(cmd, args);
    if (what == "add") return person_add(cmd, args);
    return usage_error(cmd, "unknown subcommand " + what);
}

}  // namespace kelvara::cli
