#include "ledger/ledger.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/field_reader.h"

namespace kelvara::ledger {

namespace {

namespace stdfs = std::filesystem;
using money::Satang;
using table::Field;
using table::RowId;
using table::Table;

// Codes typed by a person or read from a field's raw bytes (see text.h).
constexpr auto trim = text::trim_blanks_tabs_nuls;
using text::upper;

// An item code as the catalogue holds it ("P05"); ErrorKind::Invalid for anything else.
std::string item_code(std::string_view code) {
    std::string c = upper(trim(code));
    store::item_column(c);  // refuses a code that is no item code
    return c;
}

// Text from a table (CP874) or the file system for a Thai message (UTF-8).
std::string shown(std::string_view bytes) {
    return cp874::is_utf8(bytes) ? std::string(bytes) : cp874::to_utf8(bytes);
}

// Whether `value` (satang) can be written into numeric field `f` the way the engine writes it:
// an optional minus, at least one whole digit, and the field's decimals after a point.
bool fits(Satang value, const Field& f) {
    std::uint64_t mag =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int decimals = f.decimals;
    if (decimals < 2) {
        std::uint64_t div = decimals == 1 ? 10 : 100;
        mag = (mag + div / 2) / div;  // half away from zero, as the engine rounds
    } else {
        for (int k = 2; k < decimals; ++k) {
            if (mag > UINT64_MAX / 10) return false;
            mag *= 10;
        }
    }
    int digits = 0;
    for (std::uint64_t m = mag; m > 0; m /= 10) ++digits;
    int whole = std::max(1, digits - decimals);
    int length = (value < 0 && mag != 0 ? 1 : 0) + whole + (decimals > 0 ? 1 + decimals : 0);
    return length <= f.width;
}

// The values fits() accepts for one field, as a range: fits() grows stricter with the magnitude
// on either side of zero, so the bounds are found once by bisection and each check of a loop
// over the rows is two comparisons.
class FitRange {
  public:
    explicit FitRange(const Field& f) {
        if (!fits(0, f)) return;  // nothing fits a field too narrow for 0: lo_ > hi_
        auto bound = [&f](bool negative) {
            // The largest magnitude m (<= INT64_MAX) with fits(+-m); 0 always fits.
            std::uint64_t lo = 0, hi = static_cast<std::uint64_t>(INT64_MAX);
            while (lo < hi) {
                const std::uint64_t mid = lo + (hi - lo + 1) / 2;
                const Satang v = negative ? -static_cast<Satang>(mid) : static_cast<Satang>(mid);
                if (fits(v, f))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            return lo;
        };
        hi_ = static_cast<Satang>(bound(false));
        lo_ = -static_cast<Satang>(bound(true));
        // INT64_MIN itself is outside the bisection: it fits when INT64_MAX's negative does and
        // it does itself.
        if (lo_ == -INT64_MAX && fits(INT64_MIN, f)) lo_ = INT64_MIN;
    }
    bool operator()(Satang v) const { return v >= lo_ && v <= hi_; }

  private:
    Satang lo_ = 1, hi_ = 0;
};

Satang add(Satang a, Satang b, const Table& t, std::string_view field) {
    Satang r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw Error(ErrorKind::TooWide,
                    "ผลรวมของช่อง " + std::string(field) + " ในตาราง " + shown(t.name()) +
                        " ใหญ่เกินกว่าจะคำนวณได้ จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                    t.path());
    return r;
}

[[noreturn]] void too_wide(const Table& t, std::size_t f, std::string_view whose, Satang value) {
    const Field& field = t.layout()[f];
    throw Error(ErrorKind::TooWide,
                "ยอด " + money::format(value) + " ในช่อง " + field.name + " " + std::string(whose) +
                    " เกินกว่าที่ช่องของตาราง " + shown(t.name()) + " จะเก็บได้ (" +
                    std::to_string(field.width) + " หลัก ทศนิยม " + std::to_string(field.decimals) +
                    " ตำแหน่ง) จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                t.path());
}

void check_fits(const Table& t, std::size_t f, std::string_view whose, Satang value) {
    if (!fits(value, t.layout()[f])) too_wide(t, f, whose, value);
}

std::string of_person(const Table& t, RowId row, std::size_t pcode) {
    return "ของรหัส " + shown(trim(t.raw(row, pcode)));
}

// The changes an operation makes to one table, so that a failure before that table was saved
// leaves its pending changes as they were. A table without pending changes of the caller's is
// simply reverted; otherwise the previous value of every changed field is put back.
class Changes {
  public:
    explicit Changes(Table& t) : t_(t), had_pending_(t.has_pending()) {}
    // `save` LedgerSave::InJob: nothing is recorded to take back, save() leaves the changes
    // pending and undo() does nothing; the caller's durable scope rolls a failed job back.
    Changes(Table& t, LedgerSave save) : Changes(t) { in_job_ = save == LedgerSave::InJob; }

    void set_money(RowId row, std::size_t f, Satang value) {
        if (had_pending_ && !in_job_) {
            const int decimals = t_.layout()[f].decimals;
            old_.push_back({row, f, true, t_.scaled(row, f, decimals), {}});
        }
        t_.set_money(row, f, value);
    }
    void set_text(RowId row, std::size_t f, std::string_view value) {
        if (had_pending_ && !in_job_) old_.push_back({row, f, false, 0, t_.raw(row, f)});
        t_.set_text(row, f, value);
    }

    // Saves (when anything is pending); afterwards undo() no longer applies.
    void save() {
        if (!in_job_ && t_.has_pending()) t_.save();
        saved_ = true;
    }

    void undo() noexcept {
        if (saved_ || in_job_) return;
        try {
            if (!had_pending_) {
                t_.revert();
                return;
            }
            for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
                if (it->number)
                    t_.set_scaled(it->row, it->field, it->scaled, t_.layout()[it->field].decimals);
                else
                    t_.set_text(it->row, it->field, it->bytes);
            }
        } catch (...) {
            // Nothing better can be done; the error that caused the undo is the one reported.
        }
    }

  private:
    struct Old {
        RowId row;
        std::size_t field;
        bool number;
        std::int64_t scaled;  // a number at the field's own decimals
        std::string bytes;    // a text as stored
    };
    Table& t_;
    bool had_pending_;
    bool in_job_ = false;
    bool saved_ = false;
    std::vector<Old> old_;
};

// The item codes of the catalogue in stored order, without the month-end record.
std::vector<std::string> catalogue_codes(const Table& bdesc) {
    const std::size_t dcode = bdesc.field("dcode");
    std::vector<std::string> codes;
    for (RowId r : bdesc.rows()) {
        std::string code = upper(trim(bdesc.raw(r, dcode)));
        if (code == store::kMonthEndCode) continue;
        if (!store::is_item_code(code))
            throw Error(ErrorKind::Invalid,
                        "รหัสรายการ \"" + shown(code) + "\" ในตาราง " + shown(bdesc.name()) +
                            " ไม่ใช่รหัสรายการรับ (D01-D99) หรือรายการจ่าย (P01-P99)",
                        bdesc.path());
        codes.push_back(code);
    }
    return codes;
}

struct PersonTotals {
    Satang debit = 0, credit = 0, balance = 0;
};

// Every ledger row's totals over the D and P codes of the catalogue (a column the ledger lacks
// counts as 0 only when `missing_is_zero`), checked against the totals' fields of `target`.
std::vector<PersonTotals> person_totals(const Table& ledger, const std::vector<std::string>& codes,
                                        bool missing_is_zero, const table::Layout& target) {
    std::vector<std::size_t> d_cols, p_cols;
    for (const std::string& code : codes) {
        const std::string col = store::item_column(code);
        std::optional<std::size_t> f = ledger.find_field(col);
        if (!f) {
            if (missing_is_zero) continue;
            f = ledger.field(col);  // NotFound naming the ledger and the column
        }
        (col[0] == 'd' ? d_cols : p_cols).push_back(*f);
    }
    auto target_field = [&](std::string_view name) -> const Field& {
        for (const Field& f : target)
            if (upper(f.name) == upper(name)) return f;
        throw Error(ErrorKind::NotFound,
                    "ตาราง " + shown(ledger.name()) + " ไม่มีช่อง " + std::string(name),
                    ledger.path());
    };
    const Field& debit_f = target_field("debit");
    const Field& credit_f = target_field("credit");
    const Field& balance_f = target_field("balance");
    const FitRange debit_fits(debit_f), credit_fits(credit_f), balance_fits(balance_f);
    const std::optional<std::size_t> pcode = ledger.find_field("pcode");

    // The ledger does not change here: its columns are read through readers.
    std::vector<table::FieldReader> d_read, p_read;
    for (std::size_t f : d_cols) d_read.push_back(ledger.reader(f));
    for (std::size_t f : p_cols) p_read.push_back(ledger.reader(f));

    std::vector<PersonTotals> totals(ledger.all_row_count());
    for (RowId r : ledger.rows()) {
        PersonTotals& t = totals[r];
        for (const table::FieldReader& f : d_read)
            t.debit = add(t.debit, f.money(r), ledger, "debit");
        for (const table::FieldReader& f : p_read)
            t.credit = add(t.credit, f.money(r), ledger, "credit");
        t.balance = add(t.debit, -t.credit, ledger, "balance");
        if (debit_fits(t.debit) && credit_fits(t.credit) && balance_fits(t.balance)) continue;
        for (auto [value, field] : {std::pair{t.debit, &debit_f}, std::pair{t.credit, &credit_f},
                                    std::pair{t.balance, &balance_f}}) {
            if (!fits(value, *field)) {
                const std::string whose = pcode ? of_person(ledger, r, *pcode) : std::string();
                throw Error(ErrorKind::TooWide,
                            "ยอด " + money::format(value) + " ในช่อง " + field->name + " " + whose +
                                " เกินกว่าที่ช่องของตาราง " + shown(ledger.name()) + " จะเก็บได้ (" +
                                std::to_string(field->width) +
                                " หลัก ทศนิยม 2 ตำแหน่ง) จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                            ledger.path());
            }
        }
    }
    return totals;
}

// Writes `totals` (by row id) into the ledger's debit, credit and balance where they differ,
// and saves; on a failure the ledger's changes are taken back.
void write_person_totals(Table& ledger, const std::vector<PersonTotals>& totals,
                         LedgerSave save = LedgerSave::Now) {
    const std::size_t debit = ledger.field("debit");
    const std::size_t credit = ledger.field("credit");
    const std::size_t balance = ledger.field("balance");

    // The fields that differ are found through readers first (a change ends a reader), then
    // written in the same order.
    struct Due {
        RowId row;
        std::size_t field;
        Satang value;
    };
    std::vector<Due> due;
    {
        const table::FieldReader d = ledger.reader(debit), c = ledger.reader(credit),
                                 b = ledger.reader(balance);
        for (RowId r : ledger.rows()) {
            const PersonTotals& t = totals[r];
            if (d.money(r) != t.debit) due.push_back({r, debit, t.debit});
            if (c.money(r) != t.credit) due.push_back({r, credit, t.credit});
            if (b.money(r) != t.balance) due.push_back({r, balance, t.balance});
        }
    }

    Changes changes(ledger, save);
    try {
        for (const Due& x : due) changes.set_money(x.row, x.field, x.value);
        changes.save();
    } catch (...) {
        changes.undo();
        throw;
    }
}

// True when every item column of `codes` is in the ledger already with the shape `layout`
// gives it: a restructure to `layout` then copies those columns' bytes as they are, and the
// person totals over them stay what they were.
bool item_columns_kept(const Table& ledger, const std::vector<std::string>& codes,
                       const table::Layout& layout) {
    for (const std::string& code : codes) {
        const std::string col = store::item_column(code);
        const std::optional<std::size_t> f = ledger.find_field(col);
        if (!f) return false;
        const Field& from = ledger.layout()[*f];
        const auto to = std::find_if(layout.begin(), layout.end(),
                                     [&](const Field& x) { return upper(x.name) == upper(col); });
        if (to == layout.end() || to->type != from.type || to->width != from.width ||
            to->decimals != from.decimals)
            return false;
    }
    return true;
}

std::optional<RowId> catalogue_row(const Table& bdesc, std::string_view code) {
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows())
        if (upper(trim(bdesc.raw(r, dcode))) == code) return r;
    return std::nullopt;
}

[[noreturn]] void no_catalogue_record(const Table& bdesc, std::string_view code) {
    throw Error(ErrorKind::NotFound,
                "ไม่พบรายการ " + std::string(code) + " ในตาราง " + shown(bdesc.name()),
                bdesc.path());
}

// The person codes (trimmed, not empty) of `rows` as `codes` reads them, each once: an open
// addressing table of the first row of each code with the code's hash, whose keys stay in the
// table's own bytes (no copy of a code; the bytes are compared only when the hashes agree). A
// code's place in the table (slot) numbers it for the caller.
class CodeIndex {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    CodeIndex(const table::FieldReader& codes, const std::vector<RowId>& rows) : codes_(codes) {
        // Rows and slots are held in 32 bits (a table's record count is), hashes in their low 32
        // bits: 8 bytes a slot and 4 a row.
        std::size_t size = 16;
        while (size < rows.size() * 2) size *= 2;
        slots_.assign(size, Slot{kEmpty, 0});
        mask_ = size - 1;
        slot_of_.assign(rows.size(), kNone);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::string_view key = trim(codes_.text(rows[k]));
            if (key.empty()) continue;
            const std::uint32_t h = hash(key);
            for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
                if (slots_[i].row == kEmpty) {
                    slots_[i] = Slot{static_cast<std::uint32_t>(rows[k]), h};
                    ++count_;
                } else if (!holds(slots_[i], key, h)) {
                    continue;
                }
                slot_of_[k] = static_cast<std::uint32_t>(i);  // a new code, or one kept
                break;
            }
        }
    }

    std::size_t slot_count() const { return slots_.size(); }
    std::size_t code_count() const { return count_; }
    // The slot of the k-th of the rows indexed, npos for a row without a code.
    std::size_t slot_of_row(std::size_t k) const {
        return slot_of_[k] == kNone ? npos : slot_of_[k];
    }

    // The slot of `key`, npos when no row has it.
    std::size_t find(std::string_view key) const {
        const std::uint32_t h = hash(key);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            if (slots_[i].row == kEmpty) return npos;
            if (holds(slots_[i], key, h)) return i;
        }
    }

  private:
    struct Slot {
        std::uint32_t row;
        std::uint32_t hash;
    };
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    static std::uint32_t hash(std::string_view key) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
    }
    bool holds(const Slot& s, std::string_view key, std::uint32_t h) const {
        return s.hash == h && trim(codes_.text(s.row)) == key;
    }

    const table::FieldReader& codes_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> slot_of_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// The sums over `rows` of the ledger's columns of `items` (catalogue row, code), in one pass;
// nullopt when a column is missing, a sum does not fit, or a value cannot be read.
std::optional<std::vector<Satang>> column_sums(
    const Table& ledger, const std::vector<RowId>& rows,
    const std::vector<std::pair<RowId, std::string>>& items) {
    std::vector<table::FieldReader> columns;
    columns.reserve(items.size());
    for (const auto& item : items) {
        const std::optional<std::size_t> f = ledger.find_field(store::item_column(item.second));
        if (!f) return std::nullopt;
        columns.push_back(ledger.reader(*f));
    }
    std::vector<Satang> sums(items.size(), 0);
    bool overflow = false;
    try {
        for (RowId r : rows)
            for (std::size_t k = 0; k < columns.size(); ++k)
                overflow |= __builtin_add_overflow(sums[k], columns[k].money(r), &sums[k]);
    } catch (...) {
        return std::nullopt;
    }
    if (overflow) return std::nullopt;
    return sums;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void recompute_person_totals(Table& ledger, const Table& bdesc) {
    const std::vector<std::string> codes = catalogue_codes(bdesc);
    write_person_totals(ledger, person_totals(ledger, codes, false, ledger.layout()));
}

void recompute_row_totals(Table& ledger, const std::vector<RowId>& rows, const Table& bdesc) {
    std::vector<std::size_t> d_cols, p_cols;
    for (const std::string& code : catalogue_codes(bdesc)) {
        const std::string col = store::item_column(code);
        (col[0] == 'd' ? d_cols : p_cols).push_back(ledger.field(col));
    }
    const std::size_t debit = ledger.field("debit"), credit = ledger.field("credit"),
                      balance = ledger.field("balance");
    const std::optional<std::size_t> pcode = ledger.find_field("pcode");
    std::vector<std::pair<RowId, PersonTotals>> totals;
    for (RowId r : rows) {
        PersonTotals t;
        for (std::size_t f : d_cols) t.debit = add(t.debit, ledger.money(r, f), ledger, "debit");
        for (std::size_t f : p_cols) t.credit = add(t.credit, ledger.money(r, f), ledger, "credit");
        t.balance = add(t.debit, -t.credit, ledger, "balance");
        const std::string whose = pcode ? of_person(ledger, r, *pcode) : std::string();
        check_fits(ledger, debit, whose, t.debit);
        check_fits(ledger, credit, whose, t.credit);
        check_fits(ledger, balance, whose, t.balance);
        totals.emplace_back(r, t);
    }
    for (const auto& [r, t] : totals) {
        if (ledger.money(r, debit) != t.debit) ledger.set_money(r, debit, t.debit);
        if (ledger.money(r, credit) != t.credit) ledger.set_money(r, credit, t.credit);
        if (ledger.money(r, balance) != t.balance) ledger.set_money(r, balance, t.balance);
    }
}

Satang recompute_item_totals(const Table& ledger, Table& bdesc,
                             std::optional<std::string_view> code) {
    const std::size_t dcode = bdesc.field("dcode");
    const std::size_t money_f = bdesc.field("money");
    std::string only;
    if (code) {
        only = item_code(*code);
        if (!catalogue_row(bdesc, only)) no_catalogue_record(bdesc, only);
    }

    std::vector<std::pair<RowId, Satang>> sums;
    Satang result = 0;
    const std::vector<RowId> ledger_rows = ledger.rows();
    std::vector<std::pair<RowId, std::string>> items;  // catalogue row, code
    for (RowId r : bdesc.rows()) {
        std::string c = upper(trim(bdesc.raw(r, dcode)));
        if (c == store::kMonthEndCode) continue;
        if (code && c != only) continue;
        items.emplace_back(r, std::move(c));
    }
    // All the columns are summed in one pass over the ledger's rows (a row's fields lie side by
    // side; a pass per column would read the whole ledger once for each). When anything is
    // amiss (a missing column, a sum too large, a value that cannot be read) the columns are
    // summed again one after the other, so that the error reported is the one that comes first.
    std::optional<std::vector<Satang>> all = column_sums(ledger, ledger_rows, items);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto& [r, c] = items[k];
        Satang sum = 0;
        if (all) {
            sum = (*all)[k];
        } else {
            const table::FieldReader column = ledger.reader(ledger.field(store::item_column(c)));
            for (RowId lr : ledger_rows) sum = add(sum, column.money(lr), ledger, c);
        }
        check_fits(bdesc, money_f, "ของรายการ " + c, sum);
        sums.emplace_back(r, sum);
        if (code) result = sum;
    }

    Changes changes(bdesc);
    try {
        for (auto [r, sum] : sums)
            if (bdesc.money(r, money_f) != sum) changes.set_money(r, money_f, sum);
        changes.save();
    } catch (...) {
        changes.undo();
        throw;
    }
    return result;
}

PostSummary post_item(std::string_view code_in, Table& item_table, Table& ledger, Table& bdesc,
                      LedgerSave save) {
    if (!store::FileScope::under_way()) save = LedgerSave::Now;
    const std::string code = item_code(code_in);
    const std::size_t column = ledger.field(store::item_column(code));
    const std::size_t l_pcode = ledger.field("pcode");
    const std::size_t i_pcode = item_table.field("pcode");
    const std::size_t i_money = item_table.field("money");
    const std::size_t i_full = item_table.field("mon_full");
    const std::size_t i_tmp = item_table.field("tmp");
    const std::size_t b_money = bdesc.field("money");
    const std::optional<RowId> b_row = catalogue_row(bdesc, code);
    if (!b_row) no_catalogue_record(bdesc, code);

    const std::vector<RowId> ledger_rows = ledger.rows();
    const std::vector<RowId> item_rows = item_table.rows();
    // Nothing changes until everything is known to fit: the fields are read through readers.
    const table::FieldReader item_money = item_table.reader(i_money),
                             item_full = item_table.reader(i_full),
                             item_pcode = item_table.reader(i_pcode);

    // The first ledger row (in stored order) of each person code of the item table: the item's
    // codes are indexed and the ledger read once, which costs next to nothing for an item
    // table of a few rows, or none, however large the ledger.
    const CodeIndex codes(item_pcode, item_rows);
    constexpr std::uint32_t kNoPerson = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> person(codes.slot_count(), kNoPerson);
    {
        const table::FieldReader pcodes = ledger.reader(l_pcode);
        std::size_t found = 0;
        for (RowId r : ledger_rows) {
            if (found == codes.code_count()) break;
            const std::string_view key = trim(pcodes.text(r));
            if (key.empty()) continue;
            const std::size_t slot = codes.find(key);
            if (slot != CodeIndex::npos && person[slot] == kNoPerson) {
                person[slot] = static_cast<std::uint32_t>(r);
                ++found;
            }
        }
    }

    PostSummary summary;
    std::vector<Satang> column_sum(ledger.all_row_count(), 0);
    std::vector<char> status(item_table.all_row_count(), 'N');
    for (std::size_t k = 0; k < item_rows.size(); ++k) {
        const RowId r = item_rows[k];
        const Satang amount = item_money.money(r);
        const std::size_t slot = codes.slot_of_row(k);
        char mark = 'N';
        if (slot != CodeIndex::npos) {
            if (const std::uint32_t at = person[slot]; at != kNoPerson) {
                column_sum[at] = add(column_sum[at], amount, ledger, code);
                mark = amount == item_full.money(r) ? 'Y' : 'D';
            }
        }
        if (amount == 0) mark = 'C';
        status[r] = mark;
        (mark == 'C' ? summary.zero : mark == 'N' ? summary.unmatched : summary.posted) += 1;
    }
    const Field& column_field = ledger.layout()[column];
    const FitRange column_fits(column_field);
    for (RowId r : ledger_rows) {
        if (!column_fits(column_sum[r]))
            too_wide(ledger, column, of_person(ledger, r, l_pcode), column_sum[r]);
        summary.total = add(summary.total, column_sum[r], ledger, code);
    }
    check_fits(bdesc, b_money, "ของรายการ " + code, summary.total);

    // Everything fits: write, then save the ledger, the item table and the catalogue in turn.
    // The rows to write are found through readers first (a change ends a reader).
    std::vector<RowId> ledger_due, item_due;
    {
        const table::FieldReader posted = ledger.reader(column);
        // A blank amount reads as 0 but is no number to other readers: it is written as one.
        for (RowId r : ledger_rows)
            if (posted.money(r) != column_sum[r] || posted.text(r).empty()) ledger_due.push_back(r);
        const table::FieldReader marks = item_table.reader(i_tmp);
        for (RowId r : item_rows)
            if (marks.text(r) != std::string_view(&status[r], 1)) item_due.push_back(r);
    }
    // The totals of the rows whose column changes follow it in the same save, so that the ledger
    // is never left with stale totals (checked to fit before anything is written).
    struct Totals {
        RowId row;
        PersonTotals t;
    };
    std::vector<Totals> totals;
    std::size_t debit_f = 0, credit_f = 0, balance_f = 0;
    if (!ledger_due.empty()) {
        std::vector<std::size_t> d_cols, p_cols;
        for (const std::string& c : catalogue_codes(bdesc)) {
            const std::optional<std::size_t> f = ledger.find_field(store::item_column(c));
            if (f) (c[0] == 'D' ? d_cols : p_cols).push_back(*f);
        }
        debit_f = ledger.field("debit");
        credit_f = ledger.field("credit");
        balance_f = ledger.field("balance");
        for (RowId r : ledger_due) {
            Totals x{r, {}};
            for (std::size_t f : d_cols)
                x.t.debit = add(x.t.debit, f == column ? column_sum[r] : ledger.money(r, f), ledger,
                                "debit");
            for (std::size_t f : p_cols)
                x.t.credit = add(x.t.credit, f == column ? column_sum[r] : ledger.money(r, f),
                                 ledger, "credit");
            x.t.balance = add(x.t.debit, -x.t.credit, ledger, "balance");
            const std::string whose = of_person(ledger, r, l_pcode);
            check_fits(ledger, debit_f, whose, x.t.debit);
            check_fits(ledger, credit_f, whose, x.t.credit);
            check_fits(ledger, balance_f, whose, x.t.balance);
            totals.push_back(x);
        }
    }

    Changes l(ledger, save), i(item_table), b(bdesc);
    try {
        for (RowId r : ledger_due) l.set_money(r, column, column_sum[r]);
        for (const Totals& x : totals) {
            if (ledger.money(x.row, debit_f) != x.t.debit) l.set_money(x.row, debit_f, x.t.debit);
            if (ledger.money(x.row, credit_f) != x.t.credit)
                l.set_money(x.row, credit_f, x.t.credit);
            if (ledger.money(x.row, balance_f) != x.t.balance)
                l.set_money(x.row, balance_f, x.t.balance);
        }
        for (RowId r : item_due) {
            const char mark[2] = {status[r], '\0'};
            i.set_text(r, i_tmp, mark);
        }
        if (bdesc.money(*b_row, b_money) != summary.total)
            b.set_money(*b_row, b_money, summary.total);
        l.save();
        i.save();
        b.save();
    } catch (...) {
        l.undo();
        i.undo();
        b.undo();
        throw;
    }
    return summary;
}

// ---------------------------------------------------------------------------------------------

void rebuild_ledger_layout(LedgerVariant variant, LedgerSave save) {
    if (!store::FileScope::under_way()) save = LedgerSave::Now;
    Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
    const std::vector<std::string> codes = catalogue_codes(bdesc);
    const bool salary = variant == LedgerVariant::SalaryEditing;
    table::Layout layout =
        salary ? store::ledger_salary_layout(codes) : store::ledger_item_layout(codes);
    // The payment kind of each person (m01, which the register's import fills) stays at the end,
    // where every start wants it: a start after this rebuild then has nothing to change.
    if (std::none_of(layout.begin(), layout.end(),
                     [](const Field& f) { return upper(f.name) == "M01"; }))
        layout.push_back(Field::C("m01", 1));

    const stdfs::path ledger_path = store::table_file("BSala");
    // Earlier versions copied the ledger here, removed the ledger and loaded the copy into a
    // fresh one; a run stopped half-way left only this copy. The layout change is atomic now, but
    // such a copy is still taken up when it is all there is.
    const stdfs::path copy_path = store::working_file("BSala.dbf");
    auto exists = [](const stdfs::path& p) {
        std::error_code ec;
        return stdfs::is_regular_file(p, ec);
    };

    if (!exists(ledger_path) && salary && exists(copy_path)) {
        Table copy = Table::open(copy_path, table::OpenMode::Exclusive);
        copy.copy_to(ledger_path);
    }

    if (!exists(ledger_path)) {
        store::create_table("BSala", layout);
    } else {
        Table ledger = store::open_table("BSala", table::OpenMode::Exclusive);
        std::vector<std::string> new_amounts;  // the amount columns the ledger gains
        for (const Field& f : layout)
            if (f.type == 'N' && !ledger.find_field(f.name)) new_amounts.push_back(f.name);
        // A new item's column starts at 0 on every row, never blank: in the same save as the
        // totals (salary), or right after the layout change.
        auto zero_new_amounts = [&ledger, &new_amounts] {
            if (new_amounts.empty()) return;
            for (const std::string& name : new_amounts) {
                const std::size_t f = ledger.field(name);
                for (RowId r : ledger.rows()) ledger.set_money(r, f, 0);
            }
        };
        if (salary) {
            // Checked before the layout changes, so that a total that cannot be written refuses
            // the whole rebuild. When the item columns come through the restructure unchanged
            // (as from the month's conversion), the totals checked are the ones to write.
            const std::vector<PersonTotals> totals = person_totals(ledger, codes, true, layout);
            const bool kept = item_columns_kept(ledger, codes, layout);
            const std::size_t count = ledger.all_row_count();
            if (save == LedgerSave::InJob)
                ledger.restructure_pending(layout);
            else
                ledger.restructure(layout);
            zero_new_amounts();
            if (kept && ledger.all_row_count() == count)
                write_person_totals(ledger, totals, save);
            else
                write_person_totals(ledger, person_totals(ledger, codes, false, ledger.layout()),
                                    save);
            if (save == LedgerSave::Now && ledger.has_pending()) ledger.save();
        } else {
            ledger.restructure(layout);
            zero_new_amounts();
            if (ledger.has_pending()) ledger.save();
        }
    }

    if (salary && exists(copy_path)) {
        if (Table::is_open(copy_path)) Table::open(copy_path).close();
        fs::current().remove(copy_path);
    }
}

stdfs::path seed_building_file(std::string_view code) {
    return store::table_file(item_code(code) + "_seed");
}

bool seed_item_table(std::string_view code_in, const Table& ledger, SeedForm form) {
    const std::string code = item_code(code_in);
    if (store::table_exists(code)) return false;
    const std::size_t column = ledger.field(store::item_column(code));

    table::Layout layout = store::item_table_layout();
    if (form == SeedForm::SalaryComputeAll) {
        for (Field& f : layout) {
            std::optional<std::size_t> lf = ledger.find_field(f.name);
            if (upper(f.name) == "MONEY" || upper(f.name) == "MON_FULL") lf = column;
            if (!lf) continue;
            const Field& from = ledger.layout()[*lf];
            if (from.type != f.type) continue;
            f.width = from.width;
            f.decimals = from.decimals;
        }
    }

    struct Copied {
        std::size_t to;
        std::size_t from;
    };
    std::vector<Copied> copied;
    const std::vector<std::string> names = {"pcode", "name", "tmp", "title", "fname", "lname"};
    auto position = [&](std::string_view name) {
        for (std::size_t k = 0; k < layout.size(); ++k)
            if (upper(layout[k].name) == upper(name)) return k;
        return layout.size();
    };
    for (const std::string& n : names)
        if (std::optional<std::size_t> from = ledger.find_field(n))
            copied.push_back({position(n), *from});
    const std::size_t to_money = position("money");
    const std::size_t to_full = position("mon_full");
    const std::size_t to_seq = position("seq_id");
    const std::optional<std::size_t> from_seq = ledger.find_field("seq_id");

    // The ledger does not change here: its columns are read through readers.
    const table::FieldReader amounts = ledger.reader(column);
    std::vector<table::FieldReader> from;
    for (const Copied& c : copied) from.push_back(ledger.reader(c.from));
    const table::FieldReader seq_read = from_seq ? ledger.reader(*from_seq) : table::FieldReader();
    const std::vector<RowId> rows =
        ledger.filter([&amounts](const Table&, RowId r) { return amounts.money(r) > 0; });
    if (rows.size() > 99999)
        throw Error(ErrorKind::TooWide,
                    "รายการ " + code + " มีผู้รับ " + std::to_string(rows.size()) +
                        " คน เกินกว่าที่ลำดับ 5 หลักจะนับได้ จึงไม่ได้สร้างตาราง",
                    ledger.path());

    // Built beside and renamed into place: an item table that exists is one that is complete,
    // since an existing table is never seeded again.
    const stdfs::path target = store::table_file(code);
    const stdfs::path building = seed_building_file(code);
    try {
        Table t = Table::create(building, layout);
        std::size_t position_in_table = 0;
        for (RowId r : rows) {
            const RowId n = t.append_blank();
            for (std::size_t k = 0; k < copied.size(); ++k)
                t.set_text(n, copied[k].to, from[k].text(r));
            const Satang amount = amounts.money(r);
            t.set_money(n, to_money, amount);
            t.set_money(n, to_full, amount);
            ++position_in_table;
            if (form == SeedForm::SalaryComputeAll) {
                if (from_seq) t.set_text(n, to_seq, seq_read.text(r));
            } else {
                std::string seq = std::to_string(position_in_table);
                t.set_text(n, to_seq, std::string(5 - seq.size(), '0') + seq);
            }
        }
        t.save();
        t.close();
        fs::current().rename(building, target);
        // The table was flushed by its save, or is flushed with its folder at the commit of the
        // durable scope it is built under.
        if (fs::flushes_deferred())
            fs::flush_written(target);
        else
            fs::current().sync_dir(target.parent_path());
    } catch (...) {
        if (Table::is_open(building)) Table::open(building).close();
        try {
            fs::current().remove(building);
        } catch (...) {
        }
        throw;
    }
    return true;
}

std::size_t remove_orphan_item_tables() {
    Table bdesc = store::open_table("BDesc", table::OpenMode::Shared);
    const std::size_t dcode = bdesc.field("dcode");
    std::set<std::string> known;
    for (RowId r : bdesc.rows()) known.insert(upper(trim(bdesc.raw(r, dcode))));

    std::size_t erased = 0;
    std::vector<std::string> held;
    for (char side : {'D', 'P'}) {
        for (int n = 1; n <= 99; ++n) {
            std::string code{side, static_cast<char>('0' + n / 10),
                             static_cast<char>('0' + n % 10)};
            if (known.count(code) || !store::table_exists(code)) continue;
            const stdfs::path file = store::table_file(code);
            if (Table::is_open(file)) {
                held.push_back(code);
                continue;
            }
            fs::current().remove(file);
            ++erased;
        }
    }
    if (!held.empty()) {
        std::string list;
        for (const std::string& c : held) list += (list.empty() ? "" : ", ") + c;
        throw Error(ErrorKind::InUse, "ลบตารางของรายการที่ไม่มีในแฟ้มรายการไม่ได้ เพราะยังเปิดใช้อยู่: " + list,
                    store::data_folder());
    }
    return erased;
}

// ---------------------------------------------------------------------------------------------

stdfs::path write_item_month_files(std::string_view code_in, const Table& item_table,
                                   std::string_view yymm, MonthFilesCaller caller) {
    const std::string code = item_code(code_in);
    const table::Layout& layout = item_table.layout();
    std::vector<std::size_t> columns;
    if (caller == MonthFilesCaller::PersonAmounts || caller == MonthFilesCaller::ItemImport) {
        for (const char* name : {"pcode", "name", "money", "mon_full", "tmp"})
            columns.push_back(item_table.field(name));
    } else {
        for (std::size_t f = 0; f < layout.size(); ++f) columns.push_back(f);
    }
    const bool zero_unposted = caller != MonthFilesCaller::SalaryComputeAll;
    const std::size_t money_f = item_table.field("money");
    const std::size_t tmp_f = item_table.field("tmp");
    const stdfs::path month = store::month_folder(yymm);  // refuses a text that is no month

    const std::vector<RowId> rows = item_table.rows();
    const table::FieldReader marks = item_table.reader(tmp_f);
    std::vector<table::FieldReader> values;  // of every column: any kind of field has a reader
    for (std::size_t f : columns) values.push_back(item_table.reader(f));

    // One row's cells, into a Workbook's row or a streamed sheet's row (both take the cells of a
    // row in column order).
    auto row_cells = [&](auto& out, RowId r) {
        const std::string_view mark = marks.text(r);
        const bool unposted = zero_unposted && (mark == "C" || mark == "N");
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::size_t f = columns[k];
            const Field& field = layout[f];
            const auto col = static_cast<std::uint32_t>(k);
            switch (field.type) {
                case 'N':
                case 'F':
                    out.set_scaled(
                        col, f == money_f && unposted ? 0 : values[k].scaled(r, field.decimals),
                        field.decimals);
                    break;
                case 'D':
                    out.set_text(col, thaidate(item_table.date(r, f)));
                    break;
                case 'L':
                    out.set_text(col, item_table.logical(r, f) ? "T" : "F");
                    break;
                default:
                    out.set_text(col, values[k].text(r));
                    break;
            }
        }
    };
    auto header_cells = [&](auto& out) {
        for (std::size_t k = 0; k < columns.size(); ++k)
            out.set_text(static_cast<std::uint32_t>(k), layout[columns[k]].name);
    };

    const std::string base = code + std::string(yymm);
    const stdfs::path xls = paths::child(month, base + ".xls");
    std::optional<sheet::Workbook> w;
    if (rows.size() <= sheet::max_row) {
        // The whole sheet is built before any file is written.
        w.emplace(code);
        struct RowOf {
            sheet::Workbook& w;
            std::uint32_t row;
            void set_text(std::uint32_t col, std::string_view v) { w.set_text(row, col, v); }
            void set_scaled(std::uint32_t col, std::int64_t v, int scale) {
                w.set_scaled(row, col, v, scale);
            }
        };
        std::size_t text_width = 0;  // at most this many text bytes a row
        for (std::size_t f : columns)
            if (layout[f].type != 'N' && layout[f].type != 'F') text_width += layout[f].width + 8;
        w->reserve((rows.size() + 1) * columns.size(), (rows.size() + 1) * text_width);
        RowOf header{*w, 0};
        header_cells(header);
        std::uint32_t out = 1;
        for (RowId r : rows) {
            RowOf row{*w, out++};
            row_cells(row, r);
        }
    }

    if (caller != MonthFilesCaller::SalaryComputeAll) {
        store::ensure_month_folder(yymm, {store::MonthPart::BackUp});
        item_table.copy_to(
            paths::child(store::month_folder(yymm, store::MonthPart::BackUp), base + ".dbf"));
    } else {
        store::ensure_month_folder(yymm, {});
    }
    if (w) return w->save(xls);
    // Past the legacy format's rows: the .xlsx is written from the item table as it is made, row
    // by row, since its cells held whole would take more memory than the table itself.
    const auto last_col = static_cast<std::uint32_t>(columns.empty() ? 0 : columns.size() - 1);
    return sheet::save_xlsx_rows(xls, code, static_cast<std::uint32_t>(rows.size()), last_col,
                                 [&](std::uint32_t row, sheet::SheetRow& cells) {
                                     if (row == 0)
                                         header_cells(cells);
                                     else
                                         row_cells(cells, rows[row - 1]);
                                 });
}

}  // namespace kelvara::ledger
