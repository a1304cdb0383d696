#include "sheet/cell_rules.h"

#include <cctype>

#include "base/cp874.h"
#include "base/error.h"

namespace kelvara::sheet::detail {

std::string cell_name(std::size_t row, std::size_t col) {
    std::string letters;
    std::size_t c = col + 1;
    while (c > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return "แถว " + std::to_string(row + 1) + " คอลัมน์ " + letters;
}

namespace {

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `s` without the blanks at either end; the no-break space is U+00A0 in UTF-8 (C2 A0) and the
// byte A0 in CP874.
std::string_view trim_blanks(std::string_view s, TextCode code) {
    const std::string_view nbsp = code == TextCode::Utf8 ? "\xC2\xA0" : "\xA0";
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (s.starts_with(nbsp)) s.remove_prefix(nbsp.size()), trimmed = true;
        if (s.ends_with(nbsp)) s.remove_suffix(nbsp.size()), trimmed = true;
        while (!s.empty() && is_blank(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1), trimmed = true;
        while (!s.empty() && is_blank(static_cast<unsigned char>(s.back())))
            s.remove_suffix(1), trimmed = true;
    }
    return s;
}

}  // namespace

Decimal parse_decimal(std::string_view s, int decimals, TextCode code) {
    Decimal d;
    s = trim_blanks(s, code);
    bool negative = false;
    if (!s.empty() && s.front() == '-') negative = true, s.remove_prefix(1);
    std::string digits;  // integer digits then exactly `decimals` decimals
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
    int round_digit = 0;
    int kept = 0;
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
    // Drop leading zeros before judging the size.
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

namespace {

std::string where(const CellPlace& at) {
    return "แฟ้ม " + at.file.string() + " " + cell_name(at.row, at.col);
}

}  // namespace

void refuse_too_wide(const CellPlace& at, const table::Field& field, std::string_view value,
                     TextCode code) {
    // Messages are UTF-8; a CP874 cell text is shown converted, and a long one only in part.
    constexpr std::size_t kShown = 40;  // characters
    std::string shown;
    if (code == TextCode::Utf8 || cp874::is_utf8(value)) {
        std::size_t end = 0;
        for (std::size_t chars = 0; end < value.size() && chars < kShown; ++chars) do
                ++end;
            while (end < value.size() && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80);
        shown = std::string(value.substr(0, end));
        if (end < value.size()) shown += "...";
    } else {
        shown = cp874::to_utf8(value.substr(0, kShown));
        if (value.size() > kShown) shown += "...";
    }
    throw Error(ErrorKind::TooWide,
                where(at) + ": ค่า " + shown + " เกินขนาดของช่อง " + field.name + " (" +
                    std::to_string(field.width) + "," + std::to_string(field.decimals) +
                    ") จึงไม่ได้นำข้อมูลเข้า",
                at.file);
}

void refuse_no_values(const CellPlace& at, const table::Field& field) {
    throw Error(ErrorKind::Layout,
                where(at) + ": ช่อง " + field.name + " ของตารางรับค่าจากแฟ้ม Excel ไม่ได้", at.file);
}

std::size_t append_prepared(table::Table& t, const std::vector<std::vector<Prepared>>& prepared) {
    const table::Layout& layout = t.layout();
    const bool had_pending = t.has_pending();
    std::vector<table::RowId> appended;
    appended.reserve(prepared.size());
    try {
        for (const auto& row : prepared) {
            const table::RowId id = t.append_blank();
            appended.push_back(id);
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Prepared& p = row[c];
                if (p.kind == Prepared::Text)
                    t.set_text(id, c, p.text);
                else if (p.kind == Prepared::Scaled)
                    t.set_scaled(id, c, p.scaled, layout[c].decimals);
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

}  // namespace kelvara::sheet::detail
