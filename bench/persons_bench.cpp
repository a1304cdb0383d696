// The person screens against the disk, on a ledger of 100,000 persons (and 5,000 for scale): the
// person register screen's search by the beginning of a code and by a fragment of the given name,
// and the per-person amount screen's one saved amount followed by its close (Post item, the item's
// month backup and spreadsheet, the catalogue total). The item is a deduction held by every second
// person (50,000 rows at 100,000 persons: an item of more rows than a legacy sheet holds, 65,535,
// cannot be written to its month spreadsheet at all).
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
#include "ledger/ledger.h"
#include "ledger_data.h"
#include "screens/dialogs.h"
#include "screens/person_amounts.h"
#include "screens/person_register.h"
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

struct Root {
    stdfs::path dir;
    std::string some_code;  // a code in the middle of the ledger
};

// A first-run root with `n` persons in the ledger and P03 held by every second person.
const Root& prepare_root(std::size_t n) {
    static std::map<std::size_t, Root> made;
    if (auto it = made.find(n); it != made.end()) {
        paths::set_root(it->second.dir);
        return it->second;
    }
    Root root{bench_dir() / ("persons-" + std::to_string(n)), {}};
    first_run_root(root.dir);
    ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
    std::vector<LedgerRow> rows = ledger_rows(n);
    root.some_code = rows[n / 2].pcode;
    {
        Table ledger = store::open_table("BSala");
        const std::size_t pcode = ledger.field("pcode"), title = ledger.field("title"),
                          fname = ledger.field("fname"), lname = ledger.field("lname"),
                          name = ledger.field("name"), p03 = ledger.field("p03");
        for (std::size_t i = 0; i < n; ++i) {
            RowId r = ledger.append_blank();
            ledger.set_text(r, pcode, rows[i].pcode);
            ledger.set_text(r, title, rows[i].title);
            ledger.set_text(r, fname, rows[i].fname);
            ledger.set_text(r, lname, rows[i].lname);
            ledger.set_text(r, name, rows[i].name);
            ledger.set_money(r, p03, i % 2 == 0 ? 50000 : 0);
        }
        ledger.save();
    }
    {
        Table item = store::create_table("P03", store::item_table_layout());
        const std::size_t pcode = item.field("pcode"), name = item.field("name"),
                          money = item.field("money"), full = item.field("mon_full");
        for (std::size_t i = 0; i < n; i += 2) {
            RowId r = item.append_blank();
            item.set_text(r, pcode, rows[i].pcode);
            item.set_text(r, name, rows[i].name);
            item.set_money(r, money, 50000);
            item.set_money(r, full, 50000);
        }
        item.save();
    }
    Table::close_all();
    return made[n] = root;
}

void register_search(benchmark::State& state, ledger::PersonField field, const std::string& text) {
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    screens::PersonRegister screen(dialogs, session);
    screen.open();
    std::size_t found = 0;
    for (auto _ : state) {
        screen.boxes().fill(dialogs, field, text);
        screen.search();
        found = screen.row_count();
        benchmark::DoNotOptimize(screen.row(0));
    }
    state.counters["rows_found"] = static_cast<double>(found);
    screen.close();
}

void BM_person_code_search(benchmark::State& state) {
    const Root& root = prepare_root(static_cast<std::size_t>(state.range(0)));
    register_search(state, ledger::PersonField::Code, root.some_code.substr(0, 5));
}

void BM_person_given_name_search(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    register_search(state, ledger::PersonField::GivenName, "สม");
}

// One amount saved and the screen closed: the code search, the save (the item table written), and
// the closing post with the month files. Opening (which renumbers seq_id) is not timed.
void BM_amount_save_and_close(benchmark::State& state) {
    const Root& root = prepare_root(static_cast<std::size_t>(state.range(0)));
    std::int64_t amount = 60000;
    for (auto _ : state) {
        state.PauseTiming();
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        session.xmonth = "6903";
        session.fmoney = "P03";
        session.fdesc = "P03=หนี้";
        {
            screens::PersonAmounts screen(dialogs, session);
            screen.open();
            state.ResumeTiming();
            screen.boxes().fill(dialogs, ledger::PersonField::Code, root.some_code.substr(0, 5));
            screen.search();
            screen.set_new_amount(money::format_plain(amount++));
            if (!screen.save()) state.SkipWithError("not saved");
            screen.close();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_amount_open(benchmark::State& state) {
    prepare_root(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        session.xmonth = "6903";
        session.fmoney = "P03";
        screens::PersonAmounts screen(dialogs, session);
        screen.open();
        state.PauseTiming();
        screen.close();
        Table::close_all();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_person_code_search)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_person_given_name_search)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_amount_open)->Arg(5000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_amount_save_and_close)
    ->Arg(5000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
