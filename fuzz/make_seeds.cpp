// Writes the seed corpora of the fuzz targets from the program's own files: make_seeds OUT.
// OUT/table gets every table of a first-run data folder (the demo's reference tables and what
// start-up creates) and one table of every field type; OUT/register_text the demo's payment
// register and a short one in the multi-line form; OUT/workbook workbooks of our writer (Thai
// text, numbers, shared strings over several records, a register's 31 columns, a table export).
// scripts/fuzz.sh adds workbooks from python3-xlwt and LibreOffice beside them, then runs
// make_seeds --streams OUT/workbook, which adds each workbook's stream alone (the workbook target
// puts bytes that are no compound file into one, so these reach the records directly).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "demo/office.h"
#include "sheet/compound_file.h"
#include "sheet/xls_writer.h"
#include "store/startup.h"
#include "table/table.h"

namespace stdfs = std::filesystem;
using namespace kelvara;

namespace {

void write(const stdfs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

// Beside every workbook in `dir`, its workbook stream alone as stream_<name>.
int write_streams(const stdfs::path& dir) {
    for (const auto& e : stdfs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("stream_")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        try {
            if (auto s = sheet::read_root_stream(file, {u"Workbook", u"Book"}, e.path()))
                write(dir / ("stream_" + name), *s);
        } catch (const Error&) {
            // not a workbook we can take apart: it stays a seed as it is
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--streams") return write_streams(argv[2]);
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds OUT | fuzz_make_seeds --streams DIR\n";
        return 2;
    }
    const stdfs::path out = argv[1];
    for (const char* d : {"table", "register_text", "workbook", "any_sheet"})
        stdfs::create_directories(out / d);

    std::string tmpl = (stdfs::temp_directory_path() / "kelvara-seeds-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    const stdfs::path root = tmpl;
    paths::set_root(root);
    clock::set_today(Date{2026, 3, 15});
    if (!demo::write_office().written) return 1;
    store::run_startup();
    table::Table::close_all();

    int n = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".dbf" || ext == ".DBF")
            stdfs::copy_file(
                e.path(),
                out / "table" / (std::to_string(++n) + "_" + e.path().filename().string()),
                stdfs::copy_options::overwrite_existing);
        if (ext == ".txt")
            stdfs::copy_file(e.path(), out / "register_text" / e.path().filename(),
                             stdfs::copy_options::overwrite_existing);
    }

    {
        using table::Field;
        table::Table t = table::Table::create(
            out / "table" / "all_types.dbf",
            {Field::C("name", 20), Field::N("money", 12, 2), Field{"rate", 'F', 10, 4},
             Field::D("born"), Field::L("ok"), Field::N("count", 5)});
        for (int i = 0; i < 3; ++i) {
            table::RowId r = t.append_blank();
            t.set_text(r, 0, cp874::tis("นาย ก") + std::to_string(i));
            t.set_scaled(r, 1, -12345 * (i + 1), 2);
            t.set_scaled(r, 2, 31415, 4);
            t.set_date(r, 3, Date{1960 + i, 2, 29 - i});
        }
        t.delete_row(1);
        t.save();
        t.close();
    }

    write(out / "register_text" / "multi_line.txt",
          cp874::tis("1\r\n3100100000011\r\nนายสมชาย ใจดี\r\n28,500.00\r\n0.00\r\n7,125.00\r\n"
                     "0.00\r\n500.00\r\n0.00\r\n0.00\r\n350.00\r\n0.00\r\n1,500.00\r\n"
                     "34,275.00\r\n006-1234567890\r\n0.00\r\n2\r\n3100100000022\r\n"
                     "นาง สมศรี มีสุข\r\n100.00\r\n"));

    {
        sheet::XlsWriter w(cp874::tis("บำนาญ"));
        w.set_text(0, 0, cp874::tis("เลขประจำตัว"));
        w.set_text(0, 1, "name");
        w.set_number(1, 0, 3101700123456.0);
        w.set_number(1, 1, 12.5, 2);
        w.set_scaled(1, 2, -123456, 2);
        w.set_number(2, 0, 0.1);
        w.set_text(2, 1, cp874::tis("นางสาว ทดสอบ"));
        w.set_column_width(1, 20);
        w.set_font_color(2, 1, 0xFF0000);
        w.set_font_color(3, 3, 0x123456);
        w.save(out / "workbook" / "small.xls");
    }
    {
        sheet::XlsWriter w("long");
        for (std::uint32_t r = 0; r < 300; ++r)
            w.set_text(r, 0,
                       cp874::tis("ข้อความยาวพอให้ตารางข้อความร่วมต่อหลายระเบียน ") + std::to_string(r));
        w.save(out / "workbook" / "continue.xls");
    }
    {
        sheet::XlsWriter w("PNSR");
        for (std::uint32_t r = 0; r < 4; ++r) {
            w.set_number(r, 0, r + 1);
            w.set_text(r, 1, "310010000001" + std::to_string(r));
            w.set_text(r, 2, cp874::tis("นาย"));
            w.set_text(r, 3, cp874::tis("สมชาย ใจดี"));
            w.set_text(r, 6, "006-");
            w.set_text(r, 7, "1234567890");
            for (std::uint32_t c = 8; c < 31; ++c) w.set_scaled(r, c, 100 * c + r, 2);
        }
        w.save(out / "workbook" / "register.xls");
    }
    {
        table::Table t = table::Table::open(out / "table" / "all_types.dbf");
        sheet::write_table(out / "workbook" / "table.xls", t);
    }
    table::Table::close_all();
    stdfs::remove_all(root);
    return 0;
}
