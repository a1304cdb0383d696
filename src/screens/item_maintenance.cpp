#include "screens/item_maintenance.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/money.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "safety/audit.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::screens {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

namespace {

constexpr const char* kBaht = "บาท";

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

using text::upper;

std::string code_of(const Table& bdesc, RowId row) {
    return upper(trim(bdesc.raw(row, bdesc.field("dcode"))));
}

std::string two_digits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The scratch copy through which the catalogue is put into code order.
stdfs::path sort_scratch() { return store::working_file("BDsort.dbf"); }

// The item tables that a save or the close may create (with the file a seeding builds) or erase:
// those of the catalogue's item codes that have no table yet, `deleted`'s, and with `orphans`
// every item table that no catalogue record names.
std::vector<stdfs::path> item_tables_touched(const Table& bdesc, const std::string& deleted,
                                             bool orphans) {
    std::set<std::string> named;
    for (RowId r : bdesc.rows()) {
        std::string code = code_of(bdesc, r);
        if (store::is_item_code(code)) named.insert(std::move(code));
    }
    std::vector<stdfs::path> out;
    auto add = [&](const std::string& code) {
        out.push_back(store::table_file(code));
        out.push_back(ledger::seed_building_file(code));
    };
    for (const std::string& code : named)
        if (code == deleted || !store::table_exists(code)) add(code);
    if (store::is_item_code(deleted) && !named.count(deleted)) add(deleted);
    if (orphans)
        for (char side : {'D', 'P'})
            for (int n = 1; n <= 99; ++n) {
                const std::string code = side + two_digits(n);
                if (!named.count(code) && code != deleted && store::table_exists(code))
                    out.push_back(store::table_file(code));
            }
    return out;
}

}  // namespace

ItemMaintenance::ItemMaintenance(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

ItemMaintenance::~ItemMaintenance() {
    try {
        close();
    } catch (...) {
        // A destructor has no one to report to; every step of the closing is repeated safely by
        // the next close of this screen or the next opening of the salary editing screen.
    }
}

const std::vector<ItemMaintenance::Choice>& ItemMaintenance::side_list() {
    static const std::vector<Choice> sides = {{"รายรับ", "D"}, {"รายจ่าย", "P"}};
    return sides;
}

void ItemMaintenance::open() {
    if (is_open()) return;
    session_.ena(true);
    try {
        Table::close_all();
        banktype_ = store::open_table("banktype", table::OpenMode::Shared);
        bdesc_ = store::open_table("BDesc", table::OpenMode::Exclusive);
    } catch (...) {
        bdesc_.close();
        banktype_.close();
        session_.ena(false);
        throw;
    }

    banks_.clear();
    for (RowId r : banktype_.rows())
        banks_.push_back({cp874::to_utf8(banktype_.text(r, "bname")),
                          trim(cp874::to_utf8(banktype_.text(r, "bank")))});
    units_.assign(1, Choice{kBaht, kBaht});
    for (RowId r : bdesc_.rows()) {
        std::string code = code_of(bdesc_, r);
        if (!code.empty() && code[0] == 'D')
            units_.push_back({cp874::to_utf8(bdesc_.text(r, "ddesc")), code});
    }

    state_ = State::Browsing;
    side_ = 'P';
    code_before_.clear();
    deleted_code_.clear();
    saved_names_ = safety::audit::item_names(bdesc_);
    list_side(std::nullopt);
}

// --- Lists and the current item ---

std::vector<RowId> ItemMaintenance::side_rows() const {
    std::vector<RowId> out;
    if (!is_open()) return out;
    for (RowId r : bdesc_.rows()) {
        std::string code = code_of(bdesc_, r);
        if (!code.empty() && code[0] == side_) out.push_back(r);
    }
    return out;
}

std::vector<ItemMaintenance::ItemRow> ItemMaintenance::items() const {
    std::vector<ItemRow> out;
    for (RowId r : side_rows())
        out.push_back({code_of(bdesc_, r), cp874::to_utf8(bdesc_.text(r, "ddesc"))});
    return out;
}

std::optional<std::size_t> ItemMaintenance::selected() const {
    if (!current_) return std::nullopt;
    std::vector<RowId> rows = side_rows();
    auto it = std::find(rows.begin(), rows.end(), *current_);
    if (it == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows.begin());
}

std::string ItemMaintenance::selected_code() const {
    return current_ && is_open() ? code_of(bdesc_, *current_) : std::string();
}

void ItemMaintenance::select_row(std::optional<RowId> row) {
    current_ = row;
    old_name_ = row ? cp874::to_utf8(bdesc_.text(*row, "ddesc")) : std::string();
}

void ItemMaintenance::list_side(std::optional<std::string> keep_code) {
    std::vector<RowId> rows = side_rows();
    std::optional<RowId> pick;
    if (keep_code)
        for (RowId r : rows)
            if (code_of(bdesc_, r) == *keep_code) pick = r;
    if (!pick && !rows.empty()) pick = rows.front();
    select_row(pick);
}

std::string ItemMaintenance::field_utf8(const char* field) const {
    if (!current_ || !is_open()) return {};
    return cp874::to_utf8(bdesc_.text(*current_, field));
}

std::string ItemMaintenance::new_name() const { return field_utf8("ddesc"); }

std::string ItemMaintenance::account() const { return field_utf8("bankid"); }

std::optional<std::size_t> ItemMaintenance::bank_index() const {
    std::string bank = trim(field_utf8("bank"));
    for (std::size_t i = 0; i < banks_.size(); ++i)
        if (current_ && banks_[i].value == bank) return i;
    return std::nullopt;
}

std::optional<std::size_t> ItemMaintenance::unit_index() const {
    std::string unit = trim(field_utf8("unit"));
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (current_ && units_[i].value == unit) return i;
    return std::nullopt;
}

std::int64_t ItemMaintenance::rate() const {
    if (!current_ || !is_open()) return 0;
    return bdesc_.scaled(*current_, bdesc_.field("prate"), 2);
}

std::string ItemMaintenance::rate_text() const { return money::format_plain(rate()); }

// --- Enabling ---

bool ItemMaintenance::current_is_fixed() const {
    std::string code = selected_code();
    return code == "D01" || code == "P01";
}

bool ItemMaintenance::new_name_enabled() const {
    return is_open() && current_ && state_ != State::Deleting && !current_is_fixed();
}

bool ItemMaintenance::bank_enabled() const {
    // While a deletion waits there is no current item to give a bank to.
    return is_open() && side_ == 'P' && current_ && state_ != State::Deleting;
}

bool ItemMaintenance::rate_enabled() const { return browsing() && side_ == 'P' && current_; }

bool ItemMaintenance::delete_enabled() const {
    return browsing() && current_ && !current_is_fixed();
}

// --- Choosing ---

bool ItemMaintenance::choose_side(char side) {
    if (!side_list_enabled() || (side != 'D' && side != 'P')) return false;
    side_ = side;
    list_side(std::nullopt);
    return true;
}

bool ItemMaintenance::select(std::size_t index) {
    if (!item_list_enabled()) return false;
    std::vector<RowId> rows = side_rows();
    if (index >= rows.size()) return false;
    select_row(rows[index]);
    return true;
}

bool ItemMaintenance::select_code(std::string_view code) {
    if (!store::is_item_code(code) || !choose_side(code[0])) return false;
    std::vector<ItemRow> list = items();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code) return select(i);
    return false;
}

// --- Editing ---

namespace {

// `text` in CP874 within `width` characters, or std::nullopt with the reason told.
std::optional<std::string> fitting(Dialogs& dialogs, const std::string& text, int width,
                                   const char* caption) {
    std::string out;
    try {
        out = cp874::from_utf8(text);
    } catch (const Error& e) {
        dialogs.notice(e.message());
        return std::nullopt;
    }
    if (out.size() > static_cast<std::size_t>(width)) {
        dialogs.notice(std::string(caption) + "ยาวได้ไม่เกิน " + std::to_string(width) +
                       " ตัวอักษร (ที่พิมพ์มี " + std::to_string(out.size()) + " ตัวอักษร)");
        return std::nullopt;
    }
    return out;
}

}  // namespace

bool ItemMaintenance::set_new_name(const std::string& text) {
    if (!new_name_enabled()) return false;
    std::optional<std::string> v = fitting(dialogs_, text, kNameWidth, "ชื่อรายการใหม่");
    if (!v) return false;
    bdesc_.set_text(*current_, "ddesc", *v);
    return true;
}

bool ItemMaintenance::set_bank(std::size_t index) {
    if (!bank_enabled() || index >= banks_.size()) return false;
    bdesc_.set_text(*current_, "bank", cp874::from_utf8(banks_[index].value));
    return true;
}

bool ItemMaintenance::set_account(const std::string& text) {
    if (!account_enabled()) return false;
    std::optional<std::string> v = fitting(dialogs_, text, kAccountWidth, "เลขที่บัญชี");
    if (!v) return false;
    bdesc_.set_text(*current_, "bankid", *v);
    return true;
}

bool ItemMaintenance::set_rate(std::int64_t hundredths) {
    if (!rate_enabled()) return false;
    if (hundredths < 0 || hundredths > kMaxRate) {
        dialogs_.notice("อัตราหักรายละต้องอยู่ระหว่าง 0.00 ถึง 999.99");
        return false;
    }
    bdesc_.set_scaled(*current_, bdesc_.field("prate"), hundredths, 2);
    return true;
}

bool ItemMaintenance::set_rate_text(const std::string& text) {
    if (!rate_enabled()) return false;
    std::optional<money::Satang> v = trim(text).empty() ? money::Satang{0} : money::parse(text);
    if (!v) {
        dialogs_.notice("อัตราหักรายละต้องเป็นตัวเลข ทศนิยมไม่เกิน 2 ตำแหน่ง");
        return false;
    }
    return set_rate(*v);
}

bool ItemMaintenance::set_unit(std::size_t index) {
    if (!unit_enabled() || index >= units_.size()) return false;
    bdesc_.set_text(*current_, "unit", cp874::from_utf8(units_[index].value));
    return true;
}

// --- Buttons ---

bool ItemMaintenance::add() {
    if (!add_enabled()) return false;
    code_before_ = selected_code();
    state_ = State::Adding;

    std::set<std::string> taken;
    for (RowId r : bdesc_.rows()) taken.insert(code_of(bdesc_, r));
    std::string code;
    for (int n = 1; n <= 99 && code.empty(); ++n) {
        std::string c = side_ + two_digits(n);
        if (!taken.count(c)) code = c;
    }
    if (code.empty()) {
        dialogs_.notice(kItemLimitMessage);
        return true;
    }

    const RowId row = store::append_new_item(bdesc_, code);
    select_row(row);
    return true;
}

bool ItemMaintenance::remove() {
    if (!delete_enabled()) return false;
    code_before_ = selected_code();
    deleted_code_ = code_before_;
    deletion_question_ = deletion_question(*current_);
    bdesc_.delete_row(*current_);
    state_ = State::Deleting;
    select_row(std::nullopt);
    return true;
}

bool ItemMaintenance::save() {
    if (!save_enabled()) return false;
    // The catalogue, the item table a new item gets and, for a deletion, the item's table and
    // its ledger column: all or nothing.
    const bool was_deleting = state_ == State::Deleting;
    const std::string deleted = deleted_code_;
    if (was_deleting && !dialogs_.confirm(deletion_question_)) return false;
    store::FileScope scope;
    std::vector<stdfs::path> tables = {bdesc_.path()};
    if (was_deleting) tables.push_back(store::table_file("BSala"));
    for (stdfs::path& p : item_tables_touched(bdesc_, deleted, false))
        tables.push_back(std::move(p));
    std::vector<stdfs::path> files;
    if (was_deleting) files.push_back(paths::child(store::data_folder(), "BSala.bak"));
    scope.keep_tables(tables, files);
    scope.name("บันทึกรายการ");
    // On failure nothing has changed: the pending changes stay, and so does the state.
    bdesc_.save();
    safety::audit::ItemNames names_now;

    try {
        std::optional<std::string> keep;
        if (side_ == 'P' && !was_deleting) keep = selected_code();
        state_ = State::Browsing;
        deleted_code_.clear();
        code_before_.clear();
        list_side(keep);

        if (current_) ensure_item_table(selected_code());
        if (was_deleting) confirm_deletion(deleted);
        names_now = safety::audit::item_names(bdesc_);
        safety::audit::append(
            scope, safety::audit::item_changes(saved_names_, names_now,
                                               was_deleting ? "ลบรายการ" : "บันทึกรายการ"));
        scope.commit();
        saved_names_ = std::move(names_now);
    } catch (...) {
        // Everything went back as it was, the saved catalogue too: the screen shows it again.
        try {
            scope.rollback();
        } catch (...) {
        }
        try {
            open();
        } catch (...) {
        }
        throw;
    }
    return true;
}

std::string ItemMaintenance::deletion_question(table::RowId row) const {
    const std::string code = code_of(bdesc_, row);
    std::size_t persons = 0;
    if (store::is_item_code(code) && store::table_exists(code))
        persons = store::open_table(code, table::OpenMode::Shared).count();
    return "ลบรายการ " + code + " " + cp874::to_utf8(text::trim(bdesc_.text(row, "ddesc"))) +
           " ยอดรวม " + money::format(bdesc_.money(row, "money")) + " บาท จำนวน " +
           std::to_string(persons) +
           " ราย ข้อมูลของรายการนี้ทั้งหมดจะถูกลบเมื่อบันทึก (ย้อนคืนได้ด้วยเมนู "
           "\"ย้อนการทำงานล่าสุด\") ต้องการลบหรือไม่";
}

void ItemMaintenance::ensure_item_table(const std::string& code) {
    if (!store::is_item_code(code) || store::table_exists(code)) return;
    // An item whose table was lost may still have amounts in its ledger column; an empty table
    // would wipe them at the next posting, so the table is seeded from the column (a new item's
    // column, or none at all, gives an empty table).
    if (store::table_exists("BSala")) {
        Table ledger = store::open_table("BSala", table::OpenMode::Shared);
        if (ledger.has_field(store::item_column(code))) {
            ledger::seed_item_table(code, ledger);
            ledger.close();
            return;
        }
        ledger.close();
    }
    store::create_table(code, store::item_table_layout()).close();
}

void ItemMaintenance::confirm_deletion(const std::string& code) {
    if (!store::is_item_code(code)) return;
    const stdfs::path item_file = store::table_file(code);
    if (Table::is_open(item_file)) Table::open(item_file).close();
    fs::current().remove(item_file);

    if (store::table_exists("BSala")) {
        Table ledger = store::open_table("BSala", table::OpenMode::Exclusive);
        std::optional<std::size_t> column = ledger.find_field(store::item_column(code));
        if (column) {
            table::Layout layout = ledger.layout();
            layout.erase(layout.begin() + static_cast<std::ptrdiff_t>(*column));
            ledger.restructure(layout);
        }
        ledger.close();
    }
    fs::current().remove(paths::child(store::data_folder(), "BSala.bak"));
}

bool ItemMaintenance::cancel() {
    if (!cancel_enabled()) return false;
    bdesc_.revert();
    state_ = State::Browsing;
    std::string back = code_before_;
    code_before_.clear();
    deleted_code_.clear();
    list_side(back);
    return true;
}

bool ItemMaintenance::close_button() {
    if (!close_enabled()) return false;
    close();
    return true;
}

void ItemMaintenance::close() {
    if (!is_open()) return;
    bdesc_.revert();
    state_ = State::Browsing;
    code_before_.clear();
    deleted_code_.clear();
    select_row(std::nullopt);
    session_.ena(false);
    try {
        closing_steps();
    } catch (...) {
        Table::close_all();
        bdesc_.close();
        banktype_.close();
        throw;
    }
    bdesc_.close();
    banktype_.close();
}

void ItemMaintenance::closing_steps() {
    // The catalogue, its sorted copy, the ledger and the item tables: all or nothing.
    store::FileScope scope;
    std::vector<stdfs::path> tables = {bdesc_.path(), sort_scratch(), store::table_file("BSala")};
    for (stdfs::path& p : item_tables_touched(bdesc_, {}, true)) tables.push_back(std::move(p));
    scope.keep_tables(tables);

    // The catalogue in code order without deleted records. The sorted copy replaces the records
    // in one save (the old ones deleted, the copy appended), so a failure leaves the catalogue
    // either as it was or complete in its new order; the pack that follows only drops the
    // deleted records.
    const std::size_t dcode = bdesc_.field("dcode");
    std::vector<RowId> live = bdesc_.rows();
    bool ordered = std::is_sorted(live.begin(), live.end(), [&](RowId a, RowId b) {
        return bdesc_.raw(a, dcode) < bdesc_.raw(b, dcode);
    });
    if (!ordered) {
        const stdfs::path scratch = sort_scratch();
        bdesc_.sort_into(scratch, {{"dcode"}});
        try {
            Table sorted = Table::open(scratch, table::OpenMode::Exclusive);
            for (RowId r : live) bdesc_.delete_row(r);
            bdesc_.append_from(sorted);
            bdesc_.save();
            sorted.close();
        } catch (...) {
            bdesc_.revert();
            if (Table::is_open(scratch)) Table::open(scratch).close();
            fs::current().remove(scratch);
            throw;
        }
        fs::current().remove(scratch);
    }
    if (bdesc_.all_row_count() != bdesc_.rows().size()) bdesc_.pack();

    ledger::rebuild_ledger_layout(ledger::LedgerVariant::ItemMaintenance);

    {
        Table ledger = store::open_table("BSala", table::OpenMode::Shared);
        for (RowId r : bdesc_.rows()) {
            std::string code = code_of(bdesc_, r);
            if (store::is_item_code(code)) ledger::seed_item_table(code, ledger);
        }
        ledger.close();
    }

    ledger::remove_orphan_item_tables();
    Table::close_all();
    scope.commit();
}

}  // namespace kelvara::screens
