// Damaged and crafted workbooks: every claim of the compound file and of the workbook stream that
// does not hold gets a refusal naming the file and what is wrong, and a table read into is left as
// it was. Each case patches one of our own workbooks where a fuzzer or a broken writer would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/xls_reader.h"
#include "sheet/xls_writer.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::sheet {
namespace {

namespace stdfs = std::filesystem;

std::uint32_t get32(const std::string& f, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[at + i]);
    return v;
}
void put32(std::string& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<char>(v & 0xFF);
    f[at + 1] = static_cast<char>(v >> 8);
}

// Our writer puts the workbook stream from sector 0 (file offset 512), contiguous, so a record is
// found by its header bytes.
std::size_t record(const std::string& f, std::uint16_t id, std::uint16_t len) {
    const std::string head = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8),
                              static_cast<char>(len & 0xFF), static_cast<char>(len >> 8)};
    const std::size_t at = f.find(head, 512);
    EXPECT_NE(at, std::string::npos) << "record " << id;
    return at;
}

// The directory sector: the header names it.
std::size_t directory(const std::string& f) { return (get32(f, 0x30) + 1) * 512; }

class Damaged : public ::testing::Test {
  protected:
    void SetUp() override {
        XlsWriter w("a");
        w.set_text(0, 0, cp874::tis("ชื่อ"));
        w.set_number(0, 1, 12.5);
        w.set_text(1, 0, "3100100000011");
        w.set_number(1, 1, 28500.25);
        good_ = w.build();
    }
    void TearDown() override { table::Table::close_all(); }
    stdfs::path write(const std::string& name, const std::string& bytes) {
        const stdfs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    testing::TempFolder folder_{"damaged"};
    stdfs::path dir_ = folder_.path();
    std::string good_;
};

TEST_F(Damaged, EachDamageIsRefusedNamingTheFileAndWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"fat_loop.xls",  // the stream's first sector chained to itself
         [](std::string& f) { put32(f, (get32(f, 0x4C) + 1) * 512, 0); }, "วนกลับมาที่ sector 0"},
        {"dir_beyond.xls", [](std::string& f) { put32(f, 0x30, 0x00FFFFFF); }, "ไม่มีอยู่ในแฟ้ม"},
        {"fat_count.xls", [](std::string& f) { put32(f, 0x2C, 0x7FFFFFFF); }, "FAT"},
        {"stream_size.xls", [](std::string& f) { put32(f, directory(f) + 128 + 0x78, 0x7FFFFFF0); },
         "ใหญ่กว่าแฟ้ม"},
        {"dir_loop.xls",  // the stream renamed, so the walk goes on, into a loop
         [](std::string& f) {
             const std::size_t e = directory(f) + 128;
             f[e] = 'X';
             put32(f, e + 0x44, 1);
         },
         "วนกลับมาที่รายการที่ 1"},
        {"sheet_offset.xls",
         [](std::string& f) { put32(f, record(f, 0x0085, 10) + 4, 0x7FFFFFFF); },
         "ตำแหน่งของแผ่นงานแรก"},
        {"sst_index.xls", [](std::string& f) { put32(f, record(f, 0x00FD, 10) + 10, 0x00FFFFFF); },
         "SST"},
        {"record_length.xls", [](std::string& f) { put16(f, record(f, 0x00FD, 10) + 2, 0xFFFF); },
         "ยาวเกิน"},
        {"cut_short.xls", [](std::string& f) { f.resize(1100); }, "เสียหาย"},
        {"header_only.xls", [](std::string& f) { f.resize(512); }, "เสียหาย"},
        {"sector_shift.xls", [](std::string& f) { put16(f, 0x1E, 30); }, "ขนาด sector"},
    };
    using table::Field;
    table::Table t =
        table::Table::create(dir_ / "t.dbf", {Field::C("a", 20), Field::N("b", 12, 2)});
    for (const Case& c : cases) {
        std::string bytes = good_;
        c.damage(bytes);
        const stdfs::path file = write(c.name, bytes);
        for (int into_table = 0; into_table < 2; ++into_table) {
            try {
                if (into_table)
                    read_into_table(file, t);
                else
                    read_first_sheet(file);
                ADD_FAILURE() << c.name << " was read";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << c.name << ": " << e.message();
                EXPECT_NE(e.message().find(c.says), std::string::npos)
                    << c.name << ": " << e.message();
                EXPECT_NE(e.message().find(file.string()), std::string::npos) << e.message();
                EXPECT_EQ(e.file(), file);
            }
        }
        EXPECT_EQ(t.all_row_count(), 0u) << c.name;
    }
}

// What the records claim about the sheet's size is not believed: the cells say it.
TEST_F(Damaged, ClaimedSizesAreNotBelieved) {
    // DIMENSIONS claiming 285,215,744 rows (the file that once took 13 GB) reads as its cells.
    std::string f = good_;
    put32(f, record(f, 0x0200, 14) + 8, 285215744);
    const auto rows = read_first_sheet(write("dimension.xls", f));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1].number, 28500.25);

    // Two cells at the far corners of a sheet would be sixteen million empty cells: refused.
    XlsWriter w("a");
    w.set_text(0, 0, "x");
    w.set_text(max_row, max_col, "y");
    const stdfs::path corners = write("corners.xls", w.build());
    try {
        read_first_sheet(corners);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(e.message().find("65536 แถว 256 คอลัมน์"), std::string::npos) << e.message();
    }
    // ... while a table that takes two columns needs only those: 65,536 rows of two cells.
    using table::Field;
    table::Table t = table::Table::create(dir_ / "t.dbf", {Field::C("a", 5)});
    EXPECT_EQ(read_into_table(corners, t), 65536u);
}

}  // namespace
}  // namespace kelvara::sheet
