#include "sheet/any_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sheet/xlsx_reader.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

std::string cell_name(std::size_t row, std::size_t col) {
    std::string letters;
    std::size_t c = col + 1;
    while (c > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return "แถว " + std::to_string(row + 1) + " คอลัมน์ " + letters;
}

[[noreturn]] void refuse(FileKind kind, const stdfs::path& file) {
    throw Error(ErrorKind::Layout, not_a_workbook_message(kind, file), file);
}

bool is_blank(unsigned char c) {
    // 0xA0 is the no-break space of code page 874, which spreadsheets put around numbers.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0;
}

struct Decimal {
    bool ok = false;
    bool too_big = false;
    std::int64_t value = 0;
};

// The numeric text of a cell, read exactly and rounded half away from zero to `decimals`: blanks,
// an optional minus, digits with thousands commas between digits, an optional point and
// decimals, blanks. The legacy reader reads numeric text by the same rules.
Decimal parse_decimal(std::string_view s, int decimals) {
    Decimal d;
    while (!s.empty() && is_blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && is_blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && s.front() == '-') negative = true, s.remove_prefix(1);
    std::string digits;
    std::size_t i = 0;
    bool any_digit = false;
    auto digit = [&](std::size_t k) { return std::isdigit(static_cast<unsigned char>(s[k])) != 0; };
    while (i < s.size() && (digit(i) || s[i] == ',')) {
        if (s[i] == ',') {
            if (i == 0 || !digit(i - 1) || i + 1 >= s.size() || !digit(i + 1)) return d;
        } else {
            digits.push_back(s[i]);
            any_digit = true;
        }
        ++i;
    }
    int round_digit = 0, kept = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t start = i;
        while (i < s.size() && digit(i)) {
            if (kept < decimals)
                digits.push_back(s[i]), ++kept;
            else if (i == start + static_cast<std::size_t>(decimals))
                round_digit = s[i] - '0';
            ++i;
        }
        any_digit = any_digit || i > start;
    }
    if (i != s.size() || !any_digit) return d;
    for (; kept < decimals; ++kept) digits.push_back('0');
    d.ok = true;
    const std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    if (digits.size() > 18) {
        d.too_big = true;
        return d;
    }
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (round_digit >= 5) ++v;
    d.value = negative ? -v : v;
    return d;
}

bool fits(std::int64_t value, int width, int decimals) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::uint64_t integer = magnitude / scale;
    int length = 1;
    while (integer >= 10) integer /= 10, ++length;
    if (value < 0) ++length;
    if (decimals > 0) length += decimals + 1;
    return length <= width;
}

struct Prepared {
    enum Kind { None, Text, Scaled } kind = None;
    std::string text;
    std::int64_t scaled = 0;
};

}  // namespace

bool is_readable_workbook(FileKind kind) {
    return kind == FileKind::Workbook || kind == FileKind::Xlsx;
}

std::vector<Row> read_any_first_sheet(const stdfs::path& file) {
    const FileKind kind = sniff(file);
    if (kind == FileKind::Workbook) return read_first_sheet(file);
    if (kind == FileKind::Xlsx) return read_xlsx_first_sheet(file);
    refuse(kind, file);
}

std::size_t read_any_into_table(const stdfs::path& file, table::Table& t) {
    const FileKind kind = sniff(file);
    if (kind == FileKind::Workbook) return read_into_table(file, t);
    if (kind == FileKind::Xlsx) return rows_into_table(read_xlsx_first_sheet(file), file, t);
    refuse(kind, file);
}

std::size_t rows_into_table(const std::vector<Row>& rows, const stdfs::path& file,
                            table::Table& t) {
    const table::Layout& layout = t.layout();
    const std::string source = "แฟ้ม " + file.string() + " ";
    // Every value is converted and checked before the first row is appended.
    std::vector<std::vector<Prepared>> prepared(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t columns = std::min(rows[r].size(), layout.size());
        prepared[r].resize(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell& cell = rows[r][c];
            const table::Field& field = layout[c];
            Prepared& p = prepared[r][c];
            switch (field.type) {
                case 'C':
                    if (cell.kind == Cell::Text) {
                        p.kind = Prepared::Text;
                        p.text = cell.text;
                    } else if (cell.kind == Cell::Number) {
                        p.kind = Prepared::Text;
                        p.text = number_text(cell.number);
                    }
                    break;
                case 'N':
                case 'F': {
                    Decimal d;
                    const std::string value =
                        cell.kind == Cell::Number ? number_text(cell.number) : cell.text;
                    if (cell.kind != Cell::Empty) d = parse_decimal(value, field.decimals);
                    p.kind = Prepared::Scaled;
                    p.scaled = d.ok ? d.value : 0;
                    if (d.too_big || (d.ok && !fits(d.value, field.width, field.decimals)))
                        throw Error(ErrorKind::TooWide,
                                    source + cell_name(r, c) + ": ค่า " + value + " เกินขนาดของช่อง " +
                                        field.name + " (" + std::to_string(field.width) + "," +
                                        std::to_string(field.decimals) + ") จึงไม่ได้นำข้อมูลเข้า",
                                    file);
                    break;
                }
                default:
                    if (cell.kind != Cell::Empty)
                        throw Error(ErrorKind::Layout,
                                    source + cell_name(r, c) + ": ช่อง " + field.name +
                                        " ของตารางรับค่าจากแฟ้ม Excel ไม่ได้",
                                    file);
                    break;
            }
        }
    }

    const bool had_pending = t.has_pending();
    std::vector<table::RowId> appended;
    appended.reserve(prepared.size());
    try {
        for (const auto& row : prepared) {
            const table::RowId id = t.append_blank();
            appended.push_back(id);
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (row[c].kind == Prepared::Text)
                    t.set_text(id, c, row[c].text);
                else if (row[c].kind == Prepared::Scaled)
                    t.set_scaled(id, c, row[c].scaled, layout[c].decimals);
            }
        }
    } catch (...) {
        if (!had_pending)
            t.revert();
        else
            for (table::RowId id : appended) t.delete_row(id);
        throw;
    }
    return prepared.size();
}

}  // namespace kelvara::sheet
