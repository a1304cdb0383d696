// The month publication of a large office: the three .sql files of a month of 5,000 and of
// 100,000 persons written from the month backups, against writing the same number of bytes the
// way the publication saves a file (fs::write_atomic: a file beside, write, flush, rename).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/fs.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "ledger_data.h"
#include "publish/publication.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::RowId;
using table::Table;

constexpr const char* kMonth = "6903";

// A first-run root whose month 6903 has backups of `n` persons: seven income and four deduction
// items, each with a total above 0.
stdfs::path prepare_root(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second);
        return it->second;
    }
    stdfs::path root = bench_dir() / ("publish-" + std::to_string(n));
    first_run_root(root);
    std::vector<std::string> codes = {"D01", "D02", "D03", "D04", "D05", "D06",
                                      "D07", "P01", "P02", "P03", "P04"};
    store::ensure_month_backup_folder(kMonth);
    {
        Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
        bdesc.copy_to(store::catalogue_backup_file(kMonth));
    }
    const std::vector<LedgerRow> rows = ledger_rows(n);
    {
        Table bala =
            Table::create(store::ledger_backup_file(kMonth), store::ledger_salary_layout(codes));
        const std::size_t pcode = bala.field("pcode"), title = bala.field("title"),
                          fname = bala.field("fname"), lname = bala.field("lname"),
                          name = bala.field("name"), scode = bala.field("scode"),
                          debit = bala.field("debit"), credit = bala.field("credit"),
                          balance = bala.field("balance");
        std::vector<std::size_t> d, p;
        for (int k = 0; k < 7; ++k) d.push_back(bala.field(store::item_column(codes[k])));
        for (int k = 7; k < 11; ++k) p.push_back(bala.field(store::item_column(codes[k])));
        for (const LedgerRow& lr : rows) {
            RowId r = bala.append_blank();
            bala.set_text(r, pcode, lr.pcode);
            bala.set_text(r, title, lr.title);
            bala.set_text(r, fname, lr.fname);
            bala.set_text(r, lname, lr.lname);
            bala.set_text(r, name, lr.name);
            bala.set_text(r, scode, "000");
            for (int k = 0; k < 7; ++k) bala.set_money(r, d[k], lr.d[k]);
            for (int k = 0; k < 4; ++k) bala.set_money(r, p[k], lr.p[k]);
            bala.set_money(r, debit, lr.debit);
            bala.set_money(r, credit, lr.credit);
            bala.set_money(r, balance, std::max<std::int64_t>(lr.balance, 0));
        }
        bala.save();
        Table besc = Table::open(store::catalogue_backup_file(kMonth));
        for (RowId r : besc.rows()) {
            const std::string code = besc.text(r, "dcode");
            if (!store::is_item_code(code)) continue;
            besc.set_money(r, "balance", bala.sum(bala.field(store::item_column(code))));
        }
        besc.save();
    }
    Table::close_all();
    made[n] = root;
    return root;
}

publish::Request request() {
    publish::Request r;
    r.yymm = kMonth;
    r.charset = publish::Charset::Tis620;
    r.xscode = "000";
    return r;
}

void BM_publish_month(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        publish::Result result = publish::publish_month(request());
        if (result.files.size() != 3) throw std::runtime_error("publication refused");
        state.PauseTiming();
        bytes = 0;
        for (const stdfs::path& f : result.files) bytes += stdfs::file_size(f);
        state.ResumeTiming();
    }
    state.counters["bytes_written"] = static_cast<double>(bytes);
}

// The same bytes, written the way the publication saves each file.
void BM_publish_plain_write(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    publish::Result result = publish::publish_month(request());
    std::vector<std::string> contents;
    std::uintmax_t bytes = 0;
    for (const stdfs::path& f : result.files) {
        contents.push_back(std::string(stdfs::file_size(f), 'x'));
        bytes += contents.back().size();
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < contents.size(); ++i)
            fs::write_atomic(bench_dir() / ("plain_publish_" + std::to_string(i) + ".sql"),
                             contents[i]);
    state.counters["bytes_written"] = static_cast<double>(bytes);
}

BENCHMARK(BM_publish_month)->Arg(5000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_publish_month)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_publish_plain_write)->Arg(5000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_publish_plain_write)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
