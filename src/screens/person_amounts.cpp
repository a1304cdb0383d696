#include "screens/person_amounts.h"

#include <unordered_set>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "ledger/persons.h"
#include "safety/audit.h"
#include "screens/report_data.h"
#include "sheet/workbook.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/field_reader.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

constexpr auto trimmed = text::trim_view;

Table open_or_share(std::string_view name) {
    // A table the salary editing screen holds is that same open table.
    return store::open_table(name, OpenMode::Shared);
}

}  // namespace

PersonAmounts::PersonAmounts(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

PersonAmounts::~PersonAmounts() {
    if (!is_open()) return;
    try {
        close();
    } catch (...) {
        // No one to tell; the item table keeps every saved amount and posting it again (this
        // screen, or "คำนวณทุกรายการ") brings the ledger in line.
    }
}

void PersonAmounts::require_open() const {
    if (!is_open()) throw Error(ErrorKind::Invalid, "หน้าจอแก้ไขรายการรายบุคคลยังไม่ได้เปิด");
}

void PersonAmounts::open() {
    if (is_open()) return;
    saves_ = 0;
    posted_total_.reset();
    session_.xinsert = false;
    code_ = text::trim(session_.fmoney);
    try {
        if (!store::is_item_code(code_)) throw Error(ErrorKind::Invalid, "ยังไม่ได้เลือกรายการที่จะแก้ไข");
        bdesc_ = open_or_share("BDesc");
        ledger_ = open_or_share("BSala");
        // An item whose table was lost still has its amounts in the ledger's column; an empty
        // table would wipe them at the posting, so the table is seeded from the column.
        if (!store::table_exists(code_) && ledger_.has_field(store::item_column(code_)))
            ledger::seed_item_table(code_, ledger_);
        item_ = store::open_table(code_, OpenMode::Exclusive);
        ledger::renumber_item_table(item_);
    } catch (...) {
        release();
        throw;
    }
    request_ = Request::None;
    caption_.clear();
    found_.clear();
    current_.reset();
    new_amount_.clear();
    save_armed_ = false;
}

void PersonAmounts::release() {
    if (item_.valid() && item_.has_pending()) item_.revert();
    item_.close();
    ledger_.close();
    bdesc_.close();
    found_.clear();
    current_.reset();
    save_armed_ = false;
}

std::string PersonAmounts::title() const { return std::string(kTitlePrefix) + session_.fdesc; }

bool PersonAmounts::search() {
    if (!search_enabled()) return false;
    request_ = Request::Search;
    request_field_ = boxes_.field();
    request_text_ = boxes_.search_text();
    session_.xxgo = field_key(request_field_);
    session_.xedit = cp874::to_utf8(request_text_);
    run_request();
    session_.xinsert = false;
    return true;
}

bool PersonAmounts::view_all() {
    if (!is_open()) return false;
    request_ = Request::All;
    run_request();
    return true;
}

void PersonAmounts::run_request() {
    std::vector<RowId> persons;
    if (request_ == Request::Search) {
        persons =
            ledger::find_persons(ledger_, request_field_, request_text_, ledger::Match::BeginsWith);
        caption_ = std::string("ค้นตาม  ") + SearchBoxes::field_caption(request_field_) + "  =  " +
                   cp874::to_utf8(request_text_);
    } else {
        persons = ledger_.rows();
        caption_ = kAllCaption;
    }
    // The item rows of the persons found, in the item table's order.
    std::unordered_set<std::string> codes;
    codes.reserve(persons.size());
    const table::FieldReader ledger_codes =
        ledger_.reader(ledger_.field(store::fields::bsala::pcode));
    for (RowId r : persons) {
        std::string_view c = trimmed(ledger_codes.text(r));
        if (!c.empty()) codes.emplace(c);
    }
    const table::FieldReader item_codes = item_.reader(item_.field(store::fields::item::pcode));
    std::vector<RowId> rows = item_.filter([&](const Table&, RowId r) {
        return codes.count(std::string(trimmed(item_codes.text(r)))) > 0;
    });
    list(std::move(rows));
}

void PersonAmounts::list(std::vector<RowId> rows) {
    found_ = std::move(rows);
    current_.reset();
    new_amount_.clear();
    save_armed_ = false;
    if (!found_.empty()) select(0);
}

AmountRow PersonAmounts::row(std::size_t index) const {
    AmountRow out;
    if (!is_open() || index >= found_.size()) return out;
    const RowId r = found_[index];
    out.pcode =
        cp874::to_utf8(trimmed(item_.text_view(r, item_.field(store::fields::item::pcode))));
    out.name = cp874::to_utf8(item_.text_view(r, item_.field(store::fields::item::name)));
    out.mon_full = item_.money(r, item_.field(store::fields::item::mon_full));
    out.money = item_.money(r, item_.field(store::fields::item::money));
    out.seq_id = item_.text(r, item_.field(store::fields::item::seq_id));
    return out;
}

bool PersonAmounts::select(std::size_t index) {
    if (!is_open() || index >= found_.size()) return false;
    current_ = index;
    new_amount_ = money::format_plain(row(index).money);
    save_armed_ = true;
    return true;
}

std::string PersonAmounts::current_code() const { return current_ ? row(*current_).pcode : ""; }
std::string PersonAmounts::current_name() const { return current_ ? row(*current_).name : ""; }
std::string PersonAmounts::current_amount() const {
    return current_ ? money::format(row(*current_).money) : "";
}

bool PersonAmounts::save() {
    if (!save_enabled()) return false;
    std::optional<money::Satang> amount = money::parse(new_amount_);
    if (!amount) {
        dialogs_.notice("จำนวนเงิน \"" + new_amount_ +
                        "\" ไม่ถูกต้อง ให้พิมพ์เป็นตัวเลข ทศนิยมไม่เกิน 2 ตำแหน่ง เช่น 11000.00");
        return false;
    }
    const RowId r = found_[*current_];
    const std::size_t money_f = item_.field(store::fields::item::money),
                      full_f = item_.field(store::fields::item::mon_full);
    if (!ledger::amount_fits(item_, money_f, *amount) ||
        !ledger::amount_fits(item_, full_f, *amount)) {
        dialogs_.notice("จำนวนเงิน " + money::format(*amount) +
                        " เกินกว่าที่ช่องของรายการจะเก็บได้ จึงไม่ได้บันทึก");
        return false;
    }
    const std::string yymm =
        store::is_month(session_.xmonth) ? session_.xmonth : store::read_xmonth().value_or("");
    try {
        const ledger::SavedAmount saved =
            ledger::save_item_amount(code_, item_, r, *amount, ledger_, bdesc_, yymm);
        if (saved.changed) posted_total_ = saved.total;
        notice_if_large(saved.month_sheet, [&](const std::string& n) { dialogs_.notice(n); });
    } catch (...) {
        // Every file is as before the save; the rollback closed the tables (the salary editing
        // screen's too, which reopens its own): the screen is closed.
        release();
        throw;
    }
    run_request();
    ++saves_;
    save_armed_ = false;
    return true;
}

void PersonAmounts::after_insert() {
    if (!is_open() || !session_.xinsert) return;
    std::string code;
    try {
        code = cp874::from_utf8(session_.xspcode);
    } catch (const Error&) {
        return;
    }
    request_ = Request::Search;
    request_field_ = Field::Code;
    request_text_ = std::string(trimmed(code));
    session_.xxgo = field_key(request_field_);
    session_.xedit = session_.xspcode;
    run_request();
}

std::optional<money::Satang> PersonAmounts::close() {
    if (!is_open()) return std::nullopt;
    // Each save posted the item already; only saves that changed nothing leave the posting
    // (and the month files) to the close, as the screen always did.
    std::optional<money::Satang> total = posted_total_;
    std::filesystem::path month_sheet;
    if (saves_ > 0 && !posted_total_) {
        const std::string yymm =
            store::is_month(session_.xmonth) ? session_.xmonth : store::read_xmonth().value_or("");
        try {
            const ledger::SavedAmount posted =
                ledger::post_item_amounts(code_, item_, ledger_, bdesc_, yymm);
            month_sheet = posted.month_sheet;
            total = posted.total;
        } catch (...) {
            release();
            session_.xxgo.clear();
            session_.xedit.clear();
            throw;
        }
    }
    release();
    session_.xxgo.clear();
    session_.xedit.clear();
    saves_ = 0;
    posted_total_.reset();
    notice_if_large(month_sheet, [&](const std::string& n) { dialogs_.notice(n); });
    return total;
}

}  // namespace kelvara::screens
