// The writer's exact bytes for a few workbooks that together use every record it writes: a
// rearrangement of the writer must not change a byte. The small workbooks are kept whole under
// golden/ (open them with any spreadsheet program to see what they hold); the two large ones by a
// digest of their bytes. A deliberate change of the output is recorded by running this test once
// with KELVARA_UPDATE_GOLDEN=1, which rewrites the files under golden/, and reading the result
// back with xlrd before it is committed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "base/cp874.h"
#include "sheet/sample_workbooks.h"
#include "sheet/xls_writer.h"

namespace kelvara::sheet {
namespace {

namespace stdfs = std::filesystem;
using cp874::tis;

const stdfs::path golden_dir = stdfs::path(KELVARA_SOURCE_DIR) / "tests/sheet/golden";

bool updating() {
    const char* v = std::getenv("KELVARA_UPDATE_GOLDEN");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::string read_bytes(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const stdfs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// FNV-1a, 64 bits: enough to tell two outputs apart, not meant against tampering.
std::uint64_t digest(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                         << ", first difference at byte " << at;
}

// Every kind of cell and record: text of both character widths (Thai in 16 bits, the no-break
// space 0xA0 in 8), an empty text, numbers in the compact and the full form, each number format,
// scaled amounts, column widths, colours of the standard palette and outside it, a coloured
// empty cell, cells written out of order and written twice, rows in several blocks of 32.
XlsWriter features() {
    XlsWriter w(tis("บำนาญ เดือน"));
    w.set_text(0, 0, tis("ชื่อ"));
    w.set_text(0, 1, "pcode");
    w.set_text(0, 2,
               "\xA0"
               "12");
    w.set_text(0, 3, "");
    for (std::uint32_t r = 1; r < 70; ++r) {
        w.set_text(r, 0, tis("นาย") + std::to_string(r));
        w.set_number(r, 1, r * 3);
        w.set_scaled(r, 2, static_cast<std::int64_t>(r) * 12345 - 400000, 2);
        w.set_number(r, 3, 3101700000000.0 + r, 0);
        w.set_number(r, 4, r / 7.0, 3);
        w.set_number(r, 5, r + 0.5, 10);
        w.set_number(r, 6, -0.25 * r);
    }
    w.set_text(40, 8, "later");
    w.set_text(2, 8, "earlier");
    w.set_text(2, 8, tis("แทนที่"));  // written twice: the last one stays
    w.set_column_width(0, 24.5);
    w.set_column_width(3, 15);
    w.set_column_width(200, 1);
    w.set_font_color(1, 0, 0xFF0000);  // of the standard palette
    w.set_font_color(5, 2, 0x123456);  // outside it
    w.set_font_color(6, 2, 0x123456);
    w.set_font_color(80, 9, 0x00FF00);  // an empty cell: written as a blank
    return w;
}

// Cells written in row order without colours: the writer's path that takes them as they stand.
XlsWriter in_order() {
    XlsWriter w("in order");
    for (std::uint32_t r = 0; r < 40; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) {
            if (c == 1)
                w.set_scaled(r, c, r * 100 + c, 2);
            else
                w.set_text(r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
        }
    return w;
}

// Shared strings that run over several CONTINUE records, record ends falling before headers and
// inside characters of both widths, and one string longer than a record.
XlsWriter continued() {
    XlsWriter w("sst");
    for (int i = 0; i < 1500; ++i) {
        std::string t = std::to_string(i) + (i % 2 ? tis("ข้าราชการบำนาญ") : std::string("pension"));
        t += std::string(static_cast<std::size_t>(i % 97), i % 3 ? 'x' : '\xA1');
        w.set_text(static_cast<std::uint32_t>(i), 0, t);
    }
    w.set_text(1500, 0, "");
    w.set_text(1501, 0, std::string(9000, 'L'));
    return w;
}

TEST(XlsGolden, SmallWorkbooksByteForByte) {
    const std::map<std::string, std::function<XlsWriter()>> cases = {
        {"features.xls", features},
        {"in_order.xls", in_order},
        {"empty.xls", [] { return XlsWriter("Sheet1"); }},
    };
    for (const auto& [name, make] : cases) {
        const std::string bytes = make().build();
        if (updating()) write_bytes(golden_dir / name, bytes);
        ASSERT_TRUE(stdfs::exists(golden_dir / name)) << name;
        EXPECT_TRUE(same_bytes(bytes, read_bytes(golden_dir / name))) << name;
    }
}

TEST(XlsGolden, LargeWorkbooksByDigest) {
    const std::map<std::string, std::function<XlsWriter()>> cases = {
        {"continued", continued},
        {"full", samples::full_sheet},
    };
    const stdfs::path file = golden_dir / "digests.txt";
    std::map<std::string, std::string> want;
    {
        std::ifstream in(file);
        std::string name, value;
        while (in >> name >> value) want[name] = value;
    }
    std::ostringstream now;
    for (const auto& [name, make] : cases) {
        const std::string bytes = make().build();
        char hex[32];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(bytes)));
        now << name << ' ' << hex << '\n';
        if (!updating()) {
            EXPECT_EQ(hex, want[name]) << name << " (" << bytes.size() << " bytes)";
        }
    }
    if (updating()) {
        std::ofstream out(file, std::ios::trunc);
        out << now.str();
    }
}

}  // namespace
}  // namespace kelvara::sheet
