// The table engine against the disk: loading and saving a ledger, and the plain write and read of
// the same number of bytes that bound what any table engine can do.
//
// Files: <bench dir>/ledger_<n>.dbf is made once per size by the engine and only read (the readers
// in py_bench.py read it too); save_<n>.dbf is a copy that the save benchmarks change;
// write_<n>.dbf is made anew by the write benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "bench_dir.h"
#include "ledger_data.h"
#include "table/field_reader.h"
#include "table/table.h"

#ifdef KELVARA_BENCH_HAVE_STORE
#include "store/catalogue.h"
#endif

namespace kelvara::bench {
namespace {

namespace stdfs = std::filesystem;

const std::vector<LedgerRow>& rows_of(std::size_t n) {
    static std::map<std::size_t, std::vector<LedgerRow>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, ledger_rows(n)).first;
    return it->second;
}

const table::Layout& layout() {
    static const table::Layout l = [] {
        table::Layout own = ledger_layout();
#ifdef KELVARA_BENCH_HAVE_STORE
        // The catalogue's layout is the one that counts; ours must agree with it field by field.
        table::Layout cat = store::ledger_first_run_layout();
        bool same = cat.size() == own.size();
        for (std::size_t i = 0; same && i < own.size(); ++i)
            same = cat[i].name == own[i].name && cat[i].type == own[i].type &&
                   cat[i].width == own[i].width && cat[i].decimals == own[i].decimals;
        if (!same) throw std::runtime_error("bench ledger layout differs from the catalogue's");
        return cat;
#else
        return own;
#endif
    }();
    return l;
}

// Writes a ledger of `n` rows at `path` with the engine: create, append every row, save.
void write_ledger(const stdfs::path& path, std::size_t n) {
    const auto& rows = rows_of(n);
    table::Table t = table::Table::create(path, layout());
    for (std::size_t i = 0; i < n; ++i) put_row(t, t.append_blank(), rows[i]);
    t.save();
}

// The read-only ledger of `n` rows, made on first use in this process.
const stdfs::path& ledger_file(std::size_t n) {
    static std::map<std::size_t, stdfs::path> made;
    auto it = made.find(n);
    if (it == made.end()) {
        stdfs::path p = bench_dir() / ("ledger_" + std::to_string(n) + ".dbf");
        write_ledger(p, n);
        it = made.emplace(n, p).first;
    }
    return it->second;
}

std::size_t file_size(std::size_t n) { return stdfs::file_size(ledger_file(n)); }

// --- The table engine ---------------------------------------------------------------------------

// Open, then every field of every row decoded: text as CP874 strings, amounts as satang. A text
// counts as decoded when it is a std::string_view into the record, trimmed (FieldReader::text(),
// what a loop over many rows uses); BM_ledger_load_copies takes each text as its own std::string.
// The fields are read through their FieldReaders, as the engine's own loops read them.
template <bool kCopies>
void ledger_load(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const stdfs::path& path = ledger_file(n);
    for (auto _ : state) {
        table::Table t = table::Table::open(path);
        const table::Layout& l = t.layout();
        // Amounts and texts apart, so that the loop does not ask each field which it is.
        std::vector<table::FieldReader> amounts, texts;
        for (std::size_t f = 0; f < l.size(); ++f)
            (l[f].type == 'N' ? amounts : texts).push_back(t.reader(f));
        std::size_t text_bytes = 0;
        std::int64_t satang = 0;
        for (table::RowId r = 0, all = t.all_row_count(); r < all; ++r) {
            for (const table::FieldReader& a : amounts) satang += a.money(r);
            for (const table::FieldReader& x : texts) {
                if constexpr (kCopies) {
                    std::string s(x.text(r));
                    text_bytes += s.size();
                    benchmark::DoNotOptimize(s.data());
                } else {
                    std::string_view s = x.text(r);
                    text_bytes += s.size();
                    benchmark::DoNotOptimize(s.data());
                }
            }
        }
        benchmark::DoNotOptimize(text_bytes);
        benchmark::DoNotOptimize(satang);
        if (t.all_row_count() != n) state.SkipWithError("wrong row count");
    }
    state.SetLabel(kCopies ? "text as std::string" : "text as string_view into the record");
    state.counters["file_bytes"] = static_cast<double>(file_size(n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size(n)));
}

void BM_ledger_load(benchmark::State& state) { ledger_load<false>(state); }
void BM_ledger_load_copies(benchmark::State& state) { ledger_load<true>(state); }

// Open alone (read, check, take the records on), to tell it apart from the decoding.
void BM_ledger_open(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const stdfs::path& path = ledger_file(n);
    for (auto _ : state) {
        table::Table t = table::Table::open(path);
        if (t.all_row_count() != n) state.SkipWithError("wrong row count");
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(n));
}

// A working copy of the ledger, changed and saved by the save benchmarks.
stdfs::path save_copy(std::size_t n) {
    stdfs::path p = bench_dir() / ("save_" + std::to_string(n) + ".dbf");
    stdfs::copy_file(ledger_file(n), p, stdfs::copy_options::overwrite_existing);
    return p;
}

// save() of a table in which every row has a pending change (made outside the timing).
void BM_ledger_save(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    table::Table t = table::Table::open(save_copy(n));
    const std::size_t balance = t.field("balance");
    std::int64_t delta = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (table::RowId r = 0; r < n; ++r) t.set_money(r, balance, t.money(r, balance) + delta);
        delta = -delta;
        state.ResumeTiming();
        t.save();
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size(n)));
}

// Every row changed (name and two amounts) and then saved, all timed.
void BM_ledger_change_save(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    table::Table t = table::Table::open(save_copy(n));
    const std::size_t name = t.field("name"), debit = t.field("debit"),
                      balance = t.field("balance");
    const auto& rows = rows_of(n);
    std::int64_t delta = 1;
    for (auto _ : state) {
        for (table::RowId r = 0; r < n; ++r) {
            t.set_text(r, name, rows[n - 1 - r].name);
            t.set_money(r, debit, rows[r].debit + delta);
            t.set_money(r, balance, rows[r].balance + delta);
        }
        delta = delta == 1 ? 2 : 1;
        t.save();
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(n));
}

// A new ledger: create, append every row with every field set, save.
void BM_ledger_write(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    stdfs::path p = bench_dir() / ("write_" + std::to_string(n) + ".dbf");
    rows_of(n);
    for (auto _ : state) write_ledger(p, n);
    state.counters["file_bytes"] = static_cast<double>(stdfs::file_size(p));
}

// --- The physical limit ------------------------------------------------------------------------

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The ledger's bytes written as one plain file the way a table save does it: a file beside,
// write, fdatasync, rename over the target, fsync of the folder.
void BM_plain_write(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string bytes = fs::real().read_file(ledger_file(n));
    const stdfs::path target = bench_dir() / ("plain_" + std::to_string(n) + ".bin");
    const stdfs::path tmp = bench_dir() / ("plain_" + std::to_string(n) + ".bin.~new");
    for (auto _ : state) {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        check(fd >= 0, "open");
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            check(w > 0, "write");
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        check(::fdatasync(fd) == 0, "fdatasync");
        check(::close(fd) == 0, "close");
        check(::rename(tmp.c_str(), target.c_str()) == 0, "rename");
        int dir = ::open(bench_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(dir >= 0, "open dir");
        check(::fsync(dir) == 0, "fsync dir");
        ::close(dir);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The ledger file read whole into a fresh buffer: open, fstat, read, close.
void BM_plain_read(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const stdfs::path& path = ledger_file(n);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        check(fd >= 0, "open");
        off_t size = ::lseek(fd, 0, SEEK_END);
        check(size >= 0 && ::lseek(fd, 0, SEEK_SET) == 0, "lseek");
        const std::size_t len = size > 0 ? static_cast<std::size_t>(size) : 0;
        std::unique_ptr<char[]> buf(new char[len]);
        std::size_t got = 0;
        while (got < len) {
            ssize_t r = ::read(fd, buf.get() + got, len - got);
            check(r > 0, "read");
            got += static_cast<std::size_t>(r);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.get());
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size(n)));
}

#define KELVARA_DISK_BENCH(fn)          \
    BENCHMARK(fn)                       \
        ->Arg(5000)                     \
        ->Arg(100000)                   \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->MinTime(0.3)                  \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)

KELVARA_DISK_BENCH(BM_plain_read);
KELVARA_DISK_BENCH(BM_ledger_load);
KELVARA_DISK_BENCH(BM_ledger_load_copies);
KELVARA_DISK_BENCH(BM_ledger_open);
KELVARA_DISK_BENCH(BM_plain_write);
KELVARA_DISK_BENCH(BM_ledger_save);
KELVARA_DISK_BENCH(BM_ledger_change_save);
KELVARA_DISK_BENCH(BM_ledger_write);

}  // namespace
}  // namespace kelvara::bench

BENCHMARK_MAIN();
