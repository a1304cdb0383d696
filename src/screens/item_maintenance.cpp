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
#include "ledger/item_catalogue.h"
#include "ledger/ledger.h"
#include "safety/audit.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fb = store::fields::bdesc;

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

namespace {

constexpr const char* kBaht = "บาท";

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

using text::upper;

std::string code_of(const Table& bdesc, RowId row) {
    return upper(trim(bdesc.raw(row, bdesc.field(fb::dcode))));
}

std::string two_digits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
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
        banks_.push_back({cp874::to_utf8(banktype_.text(r, store::fields::banktype::bname)),
                          trim(cp874::to_utf8(banktype_.text(r, store::fields::banktype::bank)))});
    units_.assign(1, Choice{kBaht, kBaht});
    for (RowId r : bdesc_.rows()) {
        std::string code = code_of(bdesc_, r);
        if (!code.empty() && code[0] == 'D')
            units_.push_back({cp874::to_utf8(bdesc_.text(r, fb::ddesc)), code});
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
        out.push_back({code_of(bdesc_, r), cp874::to_utf8(bdesc_.text(r, fb::ddesc))});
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
    old_name_ = row ? cp874::to_utf8(bdesc_.text(*row, fb::ddesc)) : std::string();
}

std::optional<RowId> ItemMaintenance::pick_row(const std::optional<std::string>& keep_code) const {
    std::vector<RowId> rows = side_rows();
    std::optional<RowId> pick;
    if (keep_code)
        for (RowId r : rows)
            if (code_of(bdesc_, r) == *keep_code) pick = r;
    if (!pick && !rows.empty()) pick = rows.front();
    return pick;
}

void ItemMaintenance::list_side(std::optional<std::string> keep_code) {
    select_row(pick_row(keep_code));
}

std::string ItemMaintenance::field_utf8(std::string_view field) const {
    if (!current_ || !is_open()) return {};
    return cp874::to_utf8(bdesc_.text(*current_, field));
}

std::string ItemMaintenance::new_name() const { return field_utf8(fb::ddesc); }

std::string ItemMaintenance::account() const { return field_utf8(fb::bankid); }

std::optional<std::size_t> ItemMaintenance::bank_index() const {
    std::string bank = trim(field_utf8(fb::bank));
    for (std::size_t i = 0; i < banks_.size(); ++i)
        if (current_ && banks_[i].value == bank) return i;
    return std::nullopt;
}

std::optional<std::size_t> ItemMaintenance::unit_index() const {
    std::string unit = trim(field_utf8(fb::unit));
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (current_ && units_[i].value == unit) return i;
    return std::nullopt;
}

std::int64_t ItemMaintenance::rate() const {
    if (!current_ || !is_open()) return 0;
    return bdesc_.scaled(*current_, bdesc_.field(fb::prate), 2);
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
    ledger::set_item_text(bdesc_, *current_, fb::ddesc, *v);
    return true;
}

bool ItemMaintenance::set_bank(std::size_t index) {
    if (!bank_enabled() || index >= banks_.size()) return false;
    ledger::set_item_text(bdesc_, *current_, fb::bank, cp874::from_utf8(banks_[index].value));
    return true;
}

bool ItemMaintenance::set_account(const std::string& text) {
    if (!account_enabled()) return false;
    std::optional<std::string> v = fitting(dialogs_, text, kAccountWidth, "เลขที่บัญชี");
    if (!v) return false;
    ledger::set_item_text(bdesc_, *current_, fb::bankid, *v);
    return true;
}

bool ItemMaintenance::set_rate(std::int64_t hundredths) {
    if (!rate_enabled()) return false;
    if (hundredths < 0 || hundredths > kMaxRate) {
        dialogs_.notice("อัตราหักรายละต้องอยู่ระหว่าง 0.00 ถึง 999.99");
        return false;
    }
    ledger::set_item_rate(bdesc_, *current_, hundredths);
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
    ledger::set_item_text(bdesc_, *current_, fb::unit, cp874::from_utf8(units_[index].value));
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
    ledger::mark_item_deleted(bdesc_, *current_);
    state_ = State::Deleting;
    select_row(std::nullopt);
    return true;
}

bool ItemMaintenance::save() {
    if (!save_enabled()) return false;
    const bool was_deleting = state_ == State::Deleting;
    const std::string deleted = deleted_code_;
    if (was_deleting && !dialogs_.confirm(deletion_question_)) return false;
    std::optional<std::string> keep;
    if (side_ == 'P' && !was_deleting) keep = selected_code();
    // The item shown after the save, whose item table the save makes when it has none.
    const std::optional<RowId> shown = pick_row(keep);
    try {
        saved_names_ =
            ledger::save_item_catalogue(bdesc_, saved_names_,
                                        {deleted, shown ? code_of(bdesc_, *shown) : std::string(),
                                         was_deleting ? "ลบรายการ" : "บันทึกรายการ"});
    } catch (...) {
        // A failed save of the catalogue leaves its pending changes and the screen's state; a
        // later step's failure put the saved catalogue back too, and the screen shows it again.
        if (!is_open()) {
            try {
                open();
            } catch (...) {
            }
        }
        throw;
    }
    state_ = State::Browsing;
    deleted_code_.clear();
    code_before_.clear();
    list_side(keep);
    return true;
}

std::string ItemMaintenance::deletion_question(table::RowId row) const {
    const std::string code = code_of(bdesc_, row);
    std::size_t persons = 0;
    if (store::is_item_code(code) && store::table_exists(code))
        persons = store::open_table(code, table::OpenMode::Shared).count();
    return "ลบรายการ " + code + " " + cp874::to_utf8(text::trim(bdesc_.text(row, fb::ddesc))) +
           " ยอดรวม " + money::format(bdesc_.money(row, fb::money)) + " บาท จำนวน " +
           std::to_string(persons) +
           " ราย ข้อมูลของรายการนี้ทั้งหมดจะถูกลบเมื่อบันทึก (ย้อนคืนได้ด้วยเมนู "
           "\"ย้อนการทำงานล่าสุด\") ต้องการลบหรือไม่";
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

void ItemMaintenance::closing_steps() { ledger::close_item_catalogue(bdesc_); }

}  // namespace kelvara::screens
