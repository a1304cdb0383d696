// The payment register against the disk: the import into the month (person register, ledger, the
// eleven item tables, the error workbook) of a TmpFox of 5,000 and 50,000 persons, every person new
// and the ledger replaced; the export of the register workbooks; and the two readings (receive and
// check) of a text register and of a workbook register of the same sizes. Each iteration starts
// from the same files: the data folder is put back (untimed) before the import runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/money.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "register/distribution.h"
#include "register/reading.h"
#include "safety/audit.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

std::string pcode_of(std::size_t k) {
    std::string s = std::to_string(k + 1);
    return "11" + std::string(11 - s.size(), '0') + s;
}

// A first-run root for `n` persons, a copy of its fresh data folder, and a TmpFox of `n` persons
// (every tenth one incomplete, one in three with D02).
stdfs::path prepare_root(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second);
        return it->second;
    }
    stdfs::path root = bench_dir() / ("register-" + std::to_string(n));
    first_run_root(root);
    stdfs::copy(store::data_folder(), root / "Bdat.fresh", stdfs::copy_options::recursive);

    Table fox = Table::create(store::working_file("TmpFox.dbf"), store::tmpfox_layout());
    const std::string fname = cp874::tis("สมชาย"), lname = cp874::tis("ใจดีมีสุข");
    for (std::size_t k = 0; k < n; ++k) {
        RowId r = fox.append_blank();
        fox.set_text(r, "pcode", pcode_of(k));
        fox.set_text(r, "person_id", pcode_of(k));
        fox.set_text(r, "title", "003");
        fox.set_text(r, "fname", fname);
        fox.set_text(r, "lname", lname);
        fox.set_text(r, "name", cp874::tis("นาย") + fname + "  " + lname);
        fox.set_text(r, "bcode", "006");
        fox.set_text(r, "bankid", "1234567890");
        std::string seq = std::to_string(k + 1);
        fox.set_text(r, "seq_id", std::string(5 - std::min<std::size_t>(5, seq.size()), '0') + seq);
        const std::int64_t d01 = 1500000 + static_cast<std::int64_t>(k % 1000);
        const std::int64_t d02 = k % 3 == 0 ? 25000 : 0;
        const std::int64_t p01 = 30000, p02 = k % 2 ? 100000 : 0;
        fox.set_money(r, "d01", d01);
        fox.set_money(r, "d02", d02);
        fox.set_money(r, "p01", p01);
        fox.set_money(r, "p02", p02);
        fox.set_money(r, "debit", d01 + d02);
        fox.set_money(r, "credit", p01 + p02);
        fox.set_money(r, "balance", d01 + d02 - p01 - p02 + (k % 10 == 0 ? 100 : 0));
    }
    fox.save();
    fox.close();
    made.emplace(n, root);
    return root;
}

void restore_data_folder(const stdfs::path& root) {
    Table::close_all();
    stdfs::remove_all(store::data_folder());
    stdfs::copy(root / "Bdat.fresh", store::data_folder(), stdfs::copy_options::recursive);
}

// The bytes of the audit trail's tables.
std::uintmax_t trail_size() {
    std::uintmax_t out = 0;
    for (const stdfs::path& f : safety::audit::trail_files()) {
        std::error_code ec;
        const std::uintmax_t n = stdfs::file_size(f, ec);
        if (!ec) out += n;
    }
    return out;
}

void BM_register_import(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const stdfs::path root = prepare_root(n);
    std::uintmax_t trail_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore_data_folder(root);
        Table fox = Table::open(store::working_file("TmpFox.dbf"));
        const std::uintmax_t trail_before = trail_size();
        state.ResumeTiming();
        registers::ImportResult r = registers::import_register(fox, "1", true, "6903");
        if (!r.ok || r.added_to_ledger != n) state.SkipWithError(r.message.c_str());
        fox.close();
        trail_bytes += trail_size() - trail_before;
    }
    // What the audit trail grew by, per person imported.
    state.counters["trail_B_per_person"] =
        static_cast<double>(trail_bytes) / static_cast<double>(state.iterations() * n);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["per_person"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_register_export(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    prepare_root(n);
    Table::close_all();
    Table fox = Table::open(store::working_file("TmpFox.dbf"));
    for (auto _ : state) {
        registers::ExportResult r = registers::export_register(fox, "6903");
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    fox.close();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["per_person"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A text register of `n` persons, one line each, as the single-line reading expects; with
// `print`, as the website prints it: a heading line and the totals row, which the reading checks
// the persons against.
stdfs::path text_register(std::size_t n, bool print = false) {
    const stdfs::path file =
        bench_dir() / ("register-" + std::to_string(n) + (print ? "-print" : "") + ".txt");
    if (stdfs::exists(file)) return file;
    std::ofstream out(file, std::ios::binary);
    const std::string name = cp874::tis("นายสมชาย  ใจดีมีสุข");
    if (print) out << "PNSR" << cp874::tis("   ทะเบียนจ่ายตรง") << "\r\n";
    for (std::size_t k = 0; k < n; ++k)
        out << k + 1 << ' ' << pcode_of(k) << ' ' << name << " 006-1234567890 15000.00 250.00 "
            << "0.00 0.00 0.00 0.00 0.00 300.00 1000.00 0.00 13950.00 0.00\r\n";
    if (print) {
        auto total = [&](const char* each) {
            return money::format(money::parse(each).value_or(0) * static_cast<money::Satang>(n));
        };
        out << cp874::tis("รวม ") << n << cp874::tis(" ราย");
        for (const char* each : {"15000.00", "250.00", "0", "0", "0", "0", "0", "300.00", "1000.00",
                                 "0", "13950.00", "0"})
            out << "  " << total(each);
        out << "\r\n";
    }
    return file;
}

// A workbook register of `n` persons: columns A..AE as the register's workbook has them.
stdfs::path workbook_register(std::size_t n) {
    const stdfs::path file = bench_dir() / ("register-" + std::to_string(n) + ".xls");
    if (stdfs::exists(file)) return file;
    sheet::XlsWriter w("Sheet1");
    const std::string given = cp874::tis("นายสมชาย"), surname = cp874::tis("ใจดีมีสุข");
    for (std::size_t k = 0; k < n; ++k) {
        const auto row = static_cast<std::uint32_t>(k + 1);
        w.set_number(row, 0, static_cast<double>(k + 1));
        w.set_text(row, 1, pcode_of(k));
        w.set_text(row, 2, given);
        w.set_text(row, 3, surname);
        w.set_text(row, 6, "006-1234567890");
        w.set_scaled(row, 8, 1500000, 2);   // d01a
        w.set_scaled(row, 10, 25000, 2);    // d02a
        w.set_scaled(row, 23, 30000, 2);    // p01a
        w.set_scaled(row, 25, 100000, 2);   // p02a
        w.set_scaled(row, 29, 1395000, 2);  // bala
        w.set_scaled(row, 30, 0, 2);        // balb, the 31st column
    }
    w.save(file);
    return file;
}

void run_reading(benchmark::State& state, bool text, bool print = false) {
    const auto n = static_cast<std::size_t>(state.range(0));
    prepare_root(n);
    const stdfs::path file = text ? text_register(n, print) : workbook_register(n);
    // The reading writes TmpFox anew; the import benchmarks keep theirs.
    const stdfs::path fox = store::working_file("TmpFox.dbf");
    const stdfs::path kept = bench_dir() / ("TmpFox-" + std::to_string(n) + ".kept");
    Table::close_all();
    stdfs::copy_file(fox, kept, stdfs::copy_options::overwrite_existing);
    for (auto _ : state) {
        state.PauseTiming();
        Table::close_all();
        state.ResumeTiming();
        Table tmpexcel = text ? registers::receive_text(file) : registers::receive_workbook(file);
        registers::CheckResult c = registers::check(tmpexcel);
        if (c.tmpfox.rows().size() != n) state.SkipWithError("the reading lost persons");
        c.tmpfox.close();
        tmpexcel.close();
    }
    Table::close_all();
    stdfs::copy_file(kept, fox, stdfs::copy_options::overwrite_existing);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["per_person"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_register_read_text(benchmark::State& state) { run_reading(state, true); }
// The same with the heading and the totals row: the persons are read once more for the check.
void BM_register_read_text_print(benchmark::State& state) { run_reading(state, true, true); }
void BM_register_read_workbook(benchmark::State& state) { run_reading(state, false); }

BENCHMARK(BM_register_import)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_register_export)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_register_read_text)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_register_read_text_print)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_register_read_workbook)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
