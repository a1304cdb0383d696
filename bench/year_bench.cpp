// The year's end of a large office: twelve month backups of 100,000 persons (2569) totalled, and
// the totals with every person's withholding-tax certificate laid out and written as one PDF file
// (a page per person). Counters: pages and the file's size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/paths.h"
#include "bench_dir.h"
#include "first_run_root.h"
#include "ledger_data.h"
#include "reportpaint/painter.h"
#include "store/store.h"
#include "table/table.h"
#include "yearend/documents.h"
#include "yearend/year_totals.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

constexpr int kYear = 2569;

// A first-run root with the backups Bala6901..Bala6912 of `n` persons, each month's amounts a
// little different.
void prepare_root(std::size_t n) {
    static std::size_t made = 0;
    const stdfs::path root = bench_dir() / ("year-" + std::to_string(n));
    if (made == n) {
        paths::set_root(root);
        return;
    }
    first_run_root(root);
    const std::vector<LedgerRow> rows = ledger_rows(n);
    table::Layout layout = ledger_layout();
    layout.push_back(table::Field::C("scode", 3));
    for (int m = 1; m <= 12; ++m) {
        const std::string yymm = "69" + std::string(m < 10 ? "0" : "") + std::to_string(m);
        store::ensure_month_backup_folder(yymm);
        Table t = Table::create(store::ledger_backup_file(yymm), layout);
        const std::size_t pcode = t.field("pcode"), name = t.field("name"),
                          scode = t.field("scode");
        std::vector<std::size_t> d, p;
        for (int k = 1; k <= 7; ++k) d.push_back(t.field("d0" + std::to_string(k)));
        for (int k = 1; k <= 4; ++k) p.push_back(t.field("p0" + std::to_string(k)));
        for (std::size_t i = 0; i < n; ++i) {
            const LedgerRow& lr = rows[i];
            const RowId r = t.append_blank();
            t.set_text(r, pcode, lr.pcode);
            t.set_text(r, name, lr.name);
            t.set_text(r, scode, i % 2 ? "101" : "201");
            for (std::size_t k = 0; k < 7; ++k)
                t.set_money(r, d[k], lr.d[k] + (k == 0 ? m * 100 : 0));
            for (std::size_t k = 0; k < 4; ++k) t.set_money(r, p[k], lr.p[k]);
        }
        t.save();
        Table::close_all();
    }
    made = n;
}

void BM_year_totals(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(yearend::year_totals(kYear, {}));
    Table::close_all();
}

void BM_year_certificates_pdf(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    reportpaint::ensure_gui();
    const stdfs::path pdf = bench_dir() / "year50.pdf";
    std::size_t pages = 0;
    for (auto _ : state) {
        const yearend::YearTotals totals = yearend::year_totals(kYear, {});
        const reports::Report report =
            yearend::certificates_report(totals, yearend::read_payer(), {});
        const reports::Document doc = reportpaint::lay_out(report);
        reportpaint::write_pdf(doc, pdf);
        pages = doc.pages.size();
    }
    Table::close_all();
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_MB"] = static_cast<double>(stdfs::file_size(pdf)) / 1e6;
}

// The same up to the pages laid out, without the PDF file.
void BM_year_certificates_layout(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    reportpaint::ensure_gui();
    for (auto _ : state) {
        const yearend::YearTotals totals = yearend::year_totals(kYear, {});
        benchmark::DoNotOptimize(
            reportpaint::lay_out(yearend::certificates_report(totals, yearend::read_payer(), {})));
    }
    Table::close_all();
}

BENCHMARK(BM_year_totals)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_year_certificates_layout)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_year_certificates_pdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
