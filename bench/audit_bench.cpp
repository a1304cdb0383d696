// One amount saved for one person (the per-person save of the ledger: the ledger, the item table
// and one record of the audit trail) with an audit trail of 100,000 and 1,000,000 records already
// there. `in_place` 1 is the append where the trail lies, under the journal; 0 is the append by a
// copy of the whole trail (the way a trail that the operation keeps whole is appended to, and the
// way every append went before), made here by keeping the trail whole around the save. Counted:
// the bytes the process wrote (write and pwrite calls, /proc/self/io) per save.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "first_run_root.h"
#include "ledger/ledger.h"
#include "ledger/persons.h"
#include "safety/audit.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::Table;

const char* const kPerson = "3100100000011";

// The bytes this process has written so far (0 where the system does not say).
std::uint64_t bytes_written() {
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// A first-run root with one person in the ledger and an audit trail of `records` records.
void prepare_root(std::size_t records) {
    static std::map<std::size_t, stdfs::path> made;
    if (auto it = made.find(records); it != made.end()) {
        paths::set_root(it->second);
        return;
    }
    const stdfs::path dir = bench_dir() / ("audit-" + std::to_string(records));
    first_run_root(dir);
    ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    {
        Table ledger = store::open_table("BSala");
        const table::RowId r = ledger.append_blank();
        ledger.set_text(r, "pcode", kPerson);
        ledger.save();
    }
    constexpr std::size_t kBatch = 100000;
    store::FileScope scope;
    for (std::size_t done = 0; done < records; done += kBatch) {
        std::vector<safety::audit::Change> changes;
        for (std::size_t i = done; i < records && i < done + kBatch; ++i)
            changes.push_back({"นำเข้าทะเบียนจ่าย", "BSala", std::to_string(3100100000000 + i), "P03",
                               "0.00", "500.00"});
        safety::audit::append(scope, changes);
    }
    scope.commit();
    Table::close_all();
    made[records] = dir;
}

void BM_amount_saved(benchmark::State& state) {
    const std::size_t records = static_cast<std::size_t>(state.range(0));
    const bool in_place = state.range(1) != 0;
    prepare_root(records);
    const std::vector<stdfs::path> trail = safety::audit::trail_files();
    static money::Satang amount = 10000;  // a new amount at every save, across the runs
    std::uint64_t written = 0;
    for (auto _ : state) {
        const std::uint64_t at = bytes_written();
        {
            std::optional<store::FileScope> whole;
            if (!in_place) {
                whole.emplace();
                for (const stdfs::path& f : trail) {
                    whole->leave_out_of_undo(f);
                    if (stdfs::exists(f)) whole->keep_table(f);
                }
            }
            Table ledger = store::open_table("BSala");
            if (ledger::set_person_amounts(ledger, 0, {"001", "x", "y", "x  y"}, {{"P04", amount}})
                    .empty())
                state.SkipWithError("nothing saved");
            ledger.close();
            if (whole) whole->commit();
        }
        written += bytes_written() - at;
        amount += 100;
    }
    std::error_code ec;
    std::uintmax_t trail_bytes = 0;
    for (const stdfs::path& f : trail)
        if (const std::uintmax_t n = stdfs::file_size(f, ec); !ec) trail_bytes += n;
    state.counters["trail_MB"] = static_cast<double>(trail_bytes) / 1e6;
    state.counters["bytes_written"] =
        static_cast<double>(written) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_amount_saved)
    ->ArgNames({"records", "in_place"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
