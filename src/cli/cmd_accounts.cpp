// kelvara-cli setup, user and login: the installation setting, the account screen's add, a new
// password for an account, and the login check. Passwords come only from files, never from the
// command line, where other users of the machine could read them.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "screens/accounts.h"
#include "screens/dialogs.h"
#include "screens/login.h"
#include "screens/session.h"

namespace kelvara::cli {

namespace {

// Options of the form "--name VALUE" and positional words.
struct Parsed {
    // Arguments that are no option and no option's value, in the order given: a NAME for user and
    // login, none for setup.
    std::vector<std::string> words;
    // Unset means the option was absent, while an empty value still counts as given. Both
    // spellings of the password option fill password_file.
    std::optional<std::string> first, last, password_file;
    // Empty after a successful parse. The callers test it before they look at the other members,
    // which are only partly filled after an error.
    std::string error;
};

// Reads args[from..], so that user can step over its subcommand: {"add", "nok", "--first", "A"}
// read from 1 gives words {"nok"} and first "A". It knows the options of all three commands
// together; each command refuses those it has no use for. An option given twice keeps its last
// value.
Parsed parse(const Args& args, std::size_t from) {
    Parsed p;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* target = nullptr;
        if (a == "--first")
            target = &p.first;
        else if (a == "--last")
            target = &p.last;
        else if (a == "--password-file" || a == "--admin-password-file")
            target = &p.password_file;
        if (target) {
            // Only the end of the list counts as a missing value. The next argument is taken
            // whatever it looks like, so "--first --last X" sets first to "--last" and leaves X as
            // a word.
            if (i + 1 >= args.size()) {
                p.error = a + " needs a value";
                return p;
            }
            *target = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            // Only two dashes mark an option; an argument such as "-x" is kept as a word.
            p.error = "unknown option " + a;
            return p;
        } else {
            p.words.push_back(a);
        }
    }
    return p;
}

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts())
        std::cout << accounts::trim_blanks(text) << "\n";
}

// The password of a password file, wiped when it goes out of scope.
struct FilePassword {
    std::string text;
    explicit FilePassword(const std::string& file)
        : text(accounts::read_password_file(paths::path_of_utf8(file))) {}
    ~FilePassword() { accounts::wipe(text); }
};

// The login screen creates the table and its first account; commands that work on accounts do
// the same first, so that they also work before the window program has ever been started.
bool ensure_accounts() {
    // Runs ahead of the account table, and a failure here ends the command with status 1 in both
    // callers.
    if (!startup_checks()) return false;
    if (accounts::ensure_default_account() == accounts::DefaultAccount::NoSetting) {
        std::cout << screens::kInstallUnfinished << "\n";
        return false;
    }
    return true;
}

int user_add(const Parsed& p) {
    const Command& cmd = find_command("user");
    if (p.words.size() != 1) return usage_error(cmd, "user add takes one NAME");
    if (!p.first || !p.last || !p.password_file)
        return usage_error(cmd, "user add needs --first, --last and --password-file");
    FilePassword password(*p.password_file);
    if (!ensure_accounts()) return 1;

    // As the first administrator would add the account on the account screen.
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xecode = std::string(accounts::kFirstAdminCode);
    session.secure = accounts::Level::Administrator;
    screens::Accounts screen(dialogs, session);
    screen.open();
    if (!screen.add()) {
        std::cout << "เพิ่มผู้ใช้ระบบไม่ได้\n";
        return 1;
    }
    screen.user_name = p.words[0];
    screen.first_name = *p.first;
    screen.last_name = *p.last;
    screen.password = password.text;
    if (!screen.save_enabled()) {
        std::cout << "กรุณากำหนดชื่อผู้ใช้ ชื่อ นามสกุล และรหัสผ่านให้ครบ\n";
        return 1;
    }
    bool saved = screen.save();
    std::string ecode = screen.current_ecode();
    screen.close();
    print_messages(dialogs);
    if (!saved) return 1;
    std::cout << ecode << "\n";
    return 0;
}

int user_passwd(const Parsed& p) {
    const Command& cmd = find_command("user");
    if (p.words.size() != 1) return usage_error(cmd, "user passwd takes one NAME");
    if (!p.password_file || p.first || p.last)
        return usage_error(cmd, "user passwd takes --password-file only");
    FilePassword password(*p.password_file);
    if (!ensure_accounts()) return 1;

    std::string name;
    // Table texts are CP874, and a typed name may hold characters which that code page lacks. The
    // conversion then throws, and the name goes on as empty instead of the exception ending the
    // command.
    try {
        name = cp874::from_utf8(p.words[0]);
    } catch (const Error&) {
        name.clear();
    }
    if (!accounts::change_password(name, password.text)) {
        std::cout << "ไม่พบผู้ใช้ระบบ " << accounts::trim_blanks(p.words[0]) << "\n";
        return 1;
    }
    std::cout << "บันทึกรหัสผ่านใหม่เรียบร้อยแล้ว\n";
    return 0;
}

}  // namespace

int run_setup(const Args& args) {
    const Command& cmd = find_command("setup");
    Parsed p = parse(args, 0);
    if (!p.error.empty()) return usage_error(cmd, p.error);
    if (!p.words.empty() || p.first || p.last) return usage_error(cmd, "unexpected argument");
    if (!p.password_file) return usage_error(cmd, "--admin-password-file F is needed");
    FilePassword password(*p.password_file);
    // The root folder has to be there before the setting is stored. Unlike user and login, this
    // command calls neither startup_checks() nor ensure_accounts().
    paths::ensure_root();
    accounts::set_admin_password(password.text);
    std::cout << "บันทึกรหัสผ่านเริ่มต้นของผู้ดูแลระบบเรียบร้อยแล้ว\n";
    return 0;
}

int run_user(const Args& args) {
    const Command& cmd = find_command("user");
    if (args.empty()) return usage_error(cmd, "add or passwd?");
    // Options are read before the subcommand is looked at, so "user foo --x" complains about --x
    // and not about foo.
    Parsed p = parse(args, 1);
    if (!p.error.empty()) return usage_error(cmd, p.error);
    if (args[0] == "add") return user_add(p);
    if (args[0] == "passwd") return user_passwd(p);
    return usage_error(cmd, "unknown subcommand " + args[0]);
}

int run_login(const Args& args) {
    const Command& cmd = find_command("login");
    Parsed p = parse(args, 0);
    if (!p.error.empty()) return usage_error(cmd, p.error);
    if (p.words.size() != 1 || p.first || p.last) return usage_error(cmd, "one NAME is needed");
    if (!p.password_file) return usage_error(cmd, "--password-file F is needed");
    FilePassword password(*p.password_file);
    if (!startup_checks()) return 1;

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    screens::Login login(dialogs, session);
    // ensure_accounts() is not called here, because opening the login screen does that work
    // itself.
    if (!login.open()) {
        print_messages(dialogs);
        return 1;
    }
    login.user_name = p.words[0];
    login.password = password.text;
    screens::Login::Outcome outcome = login.ok();
    print_messages(dialogs);
    // Every outcome but LoggedIn gives status 1, after the messages that explain it have been
    // printed. A script can therefore rely on the status alone.
    if (outcome != screens::Login::Outcome::LoggedIn) return 1;
    std::cout << accounts::trim_blanks(session.showuser) << "\n";
    return 0;
}

}  // namespace kelvara::cli
