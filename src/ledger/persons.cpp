#include "ledger/persons.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "safety/audit.h"
#include "sheet/workbook.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/store.h"
#include "table/field_reader.h"

namespace kelvara::ledger {

namespace {

using money::Satang;
using table::OpenMode;
using table::RowId;
using table::Table;

// Codes and names typed by a person or read from a field's raw bytes (see text.h).
constexpr auto trimmed = text::trim_blanks_tabs_nuls;

std::string shown(std::string_view cp874) { return cp874::to_utf8(cp874); }

// The item codes of the catalogue, in stored order (ZAB and anything else that is no item code
// left out).
std::vector<std::string> catalogue_items() {
    std::vector<std::string> out;
    Table bdesc = store::open_table("BDesc", OpenMode::Shared);
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows()) {
        std::string code = text::trim(bdesc.text(r, dcode));
        if (store::is_item_code(code)) out.push_back(std::move(code));
    }
    return out;
}

}  // namespace

const char* person_field_name(PersonField field) {
    switch (field) {
        case PersonField::Code:
            return "pcode";
        case PersonField::GivenName:
            return "fname";
        case PersonField::Surname:
            return "lname";
    }
    return "pcode";
}

std::vector<RowId> find_persons(const Table& t, PersonField field, std::string_view text,
                                Match match) {
    const std::size_t f = t.field(person_field_name(field));
    const std::string wanted(text);
    if (wanted.empty()) return t.rows();
    const table::FieldReader values = t.reader(f);
    return t.filter([&](const Table&, RowId r) {
        std::string_view v = trimmed(values.text(r));
        return match == Match::BeginsWith ? v.substr(0, wanted.size()) == wanted
                                          : v.find(wanted) != std::string_view::npos;
    });
}

std::optional<RowId> find_person(const Table& t, std::string_view pcode) {
    const std::string_view wanted = trimmed(pcode);
    if (wanted.empty()) return std::nullopt;
    const table::FieldReader codes = t.reader(t.field("pcode"));
    return t.locate([&](const Table&, RowId r) { return trimmed(codes.text(r)) == wanted; });
}

std::string display_name(std::string_view title_text, std::string_view fname,
                         std::string_view lname, std::size_t width) {
    std::string out = std::string(trimmed(title_text)) + std::string(trimmed(fname)) + "  " +
                      std::string(trimmed(lname));
    if (out.size() > width) out.resize(width);
    return out;
}

std::string seq_text(std::size_t position) {
    std::string digits = std::to_string(position % 100000);
    return std::string(5 - digits.size(), '0') + digits;
}

void renumber_seq_id(Table& t) {
    const std::size_t seq = t.field("seq_id");
    // Read first, then changed: a reader is valid only until the table changes.
    std::vector<std::pair<RowId, std::string>> due;
    {
        const table::FieldReader current = t.reader(seq);
        std::size_t position = 0;
        for (RowId r : t.rows()) {
            std::string want = seq_text(++position);
            if (current.text(r) != want) due.emplace_back(r, std::move(want));
        }
    }
    for (const auto& [r, want] : due) t.set_text(r, seq, want);
}

bool amount_fits(const Table& t, std::size_t f, Satang value) {
    const table::Field& field = t.layout()[f];
    if (field.type != 'N' && field.type != 'F') return false;
    // The engine writes an optional minus, the whole digits (at least one), a point and the
    // field's decimals; amounts have two decimals, so fewer decimals would round them.
    if (field.decimals != 2) return false;
    std::uint64_t mag =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int digits = 0;
    for (std::uint64_t m = mag; m > 0; m /= 10) ++digits;
    const int whole = std::max(1, digits - 2);
    const int length = (value < 0 ? 1 : 0) + whole + 3;
    return length <= field.width;
}

bool is_national_id(std::string_view code) {
    if (code.size() != 13) return false;
    int sum = 0;
    for (std::size_t i = 0; i < 13; ++i) {
        if (code[i] < '0' || code[i] > '9') return false;
        if (i < 12) sum += (code[i] - '0') * static_cast<int>(13 - i);
    }
    return (11 - sum % 11) % 10 == code[12] - '0';
}

std::size_t remove_person(Table& ledger, std::string_view pcode) {
    const std::string code(trimmed(pcode));
    if (code.empty()) throw Error(ErrorKind::Invalid, "ไม่ได้ระบุเลขประจำตัวประชาชนของบุคคลที่จะลบ");
    const std::vector<std::string> items = catalogue_items();

    store::FileScope scope;
    scope.name("ลบบุคคล " + code);
    std::size_t removed = 0;
    try {
        scope.keep_table(ledger.path());
        for (const std::string& item : items)
            if (store::table_exists(item)) scope.keep_table(store::table_file(item));

        const char* operation = "ลบบุคคล";
        std::vector<safety::audit::Change> records;
        if (std::optional<RowId> r = find_person(ledger, code); r && ledger.has_field("name"))
            records.push_back({operation, "BSala", code, "",
                               cp874::to_utf8(text::trim(ledger.text(*r, "name"))), ""});
        else
            records.push_back({operation, "BSala", code, "", code, ""});
        while (std::optional<RowId> r = find_person(ledger, code)) ledger.delete_row(*r);
        if (ledger.has_pending()) ledger.save();

        for (const std::string& item : items) {
            if (!store::table_exists(item)) continue;
            Table t = store::open_table(item, OpenMode::Exclusive);
            const table::FieldReader codes = t.reader(t.field("pcode"));
            std::vector<RowId> mine;
            for (RowId r : t.rows())
                if (trimmed(codes.text(r)) == code) mine.push_back(r);
            if (!mine.empty()) {
                Satang was = 0;
                for (RowId r : mine) was += t.money(r, t.field("money"));
                records.push_back(
                    {operation, item, code, item, safety::audit::amount_text(was), ""});
                for (RowId r : mine) t.delete_row(r);
                t.pack();  // saves the deletion with it
                removed += mine.size();
            }
            t.close();
        }
        safety::audit::append(scope, records);
        scope.commit();
    } catch (...) {
        scope.rollback();
        throw;
    }
    return removed;
}

std::vector<std::string> set_person_amounts(Table& ledger, RowId person, const PersonNames& names,
                                            const std::vector<ItemAmount>& amounts) {
    const std::string pcode(trimmed(ledger.raw(person, ledger.field("pcode"))));
    const table::Layout item_layout = store::item_table_layout();

    // Everything is checked before anything is written.
    struct Change {
        std::string code;
        std::size_t column;
        Satang amount;
        Satang before;
    };
    std::vector<Change> changes;
    for (const ItemAmount& a : amounts) {
        const std::string column_name = store::item_column(a.code);
        std::optional<std::size_t> column = ledger.find_field(column_name);
        if (!column)
            throw Error(ErrorKind::NotFound,
                        "แฟ้มข้อมูลเงินเดือน (BSala) ยังไม่มีช่องของรายการ " + a.code +
                            " กรุณาเปิดหน้าจอแก้ไขเงินเดือนก่อน จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                        ledger.path());
        if (a.amount < 0)
            throw Error(ErrorKind::Invalid,
                        "จำนวนเงินของรายการ " + a.code + " ต้องไม่ติดลบ จึงไม่ได้บันทึกการเปลี่ยนแปลง");
        if (!amount_fits(ledger, *column, a.amount))
            throw Error(ErrorKind::TooWide,
                        "จำนวนเงิน " + money::format(a.amount) + " ของรายการ " + a.code +
                            " เกินกว่าที่ช่องของแฟ้มข้อมูลจะเก็บได้ จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                        ledger.path());
        if (ledger.money(person, *column) == a.amount) continue;
        changes.push_back({a.code, *column, a.amount, ledger.money(person, *column)});
    }
    std::vector<std::string> changed;
    if (changes.empty()) return changed;

    store::FileScope scope;
    scope.name("บันทึกจำนวนเงินของ " + pcode);
    try {
        scope.keep_table(ledger.path());
        for (const Change& c : changes) scope.keep_table(store::table_file(c.code));
        std::vector<safety::audit::Change> records;

        for (const Change& c : changes) {
            Table t = store::table_exists(c.code) ? store::open_table(c.code, OpenMode::Exclusive)
                                                  : store::create_table(c.code, item_layout);
            const std::size_t money_f = t.field("money"), full_f = t.field("mon_full");
            if (!amount_fits(t, money_f, c.amount) || !amount_fits(t, full_f, c.amount))
                throw Error(ErrorKind::TooWide,
                            "จำนวนเงิน " + money::format(c.amount) + " เกินกว่าที่ช่องของตาราง " +
                                shown(t.name()) + " จะเก็บได้ จึงไม่ได้บันทึกการเปลี่ยนแปลง",
                            t.path());
            const table::FieldReader codes = t.reader(t.field("pcode"));
            std::vector<RowId> mine;
            for (RowId r : t.rows())
                if (trimmed(codes.text(r)) == pcode) mine.push_back(r);
            if (!mine.empty()) {
                for (RowId r : mine) t.delete_row(r);
                t.pack();
            }
            if (c.amount != 0) {
                RowId r = t.append_blank();
                t.set_text(r, t.field("pcode"), pcode);
                t.set_text(r, t.field("name"), names.name);
                t.set_money(r, money_f, c.amount);
                t.set_money(r, full_f, c.amount);
                t.set_text(r, t.field("tmp"), "Y");
                t.set_text(r, t.field("title"), names.title);
                t.set_text(r, t.field("fname"), names.fname);
                t.set_text(r, t.field("lname"), names.lname);
                t.set_text(r, t.field("seq_id"), seq_text(t.rows().size()));
                t.save();
            }
            t.close();
            ledger.set_money(person, c.column, c.amount);
            changed.push_back(c.code);
            records.push_back({"บันทึกจำนวนเงินรายบุคคล", "BSala", pcode, c.code,
                               safety::audit::amount_text(c.before),
                               safety::audit::amount_text(c.amount)});
        }
        // The person's totals follow the amounts in the same save.
        {
            Table bdesc = store::open_table("BDesc", OpenMode::Shared);
            recompute_row_totals(ledger, {person}, bdesc);
        }
        ledger.save();
        safety::audit::append(scope, records);
        scope.commit();
    } catch (...) {
        scope.rollback();
        throw;
    }
    return changed;
}

namespace {

// The files a posting of the per-person amount screen changes: the tables, the item's month
// backup and both names of its month workbook.
void keep_posting(store::FileScope& scope, const std::string& code, const std::string& month,
                  const Table& item_table, const Table& ledger, const Table& bdesc) {
    scope.keep_tables({item_table.path(), ledger.path(), bdesc.path(),
                       paths::child(store::month_folder(month, store::MonthPart::BackUp),
                                    code + month + ".dbf")});
    for (const std::filesystem::path& p :
         sheet::workbook_names(paths::child(store::month_folder(month), code + month + ".xls")))
        scope.keep(p);
}

// Posts the item, writes its month files and records the ledger amounts that changed; the
// item's total and month workbook go into `saved`.
void post_and_record(store::FileScope& scope, const std::string& code, const std::string& month,
                     Table& item_table, Table& ledger, Table& bdesc, SavedAmount& saved) {
    const safety::audit::LedgerAmounts before = safety::audit::LedgerAmounts::of(ledger);
    saved.total = post_item(code, item_table, ledger, bdesc).total;
    saved.month_sheet =
        write_item_month_files(code, item_table, month, MonthFilesCaller::PersonAmounts);
    safety::audit::append(
        scope, safety::audit::LedgerAmounts::changes(
                   before, safety::audit::LedgerAmounts::of(ledger), "บันทึกจำนวนเงินรายบุคคล"));
}

}  // namespace

SavedAmount save_item_amount(std::string_view code_in, Table& item_table, RowId row, Satang amount,
                             Table& ledger, Table& bdesc, std::string_view yymm) {
    const std::string code(code_in);
    if (!store::is_month(yymm)) throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");
    const std::size_t money_f = item_table.field("money"), full_f = item_table.field("mon_full");
    if (!amount_fits(item_table, money_f, amount) || !amount_fits(item_table, full_f, amount))
        throw Error(ErrorKind::TooWide,
                    "จำนวนเงิน " + money::format(amount) + " เกินกว่าที่ช่องของรายการจะเก็บได้ จึงไม่ได้บันทึก",
                    item_table.path());
    SavedAmount saved;
    if (item_table.money(row, money_f) == amount) return saved;
    const std::string month(yymm);
    store::FileScope scope;
    scope.name("บันทึกจำนวนเงินรายบุคคล รายการ " + code);
    try {
        keep_posting(scope, code, month, item_table, ledger, bdesc);
        item_table.set_money(row, money_f, amount);
        if (item_table.money(row, full_f) == 0) item_table.set_money(row, full_f, amount);
        item_table.save();
        post_and_record(scope, code, month, item_table, ledger, bdesc, saved);
        scope.commit();
        saved.changed = true;
    } catch (...) {
        if (item_table.valid() && item_table.has_pending()) item_table.revert();
        scope.rollback();  // closes every table
        throw;
    }
    return saved;
}

SavedAmount post_item_amounts(std::string_view code_in, Table& item_table, Table& ledger,
                              Table& bdesc, std::string_view yymm) {
    const std::string code(code_in);
    if (!store::is_month(yymm)) throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");
    const std::string month(yymm);
    SavedAmount saved;
    store::FileScope scope;
    scope.name("บันทึกจำนวนเงินรายบุคคล รายการ " + code);
    try {
        keep_posting(scope, code, month, item_table, ledger, bdesc);
        post_and_record(scope, code, month, item_table, ledger, bdesc, saved);
        scope.commit();
    } catch (...) {
        scope.rollback();  // closes every table
        throw;
    }
    return saved;
}

void renumber_item_table(Table& item_table) {
    renumber_seq_id(item_table);
    if (!item_table.has_pending()) return;
    store::FileScope scope;
    scope.keep_table(item_table.path());
    item_table.save();
    scope.commit();
}

void add_person(std::string_view pcode, const PersonNames& given) {
    const std::string code(pcode);
    const std::string& title = given.title;
    const std::string& fname = given.fname;
    const std::string& lname = given.lname;
    store::FileScope scope;
    scope.name("เพิ่มบุคคล " + code);
    try {
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        Table salacode = store::open_table("SalaCode", OpenMode::Shared);
        const std::string name = display_name(store::dsptitle(title), fname, lname,
                                              ledger.layout()[ledger.field("name")].width);
        scope.keep_table(ledger.path());
        scope.keep_table(salacode.path());
        auto write_names = [&](Table& t, RowId r) {
            t.set_text(r, t.field("title"), title);
            t.set_text(r, t.field("fname"), fname);
            t.set_text(r, t.field("lname"), lname);
            t.set_text(r, t.field("name"), name);
        };
        if (!find_person(ledger, code)) {
            RowId r = ledger.append_blank();
            // Amounts and totals start at 0 rather than blank, as other programs read them.
            for (std::size_t f = 0; f < ledger.layout().size(); ++f)
                if (ledger.layout()[f].type == 'N')
                    ledger.set_scaled(r, f, 0, ledger.layout()[f].decimals);
            ledger.set_text(r, ledger.field("pcode"), code);
            write_names(ledger, r);
            ledger.save();
        }
        std::string before;
        if (std::optional<RowId> r = find_person(salacode, code)) {
            before = cp874::to_utf8(text::trim(salacode.text(*r, salacode.field("name"))));
            write_names(salacode, *r);
        } else {
            RowId n = salacode.append_blank();
            salacode.set_text(n, salacode.field("pcode"), code);
            salacode.set_text(n, salacode.field("person_id"), code);
            write_names(salacode, n);
        }
        salacode.save();
        safety::audit::append(
            scope, {{"เพิ่มบุคคล", "SalaCode", code, "", before, cp874::to_utf8(text::trim(name))}});
        scope.commit();
    } catch (...) {
        scope.rollback();
        throw;
    }
}

namespace {
// The person details an edit can change, for the audit trail.
constexpr std::string_view kAuditedDetails[] = {
    store::fields::bsala::title, store::fields::bsala::fname, store::fields::bsala::lname,
    store::fields::bsala::bankid};
}  // namespace

std::vector<std::string> person_details(const table::Table& ledger, table::RowId row) {
    std::vector<std::string> out;
    for (std::string_view f : kAuditedDetails)
        out.push_back(ledger.has_field(f) ? ledger.text(row, f) : std::string());
    return out;
}

void save_person_details(table::Table& ledger, std::optional<table::RowId> row,
                         const std::vector<std::string>& before) {
    std::vector<safety::audit::Change> records;
    if (row && before.size() == std::size(kAuditedDetails)) {
        const std::string pcode =
            text::trim(ledger.text(*row, ledger.field(store::fields::bsala::pcode)));
        const std::vector<std::string> now = person_details(ledger, *row);
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != before[i])
                records.push_back({"แก้ไขข้อมูลบุคคล (" + std::string(kAuditedDetails[i]) + ")",
                                   "BSala", pcode, "", cp874::to_utf8(before[i]),
                                   cp874::to_utf8(now[i])});
    }
    store::FileScope scope;
    scope.name("แก้ไขข้อมูลบุคคล");
    scope.keep_table(ledger.path());
    ledger.save();  // on failure the edit stays pending
    try {
        safety::audit::append(scope, records);
        scope.commit();
    } catch (...) {
        try {
            scope.rollback();  // the saved edit goes back, and every table is closed
        } catch (...) {
            // The next start finishes the rollback; no table may stay open meanwhile.
            table::Table::close_all();
        }
        throw;
    }
}

void pack_persons(table::Table& ledger) {
    if (ledger.all_row_count() != ledger.rows().size()) ledger.pack();
}

void set_person_detail(table::Table& ledger, table::RowId row, std::string_view field,
                       std::string_view cp874) {
    ledger.set_text(row, field, cp874);
}

void mark_person_deleted(table::Table& ledger, table::RowId row) { ledger.delete_row(row); }

}  // namespace kelvara::ledger
