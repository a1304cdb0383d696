#include "fuzz/feed.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "register/reading.h"
#include "screens/session.h"
#include "sheet/xls_reader.h"
#include "store/startup.h"
#include "table/table.h"

namespace kelvara::fuzz {

namespace {

namespace stdfs = std::filesystem;

// A folder of this process's own, removed at exit.
const stdfs::path& work_dir() {
    static const stdfs::path dir = [] {
        std::string tmpl = (stdfs::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(work_dir(), ec);
        });
        return stdfs::path(tmpl);
    }();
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
    std::streambuf* was = std::cout.rdbuf();
    std::ostringstream quiet;
    std::cout.rdbuf(quiet.rdbuf());
    const int demo = cli::run_demo({});
    std::cout.rdbuf(was);
    screens::Session session;
    if (demo != 0 || !store::run_startup(session).first_run) std::abort();
    table::Table::close_all();
    made = true;
}

}  // namespace

void feed_workbook(std::string_view bytes) {
    const stdfs::path file = write_input("input.xls", bytes);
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

void feed_register_text(std::string_view bytes) {
    make_data_folder();
    const stdfs::path file = write_input("register.txt", bytes);
    refusals_are_fine([&] {
        table::Table excel = reading::receive_text(file);
        reading::CheckResult r = reading::check(excel);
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
