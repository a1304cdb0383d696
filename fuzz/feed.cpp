#include "fuzz/feed.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "demo/office.h"
#include "register/reading.h"
#include "sheet/any_sheet.h"
#include "sheet/biff.h"
#include "sheet/xls_reader.h"
#include "store/startup.h"
#include "table/field_reader.h"
#include "table/table.h"

namespace kelvara::fuzz {

namespace {

namespace stdfs = std::filesystem;

// The real file system without its flushes: a fuzzer writes thousands of working tables a second
// and none of them has to survive a power cut.
class NoSyncFileSystem : public fs::FileSystem {
  public:
    std::unique_ptr<fs::WritableFile> create(const stdfs::path& path) override {
        return std::make_unique<File>(fs::real().create(path));
    }
    std::string read_file(const stdfs::path& path) override { return fs::real().read_file(path); }
    fs::Bytes read_bytes(const stdfs::path& path) override { return fs::real().read_bytes(path); }
    void rename(const stdfs::path& from, const stdfs::path& to) override {
        fs::real().rename(from, to);
    }
    void remove(const stdfs::path& path) override { fs::real().remove(path); }
    void sync_dir(const stdfs::path&) override {}
    void create_dirs(const stdfs::path& dir) override { fs::real().create_dirs(dir); }

  private:
    class File : public fs::WritableFile {
      public:
        explicit File(std::unique_ptr<fs::WritableFile> inner) : inner_(std::move(inner)) {}
        void append(std::string_view data) override { inner_->append(data); }
        void sync() override {}
        void close() override { inner_->close(); }

      private:
        std::unique_ptr<fs::WritableFile> inner_;
    };
};

// A folder of this process's own (in memory where the system has /dev/shm), removed at exit.
// The path is never destroyed: the exit handler, registered before a static's destructor would
// be, runs after it.
const stdfs::path& work_dir() {
    static NoSyncFileSystem no_sync;
    static fs::ScopedFileSystem installed(no_sync);
    static const stdfs::path& dir = *new stdfs::path([] {
        std::error_code ec;
        const stdfs::path base = stdfs::is_directory("/dev/shm", ec) ? stdfs::path("/dev/shm")
                                                                     : stdfs::temp_directory_path();
#ifdef _WIN32
        // No mkdtemp on Windows: the process id makes the name this run's own.
        std::string tmpl =
            (base / ("kelvara-fuzz-" + std::to_string(platform::process_id()))).string();
        stdfs::create_directories(tmpl, ec);
        if (ec) std::abort();
#else
        std::string tmpl = (base / "kelvara-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
#endif
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(work_dir(), ec);
        });
        return stdfs::path(tmpl);
    }());
    return dir;
}

stdfs::path write_input(const std::string& name, std::string_view bytes) {
    stdfs::path p = work_dir() / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
    return p;
}

template <class F>
void refusals_are_fine(F&& f) {
    try {
        f();
    } catch (const Error&) {
        // A clear refusal is what a bad file should get.
    }
    table::Table::close_all();
}

// A first-run data folder, as the screens find it: the demo's reference tables, then start-up.
void make_data_folder() {
    static bool made = false;
    if (made) return;
    const stdfs::path root = work_dir() / "root";
    stdfs::create_directories(root);
    paths::set_root(root);
    clock::set_today(Date{2026, 3, 15});
    if (!demo::write_office().written || !store::run_startup().first_run) std::abort();
    table::Table::close_all();
    made = true;
}

void put32(std::string& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

std::string wrap_workbook_stream(std::string_view bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), sheet::biff::kCfbSignature, 8) == 0)
        return {};
    // Compound file version 3: the stream (padded to at least 4096 bytes, so that it is no mini
    // stream) from sector 0, one directory sector, then the FAT sectors.
    constexpr std::size_t kSector = 512, kPerFat = kSector / 4;
    std::string stream(bytes);
    stream.resize(std::max<std::size_t>(4096, (stream.size() + kSector - 1) / kSector * kSector));
    const std::size_t n = stream.size() / kSector;
    std::size_t fats = 1;
    while (fats * kPerFat < n + 1 + fats) ++fats;
    if (fats > sheet::biff::kHeaderDifat) return {};  // beyond any input the fuzzer makes
    std::string header(kSector, '\0'), dir(kSector, '\0'), fat(fats * kSector, '\xFF');
    std::memcpy(header.data(), sheet::biff::kCfbSignature, 8);
    const char fixed[] = {0x3E, 0, 3, 0, '\xFE', '\xFF', 9, 0, 6, 0};
    std::memcpy(header.data() + 0x18, fixed, sizeof fixed);
    put32(header, 0x2C, static_cast<std::uint32_t>(fats));
    put32(header, 0x30, static_cast<std::uint32_t>(n));  // the directory sector
    put32(header, 0x38, sheet::biff::kMiniStreamCutoff);
    put32(header, 0x3C, sheet::biff::kEndOfChain);
    put32(header, 0x44, sheet::biff::kEndOfChain);
    for (std::size_t i = 0; i < sheet::biff::kHeaderDifat; ++i)
        put32(header, 0x4C + 4 * i,
              i < fats ? static_cast<std::uint32_t>(n + 1 + i) : sheet::biff::kFreeSect);
    for (std::size_t i = 0; i < n; ++i)
        put32(fat, 4 * i, i + 1 < n ? static_cast<std::uint32_t>(i + 1) : sheet::biff::kEndOfChain);
    put32(fat, 4 * n, sheet::biff::kEndOfChain);
    for (std::size_t i = 0; i < fats; ++i) put32(fat, 4 * (n + 1 + i), sheet::biff::kFatSect);
    auto entry = [&](std::size_t at, std::u16string_view name, std::uint8_t type,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            dir[at + 2 * i] = static_cast<char>(name[i] & 0xFF);
            dir[at + 2 * i + 1] = static_cast<char>(name[i] >> 8);
        }
        dir[at + 0x40] = static_cast<char>(2 * (name.size() + 1));
        dir[at + 0x42] = static_cast<char>(type);
        put32(dir, at + 0x44, sheet::biff::kNoStream);
        put32(dir, at + 0x48, sheet::biff::kNoStream);
        put32(dir, at + 0x4C, child);
        put32(dir, at + 0x74, start);
        put32(dir, at + 0x78, size);
    };
    entry(0, u"Root Entry", sheet::biff::kRoot, 1, sheet::biff::kEndOfChain, 0);
    entry(128, u"Workbook", sheet::biff::kStream, sheet::biff::kNoStream, 0,
          static_cast<std::uint32_t>(stream.size()));
    return header + stream + dir + fat;
}

void feed_workbook(std::string_view bytes) {
    const std::string kept = wrap_workbook_stream(bytes);
    const stdfs::path file = write_input("input.xls", kept.empty() ? bytes : kept);
    refusals_are_fine([&] { sheet::read_first_sheet(file); });

    static const stdfs::path target = work_dir() / "target.dbf";
    refusals_are_fine([&] {
        table::Table t =
            stdfs::exists(target)
                ? table::Table::open(target)
                : table::Table::create(
                      target, {table::Field::C("pcode", 13), table::Field::N("money", 12, 2),
                               table::Field::C("name", 40), table::Field{"rate", 'F', 8, 3},
                               table::Field::D("born"), table::Field::N("count", 5)});
        try {
            sheet::read_into_table(file, t);
        } catch (...) {
            t.revert();
            throw;
        }
        t.revert();
    });
}

void feed_any_sheet(std::string_view bytes) {
    const stdfs::path file = write_input("input.xlsx", bytes);
    refusals_are_fine([&] { sheet::read_any_first_sheet(file); });
    static const stdfs::path target = work_dir() / "sheet_target.dbf";
    refusals_are_fine([&] {
        table::Table t = stdfs::exists(target)
                             ? table::Table::open(target)
                             : table::Table::create(target, {table::Field::C("pcode", 13),
                                                             table::Field::C("name", 40),
                                                             table::Field::N("money", 12, 2)});
        try {
            sheet::read_any_into_table(file, t);
        } catch (...) {
            t.revert();
            throw;
        }
        t.revert();
    });
}

void feed_register_text(std::string_view bytes) {
    make_data_folder();
    const stdfs::path file = write_input("register.txt", bytes);
    refusals_are_fine([&] {
        table::Table excel = registers::receive_text(file);
        registers::CheckResult r = registers::check(excel);
    });
}

void feed_table(std::string_view bytes) {
    const stdfs::path file = write_input("input.dbf", bytes);
    refusals_are_fine([&] {
        table::Table t = table::Table::open(file, table::OpenMode::Shared);
        const table::Layout& layout = t.layout();
        for (std::size_t row = 0; row < t.all_row_count(); ++row) {
            const auto id = static_cast<table::RowId>(row);
            t.is_deleted(id);
            for (std::size_t f = 0; f < layout.size(); ++f) {
                switch (layout[f].type) {
                    case 'N':
                    case 'F':
                        t.scaled(id, f, layout[f].decimals);
                        break;
                    case 'D':
                        t.date(id, f);
                        break;
                    default:
                        t.text(id, f);
                        break;
                }
            }
        }
        // The inline readers of the ledger loops, which read the same bytes their own way.
        for (std::size_t f = 0; f < layout.size(); ++f) {
            const table::FieldReader reader = t.reader(f);
            for (std::size_t row = 0; row < reader.row_count(); ++row) {
                reader.text(row);
                if (layout[f].type == 'N' || layout[f].type == 'F')
                    reader.scaled(row, layout[f].decimals);
            }
            if (layout[f].type == 'N') t.sum(f, layout[f].decimals);
        }
        t.count();
    });
}

}  // namespace kelvara::fuzz
