// Backup and restore of a data folder of 100,000 persons (ledger, person register, the eleven item
// tables and a year of month backups), against Info-ZIP's zip and unzip on the same files. Our
// backup writes both archives at zlib's default level on several threads and reads every entry
// back before it counts; `zip -6` is the time to hold it to, `zip -9` the size (alone and with -T,
// zip's own test of the archive it wrote).
// Our restore checks every entry into a folder of its own, then moves the files into place under
// the file scope; `unzip -o` extracts straight over the files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "backup/backup.h"
#include "base/clock.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "ledger_data.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

constexpr std::size_t kPersons = 100000;

stdfs::path root_dir() { return bench_dir() / "backup-100000"; }
stdfs::path out_dir() { return bench_dir() / "backup-out"; }

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    const stdfs::path root = root_dir();
    first_run_root(root, Date{2026, 12, 20});
    const std::vector<LedgerRow> rows = ledger_rows(kPersons);
    {
        Table ledger = store::open_table("BSala");
        const std::size_t pcode = ledger.field("pcode"), name = ledger.field("name"),
                          title = ledger.field("title"), fname = ledger.field("fname"),
                          lname = ledger.field("lname"), bankid = ledger.field("bankid"),
                          d01 = ledger.field("d01"), p01 = ledger.field("p01");
        Table persons = store::open_table("SalaCode");
        const std::size_t sp = persons.field("pcode"), st = persons.field("title"),
                          sf = persons.field("fname"), sl = persons.field("lname");
        for (const LedgerRow& lr : rows) {
            RowId r = ledger.append_blank();
            ledger.set_text(r, pcode, lr.pcode);
            ledger.set_text(r, name, lr.name);
            ledger.set_text(r, title, lr.title);
            ledger.set_text(r, fname, lr.fname);
            ledger.set_text(r, lname, lr.lname);
            ledger.set_text(r, bankid, lr.bankid);
            for (std::size_t k = 0; k < 7; ++k) ledger.set_money(r, d01 + k, lr.d[k]);
            for (std::size_t k = 0; k < 4; ++k) ledger.set_money(r, p01 + k, lr.p[k]);
            RowId s = persons.append_blank();
            persons.set_text(s, sp, lr.pcode);
            persons.set_text(s, st, lr.title);
            persons.set_text(s, sf, lr.fname);
            persons.set_text(s, sl, lr.lname);
        }
        ledger.save();
        persons.save();
    }
    const char* items[] = {"D01", "D02", "D03", "D04", "D05", "D06",
                           "D07", "P01", "P02", "P03", "P04"};
    for (std::size_t k = 0; k < 11; ++k) {
        Table item = store::open_table(items[k]);
        const std::size_t pcode = item.field("pcode"), money = item.field("money"),
                          full = item.field("mon_full"), name = item.field("name");
        for (const LedgerRow& lr : rows) {
            const std::int64_t v = k < 7 ? lr.d[k] : lr.p[k - 7];
            if (v == 0) continue;
            RowId r = item.append_blank();
            item.set_text(r, pcode, lr.pcode);
            item.set_text(r, name, lr.name);
            item.set_money(r, money, v);
            item.set_money(r, full, v);
        }
        item.save();
    }
    Table::close_all();
    // A year of month backups.
    const stdfs::path back = store::ensure_month_backup_folder("6912");
    for (int m = 1; m <= 12; ++m) {
        const std::string yymm = "69" + std::string(m < 10 ? "0" : "") + std::to_string(m);
        stdfs::copy_file(store::table_file("BSala"), back / ("Bala" + yymm + ".dbf"));
        stdfs::copy_file(store::table_file("BDesc"), back / ("Besc" + yymm + ".dbf"));
    }
    stdfs::create_directories(out_dir());
}

std::uint64_t folder_bytes(const stdfs::path& dir) {
    std::uint64_t n = 0;
    for (const auto& e : stdfs::directory_iterator(dir))
        if (e.path().extension() == ".dbf") n += e.file_size();
    return n;
}

void set_counters(benchmark::State& state, const stdfs::path& bb, const stdfs::path& bd) {
    state.counters["data_MB"] = double(folder_bytes(root_dir() / "Salary" / "Bdat") +
                                       folder_bytes(root_dir() / "Salary" / "BackB69")) /
                                1e6;
    state.counters["archives_MB"] = double(stdfs::file_size(bb) + stdfs::file_size(bd)) / 1e6;
}

int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

std::string q(const stdfs::path& p) { return "'" + p.string() + "'"; }

void BM_backup(benchmark::State& state) {
    prepare();
    backup::BackupResult r;
    for (auto _ : state) r = backup::make_backup(out_dir(), "6912");
    set_counters(state, r.bb, r.bd);
}

void zip_both(benchmark::State& state, const char* options) {
    prepare();
    const stdfs::path bb = out_dir() / "zip-BB.ZIP", bd = out_dir() / "zip-BD.ZIP";
    for (auto _ : state) {
        stdfs::remove(bb);
        stdfs::remove(bd);
        if (sh("cd " + q(root_dir()) + " && zip -q " + options + " " + q(bb) +
               " Salary/BackB69/*.dbf && zip -q " + options + " " + q(bd) + " Salary/Bdat/*.dbf") !=
            0)
            state.SkipWithError("zip failed");
    }
    set_counters(state, bb, bd);
}
void BM_zip_9(benchmark::State& state) { zip_both(state, "-9"); }
void BM_zip_9_test(benchmark::State& state) { zip_both(state, "-9 -T"); }
void BM_zip_6(benchmark::State& state) { zip_both(state, "-6"); }

void BM_restore(benchmark::State& state) {
    prepare();
    const stdfs::path bd = backup::make_backup(out_dir(), "6912").bd;
    for (auto _ : state) backup::restore(bd);
}

void BM_unzip(benchmark::State& state) {
    prepare();
    const stdfs::path bd = backup::make_backup(out_dir(), "6912").bd;
    for (auto _ : state)
        if (sh("unzip -q -o " + q(bd) + " -d " + q(root_dir())) != 0)
            state.SkipWithError("unzip failed");
}

BENCHMARK(BM_backup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zip_9)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zip_9_test)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zip_6)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_restore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unzip)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
