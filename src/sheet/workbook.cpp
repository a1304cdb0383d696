#include "sheet/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"

namespace kelvara::sheet {

namespace {

constexpr std::uint64_t kLengthBits = 24;
constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;

// A file of libxlsxwriter's output in the temporary folder, removed when it goes out of scope.
class TempFile {
  public:
    TempFile() {
        static std::atomic<unsigned> counter{0};
        path_ =
            stdfs::temp_directory_path() / ("kelvara-" + std::to_string(platform::process_id()) +
                                            "-" + std::to_string(counter++) + ".xlsx");
    }
    ~TempFile() {
        std::error_code ec;
        stdfs::remove(path_, ec);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const stdfs::path& path() const { return path_; }

  private:
    stdfs::path path_;
};

// The number format of a cell shown with `decimals` decimals: "0", "0.00", ...
std::string number_format(int decimals) {
    std::string f = decimals > 0 ? "0." : "0";
    if (decimals > 0) f.append(static_cast<std::size_t>(decimals), '0');
    return f;
}

[[noreturn]] void xlsx_failed(lxw_error e) {
    throw Error(ErrorKind::Io, std::string("เขียนแฟ้ม Excel (.xlsx) ไม่สำเร็จ: ") + lxw_strerror(e));
}

}  // namespace

std::array<stdfs::path, 2> workbook_names(const stdfs::path& xls) {
    stdfs::path a = xls, b = xls;
    a.replace_extension(".xls");
    b.replace_extension(".xlsx");
    return {a, b};
}

stdfs::path workbook_path(const stdfs::path& xls, std::uint32_t last_row) {
    return workbook_names(xls)[last_row > max_row ? 1 : 0];
}

Workbook::Workbook(std::string_view sheet_name) : sheet_name_(sheet_name) {
    // XlsWriter holds the format's rule on sheet names; both formats share it.
    XlsWriter check(sheet_name);
}

void Workbook::check_cell(std::uint32_t row, std::uint32_t col) {
    if (row > xlsx_max_row || col > xlsx_max_col)
        throw Error(ErrorKind::Invalid,
                    "ช่องแถว " + std::to_string(row + 1) + " คอลัมน์ " + std::to_string(col + 1) +
                        " เกินกว่าที่แฟ้ม Excel จะเก็บได้ (ไม่เกิน 1,048,576 แถว 16,384 คอลัมน์)");
    last_row_ = std::max(last_row_, row);
    last_col_ = std::max(last_col_, col);
}

void Workbook::set_text(std::uint32_t row, std::uint32_t col, std::string_view cp874) {
    check_cell(row, col);
    Cell c{};
    c.row = row;
    c.col = static_cast<std::uint16_t>(col);
    if (cp874.empty()) {
        c.kind = Kind::Blank;
    } else {
        c.kind = Kind::Text;
        c.text = (std::uint64_t{arena_.size()} << kLengthBits) | (cp874.size() & kLengthMask);
        arena_.append(cp874.substr(0, kLengthMask));
    }
    cells_.push_back(c);
}

void Workbook::set_number(std::uint32_t row, std::uint32_t col, double value, int decimals) {
    check_cell(row, col);
    Cell c{};
    c.row = row;
    c.col = static_cast<std::uint16_t>(col);
    c.kind = Kind::Number;
    c.decimals = static_cast<std::int8_t>(std::clamp(decimals, -1, 10));
    c.number = value;
    cells_.push_back(c);
}

void Workbook::set_scaled(std::uint32_t row, std::uint32_t col, std::int64_t value, int scale) {
    double divisor = 1;
    for (int i = 0; i < scale; ++i) divisor *= 10;
    set_number(row, col, static_cast<double>(value) / divisor, scale);
}

void Workbook::set_column_width(std::uint32_t col, double chars) {
    check_cell(0, col);
    widths_.emplace_back(col, std::clamp(chars, 0.0, 255.0));
}

void Workbook::set_font_color(std::uint32_t row, std::uint32_t col, Rgb rgb) {
    check_cell(row, col);
    colors_.emplace_back((std::uint64_t{row} << 16) | col, rgb & 0xFFFFFF);
}

bool Workbook::in_order() const {
    // Each cell after the one before it: no cell written twice, none out of place.
    return std::adjacent_find(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
               return a.row != b.row ? a.row >= b.row : a.col >= b.col;
           }) == cells_.end();
}

std::vector<Workbook::Cell> Workbook::ordered() const {
    std::vector<Cell> cells = cells_;
    if (in_order()) return cells;  // the usual case: a sheet written row by row
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // Of the writes of one cell, the last (stably the last of its run) wins.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col)
            cells[out - 1] = cells[i];
        else
            cells[out++] = cells[i];
    }
    cells.resize(out);
    return cells;
}

std::string Workbook::build_xls() const {
    XlsWriter w(sheet_name_);
    w.reserve(cells_.size(), static_cast<std::size_t>(std::count_if(
                                 cells_.begin(), cells_.end(),
                                 [](const Cell& c) { return c.kind == Kind::Text; })));
    for (const Cell& c : cells_) {
        switch (c.kind) {
            case Kind::Text:
                w.set_text(
                    c.row, c.col,
                    std::string_view(arena_).substr(c.text >> kLengthBits, c.text & kLengthMask));
                break;
            case Kind::Number:
                w.set_number(c.row, c.col, c.number, c.decimals);
                break;
            case Kind::Blank:
                w.set_text(c.row, c.col, {});
                break;
        }
    }
    for (const auto& [col, chars] : widths_) w.set_column_width(col, chars);
    for (const auto& [key, rgb] : colors_)
        w.set_font_color(static_cast<std::uint32_t>(key >> 16),
                         static_cast<std::uint32_t>(key & 0xFFFF), rgb);
    return w.build();
}

void Workbook::write_xlsx(const stdfs::path& out) const {
    // The sheet's XML waits in a file of the output's own folder (the same disk) until it is
    // zipped into the workbook.
    std::string tmpdir = out.parent_path().string();
    if (tmpdir.empty()) tmpdir = ".";
    lxw_workbook_options options{};
    // Rows go out in order straight to that file: libxlsxwriter keeps one row in memory, and
    // writes the texts inline instead of into a shared string table.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    const std::string out_name = out.string();
    // The buffer of the sheet's row file (see below); it outlives the workbook, which closes the
    // file.
    constexpr std::size_t kRowFileBuffer = std::size_t{1} << 20;
    const std::unique_ptr<char[]> row_file_buffer(new char[kRowFileBuffer]);
    lxw_workbook* book = workbook_new_opt(out_name.c_str(), &options);
    if (!book) throw Error(ErrorKind::Io, "สร้างแฟ้ม Excel (.xlsx) ไม่ได้", out);

    // The workbook is closed (and freed) on every path; an error before the close is reported
    // after it.
    lxw_error failure = LXW_NO_ERROR;
    try {
        const std::string sheet_utf8 = cp874::to_utf8(sheet_name_);
        lxw_worksheet* sheet = workbook_add_worksheet(book, sheet_utf8.c_str());
        if (!sheet)
            throw Error(ErrorKind::Invalid, "ชื่อแผ่นงาน " + sheet_name_ + " ใช้กับแฟ้ม .xlsx ไม่ได้");
        // The rows' XML (about half a kilobyte a row) goes through the C library's default 4 KB
        // buffer otherwise, a system call each 4 KB written and again read back at the close.
        // Nothing has been written to the file yet, as setvbuf() requires.
        if (sheet->optimize_tmpfile)
            std::setvbuf(sheet->optimize_tmpfile, row_file_buffer.get(), _IOFBF, kRowFileBuffer);

        // One format per (decimals, colour) in use; -1 decimals and no colour is the default.
        std::map<std::pair<int, std::int64_t>, lxw_format*> formats;
        auto format_of = [&](int decimals, std::int64_t rgb) -> lxw_format* {
            if (decimals < 0 && rgb < 0) return nullptr;
            auto [it, fresh] = formats.try_emplace({decimals, rgb}, nullptr);
            if (fresh) {
                lxw_format* f = workbook_add_format(book);
                if (decimals >= 0) format_set_num_format(f, number_format(decimals).c_str());
                if (rgb >= 0) format_set_font_color(f, static_cast<lxw_color_t>(rgb));
                it->second = f;
            }
            return it->second;
        };

        // A column given a width twice keeps the last, as in the .xls.
        std::map<std::uint32_t, double> widths;
        for (const auto& [col, chars] : widths_) widths[col] = chars;
        for (const auto& [col, chars] : widths)
            if (lxw_error e = worksheet_set_column(sheet, static_cast<lxw_col_t>(col),
                                                   static_cast<lxw_col_t>(col), chars, nullptr))
                xlsx_failed(e);

        // The cells, and the coloured cells without a value as blanks, merged in row order.
        std::unordered_map<std::uint64_t, Rgb> colors;
        for (const auto& [key, rgb] : colors_) colors[key] = rgb;  // the last setting wins
        // A sheet written row by row without colours is written from its own cells, uncopied.
        const bool as_written = colors.empty() && in_order();
        std::vector<Cell> merged;
        if (!as_written) merged = ordered();
        for (const auto& [key, rgb] : colors) {
            Cell c{};
            c.row = static_cast<std::uint32_t>(key >> 16);
            c.col = static_cast<std::uint16_t>(key & 0xFFFF);
            c.kind = Kind::Blank;
            auto at =
                std::lower_bound(merged.begin(), merged.end(), c, [](const Cell& a, const Cell& b) {
                    return a.row != b.row ? a.row < b.row : a.col < b.col;
                });
            if (at == merged.end() || at->row != c.row || at->col != c.col) merged.insert(at, c);
        }

        std::string utf8;
        for (const Cell& c : as_written ? cells_ : merged) {
            std::int64_t rgb = -1;
            if (!colors.empty())
                if (auto it = colors.find((std::uint64_t{c.row} << 16) | c.col); it != colors.end())
                    rgb = it->second;
            lxw_error e = LXW_NO_ERROR;
            switch (c.kind) {
                case Kind::Text:
                    cp874::to_utf8(std::string_view(arena_).substr(c.text >> kLengthBits,
                                                                   c.text & kLengthMask),
                                   utf8);
                    e = worksheet_write_string(sheet, c.row, c.col, utf8.c_str(),
                                               format_of(-1, rgb));
                    break;
                case Kind::Number:
                    e = worksheet_write_number(sheet, c.row, c.col, c.number,
                                               format_of(c.decimals, rgb));
                    break;
                case Kind::Blank:
                    // A blank without a format is no cell at all; with one it carries the colour.
                    if (rgb >= 0)
                        e = worksheet_write_blank(sheet, c.row, c.col, format_of(-1, rgb));
                    break;
            }
            if (e) xlsx_failed(e);
        }
    } catch (...) {
        workbook_close(book);
        throw;
    }
    failure = workbook_close(book);
    if (failure) xlsx_failed(failure);
}

std::string Workbook::build_xlsx() const {
    TempFile file;
    write_xlsx(file.path());
    std::ifstream in(file.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        throw Error(ErrorKind::Io, "อ่านแฟ้ม Excel (.xlsx) ที่เขียนไว้ไม่ได้", file.path());
    return bytes;
}

stdfs::path Workbook::save(const stdfs::path& xls) const {
    const std::array<stdfs::path, 2> names = workbook_names(xls);
    const bool large = needs_xlsx();
    const stdfs::path& target = names[large ? 1 : 0];
    const stdfs::path& other = names[large ? 0 : 1];
    if (large) {
        // libxlsxwriter writes the file beside the target itself, which is then flushed and
        // renamed over it as write_atomic() does: the workbook is neither read back nor copied.
        fs::FileSystem& f = fs::current();
        const stdfs::path tmp = fs::temp_beside(target);
        try {
            write_xlsx(tmp);
            if (!platform::sync_file(tmp))
                throw Error(ErrorKind::Io, "บันทึกแฟ้ม Excel (.xlsx) ลงดิสก์ไม่สำเร็จ", tmp);
            f.rename(tmp, target);
        } catch (...) {
            try {
                f.remove(tmp);
            } catch (...) {
            }
            throw;
        }
        f.sync_dir(target.parent_path());
    } else {
        fs::write_atomic(target, build_xls());
    }
    std::error_code ec;
    if (stdfs::exists(other, ec)) fs::current().remove(other);
    return target;
}

}  // namespace kelvara::sheet
