#include "register/name_splitting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "store/store.h"

namespace kelvara::registers {
namespace {

using table::RowId;
using table::Table;

// The routine works on values the way dBase holds them: a C value is exactly its field's width,
// padded with blanks. "Begins with" then compares against the padded value, so a one-word name
// still begins with its word followed by a blank, and every assignment cuts at the width.
std::string fit(std::string_view s, std::size_t width) {
    std::string v(s.substr(0, std::min(s.size(), width)));
    v.resize(width, ' ');
    return v;
}

// `dst` = fit(src, width) without a new string per value: the value is built in `scratch` (so
// `src` may view `dst` itself, never `scratch`) and swapped in. Once the few buffers of a row have
// grown to the field widths, a row allocates nothing.
void assign_fit(std::string& dst, std::string_view src, std::size_t width, std::string& scratch) {
    const std::size_t n = std::min(src.size(), width);
    if (scratch.size() != width) scratch.resize(width);
    char* p = scratch.data();
    if (n > 0) std::memcpy(p, src.data(), n);
    std::memset(p + n, ' ', width - n);
    dst.swap(scratch);
}

// `n` bytes compared in place: the texts are a few bytes long and mostly differ early (many
// titles and names begin with the same Thai letter), where a call to memcmp costs more.
bool same_bytes(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Called for every rule and every title on every row.
bool begins(const std::string& padded, std::string_view prefix) {
    return prefix.size() <= padded.size() &&
           same_bytes(padded.data(), prefix.data(), prefix.size());
}

bool same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

constexpr auto trim = text::trim_view;
constexpr auto rtrim = text::trim_right;

bool blank(const std::string& padded) { return padded.find_first_not_of(' ') == std::string::npos; }

// The text after the first word (the first blank and everything before it), trimmed. A value
// without any blank is one word and has no rest.
std::string_view rest_after_first_word(std::string_view s) {
    std::size_t pos = s.find(' ');
    return pos == std::string_view::npos ? std::string_view{} : trim(s.substr(pos));
}

struct Rule {
    std::string abbreviation;
    std::string full;
};

// The abbreviated titles as the register and the spreadsheets write them, in the order they are
// tried. An abbreviation that ends in a blank consumes it, so the given name follows the
// written-out title directly; the two-blank forms keep whatever follows. The two female forms at
// the end are already written out by the plain lieutenant rules, with the same result; they stay
// for the sake of the order.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> list = [] {
        const char* const utf8[][2] = {
            {"น.ส.", "นางสาว"},
            {"นส.", "นางสาว"},
            {"ว่าที่  ร.อ.", "ว่าที่ร้อยเอก"},
            {"ว่าที่ ร.อ. ", "ว่าที่ร้อยเอก"},
            {"ว่าที่ ร.อ.", "ว่าที่ร้อยเอก"},
            {"ว่าที่ร.อ.", "ว่าที่ร้อยเอก"},
            {"ว่าที่  ร.ท.", "ว่าที่ร้อยโท"},
            {"ว่าที่ ร.ท. ", "ว่าที่ร้อยโท"},
            {"ว่าที่ร.ท.", "ว่าที่ร้อยโท"},
            {"ว่าที่ ร.ท.", "ว่าที่ร้อยโท"},
            {"ว่าที่  ร.ต.", "ว่าที่ร้อยตรี"},
            {"ว่าที่ ร.ต. ", "ว่าที่ร้อยตรี"},
            {"ว่าที่ร.ต.", "ว่าที่ร้อยตรี"},
            {"ว่าที่ ร.ต.", "ว่าที่ร้อยตรี"},
            {"ว่าที่  พ.อ.", "ว่าที่พันเอก"},
            {"ว่าที่ พ.อ. ", "ว่าที่พันเอก"},
            {"ว่าที่พ.อ.", "ว่าที่พันเอก"},
            {"ว่าที่ พ.อ.", "ว่าที่พันเอก"},
            {"ว่าที่  พ.ท.", "ว่าที่พันโท"},
            {"ว่าที่ พ.ท. ", "ว่าที่พันโท"},
            {"ว่าที่พ.ท.", "ว่าที่พันโท"},
            {"ว่าที่ พ.ท.", "ว่าที่พันโท"},
            {"ว่าที่  พ.ต.", "ว่าที่พันตรี"},
            {"ว่าที่ พ.ต. ", "ว่าที่พันตรี"},
            {"ว่าที่พ.ต.", "ว่าที่พันตรี"},
            {"ว่าที่ พ.ต.", "ว่าที่พันตรี"},
            {"ว่าที่ ร.ต.หญิง", "ว่าที่ร้อยตรีหญิง"},
            {"ว่าที่ร.ต.หญิง", "ว่าที่ร้อยตรีหญิง"},
        };
        std::vector<Rule> r;
        for (const auto& u : utf8) r.push_back({cp874::tis(u[0]), cp874::tis(u[1])});
        return r;
    }();
    return list;
}

// Given names that begin like the title "นางสาว" but follow the title "นาง". Only as many
// characters of the name as "นาง" and the protected name hold are compared.
const std::vector<std::string>& protected_names() {
    static const std::vector<std::string> list = {cp874::tis("สาวิตรี"), cp874::tis("สาวิกา"),
                                                  cp874::tis("สาวิตี")};
    return list;
}

const std::string& mrs() {
    static const std::string t = cp874::tis("นาง");
    return t;
}

// "นาง" followed by each protected name, in the same order.
const std::vector<std::string>& mrs_protected() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l;
        for (const std::string& given : protected_names()) l.push_back(mrs() + given);
        return l;
    }();
    return list;
}

constexpr std::string_view kMrsCode = "005";

struct Title {
    std::string text;        // tname trimmed
    std::string code;        // tcode at the target's title width
    std::string text_blank;  // text followed by a blank
};

// The titles, longest text first; equal lengths in stored order.
std::vector<Title> ordered_titles(std::size_t title_width) {
    Table titles = store::open_table("titles", table::OpenMode::Shared);
    std::size_t tcode = titles.field("tcode");
    std::size_t tname = titles.field("tname");
    std::vector<Title> list;
    for (RowId r : titles.rows()) {
        std::string text(trim(titles.text(r, tname)));
        list.push_back({text, fit(titles.text(r, tcode), title_width), text + ' '});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Title& a, const Title& b) { return a.text.size() > b.text.size(); });
    return list;
}

struct Widths {
    std::size_t name, title, fname, lname;
};

struct Values {
    std::string name, title, fname, lname;  // padded to their widths
};

// The buffers a row is worked in, kept from row to row.
struct Scratch {
    std::string swap, text;
};

// The clearing, writing out, normalising and title passes on one row that the filter lets through.
void split(Values& v, const Widths& w, const std::vector<Title>& titles, Scratch& s) {
    assign_fit(v.title, "", w.title, s.swap);
    assign_fit(v.fname, "", w.fname, s.swap);
    assign_fit(v.lname, "", w.lname, s.swap);
    assign_fit(v.name, trim(v.name), w.name, s.swap);

    for (const Rule& rule : rules())
        if (begins(v.name, rule.abbreviation)) {
            s.text.assign(rule.full);
            s.text.append(v.name, rule.abbreviation.size());
            assign_fit(v.name, s.text, w.name, s.swap);
        }

    {
        std::string_view n = v.name;
        std::size_t pos = n.find(' ');
        s.text.assign(n.substr(0, pos));  // the whole name when it has no blank
        s.text += "  ";
        s.text += rest_after_first_word(n);
        assign_fit(v.name, s.text, w.name, s.swap);
        assign_fit(v.lname, rest_after_first_word(v.name), w.lname, s.swap);
    }

    for (const Title& t : titles) {
        if (begins(v.name, t.text_blank)) {
            s.text.assign(t.text);
            s.text += trim(std::string_view(v.name).substr(t.text.size()));
            assign_fit(v.name, s.text, w.name, s.swap);
        }
        if (blank(v.title) && begins(v.name, t.text)) v.title = t.code;
        if (same(v.title, t.code)) {
            std::string_view after = v.name;
            after = after.substr(std::min(t.text.size(), after.size()));
            assign_fit(v.fname, trim(after), w.fname, s.swap);
        }
    }
}

// The protected given names and the cut of fname to its first word, on every row.
void finish(Values& v, const Widths& w, Scratch& s) {
    const std::vector<std::string>& names = protected_names();
    const std::vector<std::string>& titled = mrs_protected();
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (begins(v.name, titled[k])) {
            assign_fit(v.title, kMrsCode, w.title, s.swap);
            assign_fit(v.fname, names[k], w.fname, s.swap);
        }
    }
    // Leading blanks (possible only in rows the filter kept out) are skipped so that such a given
    // name is not cut to nothing; a given name without a blank stays whole.
    std::string_view f = v.fname;
    f.remove_prefix(std::min(f.size(), f.find_first_not_of(' ')));
    assign_fit(v.fname, f.substr(0, f.find(' ')), w.fname, s.swap);
}

std::size_t text_field(const Table& t, std::string_view name) {
    std::size_t f = t.field(name);
    if (t.layout()[f].type != 'C')
        throw Error(ErrorKind::Layout,
                    "ฟิลด์ " + std::string(name) + " ในตาราง " + t.name() + " ต้องเป็นฟิลด์ตัวอักษร",
                    t.path());
    return f;
}

}  // namespace

void bsettitle2(Table& target, const table::RowPredicate& filter) {
    const std::size_t f_name = text_field(target, "name");
    const std::size_t f_title = text_field(target, "title");
    const std::size_t f_fname = text_field(target, "fname");
    const std::size_t f_lname = text_field(target, "lname");
    const table::Layout& layout = target.layout();
    const Widths w{static_cast<std::size_t>(layout[f_name].width),
                   static_cast<std::size_t>(layout[f_title].width),
                   static_cast<std::size_t>(layout[f_fname].width),
                   static_cast<std::size_t>(layout[f_lname].width)};

    const std::vector<Title> titles = ordered_titles(w.title);

    const std::vector<RowId> rows = target.rows();
    std::vector<char> selected(rows.size(), 1);
    if (filter)
        for (std::size_t i = 0; i < rows.size(); ++i) selected[i] = filter(target, rows[i]);

    Values old, v;
    Scratch s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowId r = rows[i];
        // Read before this row's changes: a view is valid only until the table next changes.
        assign_fit(old.name, target.text_view(r, f_name), w.name, s.swap);
        assign_fit(old.title, target.text_view(r, f_title), w.title, s.swap);
        assign_fit(old.fname, target.text_view(r, f_fname), w.fname, s.swap);
        assign_fit(old.lname, target.text_view(r, f_lname), w.lname, s.swap);
        v.name.assign(old.name);
        v.title.assign(old.title);
        v.fname.assign(old.fname);
        v.lname.assign(old.lname);
        if (selected[i]) split(v, w, titles, s);
        finish(v, w, s);

        auto put = [&](std::size_t f, const std::string& was, const std::string& now) {
            if (!same(now, was)) target.set_text(r, f, rtrim(now));
        };
        put(f_name, old.name, v.name);
        put(f_title, old.title, v.title);
        put(f_fname, old.fname, v.fname);
        put(f_lname, old.lname, v.lname);
    }
}

}  // namespace kelvara::registers
