#include "safety/history.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::safety {

namespace {

namespace stdfs = std::filesystem;

bool digits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

using text::lower;
using text::upper;

// One month's ledger backup as the history needs it.
struct Month {
    std::map<std::string, std::string> names;  // pcode -> display name (UTF-8), every person
    std::set<std::string> items;               // every item column
    // pcode -> item -> amount, amounts of 0 left out; a person listed twice sums the rows.
    std::map<std::string, std::map<std::string, money::Satang>> amounts;
};

Month read_month(const std::string& yymm) {
    if (!store::is_month(yymm))
        throw Error(ErrorKind::Invalid,
                    "เดือน \"" + yymm + "\" ไม่ถูกต้อง ต้องเป็นปีและเดือน 4 หลัก (ปปดด)");
    const stdfs::path file = store::ledger_backup_file(yymm);
    std::error_code ec;
    if (!stdfs::exists(file, ec))
        throw Error(ErrorKind::NotFound, "ไม่มีข้อมูลสำรองของเดือน " + yymm, file);
    const table::Table t = table::Table::open(file, table::OpenMode::Shared);
    const std::size_t pcode = t.field("pcode");
    const std::optional<std::size_t> name = t.find_field("name");
    const std::optional<std::size_t> fname = t.find_field("fname"), lname = t.find_field("lname");
    std::vector<std::pair<std::string, std::size_t>> columns;
    const table::Layout& layout = t.layout();
    for (std::size_t f = 0; f < layout.size(); ++f) {
        const std::string code = upper(layout[f].name);
        if (store::is_item_code(code) && (layout[f].type == 'N' || layout[f].type == 'F'))
            columns.emplace_back(code, f);
    }
    Month m;
    for (const auto& [code, f] : columns) m.items.insert(code);
    for (table::RowId r : t.rows()) {
        const std::string p = text::trim(t.text(r, pcode));
        if (!m.names.count(p)) {
            std::string shown;
            if (name) shown = text::trim(t.text(r, *name));
            if (shown.empty() && fname && lname)
                shown = text::trim(t.text(r, *fname)) + "  " + text::trim(t.text(r, *lname));
            m.names[p] = cp874::to_utf8(text::trim(shown));
        }
        for (const auto& [code, f] : columns)
            if (const money::Satang v = t.money(r, f); v != 0) m.amounts[p][code] += v;
    }
    // Rows that add up to 0 are no amount either.
    for (auto& [p, items] : m.amounts)
        std::erase_if(items, [](const auto& kv) { return kv.second == 0; });
    return m;
}

money::Satang amount_of(const Month& m, const std::string& pcode, const std::string& item) {
    auto p = m.amounts.find(pcode);
    if (p == m.amounts.end()) return 0;
    auto i = p->second.find(item);
    return i == p->second.end() ? 0 : i->second;
}

std::string csv_amount(money::Satang v) { return money::format_plain(v); }

}  // namespace

std::map<std::string, std::string> catalogue_item_names(const std::string& yymm) {
    std::map<std::string, std::string> out;
    try {
        const stdfs::path file = store::catalogue_backup_file(yymm);
        std::error_code ec;
        if (!stdfs::exists(file, ec)) return out;
        const table::Table t = table::Table::open(file, table::OpenMode::Shared);
        const std::size_t dcode = t.field("dcode"), ddesc = t.field("ddesc");
        for (table::RowId r : t.rows())
            out.emplace(upper(text::trim(t.text(r, dcode))),
                        cp874::to_utf8(text::trim(t.text(r, ddesc))));
    } catch (const Error&) {
    }
    return out;
}

std::vector<std::string> backup_months() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& dir : stdfs::directory_iterator(store::install_folder(), ec)) {
        const std::string name = lower(dir.path().filename().string());
        if (!dir.is_directory(ec) || name.size() != 7) continue;
        if (name.rfind("backb", 0) != 0 || !digits(name.substr(5))) continue;
        for (const auto& f : stdfs::directory_iterator(dir.path(), ec)) {
            const std::string file = lower(f.path().filename().string());
            if (file.size() == 12 && file.rfind("bala", 0) == 0 && file.substr(8) == ".dbf" &&
                store::is_month(file.substr(4, 4)) && file.substr(4, 2) == name.substr(5))
                out.push_back(file.substr(4, 4));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

MonthComparison compare_months(const std::string& earlier, const std::string& later) {
    const Month a = read_month(earlier), b = read_month(later);
    std::map<std::string, std::string> names = catalogue_item_names(later);
    names.merge(catalogue_item_names(earlier));

    MonthComparison out;
    out.earlier = earlier;
    out.later = later;
    std::set<std::string> items = a.items;
    items.insert(b.items.begin(), b.items.end());
    for (const std::string& item : items) {
        ItemTotal t{item, names.count(item) ? names.at(item) : std::string(), 0, 0};
        for (const auto& [p, amounts] : a.amounts)
            if (auto it = amounts.find(item); it != amounts.end()) t.before += it->second;
        for (const auto& [p, amounts] : b.amounts)
            if (auto it = amounts.find(item); it != amounts.end()) t.after += it->second;
        out.totals.push_back(std::move(t));
    }
    for (const auto& [p, name] : a.names)
        if (!b.names.count(p)) out.persons_gone.push_back({p, name});
    for (const auto& [p, name] : b.names) {
        if (!a.names.count(p)) {
            out.persons_new.push_back({p, name});
            continue;
        }
        for (const std::string& item : items) {
            const money::Satang before = amount_of(a, p, item), after = amount_of(b, p, item);
            if (before != after) out.changed.push_back({p, name, item, before, after});
        }
    }
    return out;
}

std::string csv(const MonthComparison& c) {
    std::string out = "kind,person,item,before,after\n";
    for (const ItemTotal& t : c.totals)
        if (t.changed())
            out +=
                "total,," + t.item + "," + csv_amount(t.before) + "," + csv_amount(t.after) + "\n";
    // By person code: a person is either new, gone or in both months.
    std::map<std::string, std::string> lines;
    for (const PersonInOut& p : c.persons_new) lines[p.pcode] += "new," + p.pcode + ",,,\n";
    for (const PersonInOut& p : c.persons_gone) lines[p.pcode] += "gone," + p.pcode + ",,,\n";
    for (const AmountChange& ch : c.changed)
        lines[ch.pcode] += "changed," + ch.pcode + "," + ch.item + "," + csv_amount(ch.before) +
                           "," + csv_amount(ch.after) + "\n";
    for (const auto& [p, text] : lines) out += text;
    return out;
}

PersonHistory person_history(const std::string& pcode, const std::string& year) {
    if (!year.empty() && (year.size() != 2 || !digits(year)))
        throw Error(ErrorKind::Invalid, "ปี \"" + year + "\" ไม่ถูกต้อง ต้องเป็นปี พ.ศ. 2 หลักท้าย (ปป)");
    PersonHistory out;
    out.pcode = pcode;
    std::vector<std::pair<std::string, std::map<std::string, money::Satang>>> found;
    std::set<std::string> items;
    for (const std::string& m : backup_months()) {
        if (!year.empty() && m.substr(0, 2) != year) continue;
        const Month month = read_month(m);
        auto named = month.names.find(pcode);
        if (named == month.names.end()) continue;
        out.name = named->second;
        auto amounts = month.amounts.find(pcode);
        found.emplace_back(m, amounts == month.amounts.end()
                                  ? std::map<std::string, money::Satang>{}
                                  : amounts->second);
        for (const auto& [item, v] : found.back().second) items.insert(item);
    }
    out.items.assign(items.begin(), items.end());
    std::map<std::string, std::string> names;
    for (auto m = found.rbegin(); m != found.rend(); ++m)
        names.merge(catalogue_item_names(m->first));
    for (const std::string& item : out.items)
        out.item_names.push_back(names.count(item) ? names.at(item) : std::string());
    for (const auto& [m, amounts] : found) {
        PersonHistory::Month row{m, {}};
        for (const std::string& item : out.items)
            row.amounts.push_back(amounts.count(item) ? amounts.at(item) : 0);
        out.months.push_back(std::move(row));
    }
    return out;
}

std::string csv(const PersonHistory& h) {
    std::string out = "month,item,amount\n";
    for (const PersonHistory::Month& m : h.months)
        for (std::size_t i = 0; i < h.items.size(); ++i)
            if (m.amounts[i] != 0)
                out += m.month + "," + h.items[i] + "," + csv_amount(m.amounts[i]) + "\n";
    return out;
}

}  // namespace kelvara::safety
