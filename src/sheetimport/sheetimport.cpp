#include "sheetimport/sheetimport.h"

#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "ledger/persons.h"
#include "register/name_splitting.h"
#include "safety/audit.h"
#include "sheet/any_sheet.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::sheetimport {

namespace {

using money::Satang;
using table::Field;
using table::OpenMode;
using table::RowId;
using table::Table;
using text::trim;

// An item table holds at most this many rows: seq_id has five digits.
constexpr std::size_t kMaxItemRows = 99999;

bool file_there(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::exists(p, ec);
}

void remove_if_exists(const stdfs::path& p) {
    if (file_there(p)) fs::current().remove(p);
}

using text::upper;

bool is_id_number(std::string_view s) {
    if (s.size() != 13) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string name_key(std::string_view title, std::string_view fname, std::string_view lname) {
    std::string k = trim(title);
    k += '\x01';
    k += trim(fname);
    k += '\x01';
    k += trim(lname);
    return k;
}

// The person register as the matching reads it: the first entry of every identification number,
// of every title, given name and surname, and of every code.
struct Register {
    std::unordered_map<std::string, std::string> by_person_id;
    std::unordered_map<std::string, std::string> by_name;
    std::unordered_map<std::string, RowId> by_code;
};

Register load_register() {
    Register reg;
    if (!store::table_exists("SalaCode")) return reg;
    Table t = store::open_table("SalaCode", OpenMode::Shared);
    const std::size_t pcode = t.field("pcode"), title = t.field("title"), fname = t.field("fname"),
                      lname = t.field("lname");
    const std::optional<std::size_t> pid = t.find_field("person_id");
    for (RowId r : t.rows()) {
        std::string code = trim(t.text_view(r, pcode));
        if (pid) {
            std::string id = trim(t.text_view(r, *pid));
            if (!id.empty()) reg.by_person_id.emplace(std::move(id), code);
        }
        reg.by_name.emplace(
            name_key(t.text_view(r, title), t.text_view(r, fname), t.text_view(r, lname)), code);
        if (!code.empty()) reg.by_code.emplace(std::move(code), r);
    }
    return reg;
}

// The name splitting, run twice as for every import of names: a title set apart from the given
// name ("นาย สมชาย ใจดี") is joined to it by the first run, and only the second takes the surname
// alone. On names already in the system's form the second run changes nothing.
void split_names(Table& t, const table::RowPredicate& filter = {}) {
    if (!filter) {
        registers::bsettitle2(t);
        registers::bsettitle2(t);
        return;
    }
    std::vector<char> chosen(t.all_row_count(), 0);
    for (RowId r : t.rows()) chosen[r] = filter(t, r) ? 1 : 0;
    auto again = [&chosen](const Table&, RowId r) { return r < chosen.size() && chosen[r]; };
    registers::bsettitle2(t, again);
    registers::bsettitle2(t, again);
}

stdfs::path backup_file(std::string_view code, std::string_view yymm) {
    return paths::child(store::month_folder(yymm, store::MonthPart::BackUp),
                        std::string(code) + std::string(yymm) + ".dbf");
}

stdfs::path month_sheet(std::string_view code, std::string_view yymm) {
    return paths::child(store::month_folder(yymm), std::string(code) + std::string(yymm) + ".xls");
}

void keep_compute_files(store::FileScope& scope, const Table& item_table, const Table& ledger,
                        const Table& bdesc, std::string_view code, std::string_view yymm) {
    scope.keep_table(item_table.path());
    scope.keep_table(ledger.path());
    scope.keep_table(bdesc.path());
    scope.keep_table(backup_file(code, yymm));
    // Either name of the month workbook (.xlsx past the legacy row limit).
    for (const stdfs::path& p : sheet::workbook_names(month_sheet(code, yymm))) scope.keep(p);
}

Satang rate_of(Satang base, std::int64_t prate) {
    // base (satang) x prate (hundredths of a percent) / 10000, half away from zero.
    const bool negative = base < 0;
    const std::uint64_t m =
        (negative ? 0 - static_cast<std::uint64_t>(base) : static_cast<std::uint64_t>(base)) *
        static_cast<std::uint64_t>(prate);
    const auto v = static_cast<Satang>((m + 5000) / 10000);
    return negative ? -v : v;
}

}  // namespace

RateRule::RateRule(const Item& item, const Table& ledger) {
    if (!item.has_rate()) return;
    const std::string unit = upper(item.unit);
    if (item.unit == cp874::tis("บาท")) {
        kind_ = Kind::Baht;
        prate_ = item.prate;
    } else if (store::is_item_code(unit) && unit[0] == 'D' &&
               ledger.has_field(store::item_column(unit))) {
        kind_ = Kind::Percent;
        prate_ = item.prate;
        const std::size_t base_f = ledger.field(store::item_column(unit));
        const std::size_t l_pcode = ledger.field("pcode");
        for (RowId r : ledger.rows()) {
            std::string key = trim(ledger.text_view(r, l_pcode));
            if (!key.empty()) base_.emplace(std::move(key), ledger.money(r, base_f));
        }
    }
}

std::optional<Satang> RateRule::amount(std::string_view pcode) const {
    switch (kind_) {
        case Kind::None:
            return std::nullopt;
        case Kind::Baht:
            return prate_;
        case Kind::Percent: {
            auto it = base_.find(trim(pcode));
            return it == base_.end() ? 0 : rate_of(it->second, prate_);
        }
    }
    return std::nullopt;
}

std::vector<Posting> postings(const Item& item, const Table& tmpfox, const Table& ledger) {
    const RateRule rate(item, ledger);
    const std::size_t pcode_f = tmpfox.field("pcode"), name_f = tmpfox.field("name"),
                      money_f = tmpfox.field("money"), full_f = tmpfox.field("mon_full");
    std::vector<Posting> out;
    for (RowId r : tmpfox.rows()) {
        const Satang money = tmpfox.money(r, money_f);
        std::string name = trim(tmpfox.text_view(r, name_f));
        std::string pcode = trim(tmpfox.text_view(r, pcode_f));
        if (money + tmpfox.money(r, full_f) == 0 || name.empty() || pcode.empty()) continue;
        const Satang amount = rate.amount(pcode).value_or(money);
        out.push_back({std::move(pcode), std::move(name), amount});
    }
    return out;
}

namespace {

// The rate and the raising of the full amounts (ItemImport form), left pending on the item table.
void apply_rate(const Item& item, Table& item_table, const Table& ledger) {
    const std::size_t money_f = item_table.field("money"), full_f = item_table.field("mon_full"),
                      pcode_f = item_table.field("pcode");
    const std::vector<RowId> rows = item_table.rows();
    const RateRule rate(item, ledger);
    for (RowId r : rows) {
        const std::optional<Satang> amount = rate.amount(item_table.text_view(r, pcode_f));
        if (amount && item_table.money(r, money_f) != *amount)
            item_table.set_money(r, money_f, *amount);
    }
    for (RowId r : rows) {
        const Satang amount = item_table.money(r, money_f);
        if (item_table.money(r, full_f) < amount) item_table.set_money(r, full_f, amount);
    }
}

// Ledger rows without a given name take their names from the item table, else the register.
void fill_ledger_names(Table& ledger, const Table& item_table) {
    const std::optional<std::size_t> l_fname = ledger.find_field("fname");
    if (!l_fname) return;
    const std::size_t l_pcode = ledger.field("pcode");
    std::vector<RowId> nameless;
    for (RowId r : ledger.rows())
        if (trim(ledger.text_view(r, *l_fname)).empty()) nameless.push_back(r);
    if (nameless.empty()) return;

    const char* fields[] = {"name", "fname", "lname", "title"};
    std::unordered_map<std::string, RowId> item_rows;
    const std::size_t i_pcode = item_table.field("pcode");
    for (RowId r : item_table.rows()) {
        std::string key = trim(item_table.text_view(r, i_pcode));
        if (!key.empty()) item_rows.emplace(std::move(key), r);
    }
    Table reg;
    std::unordered_map<std::string, RowId> reg_rows;
    if (store::table_exists("SalaCode")) {
        reg = store::open_table("SalaCode", OpenMode::Shared);
        const std::size_t pcode = reg.field("pcode");
        for (RowId r : reg.rows()) {
            std::string key = trim(reg.text_view(r, pcode));
            if (!key.empty()) reg_rows.emplace(std::move(key), r);
        }
    }
    for (RowId r : nameless) {
        const std::string key = trim(ledger.text_view(r, l_pcode));
        const Table* from = nullptr;
        RowId row = 0;
        if (auto it = item_rows.find(key); it != item_rows.end()) {
            from = &item_table, row = it->second;
        } else if (auto jt = reg_rows.find(key); jt != reg_rows.end()) {
            from = &reg, row = jt->second;
        }
        for (const char* f : fields) {
            const std::optional<std::size_t> to = ledger.find_field(f);
            if (!to) continue;
            std::optional<std::size_t> src = from ? from->find_field(f) : std::nullopt;
            const std::string value = src ? trim(from->text_view(row, *src)) : std::string();
            if (ledger.text_view(r, *to) != value) ledger.set_text(r, *to, value);
        }
    }
    if (ledger.has_pending()) ledger.save();
}

Satang compute_steps(const Item& item, Table& item_table, Table& ledger, Table& bdesc,
                     std::string_view yymm, ComputeForm form, stdfs::path* month_sheet) {
    if (form == ComputeForm::ItemImport) apply_rate(item, item_table, ledger);
    const ledger::PostSummary posted = ledger::post_item(item.code, item_table, ledger, bdesc);
    if (form == ComputeForm::ItemImport) fill_ledger_names(ledger, item_table);
    stdfs::path sheet = ledger::write_item_month_files(item.code, item_table, yymm,
                                                       form == ComputeForm::ItemImport
                                                           ? ledger::MonthFilesCaller::ItemImport
                                                           : ledger::MonthFilesCaller::CodeCheck);
    if (month_sheet) *month_sheet = std::move(sheet);
    return posted.total;
}

}  // namespace

stdfs::path tmpexcel_file() { return store::working_file("TmpExcel.dbf"); }
stdfs::path tmpfox_file() { return store::working_file("TmpFox.dbf"); }

table::Layout tmpexcel_layout() {
    return {Field::C("opcode", 15), Field::C("name", 40), Field::N("money", 12, 2)};
}

table::Layout tmpfox_layout() {
    return {Field::C("pcode", 13),    Field::C("title", 3),        Field::C("fname", 40),
            Field::C("lname", 30),    Field::C("opcode", 15),      Field::C("name", 40),
            Field::N("money", 12, 2), Field::N("mon_full", 12, 2), Field::C("seq_id", 5),
            Field::C("name3", 40),    Field::C("person_id", 13),   Field::C("tmp", 1)};
}

Item find_item(const Table& bdesc, std::string_view code) {
    const std::string want = upper(trim(code));
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows()) {
        if (upper(trim(bdesc.text_view(r, dcode))) != want) continue;
        Item item;
        item.code = want;
        item.name = trim(bdesc.text(r, "ddesc"));
        item.total = bdesc.money(r, "money");
        if (std::optional<std::size_t> f = bdesc.find_field("prate"))
            item.prate = bdesc.money(r, *f);
        if (std::optional<std::size_t> f = bdesc.find_field("unit"))
            item.unit = trim(bdesc.text(r, *f));
        return item;
    }
    throw Error(ErrorKind::NotFound, "ไม่พบรายการ " + cp874::to_utf8(want) + " ในแฟ้มรายการ",
                bdesc.path());
}

bool without_code(const Table& t, RowId row, std::size_t pcode_field) {
    return trim(t.text_view(row, pcode_field)).empty();
}

table::Table read_sheet(const stdfs::path& file, bool drop_zero, std::int64_t prate) {
    // Told before anything is written: a file that is no workbook changes nothing.
    const sheet::FileKind kind = sheet::sniff(file);
    if (!sheet::is_readable_workbook(kind))
        throw Error(ErrorKind::Layout, sheet::not_a_workbook_message(kind, file), file);
    const stdfs::path path = tmpexcel_file();
    if (Table::is_open(path)) Table::open(path).close();
    // Scratch, but a kill part-way must not leave a half-made file beside it: kept like the
    // data, so that the next start puts it back (inside a job, with the job).
    store::FileScope scope;
    scope.keep_table(path);
    Table t = Table::create(path, tmpexcel_layout());
    try {
        sheet::read_any_into_table(file, t);
        const std::size_t money = t.field("money"), name = t.field("name");
        for (RowId r : t.rows()) {
            if (drop_zero) {
                if (t.money(r, money) == 0) {
                    t.delete_row(r);
                    continue;
                }
            } else if (prate > 0) {
                t.set_money(r, money, prate);
            }
            if (trim(t.text_view(r, name)).empty()) t.delete_row(r);
        }
        t.pack();
        scope.commit();
    } catch (...) {
        t.close();
        try {
            scope.rollback();
            remove_if_exists(path);
        } catch (...) {
        }
        throw;
    }
    return t;
}

namespace {
constexpr std::array<std::string_view, 5> kHandEdited = {
    store::fields::item::pcode, store::fields::item::name, store::fields::item::title,
    store::fields::item::fname, store::fields::item::lname};
}  // namespace

void edit_item_cell(Table& item_table, RowId row, std::string_view field, std::string_view cp874) {
    item_table.set_text(row, field, cp874);
}

HandEdits hand_edits(const Table& t) {
    HandEdits e;
    if (!t.has_pending()) return e;
    for (RowId r : t.rows()) {
        e.rows.push_back(r);
        std::array<std::string, 5> v;
        for (std::size_t k = 0; k < kHandEdited.size(); ++k)
            v[k] = t.raw(r, t.field(kHandEdited[k]));
        e.values.push_back(std::move(v));
    }
    return e;
}

void put_back(Table& t, const HandEdits& e) {
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
        if (e.rows[i] >= t.all_row_count() || t.is_deleted(e.rows[i])) continue;
        for (std::size_t k = 0; k < kHandEdited.size(); ++k) {
            const std::size_t f = t.field(kHandEdited[k]);
            if (t.raw(e.rows[i], f) != e.values[i][k]) t.set_text(e.rows[i], f, e.values[i][k]);
        }
    }
}

void edit_tmpfox_cell(Table& tmpfox, RowId row, std::string_view field, std::string_view cp874) {
    tmpfox.set_text(row, field, cp874);
    tmpfox.save();
}

std::size_t check(const Table& tmpexcel, Table& tmpfox, int pass) {
    const Register reg = load_register();
    // Scratch kept like the data, as TmpExcel is (read_sheet).
    store::FileScope scope;
    scope.keep_table(tmpfox_file());
    if (pass <= 1) {
        tmpfox.close();
        const stdfs::path path = tmpfox_file();
        if (Table::is_open(path)) Table::open(path).close();
        tmpfox = Table::create(path, tmpfox_layout());
    }
    Table& t = tmpfox;
    const std::size_t pcode = t.field("pcode"), title = t.field("title"), fname = t.field("fname"),
                      lname = t.field("lname"), tmp = t.field("tmp");
    try {
        if (pass <= 1) {
            const std::size_t x_opcode = tmpexcel.field("opcode"), x_name = tmpexcel.field("name"),
                              x_money = tmpexcel.field("money");
            const std::size_t opcode = t.field("opcode"), name = t.field("name"),
                              money = t.field("money"), full = t.field("mon_full"),
                              name3 = t.field("name3"), person_id = t.field("person_id");
            for (RowId x : tmpexcel.rows()) {
                const RowId r = t.append_blank();
                std::string id = trim(tmpexcel.text_view(x, x_opcode));
                // Column A holds the identification number only when it is 13 digits; a
                // running number or any other text is dropped.
                if (!is_id_number(id)) id.clear();
                const std::string_view nm = tmpexcel.text_view(x, x_name);
                const Satang amount = tmpexcel.money(x, x_money);
                t.set_text(r, opcode, id);
                t.set_text(r, name, nm);
                t.set_text(r, name3, nm);
                t.set_money(r, money, amount);
                t.set_money(r, full, amount);
                t.set_text(r, person_id, id);
                if (!id.empty())
                    if (auto it = reg.by_person_id.find(id); it != reg.by_person_id.end())
                        t.set_text(r, pcode, it->second);
            }
        }
        // A code shorter than a full person code (a five-digit one found or typed) is no code.
        for (RowId r : t.rows()) {
            const std::string code = trim(t.text_view(r, pcode));
            if (!code.empty() && code.size() < 13) t.set_text(r, pcode, "");
        }
        split_names(t);
        for (RowId r : t.rows()) {
            if (!without_code(t, r, pcode)) continue;
            auto it = reg.by_name.find(
                name_key(t.text_view(r, title), t.text_view(r, fname), t.text_view(r, lname)));
            if (it != reg.by_name.end() && !it->second.empty()) t.set_text(r, pcode, it->second);
        }
        std::size_t left = 0;
        for (RowId r : t.rows()) {
            if (!without_code(t, r, pcode)) continue;
            ++left;
            if (!trim(t.text_view(r, title)).empty() && !trim(t.text_view(r, fname)).empty() &&
                t.text_view(r, tmp) != "1")
                t.set_text(r, tmp, "1");
        }
        t.save();
        scope.commit();
        return left;
    } catch (...) {
        if (t.valid()) t.revert();
        throw;
    }
}

std::string Found::shown() const { return tname + fname + "  " + lname; }

std::vector<Found> search_register(std::string_view fname_in, std::string_view lname_in) {
    const std::string fname = trim(fname_in), lname = trim(lname_in);
    std::vector<Found> out;
    if ((fname.empty() && lname.empty()) || !store::table_exists("SalaCode")) return out;
    std::unordered_map<std::string, std::string> titles;
    if (store::table_exists("titles")) {
        Table t = store::open_table("titles", OpenMode::Shared);
        const std::size_t tcode = t.field("tcode"), tname = t.field("tname");
        for (RowId r : t.rows())
            titles.emplace(trim(t.text_view(r, tcode)), trim(t.text_view(r, tname)));
    }
    Table reg = store::open_table("SalaCode", OpenMode::Shared);
    const std::size_t pcode = reg.field("pcode"), title = reg.field("title"),
                      f_fname = reg.field("fname"), f_lname = reg.field("lname");
    const bool by_fname = !fname.empty();
    const std::string& want = by_fname ? fname : lname;
    for (RowId r : reg.rows()) {
        const std::string value = trim(reg.text_view(r, by_fname ? f_fname : f_lname));
        if (value.compare(0, want.size(), want) != 0) continue;
        auto t = titles.find(trim(reg.text_view(r, title)));
        if (t == titles.end()) continue;
        out.push_back({t->second, trim(reg.text_view(r, f_fname)), trim(reg.text_view(r, f_lname)),
                       trim(reg.text_view(r, pcode))});
    }
    return out;
}

Satang compute(const Item& item, Table& item_table, Table& ledger, Table& bdesc,
               std::string_view yymm, ComputeForm form, stdfs::path* month_sheet) {
    store::FileScope scope;
    scope.name("คำนวณรายการ " + item.code);
    keep_compute_files(scope, item_table, ledger, bdesc, item.code, yymm);
    const safety::audit::LedgerAmounts before = safety::audit::LedgerAmounts::of(ledger);
    const Satang total = compute_steps(item, item_table, ledger, bdesc, yymm, form, month_sheet);
    safety::audit::append(scope,
                          safety::audit::LedgerAmounts::changes(
                              before, safety::audit::LedgerAmounts::of(ledger), "คำนวณรายการ"));
    scope.commit();
    return total;
}

namespace {

// The item table becomes the rows of the sheet that carry an amount and a name. Returns the sum
// of the amounts of the rows that have a person code.
Satang fill_item_table(Table& item_table, const Table& tmpfox) {
    item_table.empty();
    item_table.append_from(tmpfox);
    const std::size_t money = item_table.field("money"), full = item_table.field("mon_full"),
                      name = item_table.field("name");
    for (RowId r : item_table.rows())
        if (item_table.money(r, money) + item_table.money(r, full) == 0 ||
            trim(item_table.text_view(r, name)).empty())
            item_table.delete_row(r);
    item_table.pack();
    const std::size_t pcode = item_table.field("pcode");
    Satang imported = 0;
    for (RowId r : item_table.rows())
        if (!without_code(item_table, r, pcode)) imported += item_table.money(r, money);
    return imported;
}

// New persons: rows that found no person by their name but were given a code since, split
// again from the name as the sheet gave it, so that hand edits of the name do not reach the
// register. Returns how many were added to the register.
std::size_t register_new_persons(Table& tmpfox) {
    const std::size_t pcode = tmpfox.field("pcode"), title = tmpfox.field("title"),
                      fname = tmpfox.field("fname"), tmp = tmpfox.field("tmp");
    auto candidate = [&](RowId r) {
        return tmpfox.text_view(r, tmp) == "1" && !trim(tmpfox.text_view(r, title)).empty() &&
               !trim(tmpfox.text_view(r, fname)).empty() && !without_code(tmpfox, r, pcode);
    };
    bool any = false;
    for (RowId r : tmpfox.rows()) any = any || candidate(r);
    if (!any) return 0;
    const std::size_t name = tmpfox.field("name"), name3 = tmpfox.field("name3");
    for (RowId r : tmpfox.rows()) tmpfox.set_text(r, name, tmpfox.text_view(r, name3));
    split_names(tmpfox);
    Table reg = store::open_table("SalaCode", OpenMode::Exclusive);
    std::unordered_set<std::string> held;
    const std::size_t r_pcode = reg.field("pcode");
    for (RowId r : reg.rows()) held.insert(trim(reg.text_view(r, r_pcode)));
    const std::size_t lname = tmpfox.field("lname"), person_id = tmpfox.field("person_id");
    std::size_t added = 0;
    for (RowId r : tmpfox.rows()) {
        if (!candidate(r)) continue;
        std::string code = trim(tmpfox.text_view(r, pcode));
        if (!held.insert(code).second) continue;
        const RowId n = reg.append_blank();
        reg.set_text(n, r_pcode, code);
        reg.set_text(n, "title", tmpfox.text_view(r, title));
        reg.set_text(n, "fname", tmpfox.text_view(r, fname));
        reg.set_text(n, "lname", tmpfox.text_view(r, lname));
        reg.set_text(n, "name", tmpfox.text_view(r, name));
        if (reg.has_field("person_id"))
            reg.set_text(n, "person_id", tmpfox.text_view(r, person_id));
        if (reg.has_field("tmp")) reg.set_text(n, "tmp", "1");
        ++added;
    }
    if (reg.has_pending()) reg.save();
    return added;
}

}  // namespace

ImportResult import_rows(const Item& item, Table& tmpfox, Table& item_table, Table& ledger,
                         Table& bdesc, std::string_view yymm) {
    if (tmpfox.rows().size() > kMaxItemRows)
        throw Error(ErrorKind::TooWide,
                    "แฟ้มมี " + std::to_string(tmpfox.rows().size()) +
                        " แถว เกินกว่าที่ตารางรายการจะเก็บได้ (ไม่เกิน 99,999 แถว) จึงไม่ได้นำข้อมูลเข้า",
                    tmpfox.path());
    // A sheet none of whose rows would post - no row with a person's code, a name and an amount -
    // would only empty the item: refused, as a register without a person is.
    const std::size_t f_pcode = tmpfox.field("pcode"), f_name = tmpfox.field("name"),
                      f_money = tmpfox.field("money"), f_full = tmpfox.field("mon_full");
    if (!tmpfox.locate([&](const Table& t, RowId r) {
            return t.money(r, f_money) + t.money(r, f_full) != 0 &&
                   !trim(t.text_view(r, f_name)).empty() && !without_code(t, r, f_pcode);
        }))
        throw Error(ErrorKind::Layout,
                    "แฟ้มที่รับมาไม่มีแถวที่นำเข้าได้ ไม่มีแถวใดที่ตรงกับผู้รับในทะเบียนและมีชื่อและจำนวนเงิน "
                    "จึงไม่ได้นำข้อมูลเข้า รายการ " +
                        item.code + " คงเดิม",
                    tmpfox.path());
    if (tmpfox.has_pending()) tmpfox.save();
    const stdfs::path fox_path = tmpfox.path();
    const stdfs::path item_path = item_table.path();
    const stdfs::path bak =
        paths::child(item_path.parent_path(), item_path.stem().string() + ".bak");

    store::FileScope scope;
    scope.name("นำเข้าแฟ้มรายการ " + item.code);
    keep_compute_files(scope, item_table, ledger, bdesc, item.code, yymm);
    scope.keep(bak);
    scope.keep_table(store::table_file("SalaCode"));
    scope.keep_table(fox_path);
    scope.keep_table(tmpexcel_file());
    const safety::audit::LedgerAmounts amounts_before = safety::audit::LedgerAmounts::of(ledger);

    ImportResult result;
    result.imported = fill_item_table(item_table, tmpfox);
    if (!item_table.has_field("seq_id")) {
        // An item table of an older release: seq_id is added, and the copy that a restructuring
        // in the table program of that release left beside the table goes.
        table::Layout layout = item_table.layout();
        layout.push_back(Field::C("seq_id", 5));
        item_table.restructure(layout);
        remove_if_exists(bak);
    }
    ledger::renumber_seq_id(item_table);  // at most 99,999 rows: the numbers never wrap
    if (item_table.has_pending()) item_table.save();
    result.rows = item_table.rows().size();

    result.total = compute_steps(item, item_table, ledger, bdesc, yymm, ComputeForm::ItemImport,
                                 &result.month_sheet);
    result.added_persons = register_new_persons(tmpfox);

    tmpfox.revert();
    tmpfox.close();
    if (Table::is_open(fox_path)) Table::open(fox_path).close();
    remove_if_exists(fox_path);
    remove_if_exists(tmpexcel_file());
    safety::audit::append(
        scope, safety::audit::LedgerAmounts::changes(
                   amounts_before, safety::audit::LedgerAmounts::of(ledger), "นำเข้าแฟ้มรายการ"));
    scope.commit();
    return result;
}

void clear_item(const Item& item, Table& item_table, Table& ledger, Table& bdesc,
                std::string_view yymm, bool for_good) {
    store::FileScope scope;
    scope.name("ล้างรายการ " + item.code);
    scope.keep_table(item_table.path());
    scope.keep_table(ledger.path());
    scope.keep_table(bdesc.path());
    const stdfs::path xls = month_sheet(item.code, yymm);
    for (const stdfs::path& p : sheet::workbook_names(xls)) scope.keep(p);
    const safety::audit::LedgerAmounts amounts_before = safety::audit::LedgerAmounts::of(ledger);
    if (for_good) item_table.empty();
    const std::size_t column = ledger.field(store::item_column(item.code));
    for (RowId r : ledger.rows())
        if (ledger.money(r, column) != 0) ledger.set_money(r, column, 0);
    if (ledger.has_pending()) ledger.save();
    const std::size_t dcode = bdesc.field("dcode"), money = bdesc.field("money");
    for (RowId r : bdesc.rows())
        if (upper(trim(bdesc.text_view(r, dcode))) == item.code && bdesc.money(r, money) != 0)
            bdesc.set_money(r, money, 0);
    if (bdesc.has_pending()) bdesc.save();
    for (const stdfs::path& p : sheet::workbook_names(xls)) remove_if_exists(p);
    safety::audit::append(
        scope, safety::audit::LedgerAmounts::changes(
                   amounts_before, safety::audit::LedgerAmounts::of(ledger), "ล้างรายการ"));
    scope.commit();
}

money::Satang close_item(const Item& item, Table& ledger, Table& bdesc) {
    store::FileScope scope;
    scope.keep_table(ledger.path());
    scope.keep_table(bdesc.path());
    ledger::recompute_person_totals(ledger, bdesc);
    const Satang total = ledger::recompute_item_totals(ledger, bdesc, item.code);
    scope.commit();
    return total;
}

std::size_t check_in_place(Table& item_table) {
    const Register reg = load_register();
    const std::size_t pcode = item_table.field("pcode"), title = item_table.field("title"),
                      fname = item_table.field("fname"), lname = item_table.field("lname");
    split_names(item_table, [pcode](const Table& t, RowId r) { return without_code(t, r, pcode); });
    std::size_t left = 0;
    for (RowId r : item_table.rows()) {
        if (!without_code(item_table, r, pcode)) continue;
        auto it = reg.by_name.find(name_key(item_table.text_view(r, title),
                                            item_table.text_view(r, fname),
                                            item_table.text_view(r, lname)));
        if (it != reg.by_name.end() && !it->second.empty())
            item_table.set_text(r, pcode, it->second);
        else
            ++left;
    }
    return left;
}

stdfs::path write_unmatched(const Table& tmpfox, std::string_view code, std::string_view yymm) {
    store::ensure_month_folder(yymm, {store::MonthPart::Temp});
    const stdfs::path file = paths::child(store::month_folder(yymm, store::MonthPart::Temp),
                                          "T" + std::string(yymm) + std::string(code) + ".xls");
    const std::size_t pcode = tmpfox.field("pcode"), name = tmpfox.field("name"),
                      money = tmpfox.field("money");
    std::vector<RowId> rows;
    for (RowId r : tmpfox.rows())
        if (without_code(tmpfox, r, pcode)) rows.push_back(r);
    if (rows.size() > sheet::max_row)
        throw Error(ErrorKind::Invalid,
                    "แถวที่ไม่พบรหัสมี " + std::to_string(rows.size()) +
                        " แถว เกินกว่าที่แฟ้ม Excel จะเก็บได้ จึงไม่ได้เขียนแฟ้ม " + file.string(),
                    file);
    sheet::XlsWriter w(code);
    const char* headers[] = {"PCODE", "NAME", "MONEY"};
    for (std::uint32_t c = 0; c < 3; ++c) w.set_text(0, c, headers[c]);
    std::uint32_t out = 1;
    for (RowId r : rows) {
        w.set_text(out, 0, tmpfox.text_view(r, pcode));
        w.set_text(out, 1, tmpfox.text_view(r, name));
        w.set_scaled(out, 2, tmpfox.money(r, money), 2);
        ++out;
    }
    w.save(file);
    return file;
}

void delete_working_tables() {
    for (const stdfs::path& p : {tmpexcel_file(), tmpfox_file()}) {
        if (Table::is_open(p)) Table::open(p).close();
        remove_if_exists(p);
    }
}

void add_item_person(Table& item, std::string_view pcode, std::string_view name) {
    store::FileScope scope;
    scope.keep_table(item.path());
    try {
        RowId r = item.append_blank();
        item.set_text(r, item.field("pcode"), pcode);
        item.set_text(r, item.field("name"), name);
        item.set_money(r, item.field("money"), 0);
        item.set_money(r, item.field("mon_full"), 0);
        item.set_text(r, item.field("tmp"), "");
        ledger::renumber_seq_id(item);
        registers::bsettitle2(item);
        item.save();
        scope.commit();
    } catch (...) {
        if (item.valid() && item.has_pending()) item.revert();
        throw;
    }
}

}  // namespace kelvara::sheetimport
