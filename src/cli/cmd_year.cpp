// kelvara-cli year: the year's end from the month backups of a calendar year: the totals, the
// withholding-tax certificates, the annual listing (ภ.ง.ด.1ก) and one person's year.
#include <iostream>
#include <optional>
#include <string>

#include "base/money.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/year_end.h"

namespace kelvara::cli {

namespace {

struct Options {
    std::string year;
    std::optional<std::string> certificates, listing, person, unit, pdf;
};

// "" when the arguments are a valid form, else what is wrong.
std::string parse(const Args& args, Options& o) {
    if (args.empty() || args[0].starts_with("--")) return "give the year YYYY (Buddhist era) first";
    o.year = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::optional<std::string>* slot = nullptr;
        if (args[i] == "--certificates") slot = &o.certificates;
        if (args[i] == "--listing") slot = &o.listing;
        if (args[i] == "--person") slot = &o.person;
        if (args[i] == "--unit") slot = &o.unit;
        if (args[i] == "--pdf") slot = &o.pdf;
        if (!slot) return "unknown argument " + args[i];
        if (slot->has_value()) return args[i] + " given twice";
        if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
            return args[i] + " needs a value";
        *slot = args[++i];
    }
    if (o.certificates && (o.listing || o.pdf)) return "--certificates takes no --listing or --pdf";
    if (o.certificates && o.person && o.unit) return "give --person or --unit, not both";
    if (o.listing && (o.person || o.unit || o.pdf)) return "--listing takes no other option";
    if (o.unit && !o.certificates) return "--unit goes with --certificates";
    if (o.pdf && !o.person) return "--pdf goes with --person PCODE";
    return {};
}

bool ends_with_pdf(const std::string& file) {
    return file.size() >= 4 && (file.ends_with(".pdf") || file.ends_with(".PDF"));
}

void print_persons(const screens::YearEnd& screen) {
    const yearend::YearTotals& t = *screen.totals();
    std::cout << "pcode,id_number,months,income,tax\n";
    for (const yearend::PersonYear& p : t.persons)
        std::cout << p.pcode << "," << p.id_number << "," << p.months() << ","
                  << money::format_plain(p.income_total) << "," << money::format_plain(p.tax_total)
                  << "\n";
    std::cout << "total,," << t.read.size() << "," << money::format_plain(t.income_total) << ","
              << money::format_plain(t.tax_total) << "\n";
}

void print_person(const screens::YearEnd& screen) {
    const reports::Rows rows = screen.person_rows();
    std::cout << "item";
    for (std::size_t f = 3; f < rows.fields.size(); ++f) std::cout << "," << rows.fields[f];
    std::cout << "\n";
    for (const std::vector<reports::Value>& row : rows.rows) {
        const std::string* item = std::get_if<std::string>(&row[1]);
        // The one line without an item is the taxable income the choice counts.
        std::cout << (item && !item->empty() ? *item : std::string("income"));
        for (std::size_t f = 3; f < row.size(); ++f) {
            std::cout << ",";
            if (const money::Satang* v = std::get_if<money::Satang>(&row[f]))
                std::cout << money::format_plain(*v);
        }
        std::cout << "\n";
    }
}

}  // namespace

int run_year(const Args& args) {
    const Command& me = find_command("year");
    Options o;
    if (const std::string bad = parse(args, o); !bad.empty()) return usage_error(me, bad);
    if (o.certificates && !ends_with_pdf(*o.certificates))
        return usage_error(me, "the certificates are written to a .pdf file");

    screens::ScriptedDialogs dialogs;
    screens::YearEnd screen(dialogs);
    screen.set_year(o.year);
    auto say = [&] {
        for (const std::string& text : dialogs.texts()) std::cerr << text << "\n";
    };
    bool done = false;
    if (o.person && !o.certificates) {
        // A person's year: "แสดง", then "พิมพ์" to the PDF file.
        screen.set_person(*o.person);
        done = screen.show_person();
        if (done && o.pdf) {
            screen.print_person(screens::ReportOutput::Screen);
            done = write_shown_report(dialogs, *o.pdf);
        } else if (done) {
            print_person(screen);
        }
        say();
        return done ? 0 : 1;
    }
    done = screen.total();
    if (done && o.certificates) {
        using Kind = yearend::Selection::Kind;
        screen.set_selection(o.person ? Kind::Person
                             : o.unit ? Kind::Unit
                                      : Kind::All,
                             o.person ? *o.person : o.unit.value_or(""));
        screen.print_certificates(screens::ReportOutput::Screen);
        done = write_shown_report(dialogs, *o.certificates);
    } else if (done && o.listing) {
        if (ends_with_pdf(*o.listing)) {
            screen.print_listing(screens::ReportOutput::Screen);
            done = write_shown_report(dialogs, *o.listing);
        } else {
            done = screen.save_listing(paths::path_of_utf8(*o.listing));
        }
    } else if (done) {
        print_persons(screen);
    }
    say();
    return done ? 0 : 1;
}

}  // namespace kelvara::cli
