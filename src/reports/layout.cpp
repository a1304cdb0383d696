// Reading report layouts: JSON through nlohmann-json, checked key by key so that an office that
// edits a layout learns which key of which file is wrong.
#include <nlohmann/json.hpp>
#include <set>

#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "reports/report.h"
#include "store/report_layouts.h"
#include "store/store.h"

namespace kelvara::reports {

namespace {

using nlohmann::json;

constexpr double kPointsPerMm = 72.0 / 25.4;
// A4 in points.
constexpr double kA4Short = 595.28;
constexpr double kA4Long = 841.89;

[[noreturn]] void fault(const std::filesystem::path& file, const std::string& what) {
    throw Error(ErrorKind::Layout, "รูปแบบรายงาน " + file.filename().string() + " ใช้ไม่ได้: " + what,
                file);
}

class Reader {
  public:
    explicit Reader(const std::filesystem::path& file) : file_(file) {}

    // The object at `where`; every key it holds must be among `keys`.
    const json& object(const json& v, const std::string& where,
                       std::initializer_list<const char*> keys) const {
        if (!v.is_object()) fault(file_, where + " ต้องเป็นกลุ่มค่า { }");
        std::set<std::string> known(keys.begin(), keys.end());
        for (auto it = v.begin(); it != v.end(); ++it)
            if (!known.count(it.key())) fault(file_, "ไม่รู้จักคีย์ \"" + it.key() + "\" ใน" + where);
        return v;
    }
    std::string text(const json& v, const char* key, const std::string& where,
                     std::string fallback = {}) const {
        if (!v.contains(key)) return fallback;
        const json& x = v.at(key);
        if (!x.is_string())
            fault(file_, "\"" + std::string(key) + "\" ใน" + where + " ต้องเป็นข้อความ");
        return x.get<std::string>();
    }
    bool flag(const json& v, const char* key, const std::string& where, bool fallback) const {
        if (!v.contains(key)) return fallback;
        const json& x = v.at(key);
        if (!x.is_boolean())
            fault(file_, "\"" + std::string(key) + "\" ใน" + where + " ต้องเป็น true หรือ false");
        return x.get<bool>();
    }
    double number(const json& v, const char* key, const std::string& where, double fallback,
                  double lo, double hi) const {
        if (!v.contains(key)) return fallback;
        return number_of(v.at(key), "\"" + std::string(key) + "\" ใน" + where, lo, hi);
    }
    double number_of(const json& x, const std::string& what, double lo, double hi) const {
        if (!x.is_number()) fault(file_, what + " ต้องเป็นตัวเลข");
        double d = x.get<double>();
        if (!(d >= lo && d <= hi))
            fault(file_, what + " ต้องอยู่ระหว่าง " + plain(lo) + " ถึง " + plain(hi));
        return d;
    }

  private:
    static std::string plain(double d) {
        std::string s = std::to_string(d);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    const std::filesystem::path& file_;
};

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "F01", "F01+F02-P03", "DEBIT - 100.50": fields and literal amounts joined by + and -.
std::vector<Term> parse_terms(std::string_view expr, const std::filesystem::path& file,
                              const std::string& where) {
    std::vector<Term> terms;
    std::size_t i = 0;
    bool minus = false;
    bool want_term = true;
    auto skip = [&] {
        while (i < expr.size() && expr[i] == ' ') ++i;
    };
    while (true) {
        skip();
        if (i >= expr.size()) break;
        char c = expr[i];
        if (!want_term) {
            if (c != '+' && c != '-')
                fault(file, where + ": ค่า \"" + std::string(expr) + "\" ต้องต่อกันด้วย + หรือ -");
            minus = c == '-';
            ++i;
            want_term = true;
            continue;
        }
        Term t;
        t.minus = minus;
        std::size_t b = i;
        if ((c >= '0' && c <= '9') || c == '.') {
            while (i < expr.size() && ((expr[i] >= '0' && expr[i] <= '9') || expr[i] == '.')) ++i;
            std::optional<money::Satang> v = money::parse(expr.substr(b, i - b));
            if (!v)
                fault(file,
                      where + ": จำนวน \"" + std::string(expr.substr(b, i - b)) + "\" ไม่ถูกต้อง");
            t.literal = *v;
        } else if (is_name_char(c)) {
            while (i < expr.size() && is_name_char(expr[i])) ++i;
            t.field = std::string(expr.substr(b, i - b));
        } else {
            fault(file, where + ": ค่า \"" + std::string(expr) + "\" มีอักขระที่ใช้ไม่ได้");
        }
        terms.push_back(std::move(t));
        want_term = false;
        minus = false;
    }
    if (terms.empty() || want_term) fault(file, where + ": ค่า \"" + std::string(expr) + "\" ไม่ครบ");
    return terms;
}

Column parse_column(const Reader& r, const json& v, std::size_t index,
                    const std::filesystem::path& file) {
    const std::string where = "คอลัมน์ที่ " + std::to_string(index + 1);
    r.object(v, where,
             {"caption", "field", "value", "format", "total", "width_mm", "stretch", "align",
              "when", "wrap", "blank_zero"});
    Column c;
    c.caption = r.text(v, "caption", where);
    std::string field = r.text(v, "field", where);
    std::string value = r.text(v, "value", where);
    if (field.empty() == value.empty())
        fault(file, where + " ต้องมี \"field\" หรือ \"value\" อย่างใดอย่างหนึ่ง");
    if (!field.empty()) {
        for (char ch : field)
            if (!is_name_char(ch)) fault(file, where + ": ชื่อช่อง \"" + field + "\" ไม่ถูกต้อง");
        c.kind = Column::Kind::Field;
        c.terms.push_back({false, field, 0});
    } else if (value == "#") {
        c.kind = Column::Kind::Number;
    } else {
        c.terms = parse_terms(value, file, where);
        c.kind = c.terms.size() == 1 && !c.terms[0].minus && !c.terms[0].field.empty()
                     ? Column::Kind::Field
                     : Column::Kind::Sum;
    }
    std::string format = r.text(v, "format", where, "text");
    if (format == "amount")
        c.amount = true;
    else if (format != "text")
        fault(file, where + ": \"format\" ต้องเป็น \"text\" หรือ \"amount\"");
    if (c.kind == Column::Kind::Sum && !c.amount)
        fault(file, where + ": ค่าที่บวกลบกันต้องมี \"format\": \"amount\"");
    c.total = r.flag(v, "total", where, false);
    if (c.total && !c.amount) fault(file, where + ": คอลัมน์ที่รวมยอดต้องเป็นจำนวนเงิน");
    c.blank_zero = r.flag(v, "blank_zero", where, false);
    c.stretch = r.flag(v, "stretch", where, false);
    c.wrap = r.flag(v, "wrap", where, true);
    c.width = r.number(v, "width_mm", where, 20, 3, 400) * kPointsPerMm;
    std::string align =
        r.text(v, "align", where, c.amount || c.kind == Column::Kind::Number ? "right" : "left");
    if (align == "left")
        c.align = Align::Left;
    else if (align == "centre" || align == "center")
        c.align = Align::Centre;
    else if (align == "right")
        c.align = Align::Right;
    else
        fault(file, where + ": \"align\" ต้องเป็น \"left\", \"centre\" หรือ \"right\"");
    c.when = r.text(v, "when", where);
    return c;
}

Align parse_align(const Reader& r, const json& v, const std::string& where,
                  const std::filesystem::path& file, const char* fallback) {
    std::string align = r.text(v, "align", where, fallback);
    if (align == "left") return Align::Left;
    if (align == "centre" || align == "center") return Align::Centre;
    if (align == "right") return Align::Right;
    fault(file, where + ": \"align\" ต้องเป็น \"left\", \"centre\" หรือ \"right\"");
}

const json& list_of(const json& v, const char* key, const std::filesystem::path& file) {
    static const json none = json::array();
    if (!v.contains(key)) return none;
    const json& x = v.at(key);
    if (!x.is_array()) fault(file, "\"" + std::string(key) + "\" ใน \"form\" ต้องเป็นรายการ [ ]");
    return x;
}

Form parse_form(const Reader& r, const json& v, const std::filesystem::path& file) {
    r.object(v, "\"form\"", {"texts", "boxes", "lines"});
    Form form;
    auto mm = [&](const json& x, const char* key, const std::string& where, double hi) {
        if (!x.contains(key)) fault(file, where + " ต้องมี \"" + std::string(key) + "\"");
        return r.number(x, key, where, 0, 0, hi) * kPointsPerMm;
    };
    const json& texts = list_of(v, "texts", file);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string where = "ข้อความที่ " + std::to_string(i + 1) + " ของ \"form\"";
        const json& t =
            r.object(texts[i], where,
                     {"x_mm", "y_mm", "w_mm", "h_mm", "text", "size", "bold", "align", "wrap"});
        FormText f;
        f.x = mm(t, "x_mm", where, 420);
        f.y = mm(t, "y_mm", where, 420);
        f.w = mm(t, "w_mm", where, 420);
        f.h = mm(t, "h_mm", where, 420);
        if (f.w <= 0 || f.h <= 0) fault(file, where + ": ความกว้างและความสูงต้องมากกว่า 0");
        f.text = r.text(t, "text", where);
        f.size = r.number(t, "size", where, 10, 4, 40);
        f.bold = r.flag(t, "bold", where, false);
        f.align = parse_align(r, t, where, file, "left");
        f.wrap = r.flag(t, "wrap", where, false);
        form.texts.push_back(std::move(f));
    }
    const json& boxes = list_of(v, "boxes", file);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::string where = "กรอบที่ " + std::to_string(i + 1) + " ของ \"form\"";
        const json& b = r.object(boxes[i], where, {"x_mm", "y_mm", "w_mm", "h_mm", "width"});
        const auto x = static_cast<float>(mm(b, "x_mm", where, 420)),
                   y = static_cast<float>(mm(b, "y_mm", where, 420));
        const auto w = static_cast<float>(mm(b, "w_mm", where, 420)),
                   h = static_cast<float>(mm(b, "h_mm", where, 420));
        const auto width = static_cast<float>(r.number(b, "width", where, 0.5, 0.1, 5));
        form.lines.push_back({x, y, x + w, y, width});
        form.lines.push_back({x + w, y, x + w, y + h, width});
        form.lines.push_back({x, y + h, x + w, y + h, width});
        form.lines.push_back({x, y, x, y + h, width});
    }
    const json& lines = list_of(v, "lines", file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "เส้นที่ " + std::to_string(i + 1) + " ของ \"form\"";
        const json& l = r.object(lines[i], where, {"x1_mm", "y1_mm", "x2_mm", "y2_mm", "width"});
        form.lines.push_back({static_cast<float>(mm(l, "x1_mm", where, 420)),
                              static_cast<float>(mm(l, "y1_mm", where, 420)),
                              static_cast<float>(mm(l, "x2_mm", where, 420)),
                              static_cast<float>(mm(l, "y2_mm", where, 420)),
                              static_cast<float>(r.number(l, "width", where, 0.5, 0.1, 5))});
    }
    return form;
}

}  // namespace

Layout parse_layout(std::string_view text, const std::filesystem::path& file) {
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        fault(file, "รูปแบบ JSON ผิดที่ตำแหน่ง " + std::to_string(e.byte) + " (" + e.what() + ")");
    }
    Reader r(file);
    r.object(doc, "รายงาน",
             {"title", "page", "font", "heading", "columns", "group", "carry", "totals", "form"});
    Layout l;
    l.file = file;
    l.name = file.stem().string();
    l.title = r.text(doc, "title", "รายงาน");

    if (doc.contains("page")) {
        const json& p = r.object(doc.at("page"), "\"page\"", {"size", "orientation", "margins_mm"});
        std::string size = r.text(p, "size", "\"page\"", "A4");
        if (size != "A4") fault(file, "\"size\" ใน \"page\" ต้องเป็น \"A4\"");
        std::string o = r.text(p, "orientation", "\"page\"", "portrait");
        if (o == "landscape")
            l.landscape = true;
        else if (o != "portrait")
            fault(file, "\"orientation\" ใน \"page\" ต้องเป็น \"portrait\" หรือ \"landscape\"");
        if (p.contains("margins_mm")) {
            const json& m = p.at("margins_mm");
            if (!m.is_array() || m.size() != 4)
                fault(file, "\"margins_mm\" ต้องเป็นตัวเลขสี่ค่า [บน, ขวา, ล่าง, ซ้าย]");
            double* out[] = {&l.margin_top, &l.margin_right, &l.margin_bottom, &l.margin_left};
            for (std::size_t i = 0; i < 4; ++i)
                *out[i] = r.number_of(m[i], "ขอบกระดาษ", 0, 60) * kPointsPerMm;
        }
    }
    l.page_width = l.landscape ? kA4Long : kA4Short;
    l.page_height = l.landscape ? kA4Short : kA4Long;

    if (doc.contains("font")) {
        const json& f = r.object(doc.at("font"), "\"font\"", {"family", "size", "heading_size"});
        l.font_family = r.text(f, "family", "\"font\"", l.font_family);
        l.font_size = r.number(f, "size", "\"font\"", l.font_size, 4, 30);
        l.heading_size = r.number(f, "heading_size", "\"font\"", l.heading_size, 4, 40);
    }
    if (doc.contains("heading")) {
        const json& h =
            r.object(doc.at("heading"), "\"heading\"", {"lines", "page_number", "print_date"});
        if (h.contains("lines")) {
            const json& lines = h.at("lines");
            if (!lines.is_array()) fault(file, "\"lines\" ใน \"heading\" ต้องเป็นรายการข้อความ [ ]");
            for (const json& line : lines) {
                if (!line.is_string()) fault(file, "\"lines\" ใน \"heading\" ต้องเป็นข้อความทุกบรรทัด");
                l.heading.push_back(line.get<std::string>());
            }
        }
        l.page_number = r.flag(h, "page_number", "\"heading\"", true);
        l.print_date = r.flag(h, "print_date", "\"heading\"", true);
    }

    if (doc.contains("form")) {
        if (doc.contains("columns")) fault(file, "แบบฟอร์ม (\"form\") ไม่มี \"columns\"");
        l.form = parse_form(r, doc.at("form"), file);
        return l;
    }
    if (!doc.contains("columns") || !doc.at("columns").is_array() || doc.at("columns").empty())
        fault(file, "ต้องมี \"columns\" อย่างน้อยหนึ่งคอลัมน์");
    const json& columns = doc.at("columns");
    for (std::size_t i = 0; i < columns.size(); ++i)
        l.columns.push_back(parse_column(r, columns[i], i, file));

    if (doc.contains("group")) {
        const json& g =
            r.object(doc.at("group"), "\"group\"", {"field", "heading", "subtotal", "new_page"});
        Layout::Group group;
        group.field = r.text(g, "field", "\"group\"");
        if (group.field.empty()) fault(file, "\"group\" ต้องมี \"field\"");
        group.heading = r.text(g, "heading", "\"group\"");
        group.subtotal = r.text(g, "subtotal", "\"group\"");
        group.new_page = r.flag(g, "new_page", "\"group\"", false);
        l.group = std::move(group);
    }
    l.carry = r.flag(doc, "carry", "รายงาน", false);
    l.totals = r.text(doc, "totals", "รายงาน");
    return l;
}

Layout load_layout(std::string_view name) {
    const store::ReportLayoutFile* builtin = nullptr;
    for (const store::ReportLayoutFile& f : store::report_layouts())
        if (f.name == std::string(name) + ".json") builtin = &f;
    if (!builtin) throw Error(ErrorKind::NotFound, "ไม่มีรูปแบบรายงาน " + std::string(name));
    std::filesystem::path file = paths::child(store::report_folder(), builtin->name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) store::install_report_layouts();
    std::string text;
    try {
        text = fs::current().read_file(file);
    } catch (const Error& e) {
        throw Error(ErrorKind::Io,
                    "อ่านรูปแบบรายงาน " + std::string(builtin->name) + " ไม่ได้: " + e.message(), file);
    }
    return parse_layout(text, file);
}

}  // namespace kelvara::reports
