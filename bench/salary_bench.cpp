// The salary editing screen against the disk: opening (layout rebuild, item totals, catalogue in
// code order), "คำนวณทุกรายการ" (eleven deduction items posted, month spreadsheets) and closing
// (every closing step, both month backups), on ledgers of 5,000 and 100,000 persons with twelve
// deduction items. BM_salary_plain_write writes the bytes a close writes - one file of the same
// size per file the close writes - with write and fdatasync, as the floor a close is measured
// against.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "ledger/ledger.h"
#include "ledger_data.h"
#include "screens/dialogs.h"
#include "screens/salary_editing.h"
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

constexpr int kDeductions = 12;

std::string code(char side, int k) {
    return std::string(1, side) + (k < 10 ? "0" : "") + std::to_string(k);
}

// A first-run root with `n` persons in the ledger, twelve deduction items P01..P12, and an item
// table per deduction item with one row per person who has that deduction.
stdfs::path prepare_root(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second);
        return it->second;
    }
    stdfs::path root = bench_dir() / ("salary-" + std::to_string(n));
    first_run_root(root);
    {
        Table bdesc = store::open_table("BDesc");
        for (int k = 5; k <= kDeductions; ++k) {
            RowId r = bdesc.append_blank();
            bdesc.set_text(r, "dcode", code('P', k));
            bdesc.set_text(r, "ddesc", cp874::tis("รายการจ่าย") + code('P', k));
            bdesc.set_text(r, "tmp", "P");
        }
        bdesc.save();
    }
    ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);

    std::vector<LedgerRow> rows = ledger_rows(n);
    Rng rng(77);
    std::vector<std::vector<std::int64_t>> extra(n, std::vector<std::int64_t>(kDeductions + 1));
    {
        Table ledger = store::open_table("BSala");
        const std::size_t pcode = ledger.field("pcode"), title = ledger.field("title"),
                          fname = ledger.field("fname"), lname = ledger.field("lname"),
                          seq = ledger.field("seq_id"), bankid = ledger.field("bankid");
        std::vector<std::size_t> d, p;
        for (int k = 1; k <= 7; ++k) d.push_back(ledger.field(store::item_column(code('D', k))));
        for (int k = 1; k <= kDeductions; ++k)
            p.push_back(ledger.field(store::item_column(code('P', k))));
        for (std::size_t i = 0; i < n; ++i) {
            const LedgerRow& lr = rows[i];
            RowId r = ledger.append_blank();
            ledger.set_text(r, pcode, lr.pcode);
            ledger.set_text(r, title, lr.title);
            ledger.set_text(r, fname, lr.fname);
            ledger.set_text(r, lname, lr.lname);
            ledger.set_text(r, seq, lr.seq_id);
            ledger.set_text(r, bankid, lr.bankid);
            for (std::size_t k = 0; k < 7; ++k) ledger.set_money(r, d[k], lr.d[k]);
            for (int k = 1; k <= kDeductions; ++k) {
                // One person in a hundred owes more than the income: the listing has rows.
                std::int64_t v =
                    k <= 4 ? lr.p[k - 1] : (rng.next(3) == 0 ? std::int64_t(rng.next(100000)) : 0);
                if (k == 12 && i % 100 == 0) v = 9000000;
                extra[i][k] = v;
                ledger.set_money(r, p[k - 1], v);
            }
        }
        ledger.save();
    }
    for (int k = 1; k <= kDeductions; ++k) {
        Table item = store::create_table(code('P', k), store::item_table_layout());
        const std::size_t pcode = item.field("pcode"), money = item.field("money"),
                          full = item.field("mon_full");
        for (std::size_t i = 0; i < n; ++i) {
            if (extra[i][k] <= 0) continue;
            RowId r = item.append_blank();
            item.set_text(r, pcode, rows[i].pcode);
            item.set_money(r, money, extra[i][k]);
            item.set_money(r, full, extra[i][k]);
        }
        item.save();
    }
    Table::close_all();
    made[n] = root;
    return root;
}

void BM_salary_open(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        {
            screens::SalaryEditing screen(dialogs, session);
            screen.open();
            state.PauseTiming();
        }  // letting go of the tables is not part of opening
        state.ResumeTiming();
    }
}

void BM_salary_compute_all(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        {
            screens::SalaryEditing screen(dialogs, session);
            screen.open();
            state.ResumeTiming();
            screen.compute_all();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// The files a close writes, with their sizes after one close.
std::vector<std::uintmax_t> close_file_sizes(const stdfs::path& root) {
    std::vector<std::uintmax_t> out;
    for (const stdfs::path& p :
         {root / "Salary" / "Bdat" / "BDesc.dbf", root / "Salary" / "BackB69" / "Besc6903.dbf",
          root / "b6903" / "BANK" / "Desc6903.xls", root / "Salary" / "Bdat" / "BSala.dbf",
          root / "Salary" / "BackB69" / "Bala6903.dbf", store::table_file("DateCfg"),
          root / "TmpxSal.xls"})
        if (stdfs::exists(p)) out.push_back(stdfs::file_size(p));
    return out;
}

void BM_salary_close(benchmark::State& state) {
    const stdfs::path root = prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        screens::SalaryEditing screen(dialogs, session);
        screen.open();
        state.ResumeTiming();
        screens::CriticalListing listing = screen.close();
        benchmark::DoNotOptimize(listing.rows.size());
    }
    std::uintmax_t bytes = 0;
    for (std::uintmax_t s : close_file_sizes(root)) bytes += s;
    state.counters["bytes_written"] = static_cast<double>(bytes);
}

// Write and fdatasync of one file per file a close writes, of the same sizes.
void BM_salary_plain_write(benchmark::State& state) {
    const stdfs::path root = prepare_root(static_cast<std::size_t>(state.range(0)));
    {
        // Make sure the close's files exist, so their sizes are known.
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        screens::SalaryEditing screen(dialogs, session);
        screen.open();
        screen.close();
    }
    const std::vector<std::uintmax_t> sizes = close_file_sizes(root);
    std::uintmax_t largest = 0, total = 0;
    for (auto s : sizes) largest = std::max(largest, s), total += s;
    const std::string bytes(largest, 'x');
    for (auto _ : state) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            stdfs::path p = bench_dir() / ("plain_salary_" + std::to_string(i) + ".bin");
            int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) throw std::runtime_error("open");
            std::size_t done = 0;
            while (done < sizes[i]) {
                ssize_t w = ::write(fd, bytes.data() + done, sizes[i] - done);
                if (w <= 0) throw std::runtime_error("write");
                done += static_cast<std::size_t>(w);
            }
            if (::fdatasync(fd) != 0) throw std::runtime_error("fdatasync");
            ::close(fd);
        }
    }
    state.counters["bytes_written"] = static_cast<double>(total);
}

#define KELVARA_SALARY_BENCH(fn)                                             \
    BENCHMARK(fn)->Arg(5000)->Iterations(10)->Unit(benchmark::kMillisecond); \
    BENCHMARK(fn)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)

KELVARA_SALARY_BENCH(BM_salary_open);
KELVARA_SALARY_BENCH(BM_salary_compute_all);
KELVARA_SALARY_BENCH(BM_salary_close);
KELVARA_SALARY_BENCH(BM_salary_plain_write);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
