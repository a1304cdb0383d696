#include "safety/audit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <optional>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/csv.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/undo.h"
#include "table/appender.h"
#include "table/field_reader.h"

namespace kelvara::safety::audit {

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

namespace {

// The audit table appended to within a scope, with the values every record of one append shares.
// The table only grows (by several records per person at a register import) and is never read into
// memory: the new records are written after its last one, in place, under the scope's journal, so
// that an append costs its own records whatever the length of the trail. When the scope keeps
// the table whole already (a restore of a backup puts it back as a whole), the table is written
// anew with the records added, a block at a time.
class Appender {
  public:
    Appender(store::FileScope& scope, std::size_t records) {
        const stdfs::path file = audit_file();
        scope.leave_out_of_undo(file);  // the undo never takes records back out of the trail
        const bool in_place = scope.keep_table_for_append(file);
        if (!in_place) scope.keep_table(file);
        if (!store::table_exists("Audit")) Table::create(file, audit_layout()).close();
        t_.emplace(file, records, in_place ? table::Append::InPlace : table::Append::ByCopy);
        f_date_ = t_->field("adate");
        f_time_ = t_->field("atime");
        f_month_ = t_->field("month");
        f_account_ = t_->field("account");
        f_op_ = t_->field("operation");
        f_table_ = t_->field("tablename");
        f_person_ = t_->field("pcode");
        f_item_ = t_->field("item");
        f_before_ = t_->field("before");
        f_after_ = t_->field("after");
        month_ = store::read_xmonth().value_or("");
        today_ = clock::today();
        now_ = clock::time_of_day();
        account_ = cp874_of(store::account());
    }

    // One record; the texts in code page 874.
    void add(std::string_view operation, std::string_view table, std::string_view person,
             std::string_view item, std::string_view before, std::string_view after) {
        t_->add_row();
        t_->set_date(f_date_, today_);
        t_->set_text(f_time_, now_);
        t_->set_text(f_month_, month_);
        t_->set_text(f_account_, account_);
        t_->set_text(f_op_, operation);
        t_->set_text(f_table_, table);
        t_->set_text(f_person_, person);
        t_->set_text(f_item_, item);
        t_->set_text(f_before_, before);
        t_->set_text(f_after_, after);
    }

    void finish() { t_->finish(); }

  private:
    std::optional<table::TableAppender> t_;
    std::string month_, now_, account_;
    Date today_;
    std::size_t f_date_ = 0, f_time_ = 0, f_month_ = 0, f_account_ = 0, f_op_ = 0, f_table_ = 0,
                f_person_ = 0, f_item_ = 0, f_before_ = 0, f_after_ = 0;
};

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// cp874_of() without a copy for the ASCII texts (codes and amounts) that most records hold.
std::string_view cp874_view(std::string_view utf8, std::string& buffer) {
    if (is_ascii(utf8)) return utf8;
    buffer = cp874_of(utf8);
    return buffer;
}

}  // namespace

void append(store::FileScope& scope, const std::vector<Change>& changes) {
    if (changes.empty()) return;
    Appender out(scope, changes.size());
    for (const Change& c : changes)
        out.add(cp874_of(c.operation), cp874_of(c.table), cp874_of(c.person), cp874_of(c.item),
                cp874_of(c.before), cp874_of(c.after));
    out.finish();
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
        char when[40] = "";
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
    std::vector<std::pair<std::string, std::size_t>> columns;  // item code, field
    for (std::size_t f = 0; f < layout.size(); ++f) {
        std::string code = upper(layout[f].name);
        if (!store::is_item_code(code) || (layout[f].type != 'N' && layout[f].type != 'F'))
            continue;
        columns.emplace_back(std::move(code), f);
    }
    std::sort(columns.begin(), columns.end());
    for (const auto& c : columns) out.items_.push_back(c.first);

    // The rows by person code (blanks at both ends dropped), in stored order within one code.
    const table::FieldReader codes = ledger.reader(pcode);
    std::vector<std::pair<std::string_view, RowId>> rows;
    rows.reserve(ledger.all_row_count());
    for (RowId r : ledger.rows()) {
        std::string_view code = codes.text(r);
        const std::size_t b = code.find_first_not_of(' ');
        code = b == std::string_view::npos ? std::string_view() : code.substr(b);
        rows.emplace_back(code, r);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<table::FieldReader> values;
    for (const auto& c : columns) values.push_back(ledger.reader(c.second));
    const std::size_t n_items = columns.size();
    for (std::size_t i = 0; i < rows.size();) {
        const std::string_view code = rows[i].first;
        out.persons_.emplace_back(code);
        out.amounts_.resize(out.amounts_.size() + n_items, 0);
        money::Satang* amounts = out.amounts_.data() + out.amounts_.size() - n_items;
        for (; i < rows.size() && rows[i].first == code; ++i)
            for (std::size_t k = 0; k < n_items; ++k) amounts[k] += values[k].money(rows[i].second);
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

LedgerAmounts::Items LedgerAmounts::items() const {
    Items out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Column& column = out[items_[i]];
        for (std::size_t p = 0; p < persons_.size(); ++p)
            column.emplace_hint(column.end(), persons_[p], amounts_[p * items_.size() + i]);
    }
    return out;
}

template <class Each>
void LedgerAmounts::each_change(const LedgerAmounts& before, const LedgerAmounts& after,
                                Each&& each) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::string> items;
    std::set_union(before.items_.begin(), before.items_.end(), after.items_.begin(),
                   after.items_.end(), std::back_inserter(items));
    const std::size_t nb = before.items_.size(), na = after.items_.size();
    for (const std::string& code : items) {
        auto position = [&code](const std::vector<std::string>& v) {
            auto it = std::lower_bound(v.begin(), v.end(), code);
            return it != v.end() && *it == code ? static_cast<std::size_t>(it - v.begin()) : none;
        };
        const std::size_t ib = position(before.items_), ia = position(after.items_);
        money::Satang total_was = 0, total_now = 0;
        if (ib != none)
            for (std::size_t p = 0; p < before.persons_.size(); ++p)
                total_was += before.amounts_[p * nb + ib];
        if (ia != none)
            for (std::size_t p = 0; p < after.persons_.size(); ++p)
                total_now += after.amounts_[p * na + ia];
        // The persons of both, in code order: the item's total comes first when any changed.
        bool any = false;
        std::size_t pb = 0, pa = 0;
        while (pb < before.persons_.size() || pa < after.persons_.size()) {
            const bool take_b =
                pb < before.persons_.size() &&
                (pa >= after.persons_.size() || before.persons_[pb] <= after.persons_[pa]);
            const bool take_a =
                pa < after.persons_.size() &&
                (pb >= before.persons_.size() || after.persons_[pa] <= before.persons_[pb]);
            const std::string& person = take_b ? before.persons_[pb] : after.persons_[pa];
            const money::Satang w = take_b && ib != none ? before.amounts_[pb * nb + ib] : 0;
            const money::Satang n = take_a && ia != none ? after.amounts_[pa * na + ia] : 0;
            if (take_b) ++pb;
            if (take_a) ++pa;
            if (w == n) continue;
            if (!any) each(std::string_view(), code, total_was, total_now);
            any = true;
            each(std::string_view(person), code, w, n);
        }
    }
}

std::vector<Change> LedgerAmounts::changes(const LedgerAmounts& before, const LedgerAmounts& after,
                                           const std::string& operation) {
    std::vector<Change> out;
    each_change(
        before, after,
        [&](std::string_view person, const std::string& code, money::Satang w, money::Satang n) {
            out.push_back(
                {operation, "BSala", std::string(person), code, amount_text(w), amount_text(n)});
        });
    return out;
}

void LedgerAmounts::append_changes(store::FileScope& scope, const LedgerAmounts& before,
                                   const LedgerAmounts& after, const std::string& operation) {
    std::size_t count = 0;
    each_change(
        before, after,
        [&](std::string_view, const std::string&, money::Satang, money::Satang) { ++count; });
    if (count == 0) return;
    Appender out(scope, count);
    const std::string op = cp874_of(operation);
    std::string person_buffer, item_buffer;
    // The text of the amount last written on each side, made again only when the amount differs:
    // the changes of one item mostly repeat one (0 before a person the ledger lacked, the same
    // pension for many persons).
    struct LastText {
        money::Satang amount = 0;
        std::string text = amount_text(0);
        std::string_view of(money::Satang a) {
            if (a != amount) {
                text = amount_text(a);
                amount = a;
            }
            return text;
        }
    } was_text, now_text;
    each_change(
        before, after,
        [&](std::string_view person, const std::string& code, money::Satang w, money::Satang n) {
            out.add(op, "BSala", cp874_view(person, person_buffer), cp874_view(code, item_buffer),
                    was_text.of(w), now_text.of(n));
        });
    out.finish();
}

}  // namespace kelvara::safety::audit
