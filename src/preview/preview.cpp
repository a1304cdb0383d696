#include "preview/preview.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "base/cp874.h"
#include "base/csv.h"
#include "base/paths.h"
#include "base/text.h"
#include "safety/history.h"
#include "sheetimport/sheetimport.h"
#include "store/catalogue.h"
#include "store/store.h"

namespace kelvara::preview {

namespace {

using money::Satang;
using table::OpenMode;
using table::RowId;
using table::Table;

// One row of the file as the import takes it.
struct Incoming {
    std::string pcode, name;                // UTF-8
    std::map<std::string, Satang> amounts;  // item -> amount
};

// A month's persons: code -> name and the amounts of the items looked at.
struct Person {
    std::string name;
    std::map<std::string, Satang> amounts;
};
using Persons = std::map<std::string, Person>;

// The persons of a ledger (BSala or a month backup) with the items' columns; a column the ledger
// lacks reads as 0. Rows of the same code add up, as the item totals do.
Persons ledger_persons(const Table& t, const std::vector<std::string>& items) {
    Persons out;
    const std::size_t pcode = t.field("pcode");
    const std::optional<std::size_t> name = t.find_field("name");
    std::vector<std::pair<std::string, std::size_t>> columns;
    for (const std::string& item : items)
        if (auto f = t.find_field(store::item_column(item))) columns.emplace_back(item, *f);
    for (RowId r : t.rows()) {
        const std::string code = text::trim(t.text(r, pcode));
        if (code.empty()) continue;
        Person& p = out[code];
        if (p.name.empty() && name) p.name = cp874::to_utf8(text::trim(t.text(r, *name)));
        for (const auto& [item, f] : columns) p.amounts[item] += t.money(r, f);
    }
    return out;
}

// The item names of a catalogue file (code -> name), none when it does not exist.
void add_item_names(const std::filesystem::path& file, std::map<std::string, std::string>& names) {
    if (!paths::present(file)) return;
    Table t = Table::open(file, OpenMode::Shared);
    const std::size_t dcode = t.field("dcode"), ddesc = t.field("ddesc");
    for (RowId r : t.rows()) {
        const std::string code = text::upper(text::trim(t.text(r, dcode)));
        if (store::is_item_code(code))
            names.emplace(code, cp874::to_utf8(text::trim(t.text(r, ddesc))));
    }
}

Satang amount_of(const Person& p, const std::string& item) {
    auto it = p.amounts.find(item);
    return it == p.amounts.end() ? 0 : it->second;
}

// Whether the person counts as in the month: a ledger row for the whole month, an amount of the
// item for one item.
bool in_month(const Person& p, bool whole_month) {
    if (whole_month) return true;
    return std::any_of(p.amounts.begin(), p.amounts.end(),
                       [](const auto& a) { return a.second != 0; });
}

// (after - before) * 1000 / before, rounded half away from zero.
long long share_of(Satang before, Satang after) {
    const long long d = (after - before) * 1000;
    const long long q = d / before, r = d % before;
    const bool up = std::llabs(r) * 2 >= std::llabs(before);
    return up ? q + (((d < 0) != (before < 0)) ? -1 : 1) : q;
}

bool beyond(Satang before, Satang after, int share_tenths) {
    if (after == before) return false;
    if (before == 0) return true;
    return static_cast<unsigned long long>(std::llabs(after - before)) * 1000ull >
           static_cast<unsigned long long>(share_tenths) *
               static_cast<unsigned long long>(std::llabs(before));
}

std::vector<Finding> against(const Persons& basis, Basis which, const Persons& file,
                             const std::vector<std::string>& items, bool whole_month,
                             int share_tenths) {
    std::vector<Finding> out;
    const bool one_item = !whole_month && items.size() == 1;
    const std::string item = one_item ? items.front() : std::string();
    for (const auto& [code, p] : file) {
        auto it = basis.find(code);
        if (it == basis.end() || !in_month(it->second, whole_month)) {
            Finding f{Kind::New, which, code, p.name, item, std::nullopt, std::nullopt, {}};
            if (one_item) f.after = amount_of(p, item);
            out.push_back(std::move(f));
            continue;
        }
        for (const std::string& i : items) {
            const Satang b = amount_of(it->second, i), a = amount_of(p, i);
            if (!beyond(b, a, share_tenths)) continue;
            Finding f{Kind::Changed, which, code, p.name, i, b, a, {}};
            if (b != 0) f.share_tenths = share_of(b, a);
            out.push_back(std::move(f));
        }
    }
    for (const auto& [code, p] : basis) {
        if (file.count(code) || !in_month(p, whole_month)) continue;
        Finding f{Kind::Gone, which, code, p.name, item, std::nullopt, std::nullopt, {}};
        if (one_item) f.before = amount_of(p, item);
        out.push_back(std::move(f));
    }
    return out;
}

auto key(const Finding& f) { return std::tie(f.kind, f.pcode, f.item, f.before, f.after); }

// Everything but the file's rows: the two months, the findings, the totals.
Preview compare(const std::vector<Incoming>& rows, const std::vector<std::string>& items,
                bool whole_month, const std::string& xmonth, int share_tenths,
                const std::set<std::string>& not_posted = {}) {
    Preview out;
    out.month = xmonth;
    out.share_tenths = share_tenths;
    out.last_month = last_closed_month(xmonth);

    Persons file;
    std::map<std::string, std::size_t> seen;
    for (const Incoming& in : rows) {
        if (in.pcode.empty()) continue;
        ++seen[in.pcode];
        Person& p = file[in.pcode];
        if (p.name.empty()) p.name = in.name;
        for (const auto& [item, amount] : in.amounts) p.amounts[item] += amount;
    }

    Persons month, last;
    std::map<std::string, std::string> names;
    if (store::table_exists("BSala"))
        month = ledger_persons(store::open_table("BSala", OpenMode::Shared), items);
    if (store::table_exists("BDesc")) add_item_names(store::table_file("BDesc"), names);
    if (!out.last_month.empty()) {
        last = ledger_persons(
            Table::open(store::ledger_backup_file(out.last_month), OpenMode::Shared), items);
        add_item_names(store::catalogue_backup_file(out.last_month), names);
    }

    for (const auto& [code, n] : seen)
        if (n > 1) {
            Finding f{Kind::Twice, Basis::File,  code,         file[code].name,
                      {},          std::nullopt, std::nullopt, {}};
            if (!whole_month && items.size() == 1) {
                f.item = items.front();
                f.after = amount_of(file[code], f.item);
            }
            out.findings.push_back(std::move(f));
        }
    for (const std::string& code : not_posted) {
        Finding f{Kind::NotInLedger,
                  Basis::Month,
                  code,
                  file[code].name,
                  items.front(),
                  std::nullopt,
                  amount_of(file[code], items.front()),
                  {}};
        out.findings.push_back(std::move(f));
    }
    // Those persons are no part of what the import posts.
    Persons posted = file;
    for (const std::string& code : not_posted) posted.erase(code);

    std::vector<Finding> now =
        against(month, Basis::Month, posted, items, whole_month, share_tenths);
    if (!out.last_month.empty()) {
        std::vector<Finding> before =
            against(last, Basis::LastMonth, posted, items, whole_month, share_tenths);
        // A finding the same against both months is listed once.
        for (Finding& f : before) {
            auto same = std::find_if(now.begin(), now.end(), [&](const Finding& g) {
                return g.basis == Basis::Month && key(g) == key(f);
            });
            if (same != now.end()) {
                same->basis = Basis::Both;
                continue;
            }
            now.push_back(std::move(f));
        }
    }
    for (Finding& f : now) out.findings.push_back(std::move(f));
    // A ledger row may have lost its name (the salary screen rebuilds names from their parts):
    // the person's name from the other lists, else from the person register.
    std::map<std::string, std::string> known;
    for (const Persons* list : {&file, &month, &last})
        for (const auto& [code, p] : *list)
            if (!p.name.empty()) known.emplace(code, p.name);
    bool missing = false;
    for (Finding& f : out.findings) {
        if (!f.name.empty()) continue;
        if (auto it = known.find(f.pcode); it != known.end()) f.name = it->second;
        missing = missing || f.name.empty();
    }
    if (missing && store::table_exists("SalaCode")) {
        const Persons registered =
            ledger_persons(store::open_table("SalaCode", OpenMode::Shared), {});
        for (Finding& f : out.findings)
            if (auto it = registered.find(f.pcode); f.name.empty() && it != registered.end())
                f.name = it->second.name;
    }
    std::stable_sort(out.findings.begin(), out.findings.end(),
                     [](const Finding& a, const Finding& b) {
                         return std::tie(a.kind, a.pcode, a.item, a.basis) <
                                std::tie(b.kind, b.pcode, b.item, b.basis);
                     });

    for (const std::string& item : items) {
        ItemTotal t;
        t.item = item;
        if (auto it = names.find(item); it != names.end()) t.name = it->second;
        for (const auto& [code, p] : month) t.month += amount_of(p, item);
        for (const auto& [code, p] : posted) t.after += amount_of(p, item);
        if (!out.last_month.empty()) {
            Satang s = 0;
            for (const auto& [code, p] : last) s += amount_of(p, item);
            t.last_month = s;
        }
        out.totals.push_back(std::move(t));
    }
    return out;
}

std::string amount_field(const std::optional<Satang>& v) {
    return v ? money::format_plain(*v) : std::string();
}

const char* kind_token(Kind k) {
    switch (k) {
        case Kind::Twice:
            return "twice";
        case Kind::New:
            return "new";
        case Kind::Gone:
            return "gone";
        case Kind::Changed:
            return "changed";
        case Kind::NotInLedger:
            return "not_in_ledger";
    }
    return "";
}

const char* basis_token(Basis b) {
    switch (b) {
        case Basis::File:
            return "";
        case Basis::Month:
            return "/month";
        case Basis::LastMonth:
            return "/last";
        case Basis::Both:
            return "/both";
    }
    return "";
}

}  // namespace

std::optional<int> parse_share(std::string_view percent) {
    const std::string s = text::trim(std::string(percent));
    if (s.empty() || s.size() > 6) return std::nullopt;
    int whole = 0, tenth = 0;
    std::size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10 + (s[i] - '0');
    if (i == 0) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != '.' || i + 2 != s.size() || s[i + 1] < '0' || s[i + 1] > '9')
            return std::nullopt;
        tenth = s[i + 1] - '0';
    }
    const int tenths = whole * 10 + tenth;
    if (tenths > 10000) return std::nullopt;
    return tenths;
}

std::string share_text(long long tenths) {
    const bool negative = tenths < 0;
    const long long a = std::llabs(tenths);
    std::string out = (negative ? "-" : "") + std::to_string(a / 10);
    if (a % 10) out += "." + std::to_string(a % 10);
    return out;
}

std::string last_closed_month(const std::string& xmonth) {
    std::string out;
    for (const std::string& m : safety::backup_months())
        if (m < xmonth) out = m;
    return out;
}

Preview of_register(const Table& tmpfox, const std::string& xmonth, int share_tenths) {
    static const std::vector<std::string> items = {"D01", "D02", "D03", "D04", "D05", "D06",
                                                   "D07", "P01", "P02", "P03", "P04"};
    const std::size_t pcode = tmpfox.field("pcode"), name = tmpfox.field("name");
    std::vector<std::size_t> columns;
    for (const std::string& item : items) columns.push_back(tmpfox.field(store::item_column(item)));
    std::vector<Incoming> rows;
    for (RowId r : tmpfox.rows()) {
        Incoming in{text::trim(tmpfox.text(r, pcode)),
                    cp874::to_utf8(text::trim(tmpfox.text(r, name))),
                    {}};
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The item tables take the amounts above 0 only.
            const Satang a = tmpfox.money(r, columns[k]);
            in.amounts[items[k]] = a > 0 ? a : 0;
        }
        rows.push_back(std::move(in));
    }
    return compare(rows, items, true, xmonth, share_tenths);
}

Preview of_sheet(const Table& tmpfox, const sheetimport::Item& item, const std::string& xmonth,
                 int share_tenths) {
    std::vector<Incoming> rows;
    std::set<std::string> not_posted;
    std::set<std::string> ledger_codes;
    std::vector<sheetimport::Posting> posts;
    if (store::table_exists("BSala")) {
        const Table ledger = store::open_table("BSala", OpenMode::Shared);
        const std::size_t pcode = ledger.field("pcode");
        for (RowId r : ledger.rows()) ledger_codes.insert(text::trim(ledger.text(r, pcode)));
        posts = sheetimport::postings(item, tmpfox, ledger);
    }
    for (const sheetimport::Posting& p : posts) {
        rows.push_back({p.pcode, cp874::to_utf8(p.name), {{item.code, p.amount}}});
        if (!ledger_codes.count(p.pcode)) not_posted.insert(p.pcode);
    }
    return compare(rows, {item.code}, false, xmonth, share_tenths, not_posted);
}

std::string csv(const Preview& p) {
    std::string out = "kind,person,name,item,before,after,share\n";
    for (const Finding& f : p.findings)
        out += std::string(kind_token(f.kind)) +
               (f.kind == Kind::NotInLedger ? "" : basis_token(f.basis)) + "," + f.pcode + "," +
               csv_field(f.name) + "," + f.item + "," + amount_field(f.before) + "," +
               amount_field(f.after) + "," + (f.share_tenths ? share_text(*f.share_tenths) : "") +
               "\n";
    for (const ItemTotal& t : p.totals) {
        out += "total/month,,," + t.item + "," + money::format_plain(t.month) + "," +
               money::format_plain(t.after) + ",\n";
        if (t.last_month)
            out += "total/last,,," + t.item + "," + money::format_plain(*t.last_month) + "," +
                   money::format_plain(t.after) + ",\n";
    }
    return out;
}

std::string kind_text(Kind k) {
    switch (k) {
        case Kind::Twice:
            return "ซ้ำในแฟ้ม";
        case Kind::New:
            return "รายใหม่";
        case Kind::Gone:
            return "หายไป";
        case Kind::Changed:
            return "ยอดเปลี่ยน";
        case Kind::NotInLedger:
            return "ไม่มีรายชื่อในเดือน";
    }
    return "";
}

std::string basis_text(Basis b, const std::string& last_month) {
    switch (b) {
        case Basis::File:
            return "ในแฟ้มนำเข้า";
        case Basis::Month:
            return "เดือนปัจจุบัน";
        case Basis::LastMonth:
            return "เดือนก่อน " + last_month;
        case Basis::Both:
            return "เดือนปัจจุบันและเดือนก่อน " + last_month;
    }
    return "";
}

Preview of_sheet_file(const std::string& code, const std::string& file, bool keep_zero,
                      const std::string& xmonth, int share_tenths) {
    table::Table::close_all();
    sheetimport::Item item;
    {
        const table::Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
        item = sheetimport::find_item(bdesc, code);
    }
    Preview out;
    try {
        table::Table excel = sheetimport::read_sheet(paths::path_of_utf8(file),
                                                     !keep_zero && !item.has_rate(), item.prate);
        table::Table fox;
        sheetimport::check(excel, fox, 1);
        out = of_sheet(fox, item, xmonth, share_tenths);
    } catch (...) {
        table::Table::close_all();
        sheetimport::delete_working_tables();
        throw;
    }
    table::Table::close_all();
    sheetimport::delete_working_tables();
    return out;
}

}  // namespace kelvara::preview
