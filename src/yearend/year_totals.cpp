#include "yearend/year_totals.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

#include "accounts/settings.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "safety/history.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::yearend {

namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

std::string yymm_of(int year, int month) {
    const int yy = year % 100;
    std::string out;
    out += static_cast<char>('0' + yy / 10);
    out += static_cast<char>('0' + yy % 10);
    out += static_cast<char>('0' + month / 10);
    out += static_cast<char>('0' + month % 10);
    return out;
}

std::string join(const std::vector<std::string>& codes) {
    std::string out;
    for (const std::string& c : codes) out += (out.empty() ? "" : ",") + c;
    return out;
}

// The display name of a ledger row: `name`, else given name and surname.
std::string display_name(const Table& t, RowId r, std::optional<std::size_t> name,
                         std::optional<std::size_t> fname, std::optional<std::size_t> lname) {
    std::string shown;
    if (name) shown = text::trim(t.text(r, *name));
    if (shown.empty() && fname && lname)
        shown = text::trim(t.text(r, *fname)) + "  " + text::trim(t.text(r, *lname));
    return cp874::to_utf8(text::trim(shown));
}

// The register's identification numbers (SalaCode.person_id) of the persons that have one.
std::unordered_map<std::string, std::string> id_numbers() {
    std::unordered_map<std::string, std::string> out;
    if (!store::table_exists("SalaCode")) return out;
    const Table t = store::open_table("SalaCode", OpenMode::Shared);
    const std::optional<std::size_t> pcode = t.find_field("pcode"), id = t.find_field("person_id");
    if (!pcode || !id) return out;
    for (RowId r : t.rows()) {
        std::string v = text::trim(t.text(r, *id));
        if (!v.empty()) out.emplace(text::trim(t.text(r, *pcode)), std::move(v));
    }
    return out;
}

bool backup_exists(const std::string& yymm) {
    std::error_code ec;
    return stdfs::exists(store::ledger_backup_file(yymm), ec);
}

}  // namespace

bool TaxChoice::counts(std::string_view item) const {
    if (item == tax) return false;
    if (income.empty()) return !item.empty() && item.front() == 'D';
    return std::find(income.begin(), income.end(), item) != income.end();
}

std::string TaxChoice::text() const {
    return "รายการเงินได้: " + (income.empty() ? std::string("ทุกรายการรับ (D)") : join(income)) +
           "  ภาษี: " + tax;
}

std::vector<std::string> parse_item_list(std::string_view list) {
    std::vector<std::string> out;
    std::string code;
    auto take = [&] {
        if (code.empty()) return;
        const std::string upper = text::upper(code);
        if (!store::is_item_code(upper))
            throw Error(ErrorKind::Invalid, "\"" + code + "\" ไม่ใช่รหัสรายการ (เช่น D01 หรือ P01)");
        if (std::find(out.begin(), out.end(), upper) == out.end()) out.push_back(upper);
        code.clear();
    };
    for (char c : list) {
        if (c == ',' || c == ' ' || c == '\t')
            take();
        else
            code += c;
    }
    take();
    return out;
}

TaxChoice read_tax_choice() {
    const auto settings = accounts::read_settings();
    TaxChoice out;
    if (auto it = settings.find(std::string(kIncomeItemsKey)); it != settings.end())
        out.income = parse_item_list(it->second);
    if (auto it = settings.find(std::string(kTaxItemKey)); it != settings.end()) {
        const std::vector<std::string> tax = parse_item_list(it->second);
        if (tax.size() > 1)
            throw Error(ErrorKind::Invalid,
                        "การตั้งค่า " + std::string(kTaxItemKey) + " ต้องเป็นรหัสรายการเดียว");
        if (!tax.empty()) out.tax = tax.front();
    }
    return out;
}

void save_tax_choice(const TaxChoice& choice) {
    std::vector<std::string> tax = parse_item_list(choice.tax);
    if (tax.size() != 1) throw Error(ErrorKind::Invalid, "ใส่รหัสรายการภาษีหนึ่งรายการ (เช่น P01)");
    const std::vector<std::string> income = parse_item_list(join(choice.income));
    if (std::find(income.begin(), income.end(), tax.front()) != income.end())
        throw Error(ErrorKind::Invalid,
                    "รายการ " + tax.front() + " เป็นรายการภาษีแล้ว นับเป็นเงินได้อีกไม่ได้");
    accounts::write_settings(
        {{std::string(kIncomeItemsKey), join(income)}, {std::string(kTaxItemKey), tax.front()}});
}

int parse_year(std::string_view text) {
    const std::string t = text::trim(text);
    const bool digits = t.size() == 4 && std::all_of(t.begin(), t.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    const int year = digits ? std::stoi(t) : 0;
    if (year < 2500 || year > 2599)
        throw Error(ErrorKind::Invalid,
                    "ปี \"" + t + "\" ไม่ถูกต้อง ต้องเป็นปี พ.ศ. 4 หลัก ระหว่าง 2500 ถึง 2599");
    return year;
}

int PersonYear::months() const { return static_cast<int>(std::count(in.begin(), in.end(), true)); }

std::string month_list(const std::vector<int>& months, int year) {
    std::string out;
    for (int m : months)
        out += (out.empty() ? "" : " ") + cp874::to_utf8(thai_month_name(m)) + " " +
               std::to_string(year);
    return out;
}

std::string YearTotals::notice() const {
    if (missing.empty()) return {};
    return "ไม่มีข้อมูลสำรองของ " + std::to_string(missing.size()) +
           " เดือน: " + month_list(missing, year) +
           " ยอดรวมของปีนี้จึงไม่รวมเดือนดังกล่าว (ข้อมูลสำรองเขียนเมื่อปิดหน้าจอแก้ไขเงินเดือนของเดือนนั้น)";
}

const PersonYear* YearTotals::find(std::string_view pcode) const {
    auto it = std::lower_bound(persons.begin(), persons.end(), pcode,
                               [](const PersonYear& p, std::string_view c) { return p.pcode < c; });
    return it != persons.end() && it->pcode == pcode ? &*it : nullptr;
}

YearTotals year_totals(int year, const TaxChoice& choice, const MonthProgress& progress) {
    YearTotals out;
    out.year = year;
    out.choice = choice;
    std::unordered_map<std::string, std::size_t> index;  // pcode -> persons
    std::set<std::string> income_items;
    for (int m = 1; m <= 12; ++m) {
        const std::string yymm = yymm_of(year, m);
        if (!backup_exists(yymm)) {
            out.missing.push_back(m);
            if (progress) progress(m);
            continue;
        }
        out.read.push_back(m);
        const stdfs::path file = store::ledger_backup_file(yymm);
        const Table t = Table::open(file, OpenMode::Shared);
        const std::size_t pcode = t.field("pcode");
        const std::optional<std::size_t> name = t.find_field("name"), fname = t.find_field("fname"),
                                         lname = t.find_field("lname"),
                                         scode = t.find_field("scode");
        std::vector<std::size_t> income;
        std::optional<std::size_t> tax;
        const table::Layout& layout = t.layout();
        for (std::size_t f = 0; f < layout.size(); ++f) {
            const std::string code = text::upper(layout[f].name);
            if (!store::is_item_code(code) || (layout[f].type != 'N' && layout[f].type != 'F'))
                continue;
            if (code == choice.tax) tax = f;
            if (choice.counts(code)) {
                income.push_back(f);
                income_items.insert(code);
            }
        }
        const std::size_t i = static_cast<std::size_t>(m - 1);
        for (RowId r : t.rows()) {
            std::string p = text::trim(t.text(r, pcode));
            if (p.empty()) continue;
            auto [it, added] = index.try_emplace(p, out.persons.size());
            if (added) {
                out.persons.emplace_back();
                out.persons.back().pcode = std::move(p);
            }
            PersonYear& person = out.persons[it->second];
            // The latest month's name and unit (months are read in order).
            if (!person.in[i]) {
                person.name = display_name(t, r, name, fname, lname);
                if (scode) person.scode = text::trim(t.text(r, *scode));
            }
            person.in[i] = true;
            money::Satang paid = 0;
            for (std::size_t f : income) paid += t.money(r, f);
            const money::Satang withheld = tax ? t.money(r, *tax) : 0;
            person.income[i] += paid;
            person.tax[i] += withheld;
            out.month_income[i] += paid;
            out.month_tax[i] += withheld;
        }
        if (progress) progress(m);
    }
    if (out.read.empty())
        throw Error(ErrorKind::NotFound,
                    "ไม่มีข้อมูลสำรองรายเดือนของปี " + std::to_string(year) +
                        " เลย (ข้อมูลสำรองเขียนเมื่อปิดหน้าจอแก้ไขเงินเดือนของแต่ละเดือน)",
                    store::ledger_backup_file(yymm_of(year, 1)).parent_path());
    out.income_items.assign(income_items.begin(), income_items.end());
    const auto ids = id_numbers();
    for (PersonYear& p : out.persons) {
        for (std::size_t m = 0; m < 12; ++m) {
            p.income_total += p.income[m];
            p.tax_total += p.tax[m];
        }
        auto id = ids.find(p.pcode);
        p.id_number = id != ids.end() ? id->second : p.pcode;
        out.income_total += p.income_total;
        out.tax_total += p.tax_total;
    }
    std::sort(out.persons.begin(), out.persons.end(),
              [](const PersonYear& a, const PersonYear& b) { return a.pcode < b.pcode; });
    return out;
}

Payer read_payer() {
    Payer out;
    if (!store::table_exists("organize")) return out;
    const Table org = store::open_table("organize", OpenMode::Shared);
    const std::vector<RowId> rows = org.rows();
    if (rows.empty()) return out;
    auto field = [&](const char* name) {
        const std::optional<std::size_t> f = org.find_field(name);
        return f ? cp874::to_utf8(text::trim(org.text(rows.front(), *f))) : std::string();
    };
    out.name = field("name");
    out.tax_no = field("tax_no");
    const std::string a1 = field("address"), a2 = field("address2");
    out.address = a1.empty() || a2.empty() ? a1 + a2 : a1 + " " + a2;
    return out;
}

PersonStatement person_year(std::string_view pcode_text, int year, const TaxChoice& choice) {
    const std::string pcode = text::trim(pcode_text);
    PersonStatement out;
    out.year = year;
    out.pcode = pcode;
    // Every month's amounts of the person, by item; only the person's rows are read.
    std::array<std::map<std::string, money::Satang>, 12> amounts;
    std::set<std::string> items;
    std::vector<int> found;
    for (int m = 1; m <= 12; ++m) {
        const std::string yymm = yymm_of(year, m);
        if (!backup_exists(yymm)) {
            out.missing.push_back(m);
            continue;
        }
        const Table t = Table::open(store::ledger_backup_file(yymm), OpenMode::Shared);
        const std::size_t code = t.field("pcode");
        const std::optional<std::size_t> name = t.find_field("name"), fname = t.find_field("fname"),
                                         lname = t.find_field("lname");
        std::vector<std::pair<std::string, std::size_t>> columns;
        const table::Layout& layout = t.layout();
        for (std::size_t f = 0; f < layout.size(); ++f) {
            const std::string c = text::upper(layout[f].name);
            if (store::is_item_code(c) && (layout[f].type == 'N' || layout[f].type == 'F'))
                columns.emplace_back(c, f);
        }
        PersonStatement::Month& month = out.months[static_cast<std::size_t>(m - 1)];
        for (RowId r : t.rows()) {
            if (text::trim_view(t.text(r, code)) != pcode) continue;
            if (!month.in) out.name = display_name(t, r, name, fname, lname);
            month.in = true;
            for (const auto& [c, f] : columns)
                if (const money::Satang v = t.money(r, f); v != 0) amounts[m - 1][c] += v;
        }
        if (month.in) found.push_back(m);
        for (const auto& [c, v] : amounts[m - 1])
            if (v != 0) items.insert(c);
    }
    if (found.empty())
        throw Error(ErrorKind::NotFound,
                    "ไม่พบเลขประจำตัว " + pcode + " ในข้อมูลสำรองของปี " + std::to_string(year));
    out.items.assign(items.begin(), items.end());
    // The items' names from the catalogue backups, the latest month's first.
    std::map<std::string, std::string> names;
    for (auto m = found.rbegin(); m != found.rend(); ++m)
        names.merge(safety::catalogue_item_names(yymm_of(year, *m)));
    for (const std::string& item : out.items)
        out.item_names.push_back(names.count(item) ? names.at(item) : std::string());
    for (int m : found) {
        PersonStatement::Month& row = out.months[static_cast<std::size_t>(m - 1)];
        for (const std::string& item : out.items) {
            auto a = amounts[m - 1].find(item);
            const money::Satang v = a == amounts[m - 1].end() ? 0 : a->second;
            row.amounts.push_back(v);
            if (item == choice.tax) row.tax += v;
            if (choice.counts(item)) row.income += v;
        }
        out.income_total += row.income;
        out.tax_total += row.tax;
    }
    return out;
}

}  // namespace kelvara::yearend
