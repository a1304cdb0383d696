// The income-expense summary of a large month: the summary rows read from a ledger of 100,000
// persons (the screen's "พิมพ์ข้อมูล" up to the report), and the report pbabb1 of them laid out into
// pages with the Qt font measure and written as a PDF file. The pages' count is reported as a
// counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "ledger/ledger.h"
#include "ledger_data.h"
#include "reportpaint/painter.h"
#include "reportpaint/pdf_file.h"
#include "screens/dialogs.h"
#include "screens/income_expense_summary.h"
#include "screens/session.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

// A first-run root whose ledger holds `n` persons with their totals and names, and the catalogue
// with the items' totals.
void prepare_root(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second);
        return;
    }
    stdfs::path root = bench_dir() / ("report-" + std::to_string(n));
    first_run_root(root);
    ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    std::vector<LedgerRow> rows = ledger_rows(n);
    {
        Table ledger = store::open_table("BSala");
        Table bdesc = store::open_table("BDesc");
        const std::size_t pcode = ledger.field("pcode"), name = ledger.field("name"),
                          scode = ledger.field("scode"), bankid = ledger.field("bankid");
        std::vector<std::size_t> d, p;
        for (int k = 1; k <= 7; ++k) d.push_back(ledger.field("d0" + std::to_string(k)));
        for (int k = 1; k <= 4; ++k) p.push_back(ledger.field("p0" + std::to_string(k)));
        const char* units[] = {"101", "201"};
        for (std::size_t i = 0; i < n; ++i) {
            const LedgerRow& lr = rows[i];
            RowId r = ledger.append_blank();
            ledger.set_text(r, pcode, lr.pcode);
            ledger.set_text(r, name, lr.name);
            ledger.set_text(r, scode, units[i % 2]);
            ledger.set_text(r, bankid, lr.bankid);
            for (std::size_t k = 0; k < 7; ++k) ledger.set_money(r, d[k], lr.d[k]);
            for (std::size_t k = 0; k < 4; ++k) ledger.set_money(r, p[k], lr.p[k]);
        }
        ledger::recompute_person_totals(ledger, bdesc);
        ledger::recompute_item_totals(ledger, bdesc);
    }
    Table::close_all();
    made[n] = root;
}

// The report as the screen hands it over: every column "เลือกทั้งหมด" selects, all units.
reports::Report summary_report() {
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    screens::IncomeExpenseSummary screen(dialogs, session);
    screen.open();
    screen.set_output(screens::IncomeExpenseSummary::Output::Screen);
    screen.set_select_all(true);
    screen.print_data();
    screen.close();
    Table::close_all();
    if (dialogs.reports.empty()) throw std::runtime_error("no report");
    return dialogs.reports.back().report;
}

void BM_summary_rows(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(summary_report());
}

void BM_summary_layout_pdf(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    reportpaint::ensure_gui();
    const reports::Report report = summary_report();
    const stdfs::path pdf = bench_dir() / "summary.pdf";
    std::size_t pages = 0;
    for (auto _ : state) {
        reports::Document doc = reportpaint::lay_out(report);
        reportpaint::write_pdf(doc, pdf);
        pages = doc.pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_MB"] = static_cast<double>(stdfs::file_size(pdf)) / 1e6;
}

void BM_summary_layout_only(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    reportpaint::ensure_gui();
    const reports::Report report = summary_report();
    for (auto _ : state) benchmark::DoNotOptimize(reportpaint::lay_out(report));
}

BENCHMARK(BM_summary_rows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_summary_layout_only)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_summary_layout_pdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
