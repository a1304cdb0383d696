// The bank screen's matching of ledger accounts to branches, on 100,000 persons and 1,000 branch
// rows: BM_match_accounts is the matching alone (accounts in memory), BM_bank_open the whole
// opening step against the disk (both tables read, every ledger row's bcode and every branch's
// total written, in one FileScope). Every ledger row's bcode is blanked before each run, so each
// run writes the ledger.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/bank.h"
#include "base/clock.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

struct Rng {
    std::uint64_t s;
    std::uint64_t next(std::uint64_t n) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return s % n;
    }
};

// 1,000 branches: nine in ten with a three-digit prefix, the others six digits (savings bank
// branches, whose three-digit beginnings are also rows).
std::vector<admin::Branch> branches(std::size_t n) {
    std::vector<admin::Branch> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::string code = std::to_string(1000 + i % 1000).substr(1);
        std::string prefix = i % 10 == 9 ? std::to_string(100000 + (i * 7919) % 900000)
                                         : std::to_string(100 + (i * 37) % 900);
        out.push_back({prefix, code});
    }
    return out;
}

std::vector<std::string> accounts(std::size_t n) {
    Rng rng{12345};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::string a = std::to_string(1000000000 + rng.next(9000000000ULL));
        if (i % 5 == 0) a += "12";  // twelve-digit savings bank accounts
        out.push_back(a);
    }
    return out;
}

void BM_match_accounts(benchmark::State& state) {
    const std::vector<admin::Branch> b = branches(static_cast<std::size_t>(state.range(1)));
    const std::vector<std::string> a = accounts(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string_view> views(a.begin(), a.end());
    for (auto _ : state) benchmark::DoNotOptimize(admin::match_accounts(b, views));
    state.counters["persons"] = static_cast<double>(a.size());
    state.counters["branches"] = static_cast<double>(b.size());
}
BENCHMARK(BM_match_accounts)->Args({100000, 1000})->Unit(benchmark::kMillisecond);

void prepare_root(std::size_t persons, std::size_t branch_rows) {
    const stdfs::path root = bench_dir() / "banks";
    first_run_root(root);

    Table bank = store::open_table("bank");
    for (RowId r : bank.rows()) bank.delete_row(r);
    for (const admin::Branch& br : branches(branch_rows)) {
        RowId r = bank.append_blank();
        bank.set_text(r, "bcode", br.bcode);
        bank.set_text(r, "bank", br.prefix);
        bank.set_text(r, "btype", "KTB");
    }
    bank.save();
    bank.pack();
    Table ledger = store::open_table("BSala");
    const std::size_t pcode = ledger.field("pcode"), bankid = ledger.field("bankid"),
                      balance = ledger.field("balance");
    std::size_t i = 0;
    for (const std::string& a : accounts(persons)) {
        RowId r = ledger.append_blank();
        ledger.set_text(r, pcode, std::to_string(3100000000000ULL + i++));
        ledger.set_text(r, bankid, a);
        ledger.set_money(r, balance, 1500000 + static_cast<std::int64_t>(i % 1000));
    }
    ledger.save();
    Table::close_all();
}

void BM_bank_open(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)),
                 static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Table ledger = store::open_table("BSala");
            const std::size_t code = ledger.field("bcode");
            for (RowId r : ledger.rows()) ledger.set_text(r, code, "");
            ledger.save();
            Table::close_all();
        }
        state.ResumeTiming();
        admin::prepare_banks();
    }
    state.counters["persons"] = static_cast<double>(state.range(0));
    state.counters["branches"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_bank_open)->Args({100000, 1000})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
