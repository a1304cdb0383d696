#include "sheet/workbook.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"
#include "sheet/xlsx_writer.h"

namespace kelvara::sheet {

namespace {

constexpr std::uint64_t kLengthBits = 24;
constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;

// A file of the .xlsx writer's output in the temporary folder, removed when it goes out of scope.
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
    XlsxSheet sheet;
    sheet.name = sheet_name_;
    sheet.last_row = last_row_;
    sheet.last_col = last_col_;
    // A column given a width twice keeps the last, as in the .xls.
    for (const auto& [col, chars] : widths_) sheet.widths[col] = chars;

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
    const std::vector<Cell>& cells = as_written ? cells_ : merged;
    std::size_t next = 0;
    sheet.next = [&](XlsxCell& out_cell) {
        if (next == cells.size()) return false;
        const Cell& c = cells[next++];
        out_cell.row = c.row;
        out_cell.col = c.col;
        out_cell.rgb = -1;
        if (!colors.empty())
            if (auto it = colors.find((std::uint64_t{c.row} << 16) | c.col); it != colors.end())
                out_cell.rgb = it->second;
        switch (c.kind) {
            case Kind::Text:
                out_cell.kind = XlsxCell::Kind::Text;
                out_cell.text =
                    std::string_view(arena_).substr(c.text >> kLengthBits, c.text & kLengthMask);
                break;
            case Kind::Number:
                out_cell.kind = XlsxCell::Kind::Number;
                out_cell.number = c.number;
                out_cell.decimals = c.decimals;
                break;
            case Kind::Blank:
                out_cell.kind = XlsxCell::Kind::Blank;
                break;
        }
        return true;
    };
    sheet::write_xlsx(out, sheet);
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

namespace {

// Writes an .xlsx through `write` beside `target`, flushes it and renames it over `target`, as
// write_atomic() does: the workbook is neither read back nor copied. Under a durable scope the
// file and its folder are flushed at its commit.
void save_xlsx_file(const stdfs::path& target,
                    const std::function<void(const stdfs::path&)>& write) {
    fs::FileSystem& f = fs::current();
    const stdfs::path tmp = fs::temp_beside(target);
    const bool deferred = fs::flushes_deferred();
    try {
        write(tmp);
        if (!deferred && !platform::sync_file(tmp))
            throw Error(ErrorKind::Io, "บันทึกแฟ้ม Excel (.xlsx) ลงดิสก์ไม่สำเร็จ", tmp);
        platform::carry_permissions(target, tmp);  // a replaced file keeps its mode
        f.rename(tmp, target);
    } catch (...) {
        try {
            f.remove(tmp);
        } catch (...) {
        }
        throw;
    }
    if (deferred)
        fs::flush_written(target);
    else
        f.sync_dir(target.parent_path());
}

void remove_if_there(const stdfs::path& p) {
    std::error_code ec;
    if (stdfs::exists(p, ec)) fs::current().remove(p);
}

}  // namespace

stdfs::path Workbook::save(const stdfs::path& xls) const {
    const std::array<stdfs::path, 2> names = workbook_names(xls);
    const bool large = needs_xlsx();
    const stdfs::path& target = names[large ? 1 : 0];
    const stdfs::path& other = names[large ? 0 : 1];
    if (large)
        save_xlsx_file(target, [this](const stdfs::path& out) { write_xlsx(out); });
    else
        fs::write_atomic(target, build_xls());
    remove_if_there(other);
    return target;
}

void SheetRow::set_text(std::uint32_t col, std::string_view cp874) {
    Cell c{};
    c.col = col;
    // An empty text is a blank cell, as on a Workbook: the writer makes no cell of it, but its
    // row is written.
    c.kind = cp874.empty() ? Cell::Blank : Cell::Text;
    c.at = arena_.size();
    c.length = std::min<std::size_t>(cp874.size(), kLengthMask);
    arena_.append(cp874.substr(0, c.length));
    cells_.push_back(c);
}

void SheetRow::set_scaled(std::uint32_t col, std::int64_t value, int scale) {
    double divisor = 1;
    for (int i = 0; i < scale; ++i) divisor *= 10;
    Cell c{};
    c.col = col;
    c.kind = Cell::Number;
    c.decimals = static_cast<std::int8_t>(std::clamp(scale, -1, 10));
    c.number = static_cast<double>(value) / divisor;
    cells_.push_back(c);
}

// The cells of the rows that `fill` makes, one row at a time, as the .xlsx writer takes them.
class RowStream {
  public:
    RowStream(std::uint32_t last_row, const std::function<void(std::uint32_t, SheetRow&)>& fill)
        : last_row_(last_row), fill_(fill) {}

    bool next(XlsxCell& out) {
        while (at_ == row_.cells_.size()) {
            if (done_) return false;
            row_.cells_.clear();
            row_.arena_.clear();
            at_ = 0;
            fill_(row_index_, row_);
            current_ = row_index_;
            if (row_index_ == last_row_)
                done_ = true;
            else
                ++row_index_;
        }
        const SheetRow::Cell& c = row_.cells_[at_++];
        out.row = current_;
        out.col = c.col;
        out.rgb = -1;
        switch (c.kind) {
            case SheetRow::Cell::Text:
                out.kind = XlsxCell::Kind::Text;
                out.text = std::string_view(row_.arena_).substr(c.at, c.length);
                break;
            case SheetRow::Cell::Number:
                out.kind = XlsxCell::Kind::Number;
                out.number = c.number;
                out.decimals = c.decimals;
                break;
            case SheetRow::Cell::Blank:
                out.kind = XlsxCell::Kind::Blank;
                break;
        }
        return true;
    }

  private:
    std::uint32_t last_row_;
    const std::function<void(std::uint32_t, SheetRow&)>& fill_;
    SheetRow row_;
    std::size_t at_ = 0;
    std::uint32_t row_index_ = 0;
    std::uint32_t current_ = 0;
    bool done_ = false;
};

stdfs::path save_xlsx_rows(const stdfs::path& xls, std::string_view sheet_name,
                           std::uint32_t last_row, std::uint32_t last_col,
                           const std::function<void(std::uint32_t row, SheetRow& cells)>& fill) {
    XlsWriter check(sheet_name);  // the sheet name's rule, as a Workbook's
    if (last_row > xlsx_max_row || last_col > xlsx_max_col)
        throw Error(ErrorKind::Invalid,
                    "ช่องแถว " + std::to_string(last_row + 1) + " คอลัมน์ " +
                        std::to_string(last_col + 1) +
                        " เกินกว่าที่แฟ้ม Excel จะเก็บได้ (ไม่เกิน 1,048,576 แถว 16,384 คอลัมน์)");
    const std::array<stdfs::path, 2> names = workbook_names(xls);
    save_xlsx_file(names[1], [&](const stdfs::path& out) {
        RowStream rows(last_row, fill);
        XlsxSheet sheet;
        sheet.name = sheet_name;
        sheet.last_row = last_row;
        sheet.last_col = last_col;
        sheet.next = [&rows](XlsxCell& cell) { return rows.next(cell); };
        sheet::write_xlsx(out, sheet);
    });
    remove_if_there(names[0]);
    return names[1];
}

}  // namespace kelvara::sheet
