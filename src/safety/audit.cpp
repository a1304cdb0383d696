#include "safety/audit.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/csv.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/catalogue.h"
#include "store/undo.h"
#include "table/field_reader.h"

namespace kelvara::audit {

using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

// Code page 874 of a UTF-8 text; what it cannot hold becomes "?", so that a record is never lost
// for one character.
std::string cp874_of(std::string_view utf8) {
    try {
        return cp874::from_utf8(utf8);
    } catch (const Error&) {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t n = 1;
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xF0)
                n = 4;
            else if (c >= 0xE0)
                n = 3;
            else if (c >= 0xC0)
                n = 2;
            n = std::min(n, utf8.size() - i);
            try {
                out += cp874::from_utf8(utf8.substr(i, n));
            } catch (const Error&) {
                out += '?';
            }
            i += n;
        }
        return out;
    }
}

std::string utf8_of(std::string_view cp874_text) { return cp874::to_utf8(cp874_text); }

using text::upper;

}  // namespace

stdfs::path audit_file() { return store::table_file("Audit"); }

table::Layout audit_layout() {
    using table::Field;
    return {Field::D("adate"),       Field::C("atime", 8),      Field::C("month", 4),
            Field::C("account", 40), Field::C("operation", 40), Field::C("tablename", 12),
            Field::C("pcode", 13),   Field::C("item", 8),       Field::C("before", 60),
            Field::C("after", 60)};
}

std::string amount_text(money::Satang amount) { return money::format(amount); }

void append(store::FileScope& scope, const std::vector<Change>& changes) {
    if (changes.empty()) return;
    const stdfs::path file = audit_file();
    scope.keep_table(file);
    Table t = store::table_exists("Audit") ? Table::open(file, OpenMode::Exclusive)
                                           : Table::create(file, audit_layout());
    const std::string month = store::read_xmonth().value_or("");
    const Date today = clock::today();
    const std::string now = clock::time_of_day();
    const std::string account = cp874_of(store::account());
    const std::size_t f_date = t.field("adate"), f_time = t.field("atime"),
                      f_month = t.field("month"), f_account = t.field("account"),
                      f_op = t.field("operation"), f_table = t.field("tablename"),
                      f_person = t.field("pcode"), f_item = t.field("item"),
                      f_before = t.field("before"), f_after = t.field("after");
    for (const Change& c : changes) {
        const RowId r = t.append_blank();
        t.set_date(r, f_date, today);
        t.set_text(r, f_time, now);
        t.set_text(r, f_month, month);
        t.set_text(r, f_account, account);
        t.set_text(r, f_op, cp874_of(c.operation));
        t.set_text(r, f_table, cp874_of(c.table));
        t.set_text(r, f_person, cp874_of(c.person));
        t.set_text(r, f_item, cp874_of(c.item));
        t.set_text(r, f_before, cp874_of(c.before));
        t.set_text(r, f_after, cp874_of(c.after));
    }
    t.save();
    t.close();
}

std::vector<Record> read(const Filter& filter) {
    std::vector<Record> out;
    if (!store::table_exists("Audit")) return out;
    Table t = Table::open(audit_file(), OpenMode::Shared);
    const std::string item = upper(filter.item);
    for (RowId r : t.rows()) {
        Record rec;
        rec.person = utf8_of(t.text(r, "pcode"));
        rec.item = utf8_of(t.text(r, "item"));
        rec.month = utf8_of(t.text(r, "month"));
        rec.account = utf8_of(t.text(r, "account"));
        if (!filter.person.empty() && rec.person != filter.person) continue;
        if (!item.empty() && upper(rec.item) != item) continue;
        if (!filter.month.empty() && rec.month != filter.month) continue;
        if (!filter.account.empty() && rec.account.rfind(filter.account, 0) != 0) continue;
        const Date d = t.date(r, t.field("adate"));
        char when[16] = "";
        if (d.valid())
            std::snprintf(when, sizeof when, "%02d/%02d/%04d", d.day, d.month,
                          buddhist_year(d.year));
        rec.when = std::string(when) + " " + utf8_of(t.text(r, "atime"));
        rec.operation = utf8_of(t.text(r, "operation"));
        rec.table = utf8_of(t.text(r, "tablename"));
        rec.before = utf8_of(t.text(r, "before"));
        rec.after = utf8_of(t.text(r, "after"));
        out.push_back(std::move(rec));
    }
    return out;
}

std::string csv(const std::vector<Record>& records) {
    std::string out = "when,month,account,operation,table,person,item,before,after\n";
    for (const Record& r : records) {
        for (const std::string* v :
             {&r.when, &r.month, &r.account, &r.operation, &r.table, &r.person, &r.item, &r.before})
            out += csv_field(*v) + ",";
        out += csv_field(r.after) + "\n";
    }
    return out;
}

ItemNames item_names(const Table& bdesc) {
    ItemNames out;
    const std::size_t dcode = bdesc.field("dcode"), ddesc = bdesc.field("ddesc");
    for (RowId r : bdesc.rows()) {
        const std::string code = upper(text::trim(bdesc.text(r, dcode)));
        if (store::is_item_code(code)) out[code] = utf8_of(text::trim(bdesc.text(r, ddesc)));
    }
    return out;
}

std::vector<Change> item_changes(const ItemNames& before, const ItemNames& after,
                                 const std::string& operation) {
    std::vector<Change> out;
    for (const auto& [code, name] : before) {
        auto it = after.find(code);
        if (it == after.end())
            out.push_back({operation, "BDesc", "", code, name, ""});
        else if (it->second != name)
            out.push_back({operation, "BDesc", "", code, name, it->second});
    }
    for (const auto& [code, name] : after)
        if (!before.count(code)) out.push_back({operation, "BDesc", "", code, "", name});
    return out;
}

LedgerAmounts LedgerAmounts::of(const Table& ledger) {
    LedgerAmounts out;
    const std::size_t pcode = ledger.field("pcode");
    const table::Layout& layout = ledger.layout();
    for (std::size_t f = 0; f < layout.size(); ++f) {
        const std::string code = upper(layout[f].name);
        if (!store::is_item_code(code) || (layout[f].type != 'N' && layout[f].type != 'F'))
            continue;
        auto& column = out.amounts_[code];
        const table::FieldReader codes = ledger.reader(pcode), values = ledger.reader(f);
        for (RowId r : ledger.rows())
            column[std::string(text::trim(std::string(codes.text(r))))] += values.money(r);
    }
    return out;
}

LedgerAmounts LedgerAmounts::of_ledger() {
    if (!store::table_exists("BSala")) return {};
    Table t = store::open_table("BSala", OpenMode::Shared);
    LedgerAmounts out = of(t);
    t.close();
    return out;
}

std::vector<Change> LedgerAmounts::changes(const LedgerAmounts& before, const LedgerAmounts& after,
                                           const std::string& operation) {
    std::vector<Change> out;
    std::set<std::string> items;
    for (const auto& [code, column] : before.amounts_) items.insert(code);
    for (const auto& [code, column] : after.amounts_) items.insert(code);
    static const std::map<std::string, money::Satang> none;
    for (const std::string& code : items) {
        auto b = before.amounts_.find(code), a = after.amounts_.find(code);
        const auto& was = b == before.amounts_.end() ? none : b->second;
        const auto& now = a == after.amounts_.end() ? none : a->second;
        money::Satang total_was = 0, total_now = 0;
        for (const auto& [p, v] : was) total_was += v;
        for (const auto& [p, v] : now) total_now += v;
        std::vector<Change> persons;
        std::set<std::string> codes;
        for (const auto& [p, v] : was) codes.insert(p);
        for (const auto& [p, v] : now) codes.insert(p);
        for (const std::string& p : codes) {
            auto wi = was.find(p), ni = now.find(p);
            const money::Satang w = wi == was.end() ? 0 : wi->second;
            const money::Satang n = ni == now.end() ? 0 : ni->second;
            if (w != n)
                persons.push_back({operation, "BSala", p, code, amount_text(w), amount_text(n)});
        }
        if (persons.empty()) continue;
        out.push_back(
            {operation, "BSala", "", code, amount_text(total_was), amount_text(total_now)});
        out.insert(out.end(), persons.begin(), persons.end());
    }
    return out;
}

}  // namespace kelvara::audit
