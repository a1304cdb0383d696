// kelvara-cli sheet and check: the item spreadsheet import screen and the code check screen for
// ITEM, each opened as the salary editing screen opens it for its current item.
//   sheet ITEM FILE [--keep-zero]: "...", "รับข้อมูล" (with the first check), "ดูข้อมูลทั้งหมด",
//     "นำเข้าสู่ระบบ" (which computes), "ปิด".
//   sheet ITEM FILE --preview [--share PERCENT]: what "นำเข้าสู่ระบบ" would bring, against the
//     month and the last closed month, as CSV. The sheet is read and matched as "รับข้อมูล" does
//     (into the working tables alone, which are deleted again); the item table is not seeded and
//     the list of rows without a code is not written, so that nothing of the month changes.
//   sheet ITEM --compute / --clear [--for-good]: "คำนวณเงิน" / "Clear" answered Yes.
//   check ITEM: "ตรวจสอบรหัส", "คำนวณเงิน", then the rows still without a code as CSV.
#include <iostream>
#include <optional>
#include <string>

#include "base/cp874.h"
#include "base/csv.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "preview/preview.h"
#include "screens/code_check.h"
#include "screens/dialogs.h"
#include "screens/import_preview.h"
#include "screens/item_sheet_import.h"
#include "screens/session.h"
#include "sheetimport/sheetimport.h"
#include "store/catalogue.h"
#include "store/store.h"

namespace kelvara::cli {

namespace {

using screens::CodeCheck;
using screens::ItemSheetImport;

// Runs `job` on the child screen for ITEM, as the salary editing screen opens it with ITEM
// selected (session.fmoney). The messages said are printed in order; the job's status is
// returned. Nothing else of the salary editing screen runs, so that a refused file writes nothing.
// `read_only`: the job only reads (a preview), and the start-up's cleaning, which may rewrite
// the ledger, is not run.
template <typename Job>
int on_item_screen(const std::string& code, Job&& job, bool read_only = false) {
    if (!(read_only ? month_set() : startup_checks())) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    session.fmoney = code;
    int status = 1;
    if (!store::is_item_code(code)) {
        dialogs.notice("ไม่มีรายการ " + code + " ในแฟ้มรายการ");
    } else {
        try {
            status = job(dialogs, session);
        } catch (const Error& e) {
            dialogs.notice(e.message());
            status = 1;
        }
    }
    for (const std::string& text : dialogs.texts()) std::cout << text::trim(text) << "\n";
    return status;
}

int not_found_line(const std::string& count) {
    std::cout << screens::SheetTexts::kNotFound << " " << count << " "
              << screens::SheetTexts::kPersons << "\n";
    return 0;
}

}  // namespace

int run_sheet(const Args& args) {
    const Command& cmd = find_command("sheet");
    std::optional<std::string> item, file;
    bool keep_zero = false, compute = false, clear = false, for_good = false, preview = false;
    std::optional<std::string> share;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--preview") {
            preview = true;
        } else if (a == "--share") {
            if (i + 1 >= args.size()) return usage_error(cmd, "--share needs a percent");
            share = args[++i];
            if (!preview::parse_share(*share))
                return usage_error(cmd, "--share is a percent from 0 to 1000, at most one decimal");
        } else if (a == "--keep-zero") {
            keep_zero = true;
        } else if (a == "--compute") {
            compute = true;
        } else if (a == "--clear") {
            clear = true;
        } else if (a == "--for-good") {
            for_good = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error(cmd, "unknown option " + a);
        } else if (!item) {
            item = text::upper(text::trim(a));
        } else if (!file) {
            file = a;
        } else {
            return usage_error(cmd, "unexpected argument " + a);
        }
    }
    if (preview && !file) return usage_error(cmd, "--preview goes with FILE");
    if (share && !preview) return usage_error(cmd, "--share goes with --preview");
    if (!item) return usage_error(cmd, "ITEM is missing");
    const int actions = (file ? 1 : 0) + (compute ? 1 : 0) + (clear ? 1 : 0);
    if (actions != 1) return usage_error(cmd, "give FILE, --compute or --clear (one of them)");
    if (for_good && !clear) return usage_error(cmd, "--for-good goes with --clear");
    if (keep_zero && !file) return usage_error(cmd, "--keep-zero goes with FILE");

    if (preview) {
        std::string out;
        const int status = on_item_screen(
            *item,
            [&](screens::Dialogs&, screens::Session& session) {
                out = preview::csv(
                    preview::of_sheet_file(*item, *file, keep_zero, session.xmonth,
                                           screens::preview_share(share.value_or(""))));
                return 0;
            },
            true);
        std::cout << out;
        return status;
    }

    std::string found;
    int status = on_item_screen(*item, [&](screens::Dialogs& dialogs, screens::Session& session) {
        ItemSheetImport screen(dialogs, session);
        screen.open();
        bool ok = true;
        if (file) {
            TerminalProgress progress("นำเข้ารายการ " + *item);
            if (keep_zero) screen.set_drop_zero(false);
            screen.choose_file(paths::path_of_utf8(*file));
            progress.step("อ่านแฟ้ม");
            ok = screen.receive();
            if (ok) {
                found = screen.not_found();
                progress.step("นำเข้า");
                ok = screen.show_all() && screen.import();
            }
            if (ok) progress.done();
        } else if (compute) {
            TerminalProgress progress("คำนวณเงิน " + *item);
            ok = screen.compute();
            if (ok) progress.done();
        } else {
            screen.set_for_good(for_good);
            ok = screen.clear();
        }
        screen.close();
        return ok ? 0 : 1;
    });
    if (!found.empty()) not_found_line(found);
    return status;
}

int run_check(const Args& args) {
    const Command& cmd = find_command("check");
    if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-'))
        return usage_error(cmd, "check takes ITEM");
    const std::string item = text::upper(text::trim(args[0]));
    std::string rows;
    std::string count;
    int status = on_item_screen(item, [&](screens::Dialogs& dialogs, screens::Session& session) {
        CodeCheck screen(dialogs, session);
        screen.open();
        bool ok = true;
        if (screen.controls_enabled()) ok = screen.check() && screen.compute();
        count = screen.not_found();
        const table::Table& t = screen.item_table();
        const std::size_t pcode = t.field("pcode"), name = t.field("name"),
                          money = t.field("money");
        const std::optional<std::size_t> seq = t.find_field("seq_id");
        rows = "seq_id,name,money\n";
        for (table::RowId r : t.rows()) {
            if (!text::trim(t.text(r, pcode)).empty()) continue;
            rows += csv_field(seq ? cp874::to_utf8(t.text(r, *seq)) : std::string()) + "," +
                    csv_field(cp874::to_utf8(text::trim(t.text(r, name)))) + "," +
                    money::format_plain(t.money(r, money)) + "\n";
        }
        screen.close();
        return ok ? 0 : 1;
    });
    if (!count.empty()) not_found_line(count);
    std::cout << rows;
    return status;
}

}  // namespace kelvara::cli
