// One item's amounts from a creditor's spreadsheet against the disk, at 5,000 and 50,000 rows:
// the sheet read into TmpExcel, the first check (TmpFox made, identification numbers and names
// matched against the register, names split), and the import (item table replaced, posted into
// the ledger, the month files written, new persons carried into the register), each alone and the
// three in a row as the screen runs them. The office holds as many persons as the sheet has rows:
// half of the rows carry the person's identification number, the other half are found by name,
// and every hundredth finds nobody. Each iteration starts from the same data folder (put back
// untimed).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/paths.h"
#include "bench_dir.h"
#include "demo/office.h"
#include "first_run_root.h"
#include "sheet/xls_writer.h"
#include "sheetimport/sheetimport.h"
#include "store/startup.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

const char* kItem = "P02";

std::string pcode_of(std::size_t k) {
    std::string s = std::to_string(k + 1);
    return "31" + std::string(11 - s.size(), '0') + s;
}
std::string id_of(std::size_t k) {
    std::string s = std::to_string(k + 1);
    return "19" + std::string(11 - s.size(), '0') + s;
}

struct Root {
    stdfs::path dir;
    stdfs::path sheet;
    std::string yymm;
};

// A first-run root with `n` persons in the ledger and the register, and an item sheet of `n` rows.
const Root& prepare(std::size_t n) {
    static std::map<std::size_t, Root> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second.dir);
        return it->second;
    }
    Root root;
    root.dir = bench_dir() / ("sheetimport-" + std::to_string(n));
    first_run_root(root.dir);
    root.yymm = store::read_xmonth().value_or("");
    const std::string mr = cp874::tis("นาย");
    {
        Table ledger = store::open_table("BSala", OpenMode::Exclusive);
        Table reg = store::open_table("SalaCode", OpenMode::Exclusive);
        for (std::size_t k = 0; k < n; ++k) {
            const std::string fname = cp874::tis("ชื่อ") + std::to_string(k);
            const std::string lname = cp874::tis("สกุล") + std::to_string(k);
            RowId r = ledger.append_blank();
            ledger.set_text(r, "pcode", pcode_of(k));
            ledger.set_text(r, "title", "003");
            ledger.set_text(r, "fname", fname);
            ledger.set_text(r, "lname", lname);
            ledger.set_text(r, "name", mr + fname + "  " + lname);
            ledger.set_money(r, "d01", 1500000);
            RowId p = reg.append_blank();
            reg.set_text(p, "pcode", pcode_of(k));
            reg.set_text(p, "title", "003");
            reg.set_text(p, "fname", fname);
            reg.set_text(p, "lname", lname);
            reg.set_text(p, "name", mr + fname + "  " + lname);
            reg.set_text(p, "person_id", id_of(k));
        }
        ledger.save();
        reg.save();
    }
    Table::close_all();
    stdfs::copy(store::data_folder(), root.dir / "Bdat.fresh", stdfs::copy_options::recursive);

    root.sheet = root.dir / "creditor.xls";
    sheet::XlsWriter w("Sheet1");
    w.set_text(0, 0, cp874::tis("เลขประจำตัว"));
    w.set_text(0, 1, cp874::tis("ชื่อ นามสกุล"));
    w.set_text(0, 2, cp874::tis("จำนวนเงิน"));
    for (std::size_t k = 0; k < n; ++k) {
        const auto row = static_cast<std::uint32_t>(k + 1);
        if (k % 2 == 0)
            w.set_text(row, 0, id_of(k));
        else
            w.set_number(row, 0, static_cast<double>(k + 1));
        const std::size_t who = k % 100 == 99 ? n + k : k;  // nobody holds it
        w.set_text(row, 1,
                   mr + " " + cp874::tis("ชื่อ") + std::to_string(who) + " " + cp874::tis("สกุล") +
                       std::to_string(who));
        w.set_scaled(row, 2, 50000 + static_cast<std::int64_t>(k % 1000), 2);
    }
    w.save(root.sheet);
    return made.emplace(n, root).first->second;
}

void restore(const Root& root) {
    Table::close_all();
    stdfs::remove_all(store::data_folder());
    stdfs::copy(root.dir / "Bdat.fresh", store::data_folder(), stdfs::copy_options::recursive);
    sheetimport::delete_working_tables();
}

sheetimport::Item item() {
    Table bdesc = store::open_table("BDesc", OpenMode::Shared);
    return sheetimport::find_item(bdesc, kItem);
}

void per_row(benchmark::State& state, std::size_t n) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_item_sheet_read(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Root& root = prepare(n);
    for (auto _ : state) {
        Table t = sheetimport::read_sheet(root.sheet, true, 0);
        if (t.rows().size() != n) state.SkipWithError("rows lost");
        t.close();
    }
    per_row(state, n);
}

void BM_item_sheet_check(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Root& root = prepare(n);
    Table excel = sheetimport::read_sheet(root.sheet, true, 0);
    for (auto _ : state) {
        Table fox;
        const std::size_t left = sheetimport::check(excel, fox, 1);
        if (left != n / 100) state.SkipWithError("unexpected matches");
        fox.close();
    }
    excel.close();
    per_row(state, n);
}

void BM_item_sheet_import(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Root& root = prepare(n);
    for (auto _ : state) {
        state.PauseTiming();
        restore(root);
        Table excel = sheetimport::read_sheet(root.sheet, true, 0);
        Table fox;
        sheetimport::check(excel, fox, 1);
        excel.close();
        const sheetimport::Item it = item();
        Table items = store::open_table(kItem, OpenMode::Exclusive);
        Table ledger = store::open_table("BSala", OpenMode::Exclusive);
        Table bdesc = store::open_table("BDesc", OpenMode::Exclusive);
        state.ResumeTiming();
        const sheetimport::ImportResult r =
            sheetimport::import_rows(it, fox, items, ledger, bdesc, root.yymm);
        if (r.rows != n) state.SkipWithError("rows lost");
    }
    per_row(state, n);
}

// The screen's three steps in a row: "รับข้อมูล" (reading and the first check), then
// "นำเข้าสู่ระบบ".
void BM_item_sheet_read_check_import(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Root& root = prepare(n);
    for (auto _ : state) {
        state.PauseTiming();
        restore(root);
        const sheetimport::Item it = item();
        Table items = store::open_table(kItem, OpenMode::Exclusive);
        Table ledger = store::open_table("BSala", OpenMode::Exclusive);
        Table bdesc = store::open_table("BDesc", OpenMode::Exclusive);
        state.ResumeTiming();
        Table excel = sheetimport::read_sheet(root.sheet, true, 0);
        Table fox;
        sheetimport::check(excel, fox, 1);
        sheetimport::write_unmatched(fox, kItem, root.yymm);
        excel.close();
        const sheetimport::ImportResult r =
            sheetimport::import_rows(it, fox, items, ledger, bdesc, root.yymm);
        if (r.rows != n) state.SkipWithError("rows lost");
    }
    per_row(state, n);
}

BENCHMARK(BM_item_sheet_read)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_item_sheet_check)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_item_sheet_import)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_item_sheet_read_check_import)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
