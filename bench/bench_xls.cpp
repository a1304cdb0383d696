// The workbook writer: a sheet of six columns (citizen number, Thai name, bank account as text;
// debit, credit and balance as amounts with two decimals) under a row of headings, built and saved.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "bench_dir.h"
#include "ledger_data.h"
#include "sheet/xls_writer.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;

void write_workbook(const stdfs::path& path, const std::vector<LedgerRow>& rows) {
    static const std::vector<std::string> headings = {
        cp874::tis("เลขประจำตัว"), cp874::tis("ชื่อ - สกุล"), cp874::tis("เลขที่บัญชี"),
        cp874::tis("รายรับ"),      cp874::tis("รายจ่าย"),   cp874::tis("คงเหลือ")};
    sheet::XlsWriter w(cp874::tis("บำนาญ"));
    for (std::uint32_t c = 0; c < headings.size(); ++c) w.set_text(0, c, headings[c]);
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const LedgerRow& r = rows[i];
        w.set_text(i + 1, 0, r.pcode);
        w.set_text(i + 1, 1, r.name);
        w.set_text(i + 1, 2, r.bankid);
        w.set_scaled(i + 1, 3, r.debit, 2);
        w.set_scaled(i + 1, 4, r.credit, 2);
        w.set_scaled(i + 1, 5, r.balance, 2);
    }
    w.save(path);
}

void BM_xls_write(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<LedgerRow> rows = ledger_rows(n);
    const stdfs::path path = bench_dir() / ("sheet_" + std::to_string(n) + ".xls");
    for (auto _ : state) write_workbook(path, rows);
    state.counters["file_bytes"] = static_cast<double>(stdfs::file_size(path));
}

BENCHMARK(BM_xls_write)
    ->Arg(5000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
