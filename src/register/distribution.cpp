#include "register/distribution.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "safety/audit.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/appender.h"
#include "table/field_reader.h"

namespace kelvara::registers {

namespace {

namespace stdfs = std::filesystem;
using table::Field;
using table::FieldReader;
using table::Layout;
using table::OpenMode;
using table::RowId;
using table::Table;

constexpr std::array<const char*, 11> kItemColumns = {"d01", "d02", "d03", "d04", "d05", "d06",
                                                      "d07", "p01", "p02", "p03", "p04"};

// The fields of the error and sum workbooks, in this order.
const std::vector<std::string>& listing_fields() {
    static const std::vector<std::string> fields = {
        "person_id", "name", "bcode", "bankid", "d01", "d02", "d03", "d04",    "d05",
        "d06",       "d07",  "debit", "p01",    "p02", "p03", "p04", "credit", "balance"};
    return fields;
}

constexpr std::string_view kDone = "เรียบร้อยแล้ว";

std::string exported_message(const stdfs::path& where) {
    return std::string("ส่งออกข้อมูลไว้ที่") + "  " + where.string() + " " + std::string(kDone);
}

// One column of a workbook: the header text and the TmpFox field it takes its value from.
struct Column {
    std::string header;
    std::size_t field;
};

// Writes a one-sheet workbook: a first row of the headers, then one row per entry of `rows`. Text
// fields become text cells (blanks trimmed on the right), numbers amounts with the field's
// decimals. The sheet is named after the file.
stdfs::path write_listing(const stdfs::path& xls, std::string_view sheet_utf8, const Table& t,
                          const std::vector<Column>& columns, const std::vector<RowId>& rows) {
    sheet::Workbook w(cp874::tis(sheet_utf8));
    for (std::size_t c = 0; c < columns.size(); ++c)
        w.set_text(0, static_cast<std::uint32_t>(c), columns[c].header);
    std::uint32_t out = 1;
    for (RowId r : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Field& f = t.layout()[columns[c].field];
            const auto col = static_cast<std::uint32_t>(c);
            if (f.type == 'N' || f.type == 'F')
                w.set_scaled(out, col, t.scaled(r, columns[c].field, f.decimals), f.decimals);
            else
                w.set_text(out, col, t.text(r, columns[c].field));
        }
        ++out;
    }
    return w.save(xls);
}

std::vector<Column> listing_columns(const Table& tmpfox) {
    std::vector<Column> cols;
    for (const std::string& f : listing_fields()) cols.push_back({f, tmpfox.field(f)});
    return cols;
}

std::string stem_of(std::string_view file_name) {
    return std::string(file_name.substr(0, file_name.rfind('.')));
}

// The TmpFox fields the import and the export read, by index.
struct FoxFields {
    std::size_t pcode, tmp, name, debit, credit, balance, btype, bcode, bankid, title, fname, lname,
        seq_id, money, person_id;
    std::array<std::size_t, 11> item;

    explicit FoxFields(const Table& t) {
        // Every field of the layout must be there, so that nothing is half done for want of one.
        for (const Field& f : store::tmpfox_layout())
            if (!t.has_field(f.name))
                throw Error(
                    ErrorKind::Layout,
                    "ตารางข้อมูลนำเข้า TmpFox ไม่มีเขตข้อมูล " + f.name + " โปรดรับข้อมูลและตรวจสอบรหัสใหม่",
                    t.path());
        pcode = t.field("pcode");
        tmp = t.field("tmp");
        name = t.field("name");
        debit = t.field("debit");
        credit = t.field("credit");
        balance = t.field("balance");
        btype = t.field("btype");
        bcode = t.field("bcode");
        bankid = t.field("bankid");
        title = t.field("title");
        fname = t.field("fname");
        lname = t.field("lname");
        seq_id = t.field("seq_id");
        money = t.field("money");
        person_id = t.field("person_id");
        for (std::size_t k = 0; k < kItemColumns.size(); ++k) item[k] = t.field(kItemColumns[k]);
    }
};

bool is_incomplete(const Table& t, const FoxFields& f, RowId r) {
    return t.money(r, f.balance) != t.money(r, f.debit) - t.money(r, f.credit);
}

std::vector<RowId> incomplete_rows(const Table& t, const FoxFields& f) {
    return t.filter([&f](const Table& tt, RowId r) { return is_incomplete(tt, f, r); });
}

// One field of a target row that receives a TmpFox field: numbers exactly at the target's
// decimals, text cut to the target's width. Told once per table, not once per row.
struct FieldCopy {
    std::size_t to, from;
    bool number;   // both are numbers; else neither is
    int decimals;  // the target's
};

std::optional<std::size_t> field_of(const Layout& layout, std::string_view name) {
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (text::iequals(layout[i].name, name)) return i;
    return std::nullopt;
}

bool is_number(const Field& f) { return f.type == 'N' || f.type == 'F'; }

// Where a field of a target of layout `target` receives a TmpFox field: the names given that both
// have, of the same kind (a number and a text of the same name are left alone).
std::vector<FieldCopy> matching(const Layout& target, const Table& fox,
                                std::initializer_list<const char*> names) {
    std::vector<FieldCopy> out;
    for (const char* n : names) {
        auto to = field_of(target, n);
        auto from = fox.find_field(n);
        if (!to || !from) continue;
        const Field& tf = target[*to];
        const Field& sf = fox.layout()[*from];
        const bool tnum = tf.type == 'N' || tf.type == 'F';
        const bool snum = sf.type == 'N' || sf.type == 'F';
        if (tnum == snum) out.push_back({*to, *from, tnum, tnum ? tf.decimals : 0});
    }
    return out;
}

// Copies the matched fields of TmpFox rows into target rows (ErrorKind::TooWide when a number
// does not fit), reading TmpFox through a FieldReader per field: TmpFox must not change while the
// copier is in use.
class RowCopier {
  public:
    RowCopier(const Layout& target, const Table& fox, std::initializer_list<const char*> names)
        : fields_(matching(target, fox, names)) {
        from_.reserve(fields_.size());
        for (const FieldCopy& c : fields_) from_.push_back(fox.reader(c.from));
    }

    void copy(Table& target, RowId to, RowId from) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const FieldCopy& c = fields_[i];
            if (c.number)
                target.set_scaled(to, c.to, from_[i].scaled(from, c.decimals), c.decimals);
            else
                target.set_text(to, c.to, from_[i].text(from));  // fox is not the target
        }
    }

    // The same into the row an appender is filling.
    void copy(table::TableAppender& target, RowId from) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const FieldCopy& c = fields_[i];
            if (c.number)
                target.set_scaled(c.to, from_[i].scaled(from, c.decimals), c.decimals);
            else
                target.set_text(c.to, from_[i].text(from));
        }
    }

  private:
    std::vector<FieldCopy> fields_;
    std::vector<FieldReader> from_;
};

std::string five_digits(std::size_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 5) s.insert(0, 5 - s.size(), '0');
    return s;
}

std::string failure_message(const Error& e) {
    return "นำข้อมูลเข้าสู่ระบบไม่สำเร็จ ข้อมูลในระบบยังคงเป็นเหมือนก่อนนำเข้า: " + e.message();
}

}  // namespace

const std::vector<RegisterItem>& register_items() {
    static const std::vector<RegisterItem> items = {
        {"D01", "บำนาญ", "D", "D01บำนาญ.xls"},
        {"D02", "บำนาญพิเศษ", "D", "D02บำนาญพิเศษ.xls"},
        {"D03", "สปช.25%", "D", "D03สปช25เปอร์เซ็น.xls"},
        {"D04", "บทช.", "D", "D04บทช.xls"},
        {"D05", "ชคบ.", "D", "D05ชคบ.xls"},
        {"D06", "ชรบ.", "D", "D06ชรบ.xls"},
        {"D07", "ตกเบิก", "D", "D07ตกเบิก.xls"},
        {"P01", "ภาษี", "P", "P01ภาษี.xls"},
        {"P02", "เบิกหักฯ", "P", "P02เบิกหักฯ.xls"},
        {"P03", "หนี้", "P", "P03หนี้.xls"},
        {"P04", "บำเหน็จค้ำประกัน", "P", "P04บำเหน็จค้ำประกัน.xls"},
    };
    return items;
}

namespace {

// What the import reads of TmpFox before it changes anything.
struct ImportInput {
    std::optional<FoxFields> fields;
    std::vector<RowId> rows;
    std::vector<RowId> incomplete;
    stdfs::path error_xls;
};

// The refusals that come before anything is read: the message, or "" to go on.
std::string refusal(const Table& tmpfox, std::string_view xztype, std::string_view xmonth) {
    if (xztype != "1" && xztype != "2") return "โปรดเลือกประเภท บำนาญ หรือ บำเหน็จ ก่อนนำเข้าสู่ระบบ";
    if (!store::is_month(xmonth)) return "เดือนที่ทำงานไม่ถูกต้อง โปรดกำหนดเดือนที่ทำงานก่อนนำเข้าสู่ระบบ";
    if (!tmpfox.valid()) return "ยังไม่ได้รับข้อมูลนำเข้า โปรดรับข้อมูลก่อนนำเข้าสู่ระบบ";
    return {};
}

// Reads TmpFox's fields, rows and incomplete records; "" in `why` to go on, else the refusal.
ImportInput read_input(Table& tmpfox, std::string_view xmonth, std::string& why) {
    ImportInput in;
    try {
        in.fields.emplace(tmpfox);
        in.rows = tmpfox.rows();
        const FieldReader pcode = tmpfox.reader(in.fields->pcode);
        std::size_t persons = 0;
        for (RowId r : in.rows)
            if (!pcode.text(r).empty()) ++persons;
        if (persons == 0) {
            // Going on would empty the ledger (with the replace box) and every item table.
            why = "ไม่พบรายชื่อผู้รับเงินในข้อมูลนำเข้า จึงไม่ได้นำเข้าสู่ระบบ ข้อมูลในระบบไม่มีการเปลี่ยนแปลง";
            return in;
        }
        in.incomplete = incomplete_rows(tmpfox, *in.fields);
        in.error_xls =
            paths::child(store::month_folder(xmonth, store::MonthPart::Convert), kErrorWorkbook);
        // The caller's own pending changes (the rows of a check that left TmpFox to the import)
        // are part of the state the import starts from; they are written with its marks, in the
        // import's one write of TmpFox.
    } catch (const Error& e) {
        why = "นำข้อมูลเข้าสู่ระบบไม่ได้: " + e.message();
    }
    return in;
}

stdfs::path ledger_backup() { return paths::child(store::data_folder(), "BSala.bak"); }

// Every table and file the import writes, kept by the scope (tables locked before they are read).
void keep_import_files(store::FileScope& scope, const stdfs::path& fox_path,
                       const stdfs::path& done_with, const stdfs::path& error_xls) {
    std::vector<stdfs::path> tables = {store::table_file("BDesc"), store::table_file("BSala"),
                                       store::table_file("SalaCode")};
    if (!fox_path.empty()) tables.push_back(fox_path);
    for (const RegisterItem& item : register_items())
        tables.push_back(store::table_file(item.dcode));
    if (!done_with.empty()) tables.push_back(done_with);
    std::vector<stdfs::path> files = {ledger_backup()};
    for (const stdfs::path& p : sheet::workbook_names(error_xls)) files.push_back(p);
    scope.keep_tables(tables, files);
}

// The ledger gets the register's item columns, and m01, which the item maintenance screen's
// layout drops and the ledger pass writes. A ledger that the register replaces is emptied first,
// in memory, so that a layout change writes no rows and the ledger pass's save is the one write of
// its rows (and, where the layout is already whole, the one write of the ledger).
void widen_ledger(Table& bsala, bool replace) {
    if (replace) bsala.clear_rows();
    Layout layout = bsala.layout();
    const std::size_t before = layout.size();
    for (const char* c : kItemColumns)
        if (!bsala.has_field(c)) layout.push_back(Field::N(c, 12, 2));
    if (!bsala.has_field("m01")) layout.push_back(Field::C("m01", 1));
    if (layout.size() != before) bsala.restructure(layout);
}

// The register items the catalogue lacks, appended behind what it holds.
void add_register_items() {
    Table bdesc = store::open_table("BDesc", OpenMode::Exclusive);
    const std::size_t dcode = bdesc.field("dcode");
    const std::size_t ddesc = bdesc.field("ddesc");
    const std::size_t side = bdesc.field("tmp");
    std::unordered_set<std::string> present;
    for (RowId r : bdesc.rows()) present.insert(bdesc.text(r, dcode));
    for (const RegisterItem& item : register_items()) {
        if (present.count(std::string(item.dcode))) continue;
        RowId r = bdesc.append_blank();
        bdesc.set_text(r, dcode, item.dcode);
        bdesc.set_text(r, ddesc, cp874::tis(item.ddesc));
        bdesc.set_text(r, side, item.side);
    }
    if (bdesc.has_pending()) bdesc.save();
    bdesc.close();
}

// Person register pass: the persons SalaCode lacks appended to it. A code seen earlier in this
// register (`repeated`, by row) counts as registered, so that a person listed twice is registered
// once. TmpFox's marks are left to the ledger pass, which sets every row's mark again. Returns the
// persons added.
std::size_t register_persons(const Table& tmpfox, const FoxFields& f,
                             const std::vector<RowId>& rows, const std::vector<char>& repeated) {
    Table salacode = store::open_table("SalaCode", OpenMode::Exclusive);
    const std::size_t spcode = salacode.field("pcode");
    std::unordered_set<std::string_view> known;
    known.reserve(salacode.all_row_count());
    // The codes are views of SalaCode's rows as they were read (its appends may move them, so
    // they are copied out first).
    std::vector<std::string> registered;
    registered.reserve(salacode.all_row_count());
    for (RowId r : salacode.rows()) registered.push_back(salacode.text(r, spcode));
    for (const std::string& code : registered) known.insert(code);
    const RowCopier copy(salacode.layout(), tmpfox,
                         {"pcode", "title", "fname", "lname", "name", "person_id"});
    const std::size_t stmp = salacode.field("tmp");
    const FieldReader pcode = tmpfox.reader(f.pcode);
    std::size_t added = 0;
    salacode.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowId r = rows[i];
        if (repeated[i] || known.count(pcode.text(r))) continue;
        RowId to = salacode.append_blank();
        copy.copy(salacode, to, r);
        salacode.set_text(to, stmp, "2");
        ++added;
    }
    if (salacode.has_pending()) salacode.save();
    salacode.close();
    return added;
}

// What a row appended to the ledger takes from its TmpFox row.
RowCopier ledger_copier(const Layout& ledger, const Table& tmpfox) {
    return RowCopier(ledger, tmpfox,
                     {"pcode", "name",  "debit",  "credit", "balance", "d01",   "d02",   "d03",
                      "d04",   "d05",   "d06",    "d07",    "p01",     "p02",   "p03",   "p04",
                      "btype", "bcode", "bankid", "title",  "fname",   "lname", "seq_id"});
}

// For each row of `rows`, whether its person code came earlier in the register.
std::vector<char> repeated_codes(const Table& tmpfox, const FoxFields& f,
                                 const std::vector<RowId>& rows) {
    const FieldReader pcode = tmpfox.reader(f.pcode);
    std::unordered_set<std::string_view> seen;  // views into TmpFox, which does not change here
    seen.reserve(rows.size());
    std::vector<char> repeated(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        repeated[i] = !seen.insert(pcode.text(rows[i])).second;
    return repeated;
}

// Whether the ledger that the register replaces holds, once written, exactly the item amounts
// LedgerAmounts::of(tmpfox) reads: every code once in the register, codes and amounts carried
// without a cut or a rounding, and no item column in TmpFox but the register's (the ledger's
// other item columns are blank, which the audit reads as no amount).
bool ledger_amounts_are_tmpfox(const Layout& ledger, const Table& tmpfox,
                               const std::vector<char>& repeated) {
    if (std::find(repeated.begin(), repeated.end(), 1) != repeated.end()) return false;
    const auto code = field_of(ledger, "pcode");
    const Field& fox_code = tmpfox.layout()[tmpfox.field("pcode")];
    if (!code || ledger[*code].type != 'C' || ledger[*code].width < fox_code.width) return false;
    for (const char* c : kItemColumns) {
        const auto at = field_of(ledger, c);
        if (!at || !is_number(ledger[*at]) || ledger[*at].decimals < 2) return false;
    }
    for (const Field& field : tmpfox.layout()) {
        if (!is_number(field) || !store::is_item_code(field.name)) continue;
        if (std::none_of(kItemColumns.begin(), kItemColumns.end(),
                         [&](const char* c) { return text::iequals(c, field.name); }))
            return false;
    }
    return true;
}

// Ledger pass when the register replaces the ledger: the ledger written anew straight from TmpFox
// (Append::Anew), never held in memory, one row per person in register order with its tmp "2" and
// m01 `kind`; TmpFox.tmp "1" for a row whose code came earlier, "2" otherwise. The same ledger and
// marks as post_to_ledger() of an emptied ledger. `ledger` is the layout of the BSala file, which
// must not be open. Returns the rows added.
std::size_t write_new_ledger(const Layout& ledger, Table& tmpfox, const FoxFields& f,
                             const std::vector<RowId>& rows, const std::vector<char>& repeated,
                             const std::string& kind) {
    const std::size_t added =
        static_cast<std::size_t>(std::count(repeated.begin(), repeated.end(), 0));
    {
        table::TableAppender out(store::table_file("BSala"), added, table::Append::Anew);
        const RowCopier copy = ledger_copier(ledger, tmpfox);
        const std::size_t lm01 = out.field("m01");
        const std::size_t ltmp = out.field("tmp");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (repeated[i]) continue;
            out.add_row();
            copy.copy(out, rows[i]);
            out.set_text(ltmp, "2");
            out.set_text(lm01, kind);
        }
        out.finish();
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        tmpfox.set_text(rows[i], f.tmp, repeated[i] ? "1" : "2");
    return added;
}

// Ledger pass: TmpFox.tmp "1" and m01 = `kind` for a person the ledger holds, "2" and the
// register's row appended otherwise; then `kind` in every blank m01. Returns the rows added.
std::size_t post_to_ledger(Table& bsala, Table& tmpfox, const FoxFields& f,
                           const std::vector<RowId>& rows, const std::string& kind) {
    const std::size_t lpcode = bsala.field("pcode");
    const std::size_t lm01 = bsala.field("m01");
    const std::size_t ltmp = bsala.field("tmp");
    std::unordered_map<std::string, RowId> ledger_rows;
    ledger_rows.reserve(bsala.all_row_count() + rows.size());
    for (RowId r : bsala.rows()) ledger_rows.emplace(bsala.text(r, lpcode), r);
    bsala.reserve(rows.size());
    // TmpFox is only read here, through readers; its marks are written after the ledger pass.
    const RowCopier copy = ledger_copier(bsala.layout(), tmpfox);
    const FieldReader pcode = tmpfox.reader(f.pcode);
    std::vector<char> found(rows.size(), 0);
    std::size_t added = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowId r = rows[i];
        auto [at, is_new] = ledger_rows.emplace(std::string(pcode.text(r)), RowId{});
        if (!is_new) {
            found[i] = 1;
            bsala.set_text(at->second, lm01, kind);
            continue;
        }
        RowId to = bsala.append_blank();
        at->second = to;
        copy.copy(bsala, to, r);
        bsala.set_text(to, ltmp, "2");
        ++added;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        tmpfox.set_text(rows[i], f.tmp, found[i] ? "1" : "2");
    for (RowId r : bsala.rows())
        if (bsala.text_view(r, lm01).empty()) bsala.set_text(r, lm01, kind);
    if (bsala.has_pending()) bsala.save();
    return added;
}

// The item tables, refilled from the register in its order.
void refill_item_tables(const Table& tmpfox, const FoxFields& f, const std::vector<RowId>& rows) {
    // The rows each item pays, in register order, found in one pass over TmpFox: a pass per item
    // would bring every row of the register into the cache once for each of them.
    const std::size_t items = register_items().size();
    std::vector<FieldReader> amounts;
    for (std::size_t k = 0; k < items; ++k) amounts.push_back(tmpfox.reader(f.item[k]));
    std::vector<std::vector<RowId>> paid(items);
    for (RowId r : rows)
        for (std::size_t k = 0; k < items; ++k)
            if (amounts[k].money(r) > 0) paid[k].push_back(r);

    for (std::size_t k = 0; k < items; ++k) {
        const std::string_view code = register_items()[k].dcode;
        Table item = store::table_exists(code)
                         ? store::open_table(code, OpenMode::Exclusive)
                         : store::create_table(code, store::item_table_layout());
        item.clear_rows();  // refilled below: its save is the one write
        const RowCopier copy(item.layout(), tmpfox,
                             {"pcode", "name", "tmp", "title", "fname", "lname"});
        const std::size_t money = item.field("money");
        const std::size_t mon_full = item.field("mon_full");
        const std::size_t seq_id = item.field("seq_id");
        const int dec_money = item.layout()[money].decimals;
        const int dec_full = item.layout()[mon_full].decimals;
        item.reserve(paid[k].size());
        std::size_t n = 0;
        for (RowId r : paid[k]) {
            RowId to = item.append_blank();
            copy.copy(item, to, r);
            item.set_scaled(to, money, amounts[k].scaled(r, dec_money), dec_money);
            item.set_scaled(to, mon_full, amounts[k].scaled(r, dec_full), dec_full);
            item.set_text(to, seq_id, five_digits(++n));
        }
        if (item.has_pending()) item.save();
        item.close();
    }
}

}  // namespace

ImportResult import_register(Table& tmpfox, std::string_view xztype, bool replace,
                             std::string_view xmonth, const stdfs::path& done_with,
                             bool write_tmpfox) {
    ImportResult result;
    result.message = refusal(tmpfox, xztype, xmonth);
    if (!result.message.empty()) return result;

    const stdfs::path fox_path = tmpfox.path();
    const OpenMode fox_mode = tmpfox.mode();
    const std::string kind(xztype);
    const ImportInput in = read_input(tmpfox, xmonth, result.message);
    if (!result.message.empty()) return result;
    const FoxFields& f = *in.fields;
    result.persons = in.rows.size();
    result.incomplete = in.incomplete.size();

    store::FileScope scope;
    scope.name("นำเข้าทะเบียนจ่าย");
    try {
        keep_import_files(scope, write_tmpfox ? fox_path : stdfs::path(), done_with, in.error_xls);
        Table bsala = store::open_table("BSala", OpenMode::Exclusive);
        using safety::audit::LedgerAmounts;
        // Both sets of amounts go once the audit has them: neither is held through the item pass.
        std::optional<LedgerAmounts> amounts_before = LedgerAmounts::of(bsala);
        widen_ledger(bsala, replace);
        if (stdfs::exists(ledger_backup())) fs::current().remove(ledger_backup());
        add_register_items();
        const std::vector<char> repeated = repeated_codes(tmpfox, f, in.rows);
        result.added_to_register = register_persons(tmpfox, f, in.rows, repeated);
        std::optional<LedgerAmounts> amounts_after;
        if (replace && ledger_amounts_are_tmpfox(bsala.layout(), tmpfox, repeated)) {
            // The ledger is written from TmpFox without being held beside it: what the audit
            // reads of the new ledger is what it reads of TmpFox.
            const Layout layout = bsala.layout();
            bsala.close();  // emptied in memory only, or saved restructured
            result.added_to_ledger = write_new_ledger(layout, tmpfox, f, in.rows, repeated, kind);
            amounts_after = LedgerAmounts::of(tmpfox);
        } else {
            result.added_to_ledger = post_to_ledger(bsala, tmpfox, f, in.rows, kind);
            amounts_after = LedgerAmounts::of(bsala);
            bsala.close();
        }
        LedgerAmounts::append_changes(scope, *amounts_before, *amounts_after, "นำเข้าทะเบียนจ่าย");
        amounts_before.reset();
        amounts_after.reset();
        refill_item_tables(tmpfox, f, in.rows);

        // TmpFox keeps the ledger pass marks, and money the last item's amounts.
        for (RowId r : in.rows) tmpfox.set_money(r, f.money, tmpfox.money(r, f.item.back()));
        if (write_tmpfox) tmpfox.save();

        if (!in.incomplete.empty()) {
            store::ensure_month_folder(xmonth, {store::MonthPart::Convert});
            result.error_workbook = write_listing(in.error_xls, stem_of(kErrorWorkbook), tmpfox,
                                                  listing_columns(tmpfox), in.incomplete);
        }
        if (!done_with.empty()) fs::current().remove(done_with);
        scope.commit();
    } catch (const Error& e) {
        scope.rollback();  // closes every table of the process
        try {
            if (write_tmpfox) tmpfox = Table::open(fox_path, fox_mode);
        } catch (const Error&) {
            // The import's own error is the one to report.
        }
        result = ImportResult{};
        result.message = failure_message(e);
        return result;
    }

    result.ok = true;
    result.message = in.incomplete.empty() ? std::string("นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว")
                                           : exported_message(result.error_workbook);
    return result;
}

ExportResult export_register(Table& tmpfox, std::string_view xmonth) {
    ExportResult result;
    if (!store::is_month(xmonth)) {
        result.message = "เดือนที่ทำงานไม่ถูกต้อง โปรดกำหนดเดือนที่ทำงานก่อนส่งออกข้อมูล";
        return result;
    }
    if (!tmpfox.valid()) {
        result.message = "ยังไม่ได้รับข้อมูลนำเข้า โปรดรับข้อมูลก่อนส่งออกข้อมูล";
        return result;
    }
    store::FileScope scope;
    try {
        const FoxFields f(tmpfox);
        const std::vector<RowId> rows = tmpfox.rows();
        store::ensure_month_folder(xmonth, {store::MonthPart::Convert});
        result.folder = store::month_folder(xmonth, store::MonthPart::Convert);
        // The workbooks of one export go out together or not at all.
        std::vector<stdfs::path> workbooks;
        for (const RegisterItem& item : register_items())
            workbooks.push_back(paths::child(result.folder, item.workbook));
        workbooks.push_back(paths::child(result.folder, kSumWorkbook));
        workbooks.push_back(paths::child(result.folder, kErrorWorkbook));
        scope.keep(workbooks);

        for (std::size_t k = 0; k < register_items().size(); ++k) {
            const RegisterItem& item = register_items()[k];
            const std::size_t amount = f.item[k];
            std::int64_t total = 0;
            std::vector<RowId> paid;
            for (RowId r : rows) {
                const std::int64_t v = tmpfox.money(r, amount);
                total += v;
                if (v > 0) paid.push_back(r);
            }
            if (total <= 0) continue;
            const stdfs::path xls = paths::child(result.folder, item.workbook);
            result.written.push_back(
                write_listing(xls, stem_of(item.workbook), tmpfox,
                              {{"pcode", f.pcode}, {"name", f.name}, {"money", amount}}, paid));
        }

        const std::vector<Column> columns = listing_columns(tmpfox);
        const stdfs::path sum = paths::child(result.folder, kSumWorkbook);
        result.written.push_back(write_listing(sum, stem_of(kSumWorkbook), tmpfox, columns, rows));

        const std::vector<RowId> incomplete = incomplete_rows(tmpfox, f);
        if (!incomplete.empty()) {
            const stdfs::path err = paths::child(result.folder, kErrorWorkbook);
            result.written.push_back(
                write_listing(err, stem_of(kErrorWorkbook), tmpfox, columns, incomplete));
        }
        scope.commit();
    } catch (const Error& e) {
        try {
            scope.rollback();
        } catch (const Error& unfinished) {
            result.ok = false;
            result.message = "ส่งออกข้อมูลไม่สำเร็จ: " + e.message() + " " + unfinished.message();
            return result;
        }
        result.written.clear();
        result.ok = false;
        result.message = "ส่งออกข้อมูลไม่สำเร็จ: " + e.message();
        return result;
    }
    result.ok = true;
    result.message = exported_message(result.folder);
    return result;
}

}  // namespace kelvara::registers
