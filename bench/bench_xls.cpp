// Workbooks: the writer builds and saves a sheet of six columns (citizen number, Thai name, bank
// account as text; debit, credit and balance as amounts with two decimals) under a row of
// headings; our reader reads it back (every cell, texts in CP874) beside FreeXL reading the same
// file (every cell, texts in UTF-8 as it gives them), and reads crafted files (a claimed size of
// 285 million rows, two cells at the far corners, a FAT chain that loops) to a reading or a
// refusal, with the process's peak memory as a counter.
#include <benchmark/benchmark.h>
#include <freexl.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "bench_dir.h"
#include "ledger_data.h"
#include "sheet/xls_reader.h"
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

namespace kelvara::bench {
namespace {

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const stdfs::path& workbook_of(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    auto it = made.find(n);
    if (it == made.end()) {
        const stdfs::path path = bench_dir() / ("read_" + std::to_string(n) + ".xls");
        write_workbook(path, ledger_rows(n));
        it = made.emplace(n, path).first;
    }
    return it->second;
}

void BM_xls_read_ours(benchmark::State& state) {
    const stdfs::path& path = workbook_of(static_cast<std::size_t>(state.range(0)));
    std::size_t cells = 0;
    for (auto _ : state) {
        std::vector<sheet::Row> rows = sheet::read_first_sheet(path);
        cells = rows.size() * (rows.empty() ? 0 : rows[0].size());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["cells"] = static_cast<double>(cells);
}

void BM_xls_read_freexl(benchmark::State& state) {
    const stdfs::path& path = workbook_of(static_cast<std::size_t>(state.range(0)));
    std::size_t cells = 0;
    for (auto _ : state) {
        const void* h = nullptr;
        if (freexl_open(path.string().c_str(), &h) != FREEXL_OK) state.SkipWithError("freexl_open");
        freexl_select_active_worksheet(h, 0);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        std::vector<std::vector<std::string>> out(rows, std::vector<std::string>(cols));
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                    out[r][c] = v.value.text_value;
                else
                    out[r][c] = std::to_string(v.value.double_value);
            }
        freexl_close(h);
        cells = std::size_t{rows} * cols;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = static_cast<double>(cells);
}

// Crafted files, made from one of our small workbooks.
stdfs::path crafted(int kind) {
    sheet::XlsWriter w("a");
    w.set_text(0, 0, "x");
    w.set_number(1, 1, 12.5);
    if (kind == 1) w.set_text(sheet::max_row, sheet::max_col, "y");
    std::string f = w.build();
    auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[at + i]);
        return v;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    if (kind == 0) put32(f.find(std::string("\x00\x02\x0e\x00", 4), 512) + 8, 285215744);
    if (kind == 2) put32((get32(0x4C) + 1) * 512, 0);  // the stream's first sector loops
    const stdfs::path path = bench_dir() / ("crafted_" + std::to_string(kind) + ".xls");
    std::ofstream(path, std::ios::binary) << f;
    return path;
}

void BM_xls_read_crafted(benchmark::State& state) {
    const stdfs::path path = crafted(static_cast<int>(state.range(0)));
    bool refused = false;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(sheet::read_first_sheet(path).size());
        } catch (const Error&) {
            refused = true;
        }
    }
    state.counters["refused"] = refused;
    state.counters["peak_rss_mb"] = peak_rss_mb();
}

BENCHMARK(BM_xls_read_ours)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_xls_read_freexl)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// 0: DIMENSIONS claiming 285,215,744 rows; 1: cells at the far corners; 2: a FAT loop.
BENCHMARK(BM_xls_read_crafted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
