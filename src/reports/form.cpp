// A form's pages: each text's template is split once into literal pieces and names, each name
// bound to a field of the rows or else to a report parameter, so that a page per row of 100,000
// rows costs only the joining of its pieces and the measuring of what does not obviously fit.
#include "reports/form.h"

#include <unordered_map>

#include "base/text.h"

namespace kelvara::reports {

namespace {

struct Piece {
    std::string literal;               // a literal piece, or a parameter's value
    std::optional<std::size_t> field;  // a field of the rows
};

std::vector<Piece> compile(std::string_view t, const Report& report) {
    std::vector<Piece> out;
    std::string literal;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '{') {
            const std::size_t e = t.find('}', i);
            if (e != std::string_view::npos) {
                const std::string name(t.substr(i + 1, e - i - 1));
                if (std::optional<std::size_t> f = report.data.find(name)) {
                    out.push_back({std::move(literal), std::nullopt});
                    literal.clear();
                    out.push_back({{}, f});
                } else if (auto p = report.params.find(name); p != report.params.end()) {
                    literal += p->second;
                }
                i = e + 1;
                continue;
            }
        }
        literal += t[i++];
    }
    if (!literal.empty()) out.push_back({std::move(literal), std::nullopt});
    return out;
}

void append(std::string& out, const Value& v) {
    if (const std::string* s = std::get_if<std::string>(&v))
        out += *s;
    else if (const money::Satang* a = std::get_if<money::Satang>(&v))
        out += money::format(*a);
}

}  // namespace

Document lay_out_form(const Report& report, const Measure& measure) {
    const Layout& l = report.layout;
    const Form& form = *l.form;
    Document doc;
    doc.title = fill(l.title, report.params);
    doc.font_family = l.font_family;
    doc.width = l.page_width;
    doc.height = l.page_height;
    doc.landscape = l.landscape;

    std::vector<std::vector<Piece>> templates;
    std::vector<bool> fixed;  // a text without fields is the same on every page
    for (const FormText& t : form.texts) {
        templates.push_back(compile(t.text, report));
        bool none = true;
        for (const Piece& p : templates.back()) none = none && !p.field;
        fixed.push_back(none);
    }
    // The texts without fields and the lines are the form's printed part, every page's background.
    Page& background = doc.backgrounds.emplace_back();
    background.lines = form.lines;

    auto place = [&](const FormText& t, std::string s, std::vector<Text>& out) {
        s = std::string(text::trim_right(s));
        if (s.empty()) return;
        const auto x = static_cast<float>(t.x), y = static_cast<float>(t.y),
                   w = static_cast<float>(t.w), h = static_cast<float>(t.h);
        // No character is wider than its size (one em), and the Thai marks above and below the
        // line take no room: only texts that could be wider than their box are measured.
        std::size_t chars = 0;
        for (std::size_t k = 0; k < s.size(); ++k)
            chars += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80 && !is_thai_mark(s, k);
        const bool may_overflow = static_cast<double>(chars) * t.size > t.w;
        const double width = may_overflow ? measure.width(s, t.size, t.bold) : 0;
        if (width <= t.w) {
            out.push_back({x, y, w, h, std::move(s), static_cast<float>(t.size), t.align, t.bold});
        } else if (t.wrap) {
            const double lh = measure.line_height(t.size);
            float top = y;
            for (std::string& line : break_lines(s, t.w, t.size, t.bold, measure)) {
                out.push_back({x, top, w, static_cast<float>(lh), std::move(line),
                               static_cast<float>(t.size), t.align, t.bold});
                top += static_cast<float>(lh);
            }
        } else {
            out.push_back({x, y, w, h, std::move(s), static_cast<float>(t.size * t.w / width),
                           t.align, t.bold});
        }
    };
    for (std::size_t i = 0; i < form.texts.size(); ++i)
        if (fixed[i]) {
            std::string s;
            for (const Piece& p : templates[i]) s += p.literal;
            place(form.texts[i], std::move(s), background.texts);
        }

    std::vector<std::unordered_map<std::string, std::vector<Text>>> placed(form.texts.size());
    doc.pages.reserve(report.data.rows.size());
    for (const std::vector<Value>& row : report.data.rows) {
        Page page;
        page.background = 0;
        for (std::size_t i = 0; i < form.texts.size(); ++i) {
            if (fixed[i]) continue;
            std::string s;
            for (const Piece& p : templates[i]) {
                s += p.literal;
                if (p.field && *p.field < row.size()) append(s, row[*p.field]);
            }
            // Texts that repeat from page to page (the months paid, a blank address) are placed
            // once.
            auto& seen = placed[i];
            auto it = seen.find(s);
            if (it == seen.end()) {
                if (seen.size() > 1000) seen.clear();
                std::vector<Text> texts;
                place(form.texts[i], s, texts);
                it = seen.emplace(std::move(s), std::move(texts)).first;
            }
            page.texts.insert(page.texts.end(), it->second.begin(), it->second.end());
        }
        doc.pages.push_back(std::move(page));
        ++doc.row_count;
    }
    return doc;
}

}  // namespace kelvara::reports
