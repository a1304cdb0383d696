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
stdfs::path run_file() { return store::table_file("AuditRun"); }
stdfs::path change_file() { return store::table_file("AuditChg"); }
stdfs::path amount_file() { return store::table_file("AuditAmt"); }

std::vector<stdfs::path> trail_files() {
    return {audit_file(), run_file(), change_file(), amount_file()};
}

bool trail_exists() {
    return store::table_exists("Audit") || store::table_exists("AuditRun") ||
           store::table_exists("AuditChg") || store::table_exists("AuditAmt");
}

table::Layout audit_layout() {
    using table::Field;
    return {Field::D("adate"),       Field::C("atime", 8),      Field::C("month", 4),
            Field::C("account", 40), Field::C("operation", 40), Field::C("tablename", 12),
            Field::C("pcode", 13),   Field::C("item", 8),       Field::C("before", 60),
            Field::C("after", 60)};
}

table::Layout run_layout() {
    table::Layout out = audit_layout();
    out.push_back(table::Field::N("changes", 9));
    return out;
}

namespace {

// The width of `before` and `after` in AuditChg: every amount below a million million baht
// ("-999,999,999,999.99") fits; a larger one, or a longer text, goes into a full row of AuditRun.
constexpr std::size_t kChangeText = 20;
// The amounts of AuditAmt, N(15,2): -99,999,999,999.99 .. 999,999,999,999.99.
constexpr std::size_t kAmountWidth = 15;
bool fits_amount_row(money::Satang a) { return a < 100'000'000'000'000 && a > -10'000'000'000'000; }

}  // namespace

table::Layout change_layout() {
    using table::Field;
    return {Field::C("pcode", 13), Field::C("item", 8), Field::C("before", kChangeText),
            Field::C("after", kChangeText)};
}

table::Layout amount_layout() {
    using table::Field;
    return {Field::C("pcode", 13), Field::N("before", kAmountWidth, 2),
            Field::N("after", kAmountWidth, 2)};
}

std::string amount_text(money::Satang amount) { return money::format(amount); }

namespace {

// One table of the trail appended to within a scope. The tables only grow (by several rows per
// person at a register import) and are never read into memory: the new rows are written after
// the last one, in place, under the scope's journal, so that an append costs its own rows
// whatever the length of the trail. When the scope keeps the table whole already (a restore of a
// backup puts it back as a whole), the table is written anew with the rows added, a block at a
// time.
table::TableAppender& open_for_append(std::optional<table::TableAppender>& out,
                                      store::FileScope& scope, const stdfs::path& file,
                                      std::string_view name, const table::Layout& layout,
                                      std::size_t rows) {
    scope.leave_out_of_undo(file);  // the undo never takes records back out of the trail
    const bool in_place = scope.keep_table_for_append(file);
    if (!in_place) scope.keep_table(file);
    if (!store::table_exists(name)) Table::create(file, layout).close();
    out.emplace(file, rows, in_place ? table::Append::InPlace : table::Append::ByCopy);
    return *out;
}

// The trail appended to within a scope: `runs` rows of AuditRun and `changes` rows of AuditChg,
// with the values every row of one append shares.
class Appender {
  public:
    Appender(store::FileScope& scope, std::size_t runs, std::size_t changes,
             std::size_t amounts = 0) {
        if (runs > 0) {
            table::TableAppender& t =
                open_for_append(runs_, scope, run_file(), "AuditRun", run_layout(), runs);
            f_date_ = t.field("adate");
            f_time_ = t.field("atime");
            f_month_ = t.field("month");
            f_account_ = t.field("account");
            f_op_ = t.field("operation");
            f_table_ = t.field("tablename");
            f_person_ = t.field("pcode");
            f_item_ = t.field("item");
            f_before_ = t.field("before");
            f_after_ = t.field("after");
            f_changes_ = t.field("changes");
        }
        if (changes > 0) {
            table::TableAppender& t = open_for_append(changes_, scope, change_file(), "AuditChg",
                                                      change_layout(), changes);
            c_person_ = t.field("pcode");
            c_item_ = t.field("item");
            c_before_ = t.field("before");
            c_after_ = t.field("after");
        }
        if (amounts > 0) {
            table::TableAppender& t = open_for_append(amounts_, scope, amount_file(), "AuditAmt",
                                                      amount_layout(), amounts);
            a_person_ = t.field("pcode");
            a_before_ = t.field("before");
            a_after_ = t.field("after");
        }
        month_ = store::read_xmonth().value_or("");
        today_ = clock::today();
        now_ = clock::time_of_day();
        account_ = cp874_of(store::account());
    }

    // A row of AuditRun; the texts in code page 874. `changes` 0: the row is the one change;
    // otherwise that many change() follow.
    void run(std::string_view operation, std::string_view table, std::string_view person,
             std::string_view item, std::string_view before, std::string_view after,
             std::int64_t changes = 0) {
        table::TableAppender& t = *runs_;
        t.add_row();
        t.set_date(f_date_, today_);
        t.set_text(f_time_, now_);
        t.set_text(f_month_, month_);
        t.set_text(f_account_, account_);
        t.set_text(f_op_, operation);
        t.set_text(f_table_, table);
        t.set_text(f_person_, person);
        t.set_text(f_item_, item);
        t.set_text(f_before_, before);
        t.set_text(f_after_, after);
        t.set_scaled(f_changes_, changes, 0);
    }

    // A row of AuditChg for the run last written.
    void change(std::string_view person, std::string_view item, std::string_view before,
                std::string_view after) {
        table::TableAppender& t = *changes_;
        t.add_row();
        t.set_text(c_person_, person);
        t.set_text(c_item_, item);
        t.set_text(c_before_, before);
        t.set_text(c_after_, after);
    }

    // A row of AuditAmt for the run last written (one of amounts, its item the run's).
    void amount(std::string_view person, money::Satang before, money::Satang after) {
        table::TableAppender& t = *amounts_;
        t.add_row();
        t.set_text(a_person_, person);
        t.set_scaled(a_before_, before, 2);
        t.set_scaled(a_after_, after, 2);
    }

    void finish() {
        if (runs_) runs_->finish();
        if (changes_) changes_->finish();
        if (amounts_) amounts_->finish();
    }

  private:
    std::optional<table::TableAppender> runs_, changes_, amounts_;
    std::string month_, now_, account_;
    Date today_;
    std::size_t f_date_ = 0, f_time_ = 0, f_month_ = 0, f_account_ = 0, f_op_ = 0, f_table_ = 0,
                f_person_ = 0, f_item_ = 0, f_before_ = 0, f_after_ = 0, f_changes_ = 0;
    std::size_t c_person_ = 0, c_item_ = 0, c_before_ = 0, c_after_ = 0;
    std::size_t a_person_ = 0, a_before_ = 0, a_after_ = 0;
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

// A change in code page 874.
struct Cp874Change {
    std::string operation, table, person, item, before, after;
    bool fits_change_row() const {
        return before.size() <= kChangeText && after.size() <= kChangeText;
    }
    bool same_run(const Cp874Change& o) const {
        return operation == o.operation && table == o.table;
    }
};

}  // namespace

void append(store::FileScope& scope, const std::vector<Change>& changes) {
    if (changes.empty()) return;
    std::vector<Cp874Change> texts;
    texts.reserve(changes.size());
    for (const Change& c : changes)
        texts.push_back({cp874_of(c.operation), cp874_of(c.table), cp874_of(c.person),
                         cp874_of(c.item), cp874_of(c.before), cp874_of(c.after)});
    // The runs: the longest stretches of changes of one operation and table whose texts fit
    // AuditChg; a stretch of one is a full row of AuditRun.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, count (0: a full row)
    std::size_t change_rows = 0;
    for (std::size_t i = 0; i < texts.size();) {
        std::size_t j = i;
        while (j < texts.size() && texts[j].fits_change_row() && texts[j].same_run(texts[i])) ++j;
        if (j - i >= 2) {
            runs.emplace_back(i, j - i);
            change_rows += j - i;
            i = j;
        } else {
            runs.emplace_back(i, 0);
            ++i;
        }
    }
    Appender out(scope, runs.size(), change_rows);
    for (const auto& [first, count] : runs) {
        const Cp874Change& c = texts[first];
        if (count == 0) {
            out.run(c.operation, c.table, c.person, c.item, c.before, c.after);
            continue;
        }
        out.run(c.operation, c.table, "", "", "", "", static_cast<std::int64_t>(count));
        for (std::size_t k = first; k < first + count; ++k)
            out.change(texts[k].person, texts[k].item, texts[k].before, texts[k].after);
    }
    out.finish();
}

namespace {

std::string when_of(const Table& t, RowId r, std::size_t f_date, std::size_t f_time) {
    const Date d = t.date(r, f_date);
    char when[32] = "";
    if (d.valid())
        std::snprintf(when, sizeof when, "%02d/%02d/%04d", d.day, d.month, buddhist_year(d.year));
    return std::string(when) + " " + utf8_of(t.text(r, f_time));
}

// The fields of a full row (of Audit or AuditRun).
struct FullFields {
    explicit FullFields(const Table& t)
        : date(t.field("adate")),
          time(t.field("atime")),
          month(t.field("month")),
          account(t.field("account")),
          operation(t.field("operation")),
          table(t.field("tablename")),
          person(t.field("pcode")),
          item(t.field("item")),
          before(t.field("before")),
          after(t.field("after")) {}
    std::size_t date, time, month, account, operation, table, person, item, before, after;
};

class Reader {
  public:
    Reader(const Filter& filter, std::vector<Record>& out)
        : filter_(filter), item_(upper(filter.item)), out_(out) {}

    bool run_passes(const Record& run) const {
        if (!filter_.month.empty() && run.month != filter_.month) return false;
        if (!filter_.account.empty() && run.account.rfind(filter_.account, 0) != 0) return false;
        return true;
    }
    bool change_passes(const Record& rec) const {
        if (!filter_.person.empty() && rec.person != filter_.person) return false;
        if (!item_.empty() && upper(rec.item) != item_) return false;
        return true;
    }

    // The run's own values (when, month, account, operation, table) of a full row.
    static Record run_of(const Table& t, RowId r, const FullFields& f) {
        Record rec;
        rec.month = utf8_of(t.text(r, f.month));
        rec.account = utf8_of(t.text(r, f.account));
        rec.when = when_of(t, r, f.date, f.time);
        rec.operation = utf8_of(t.text(r, f.operation));
        rec.table = utf8_of(t.text(r, f.table));
        return rec;
    }

    // A full row: the change is the row itself.
    void full_row(const Table& t, RowId r, const FullFields& f) {
        Record rec;
        rec.person = utf8_of(t.text(r, f.person));
        rec.item = utf8_of(t.text(r, f.item));
        if (!change_passes(rec)) return;
        rec.month = utf8_of(t.text(r, f.month));
        rec.account = utf8_of(t.text(r, f.account));
        if (!run_passes(rec)) return;
        Record run = run_of(t, r, f);
        run.person = std::move(rec.person);
        run.item = std::move(rec.item);
        run.before = utf8_of(t.text(r, f.before));
        run.after = utf8_of(t.text(r, f.after));
        out_.push_back(std::move(run));
    }

    const Filter& filter_;
    const std::string item_;
    std::vector<Record>& out_;
};

}  // namespace

std::vector<Record> read(const Filter& filter) {
    std::vector<Record> out;
    Reader reader(filter, out);
    if (store::table_exists("Audit")) {
        Table t = Table::open(audit_file(), OpenMode::Shared);
        const FullFields f(t);
        for (RowId r : t.rows()) reader.full_row(t, r, f);
    }
    if (!store::table_exists("AuditRun")) return out;
    Table runs = Table::open(run_file(), OpenMode::Shared);
    std::optional<Table> changes;
    if (store::table_exists("AuditChg"))
        changes.emplace(Table::open(change_file(), OpenMode::Shared));
    const FullFields f(runs);
    const std::size_t f_count = runs.field("changes");
    std::vector<RowId> change_rows;
    std::size_t c_person = 0, c_item = 0, c_before = 0, c_after = 0;
    if (changes) {
        change_rows = changes->rows();
        c_person = changes->field("pcode");
        c_item = changes->field("item");
        c_before = changes->field("before");
        c_after = changes->field("after");
    }
    std::optional<Table> amounts;
    if (store::table_exists("AuditAmt"))
        amounts.emplace(Table::open(amount_file(), OpenMode::Shared));
    std::vector<RowId> amount_rows;
    std::size_t a_person = 0, a_before = 0, a_after = 0;
    if (amounts) {
        amount_rows = amounts->rows();
        a_person = amounts->field("pcode");
        a_before = amounts->field("before");
        a_after = amounts->field("after");
    }
    std::size_t next = 0;         // the next row of AuditChg
    std::size_t next_amount = 0;  // the next row of AuditAmt
    for (RowId r : runs.rows()) {
        const std::int64_t count = runs.scaled(r, f_count, 0);
        if (count < 0) {
            // The changes of one item, in AuditAmt: the person and both amounts.
            const std::uint64_t n = static_cast<std::uint64_t>(-count);
            if (n > amount_rows.size() - next_amount)
                throw Error(ErrorKind::Corrupt,
                            "ตาราง AuditRun แถวที่ " + std::to_string(r + 1) + " ระบุรายการ " +
                                std::to_string(n) + " รายการ แต่ตาราง AuditAmt มีไม่ครบ",
                            amount_file());
            const std::size_t first = next_amount;
            next_amount += static_cast<std::size_t>(n);
            Record run = Reader::run_of(runs, r, f);
            run.item = utf8_of(runs.text(r, f.item));
            if (!reader.run_passes(run)) continue;
            for (std::size_t k = first; k < next_amount; ++k) {
                const RowId c = amount_rows[k];
                Record rec = run;
                rec.person = utf8_of(amounts->text(c, a_person));
                if (!reader.change_passes(rec)) continue;
                rec.before = amount_text(amounts->scaled(c, a_before, 2));
                rec.after = amount_text(amounts->scaled(c, a_after, 2));
                out.push_back(std::move(rec));
            }
            continue;
        }
        if (count == 0) {
            reader.full_row(runs, r, f);
            continue;
        }
        if (static_cast<std::uint64_t>(count) > change_rows.size() - next)
            throw Error(ErrorKind::Corrupt,
                        "ตาราง AuditRun แถวที่ " + std::to_string(r + 1) + " ระบุรายการ " +
                            std::to_string(count) + " รายการ แต่ตาราง AuditChg มีไม่ครบ",
                        change_file());
        const std::size_t first = next;
        next += static_cast<std::size_t>(count);
        Record run = Reader::run_of(runs, r, f);
        if (!reader.run_passes(run)) continue;
        for (std::size_t k = first; k < next; ++k) {
            const RowId c = change_rows[k];
            Record rec;
            rec.person = utf8_of(changes->text(c, c_person));
            rec.item = utf8_of(changes->text(c, c_item));
            if (!reader.change_passes(rec)) continue;
            rec.when = run.when;
            rec.month = run.month;
            rec.account = run.account;
            rec.operation = run.operation;
            rec.table = run.table;
            rec.before = utf8_of(changes->text(c, c_before));
            rec.after = utf8_of(changes->text(c, c_after));
            out.push_back(std::move(rec));
        }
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
    // The changes of each item, the item's total first (each_change's order): a run of AuditRun
    // naming the item, and a row of AuditAmt per change (the person and both amounts as
    // numbers), where every amount fits; otherwise a full row of AuditRun per change.
    std::vector<std::pair<std::string, std::size_t>> items;  // code, changes
    std::size_t count = 0;
    bool fit = true;
    each_change(before, after,
                [&](std::string_view, const std::string& code, money::Satang w, money::Satang n) {
                    if (items.empty() || items.back().first != code) items.emplace_back(code, 0);
                    ++items.back().second;
                    ++count;
                    fit = fit && fits_amount_row(w) && fits_amount_row(n) &&
                          cp874_of(code).size() <= 8;
                });
    if (count == 0) return;
    const std::string op = cp874_of(operation);
    const bool as_runs = fit;
    Appender out(scope, as_runs ? items.size() : count, 0, as_runs ? count : 0);
    std::string person_buffer, item_buffer;
    std::size_t next_item = 0;
    each_change(
        before, after,
        [&](std::string_view person, const std::string& code, money::Satang w, money::Satang n) {
            const std::string_view p = cp874_view(person, person_buffer);
            const std::string_view i = cp874_view(code, item_buffer);
            if (!as_runs) {
                out.run(op, "BSala", p, i, amount_text(w), amount_text(n));
                return;
            }
            if (next_item < items.size() && items[next_item].first == code && person.empty()) {
                // A negative count: the run's changes are rows of AuditAmt.
                out.run(op, "BSala", "", i, "", "",
                        -static_cast<std::int64_t>(items[next_item].second));
                ++next_item;
            }
            out.amount(p, w, n);
        });
    out.finish();
}

}  // namespace kelvara::safety::audit
