// kelvara-cli report: the report screens without a window. Each kind of report is one entry of
// the table below (the screen it drives and how); "--pdf FILE" renders what the screen would have
// previewed to a PDF file through the same painter as the window program.
#include <iostream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "screens/detail_listing.h"
#include "screens/dialogs.h"
#include "screens/income_expense_summary.h"
#include "screens/salary_editing.h"
#include "screens/session.h"
#ifdef KELVARA_HAVE_REPORTPAINT
#include "reportpaint/painter.h"
#include "reportpaint/pdf_file.h"
#endif

namespace kelvara::cli {

namespace {

// The options every report kind reads: one output and the kind's own switches.
struct Options {
    std::vector<std::string> words;
    bool xls = false;
    std::optional<std::string> pdf;
    bool per_unit = false;
    std::optional<std::string> columns;
};

// Parses `args` (after the kind's name); an error text, or empty when they are fine.
std::string parse(const Args& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--xls")
            o.xls = true;
        else if (a == "--pdf") {
            if (!value(o.pdf)) return "--pdf needs a FILE";
        } else if (a == "--per-unit")
            o.per_unit = true;
        else if (a == "--columns") {
            if (!value(o.columns)) return "--columns needs CODES";
        } else if (a.rfind("--", 0) == 0)
            return "unknown option " + a;
        else
            o.words.push_back(a);
    }
    if (o.xls == o.pdf.has_value()) return "choose one of --xls and --pdf FILE";
    return {};
}

void print_messages(const screens::ScriptedDialogs& dialogs) {
    for (const std::string& text : dialogs.texts()) std::cout << text << "\n";
}

// Writes the last report the screen showed to the PDF file; false when it showed none.

int run_detail(const Options& o) {
    const Command& cmd = find_command("report");
    if (o.words.size() != 1 || o.per_unit || o.columns)
        return usage_error(cmd, "report detail takes one ITEM and --xls or --pdf FILE");
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::DetailListing screen(dialogs, session);
    screen.open();
    if (!screen.select_code(o.words[0])) {
        std::cout << "ไม่มีรายการ " << o.words[0] << " ที่มียอดเงินในเดือนนี้\n";
        return 1;
    }
    screen.set_output(o.xls ? screens::DetailListing::Output::Excel
                            : screens::DetailListing::Output::Screen);
    screen.print();
    print_messages(dialogs);
    if (o.pdf) write_shown_report(dialogs, *o.pdf);
    screen.close();
    return 0;
}

std::vector<std::string> split_codes(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string code;
    while (std::getline(in, code, ','))
        if (!code.empty()) out.push_back(code);
    return out;
}

int run_summary(const Options& o) {
    const Command& cmd = find_command("report");
    if (!o.words.empty()) return usage_error(cmd, "report summary takes no ITEM");
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::IncomeExpenseSummary screen(dialogs, session);
    // A month the screen will not summarise yet (its totals not added up) is a refusal too.
    try {
        screen.open();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Invalid) throw;
        std::cout << e.message() << "\n";
        return 1;
    }
    using S = screens::IncomeExpenseSummary;
    screen.set_output(o.xls ? S::Output::Excel : S::Output::Screen);
    screen.set_grouping(o.per_unit ? S::Grouping::PerUnit : S::Grouping::AllUnits);
    // A selection the screen would not take (a code it does not list, more columns than the
    // report holds) is its refusal, told where every message of the screen goes.
    bool selecting = true;
    try {
        if (o.columns)
            screen.select_codes(split_codes(*o.columns));
        else
            screen.set_select_all(true);
        selecting = false;
        screen.print_data();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Invalid && !(selecting && e.kind() == ErrorKind::NotFound))
            throw;
        print_messages(dialogs);
        std::cout << e.message() << "\n";
        return 1;
    }
    print_messages(dialogs);
    if (o.pdf) write_shown_report(dialogs, *o.pdf);
    screen.close();
    return dialogs.last() == S::kNoData ? 1 : 0;
}

int run_negative(const Options& o) {
    const Command& cmd = find_command("report");
    if (!o.words.empty() || o.xls || o.per_unit || o.columns)
        return usage_error(cmd, "report negative takes only --pdf FILE");
    if (!startup_checks()) return 1;
    screens::ScriptedDialogs dialogs;
    screens::Session session = working_session();
    screens::SalaryEditing screen(dialogs, session);
    screen.open();
    screen.close();
    print_messages(dialogs);
    if (!write_shown_report(dialogs, *o.pdf)) std::cout << "ไม่มีผู้ที่มียอดเงินคงเหลือติดลบ\n";
    return 0;
}

struct Kind {
    const char* name;
    int (*run)(const Options&);
};

// The kinds of report; a new one is a line here and its function above.
constexpr Kind kKinds[] = {
    {"detail", run_detail},
    {"summary", run_summary},
    {"negative", run_negative},
};

}  // namespace

bool write_shown_report(const screens::ScriptedDialogs& dialogs, const std::string& file) {
    if (dialogs.reports.empty()) return false;
#ifdef KELVARA_HAVE_REPORTPAINT
    const std::filesystem::path path = paths::path_of_utf8(file);
    TerminalProgress progress("บันทึกรายงาน PDF");
    progress.step("จัดหน้า");
    reports::Document doc = reportpaint::lay_out(dialogs.reports.back().report);
    progress.step("เขียนแฟ้ม");
    try {
        reportpaint::write_pdf(doc, path, [&](std::size_t done, std::size_t total) {
            progress.fraction(done, total);
            return true;
        });
    } catch (const Error& e) {
        // The file is written beside its place first and renamed over it: the user is told about
        // the file asked for, never the temporary one.
        if (e.file().empty() || e.file() == path) throw;
        throw Error(e.kind(), e.message(), path);
    }
    progress.done();
    std::cout << "บันทึกรายงานไว้ที่  " << file << "  เรียบร้อยแล้ว (" << doc.pages.size() << " หน้า)\n";
    return true;
#else
    (void)file;
    throw Error(ErrorKind::Invalid, "โปรแกรมชุดนี้สร้างไว้โดยไม่มีส่วนพิมพ์รายงาน จึงบันทึกเป็น PDF ไม่ได้");
#endif
}

int run_report(const Args& args) {
    const Command& cmd = find_command("report");
    if (args.empty()) return usage_error(cmd, "which report?");
    // The creditor form has options of its own.
    if (args[0] == "creditor") return run_report_creditor(Args(args.begin() + 1, args.end()));
    for (const Kind& k : kKinds) {
        if (args[0] != k.name) continue;
        Options o;
        std::string bad = parse(Args(args.begin() + 1, args.end()), o);
        if (!bad.empty()) return usage_error(cmd, bad);
        return k.run(o);
    }
    return usage_error(cmd, "unknown report " + args[0]);
}

}  // namespace kelvara::cli
