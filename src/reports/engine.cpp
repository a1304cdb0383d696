// Laying a report out into pages: columns placed across the page, rows broken into lines and onto
// pages, group headings and subtotals, carried totals at page breaks, the report total, and the
// page headings numbered once the page count is known.
#include <algorithm>
#include <cctype>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "reports/form.h"
#include "reports/report.h"

namespace kelvara::reports {

namespace {

constexpr double kPadX = 2.5;
constexpr double kPadY = 1.5;
constexpr double kAmountPadX = 2.5;
constexpr float kThin = 0.5f;
constexpr float kThick = 1.0f;

constexpr auto iequal = text::iequals;

// The length of the UTF-8 sequence that starts with `c` (1 for a stray byte).
std::size_t seq_length(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

constexpr auto is_mark = is_thai_mark;

// The Thai code point at byte `i` (U+0E00..U+0E7F), or 0 for anything else.
unsigned thai_at(std::string_view s, std::size_t i) {
    if (i + 3 > s.size() || static_cast<unsigned char>(s[i]) != 0xE0) return 0;
    auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if (b1 != 0xB8 && b1 != 0xB9) return 0;
    return 0x0E00 + (b1 == 0xB8 ? 0 : 0x40) + (b2 - 0x80);
}

// Vowels and signs that follow a syllable and never begin a line (SARA A, SARA AA, SARA AM,
// LAKKHANGYAO, MAIYAMOK), and the vowels written before a consonant, which never end one.
bool follows(unsigned c) {
    return c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45 || c == 0x0E46;
}
bool leads(unsigned c) { return c >= 0x0E40 && c <= 0x0E44; }

// Where a line may end, as byte offsets: after each character with its marks, except before a
// following vowel and after a leading one.
std::vector<std::size_t> cluster_ends(std::string_view s) {
    std::vector<std::size_t> ends;
    std::size_t i = 0;
    while (i < s.size()) {
        const bool lead = leads(thai_at(s, i));
        i += std::min(seq_length(static_cast<unsigned char>(s[i])), s.size() - i);
        while (i < s.size() && (is_mark(s, i) || follows(thai_at(s, i)))) i += 3;
        if (lead && i < s.size()) continue;
        ends.push_back(i);
    }
    return ends;
}

std::string rtrim(std::string_view s) { return std::string(text::trim_right(s)); }

}  // namespace

double FixedMeasure::width(std::string_view s, double size, bool) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (is_mark(s, i)) {
            i += 3;
            continue;
        }
        i += seq_length(static_cast<unsigned char>(s[i]));
        ++n;
    }
    return static_cast<double>(n) * size * 0.5;
}

std::vector<std::size_t> Measure::line_breaks(std::string_view s) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == ' ' && (i + 1 == s.size() || s[i + 1] != ' ')) out.push_back(i + 1);
    return out;
}

bool is_thai_mark(std::string_view s, std::size_t i) {
    if (i + 3 > s.size()) return false;
    auto b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]),
         b2 = static_cast<unsigned char>(s[i + 2]);
    if (b0 != 0xE0) return false;
    if (b1 == 0xB8) return b2 == 0xB1 || (b2 >= 0xB4 && b2 <= 0xBA);
    if (b1 == 0xB9) return b2 >= 0x87 && b2 <= 0x8E;
    return false;
}

std::optional<std::size_t> Rows::find(std::string_view field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (iequal(fields[i], field)) return i;
    return std::nullopt;
}

std::string fill(std::string_view t, const std::map<std::string, std::string>& params) {
    std::string out;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '{') {
            std::size_t e = t.find('}', i);
            if (e != std::string_view::npos) {
                auto it = params.find(std::string(t.substr(i + 1, e - i - 1)));
                if (it != params.end()) out += it->second;
                i = e + 1;
                continue;
            }
        }
        out += t[i++];
    }
    return out;
}

std::string page_text(std::size_t n, std::size_t of) {
    return "หน้า " + std::to_string(n) + "/" + std::to_string(of);
}

std::string print_date_text(const Date& today) {
    return "วันที่พิมพ์ " + cp874::to_utf8(thidate(today, 1));
}

std::vector<std::string> break_lines(std::string_view text, double width, double size, bool bold,
                                     const Measure& m) {
    std::string s = rtrim(std::string(text));
    if (s.empty() || m.width(s, size, bold) <= width) return {s};
    std::vector<std::string> lines;
    std::string_view rest = s;
    while (!rest.empty()) {
        std::size_t b = rest.find_first_not_of(' ');
        if (b == std::string_view::npos) break;
        rest.remove_prefix(b);
        if (m.width(rest, size, bold) <= width) {
            lines.emplace_back(rest);
            break;
        }
        // The longest run of whole words that fits, else of whole characters.
        std::size_t fit_word = 0;
        for (std::size_t b : m.line_breaks(rest)) {
            if (b >= rest.size()) break;
            if (m.width(rtrim(std::string(rest.substr(0, b))), size, bold) > width) break;
            fit_word = b;
        }
        std::size_t fit_chars = 0;
        if (!fit_word) {
            for (std::size_t e : cluster_ends(rest)) {
                if (m.width(rest.substr(0, e), size, bold) > width) break;
                fit_chars = e;
            }
        }
        std::size_t cut = fit_word ? fit_word : fit_chars;
        if (cut == 0) cut = cluster_ends(rest).front();  // one character wider than the column
        lines.push_back(rtrim(std::string(rest.substr(0, cut))));
        rest.remove_prefix(cut);
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

namespace {

struct Placed {
    const Column* column;
    std::vector<std::size_t> fields;  // field index of each term (unused for literals)
    double x = 0, w = 0;
    std::string caption;
};

class Builder {
  public:
    Builder(const Report& r, const Measure& m, const Date& today)
        : r_(r), l_(r.layout), m_(m), today_(today) {}

    Document run();

  private:
    // Cells.
    std::string cell_text(const Placed& p, const std::vector<Value>& row, std::size_t seq,
                          std::size_t row_index) const;
    money::Satang amount_of(const Placed& p, const std::vector<Value>& row,
                            std::size_t row_index) const;
    money::Satang amount_value(const Value& v, std::size_t field, std::size_t row_index) const;

    // Pages.
    void start_page(bool brought);
    void finish_page(bool forward);
    void fit(double h);
    void rule(float width);
    void sum_row(const std::string& label, const std::vector<money::Satang>& sums, bool ruled);
    void group_row(const std::string& text);
    void add_text(double x, double y, double w, double h, std::string text, double size,
                  Align align, bool bold);
    // An amount is never cut: one wider than its box is drawn smaller.
    void add_amount(double x, double y, double w, double h, std::string text, bool bold);
    double line_h() const { return m_.line_height(size_); }
    double single_row() const { return line_h() + 2 * kPadY; }

    // The passes of run().
    void place_columns();
    void spread_columns();
    std::string group_value(const std::vector<Value>& row) const;
    std::map<std::string, std::string> group_params(const std::string& value) const;
    void open_page();
    void lay_heading(double avail_left, double avail_w, double hh);
    void start_group(std::string g);
    void close_group();
    void lay_row(const std::vector<Value>& row, std::size_t ri);
    void number_pages();

    const Report& r_;
    const Layout& l_;
    const Measure& m_;
    Date today_;
    double size_ = 10, heading_size_ = 12;
    double left_ = 0, right_ = 0;  // the table's edges
    std::vector<Placed> cols_;
    std::vector<std::size_t> total_cols_;  // indexes into cols_

    Document doc_;
    double y_ = 0, table_top_ = 0;
    std::vector<std::size_t> section_of_;  // page -> section
    std::vector<std::size_t> section_first_;
    std::vector<std::pair<std::size_t, std::size_t>> number_boxes_;  // page, text index
    std::vector<money::Satang> carried_;
    std::vector<money::Satang> report_sums_, group_sums_;  // of total_cols_
    std::optional<std::size_t> group_field_;
    std::optional<std::string> current_group_;
    bool page_open_ = false;
    std::size_t seq_ = 0;                          // the row's number within its group
    std::vector<std::vector<std::string>> cells_;  // lay_row()'s lines of each column
    std::vector<money::Satang> row_totals_;
    std::string group_heading_;  // repeated at the head of each page of a group
    std::vector<Text> heading_;  // the page heading's lines, from its top (lay_heading())
    bool heading_laid_ = false;
    // Rows of the page whose first cell spans columns (group headings, the labels of total rows):
    // from, to, and the right edge of the spanning cell, left of which no column line runs.
    struct Span {
        double from, to, until;
    };
    std::vector<Span> spans_;
};

money::Satang Builder::amount_value(const Value& v, std::size_t field,
                                    std::size_t row_index) const {
    if (const money::Satang* a = std::get_if<money::Satang>(&v)) return *a;
    if (const std::string* s = std::get_if<std::string>(&v)) {
        if (s->find_first_not_of(' ') == std::string::npos) return 0;
        if (std::optional<money::Satang> a = money::parse(*s)) return *a;
        throw Error(ErrorKind::Layout,
                    "รูปแบบรายงาน " + l_.file.filename().string() + ": ช่อง " +
                        r_.data.fields[field] + " แถวที่ " + std::to_string(row_index + 1) +
                        " ไม่ใช่จำนวนเงิน (\"" + *s + "\")",
                    l_.file);
    }
    return 0;
}

money::Satang Builder::amount_of(const Placed& p, const std::vector<Value>& row,
                                 std::size_t row_index) const {
    money::Satang sum = 0;
    for (std::size_t t = 0; t < p.column->terms.size(); ++t) {
        const Term& term = p.column->terms[t];
        money::Satang v = term.field.empty()
                              ? term.literal
                              : amount_value(row[p.fields[t]], p.fields[t], row_index);
        sum += term.minus ? -v : v;
    }
    return sum;
}

std::string Builder::cell_text(const Placed& p, const std::vector<Value>& row, std::size_t seq,
                               std::size_t row_index) const {
    const Column& c = *p.column;
    if (c.kind == Column::Kind::Number) return std::to_string(seq);
    if (c.amount) {
        money::Satang a = amount_of(p, row, row_index);
        return a == 0 && c.blank_zero ? std::string() : money::format(a);
    }
    const Value& v = row[p.fields.front()];
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const money::Satang* a = std::get_if<money::Satang>(&v)) return money::format(*a);
    return {};
}

void Builder::add_text(double x, double y, double w, double h, std::string text, double size,
                       Align align, bool bold) {
    doc_.pages.back().texts.push_back({static_cast<float>(x), static_cast<float>(y),
                                       static_cast<float>(w), static_cast<float>(h),
                                       std::move(text), static_cast<float>(size), align, bold});
}

void Builder::add_amount(double x, double y, double w, double h, std::string text, bool bold) {
    // Figures keep clear of the cell's right rule by more than the text's padding, so that the
    // last digit never seems to touch it.
    w -= kAmountPadX;
    double size = size_;
    const double tw = m_.width(text, size, bold);
    if (tw > w && tw > 0) size *= w / tw;
    add_text(x, y, w, h, std::move(text), size, Align::Right, bold);
}

void Builder::rule(float width) {
    doc_.pages.back().lines.push_back({static_cast<float>(left_), static_cast<float>(y_),
                                       static_cast<float>(right_), static_cast<float>(y_), width});
}

// The heading lines, the same on every page, laid out once: their boxes from the top of the
// page's heading.
void Builder::lay_heading(double avail_left, double avail_w, double hh) {
    heading_laid_ = true;
    double y = 0;
    // The page number on the first heading line and the print date under it stand on the right
    // (the page number as wide as a five-digit count's, which is known only at the end); a
    // heading line beside one keeps clear of it by as much on either side, so that it stays
    // centred on the page. A heading longer than its box goes on to more lines (at word ends),
    // and a piece that is still wider is drawn smaller.
    // Centred on the page itself, not on the space between unequal margins.
    const double centre = l_.page_width / 2;
    std::vector<double> side_w;  // by heading line from the top
    if (l_.page_number) side_w.push_back(m_.width(page_text(99999, 99999), l_.font_size, false));
    if (l_.print_date) side_w.push_back(m_.width(print_date_text(today_), l_.font_size, false));
    for (std::size_t i = 0; i < l_.heading.size(); ++i) {
        const bool bold = i == 0;
        const std::string text = fill(l_.heading[i], r_.params);
        const auto box = [&](double y) {
            const auto k = static_cast<std::size_t>(y / hh + 0.5);
            const double right = k < side_w.size() ? side_w[k] + 4 * kPadX : 0;
            const double half =
                std::min(centre - avail_left, avail_left + avail_w - right - centre);
            return std::max(2 * half, avail_w / 3);
        };
        // Line by line, each as long as its own box allows.
        std::string_view rest = text;
        do {
            const double w = box(y);
            std::string line(rest);
            if (m_.width(line, heading_size_, bold) > w) {
                std::vector<std::string> lines = break_lines(rest, w, heading_size_, bold, m_);
                if (!lines.empty() && !lines.front().empty()) line = std::move(lines.front());
            }
            rest.remove_prefix(std::min(line.size(), rest.size()));
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            double size = heading_size_;
            const double tw = m_.width(line, size, bold);
            if (tw > w && tw > 0) size *= w / tw;
            heading_.push_back({static_cast<float>(centre - w / 2), static_cast<float>(y),
                                static_cast<float>(w), static_cast<float>(hh), std::move(line),
                                static_cast<float>(size), Align::Centre, bold});
            y += hh;
        } while (!rest.empty());
    }
}

void Builder::start_page(bool brought) {
    doc_.pages.emplace_back();
    section_of_.push_back(section_first_.size() - 1);
    y_ = l_.margin_top;
    const double avail_left = l_.margin_left,
                 avail_w = l_.page_width - l_.margin_left - l_.margin_right;
    const double hh = m_.line_height(heading_size_);
    const double sh = m_.line_height(size_);
    std::size_t n_lines = std::max<std::size_t>(l_.heading.size(), 1);
    const double top = y_;
    if (!heading_laid_) lay_heading(avail_left, avail_w, hh);
    for (const Text& t : heading_) {
        add_text(t.x, top + t.y, t.w, t.h, t.text, t.size, t.align, t.bold);
        y_ = std::max(y_, top + t.y + t.h);
    }
    double side_y = top;
    if (l_.page_number) {
        number_boxes_.emplace_back(doc_.pages.size() - 1, doc_.pages.back().texts.size());
        add_text(avail_left, side_y, avail_w, hh, std::string(), l_.font_size, Align::Right, false);
        side_y += hh;
    }
    if (l_.print_date) {
        add_text(avail_left, side_y, avail_w, hh, print_date_text(today_), l_.font_size,
                 Align::Right, false);
        side_y += hh;
    }
    y_ = std::max(y_, side_y);
    if (n_lines > 0) y_ += sh * 0.5;

    // Column captions.
    table_top_ = y_;
    rule(kThick);
    std::vector<std::vector<std::string>> caps;
    std::size_t most = 1;
    for (const Placed& p : cols_) {
        std::vector<std::string> lines;
        std::string cap = p.caption;
        std::size_t b = 0;
        while (true) {
            std::size_t e = cap.find('\n', b);
            for (std::string& piece : break_lines(cap.substr(b, e == std::string::npos ? e : e - b),
                                                  p.w - 2 * kPadX, size_, true, m_))
                lines.push_back(std::move(piece));
            if (e == std::string::npos) break;
            b = e + 1;
        }
        most = std::max(most, lines.size());
        caps.push_back(std::move(lines));
    }
    const double cap_h = static_cast<double>(most) * sh + 2 * kPadY;
    for (std::size_t c = 0; c < cols_.size(); ++c) {
        // Captions sit at the foot of the caption row, so one-line captions line up.
        double cy = y_ + kPadY + static_cast<double>(most - caps[c].size()) * sh;
        for (std::string& line : caps[c]) {
            add_text(cols_[c].x + kPadX, cy, cols_[c].w - 2 * kPadX, sh, std::move(line), size_,
                     Align::Centre, true);
            cy += sh;
        }
    }
    y_ += cap_h;
    rule(kThin);
    if (!group_heading_.empty()) group_row(group_heading_);
    if (brought && l_.carry) sum_row("ยอดยกมา", carried_, false);
}

void Builder::finish_page(bool forward) {
    if (forward && l_.carry) sum_row("ยอดยกไป", carried_, true);
    Page& page = doc_.pages.back();
    const auto top = static_cast<float>(table_top_), bottom = static_cast<float>(y_);
    page.lines.push_back(
        {static_cast<float>(left_), bottom, static_cast<float>(right_), bottom, kThick});
    page.lines.push_back(
        {static_cast<float>(left_), top, static_cast<float>(left_), bottom, kThin});
    page.lines.push_back(
        {static_cast<float>(right_), top, static_cast<float>(right_), bottom, kThin});
    for (std::size_t c = 0; c + 1 < cols_.size(); ++c) {
        auto x = static_cast<float>(cols_[c].x + cols_[c].w);
        double from = table_top_;
        for (const Span& sp : spans_) {
            if (x >= sp.until - 0.01) continue;
            if (sp.from > from)
                page.lines.push_back(
                    {x, static_cast<float>(from), x, static_cast<float>(sp.from), kThin});
            from = sp.to;
        }
        if (from < y_) page.lines.push_back({x, static_cast<float>(from), x, bottom, kThin});
    }
    spans_.clear();
}

void Builder::fit(double h) {
    const double reserve = l_.carry ? single_row() : 0;
    if (y_ + h <= l_.page_height - l_.margin_bottom - reserve) return;
    finish_page(true);
    start_page(true);
}

void Builder::sum_row(const std::string& label, const std::vector<money::Satang>& sums,
                      bool ruled) {
    if (ruled) rule(kThin);
    const double h = single_row();
    // The label spans the columns before the first total column.
    double label_w = 0;
    for (std::size_t c = 0; c < cols_.size() && !cols_[c].column->total; ++c) label_w += cols_[c].w;
    if (label_w == 0 && !cols_.empty()) label_w = cols_.front().w;
    spans_.push_back({y_, y_ + h, left_ + label_w});
    // A long label (a unit's name) is drawn smaller rather than over the amounts.
    double label_size = size_;
    const double lw = m_.width(label, size_, true);
    if (lw > label_w - 2 * kPadX && lw > 0) label_size *= (label_w - 2 * kPadX) / lw;
    add_text(left_ + kPadX, y_ + kPadY, label_w - 2 * kPadX, line_h(), label, label_size,
             Align::Left, true);
    for (std::size_t k = 0; k < total_cols_.size(); ++k) {
        const Placed& p = cols_[total_cols_[k]];
        add_amount(p.x + kPadX, y_ + kPadY, p.w - 2 * kPadX, line_h(), money::format(sums[k]),
                   true);
    }
    y_ += h;
}

void Builder::group_row(const std::string& text) {
    spans_.push_back({y_, y_ + single_row(), right_});
    add_text(left_ + kPadX, y_ + kPadY, right_ - left_ - 2 * kPadX, line_h(), text, size_,
             Align::Left, true);
    y_ += single_row();
    rule(kThin);
}

Document Builder::run() {
    size_ = l_.font_size;
    heading_size_ = l_.heading_size;
    doc_.title = fill(l_.title, r_.params);
    doc_.font_family = l_.font_family;
    doc_.width = l_.page_width;
    doc_.height = l_.page_height;
    doc_.landscape = l_.landscape;

    place_columns();
    spread_columns();
    const std::size_t nt = total_cols_.size();
    report_sums_.assign(nt, 0);
    group_sums_.assign(nt, 0);
    carried_.assign(nt, 0);
    if (l_.group) {
        group_field_ = r_.data.find(l_.group->field);
        if (!group_field_)
            throw Error(ErrorKind::Layout,
                        "รูปแบบรายงาน " + l_.file.filename().string() + ": ไม่มีช่อง " +
                            l_.group->field + " ในข้อมูลของรายงาน",
                        l_.file);
    }

    section_first_.push_back(0);
    for (std::size_t ri = 0; ri < r_.data.rows.size(); ++ri) {
        const std::vector<Value>& row = r_.data.rows[ri];
        if (group_field_) {
            std::string g = group_value(row);
            if (!current_group_ || g != *current_group_) start_group(std::move(g));
        }
        open_page();
        ++seq_;
        lay_row(row, ri);
    }
    open_page();
    close_group();
    group_heading_.clear();
    if (!l_.totals.empty()) {
        fit(single_row());
        sum_row(fill(l_.totals, r_.params), report_sums_, true);
    }
    finish_page(false);
    number_pages();
    doc_.totals.assign(cols_.size(), std::nullopt);
    for (std::size_t k = 0; k < nt; ++k) doc_.totals[total_cols_[k]] = report_sums_[k];
    return std::move(doc_);
}

// The columns that show, and the fields of their terms.
void Builder::place_columns() {
    for (const Column& c : l_.columns) {
        if (!c.when.empty()) {
            auto it = r_.params.find(c.when);
            if (it == r_.params.end() || it->second.empty()) continue;
        }
        Placed p{&c, {}, 0, c.width, fill(c.caption, r_.params)};
        for (const Term& t : c.terms) {
            if (t.field.empty()) {
                p.fields.push_back(0);
                continue;
            }
            std::optional<std::size_t> f = r_.data.find(t.field);
            if (!f)
                throw Error(ErrorKind::Layout,
                            "รูปแบบรายงาน " + l_.file.filename().string() + ": ไม่มีช่อง " + t.field +
                                " ในข้อมูลของรายงาน",
                            l_.file);
            p.fields.push_back(*f);
        }
        if (c.total) total_cols_.push_back(cols_.size());
        cols_.push_back(std::move(p));
    }
}

// The columns' place across the page: too wide a table is scaled down (its text with it), a
// narrower one gives the room to its stretching columns or is centred.
void Builder::spread_columns() {
    const double avail = l_.page_width - l_.margin_left - l_.margin_right;
    double sum = 0;
    std::size_t stretched = 0;
    for (const Placed& p : cols_) {
        sum += p.w;
        if (p.column->stretch) ++stretched;
    }
    left_ = l_.margin_left;
    if (sum > avail) {
        const double scale = avail / sum;
        for (Placed& p : cols_) p.w *= scale;
        size_ *= scale;
    } else if (stretched) {
        for (Placed& p : cols_)
            if (p.column->stretch) p.w += (avail - sum) / static_cast<double>(stretched);
    } else {
        left_ += (avail - sum) / 2;
    }
    double x = left_;
    for (Placed& p : cols_) {
        p.x = x;
        x += p.w;
    }
    right_ = x;
    for (const Placed& p : cols_) doc_.columns.push_back(p.caption);
}

std::string Builder::group_value(const std::vector<Value>& row) const {
    const Value& v = row[*group_field_];
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const money::Satang* a = std::get_if<money::Satang>(&v)) return money::format(*a);
    return std::string();
}

std::map<std::string, std::string> Builder::group_params(const std::string& value) const {
    std::map<std::string, std::string> p = r_.params;
    p["group"] = value;
    auto it = r_.group_names.find(value);
    p["group_name"] = it == r_.group_names.end() ? std::string() : it->second;
    return p;
}

void Builder::open_page() {
    if (page_open_) return;
    start_page(false);
    page_open_ = true;
}

// The group before ends with its subtotal; a group may begin on a page (and a numbering) of its
// own, and under its heading.
void Builder::start_group(std::string g) {
    close_group();
    group_heading_.clear();
    if (l_.group->new_page && page_open_) {
        finish_page(false);
        section_first_.push_back(doc_.pages.size());
        page_open_ = false;
        std::fill(carried_.begin(), carried_.end(), 0);
    }
    open_page();
    current_group_ = std::move(g);
    std::fill(group_sums_.begin(), group_sums_.end(), 0);
    seq_ = 0;
    if (!l_.group->heading.empty()) {
        std::string heading = fill(l_.group->heading, group_params(*current_group_));
        fit(single_row() * 2);
        group_row(heading);
        if (l_.group->new_page) group_heading_ = heading;
    }
}

void Builder::close_group() {
    if (!current_group_ || l_.group->subtotal.empty()) return;
    fit(single_row());
    sum_row(fill(l_.group->subtotal, group_params(*current_group_)), group_sums_, true);
}

// One data row: its cells (a wrapping column over as many lines as it needs), and its amounts
// added to the report's, the group's and the page's sums.
void Builder::lay_row(const std::vector<Value>& row, std::size_t ri) {
    const std::size_t nt = total_cols_.size();
    const double sh = m_.line_height(size_);
    cells_.resize(cols_.size());
    row_totals_.resize(nt);
    std::size_t most = 1;
    for (std::size_t c = 0; c < cols_.size(); ++c) {
        std::string t = cell_text(cols_[c], row, seq_, ri);
        if (cols_[c].column->wrap && !cols_[c].column->amount)
            cells_[c] = break_lines(t, cols_[c].w - 2 * kPadX, size_, false, m_);
        else
            cells_[c] = {std::move(t)};
        most = std::max(most, cells_[c].size());
    }
    for (std::size_t k = 0; k < nt; ++k) row_totals_[k] = amount_of(cols_[total_cols_[k]], row, ri);
    const double h = static_cast<double>(most) * sh + 2 * kPadY;
    fit(h);
    for (std::size_t c = 0; c < cols_.size(); ++c) {
        double cy = y_ + kPadY;
        if (cols_[c].column->amount) {
            add_amount(cols_[c].x + kPadX, cy, cols_[c].w - 2 * kPadX, sh,
                       std::move(cells_[c].front()), false);
            continue;
        }
        for (std::string& line : cells_[c]) {
            add_text(cols_[c].x + kPadX, cy, cols_[c].w - 2 * kPadX, sh, std::move(line), size_,
                     cols_[c].column->align, false);
            cy += sh;
        }
    }
    y_ += h;
    for (std::size_t k = 0; k < nt; ++k) {
        report_sums_[k] += row_totals_[k];
        group_sums_[k] += row_totals_[k];
        carried_[k] += row_totals_[k];
    }
    ++doc_.row_count;
}

// Numbers: each page within its section.
void Builder::number_pages() {
    std::vector<std::size_t> section_size(section_first_.size(), 0);
    for (std::size_t s : section_of_) ++section_size[s];
    for (const auto& [page, text] : number_boxes_) {
        std::size_t s = section_of_[page];
        doc_.pages[page].texts[text].text =
            page_text(page - section_first_[s] + 1, section_size[s]);
    }
}

}  // namespace

Document lay_out(const Report& report, const Measure& measure, const Date& today) {
    if (report.layout.form) return lay_out_form(report, measure);
    return Builder(report, measure, today).run();
}

}  // namespace kelvara::reports
