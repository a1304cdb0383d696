#include "screens/person_register.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/money.h"
#include "base/text.h"
#include "ledger/persons.h"
#include "safety/audit.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fl = store::fields::bsala;

using table::OpenMode;
using table::RowId;
using table::Table;

std::vector<TitleChoice> title_choices() {
    std::vector<TitleChoice> out{{"", ""}};
    if (!store::table_exists("titles")) return out;
    Table t = store::open_table("titles", OpenMode::Shared);
    const std::size_t code = t.field(store::fields::titles::tcode),
                      name = t.field(store::fields::titles::tname);
    for (RowId r : t.rows()) {
        std::string c = text::trim(t.text(r, code));
        if (c.empty()) continue;
        out.push_back({cp874::to_utf8(text::trim(t.text(r, name))), cp874::to_utf8(c)});
    }
    return out;
}

std::optional<std::size_t> title_index(const std::vector<TitleChoice>& choices,
                                       const std::string& code) {
    const std::string c = text::trim(code);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].code == c) return i;
    return std::nullopt;
}

PersonRegister::PersonRegister(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

PersonRegister::~PersonRegister() {
    if (!is_open()) return;
    try {
        close();
    } catch (...) {
        // The deleted ledger rows stay hidden until the next close of this screen or the
        // start-up's cleaning removes them.
    }
}

void PersonRegister::open_tables() {
    salacode_ = store::open_table("SalaCode", OpenMode::Shared);
    ledger_ = store::open_table("BSala", OpenMode::Shared);
    titles_table_ = store::open_table("titles", OpenMode::Shared);
}

void PersonRegister::release() {
    salacode_.close();
    ledger_.close();
    titles_table_.close();
    store::lookups().release();
}

void PersonRegister::open() {
    if (is_open()) return;
    session_.ena(true);
    try {
        open_tables();
        titles_ = title_choices();
    } catch (...) {
        release();
        session_.ena(false);
        throw;
    }
    state_ = State::Browsing;
    searched_ = false;
    caption_.clear();
    found_.clear();
    current_.reset();
    offer_ = Offer::None;
    offer_armed_ = false;
}

bool PersonRegister::search() {
    if (!search_enabled()) return false;
    field_ = boxes_.field();
    text_ = boxes_.search_text();
    searched_ = true;
    run_search();
    return true;
}

void PersonRegister::run_search() {
    found_ = ledger::find_persons(
        ledger_, field_, text_,
        field_ == Field::Code ? ledger::Match::BeginsWith : ledger::Match::Contains);
    caption_ = std::string("ค้นตาม  ") + SearchBoxes::field_caption(field_) + "  =  " +
               cp874::to_utf8(text_);
    current_.reset();
    if (!found_.empty()) current_ = 0;
    offer_ = Offer::None;
    offer_code_.clear();
    offer_armed_ = false;
    if (field_ == Field::Code && text_.size() == 13) {
        offer_ = ledger::find_person(ledger_, text_) ? Offer::Edit : Offer::Add;
        offer_code_ = cp874::to_utf8(text_);
        offer_armed_ = true;
    }
}

PersonRegister::PersonRow PersonRegister::row(std::size_t index) const {
    if (!is_open() || index >= found_.size()) return {};
    const RowId r = found_[index];
    return {cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field(fl::pcode)))),
            cp874::to_utf8(store::dsptitle(ledger_.text_view(r, ledger_.field(fl::title)))),
            cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field(fl::fname)))),
            cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field(fl::lname))))};
}

std::string PersonRegister::deletion_question(std::size_t index) const {
    const PersonRow p = row(index);
    std::string q = "ลบ " + p.pcode + " " + p.title + p.fname + "  " + p.lname;
    const RowId r = found_[index];
    const std::pair<const char*, const char*> totals[] = {
        {"debit", "รายรับ"}, {"credit", "รายจ่าย"}, {"balance", "คงเหลือ"}};
    for (const auto& [field, caption] : totals)
        if (ledger_.has_field(field))
            q += std::string(" ") + caption + " " + money::format(ledger_.money(r, field));
    return q + " ออกจากทะเบียนและจากทุกรายการ เมื่อปิดหน้าจอนี้แล้วนำกลับคืนไม่ได้ ต้องการลบหรือไม่";
}

bool PersonRegister::select(std::size_t index) {
    if (!list_enabled() || index >= found_.size()) return false;
    current_ = index;
    return true;
}

std::optional<RowId> PersonRegister::current_row() const {
    if (!is_open() || !current_ || *current_ >= found_.size()) return std::nullopt;
    return found_[*current_];
}

std::string PersonRegister::detail_code() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(text::trim(ledger_.text(*r, ledger_.field(fl::pcode)))) : "";
}

std::optional<std::size_t> PersonRegister::detail_title() const {
    std::optional<RowId> r = current_row();
    if (!r) return std::nullopt;
    return title_index(titles_, cp874::to_utf8(ledger_.text(*r, ledger_.field(fl::title))));
}

std::string PersonRegister::detail_fname() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field(fl::fname))) : "";
}

std::string PersonRegister::detail_lname() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field(fl::lname))) : "";
}

std::string PersonRegister::detail_account() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field(fl::bankid))) : "";
}

bool PersonRegister::set_title(std::size_t index) {
    std::optional<RowId> r = current_row();
    if (!details_editable() || !r || index >= titles_.size()) return false;
    ledger::set_person_detail(ledger_, *r, fl::title, cp874::from_utf8(titles_[index].code));
    return true;
}

bool PersonRegister::set_text_field(std::string_view field, const std::string& utf8,
                                    const char* caption) {
    std::optional<RowId> r = current_row();
    if (!details_editable() || !r) return false;
    const std::size_t f = ledger_.field(field);
    std::optional<std::string> v = typed_text(dialogs_, utf8, ledger_.layout()[f].width, caption);
    if (!v) return false;
    ledger::set_person_detail(ledger_, *r, field, *v);
    return true;
}

bool PersonRegister::set_fname(const std::string& utf8) {
    return set_text_field(fl::fname, utf8, kDetailGiven);
}
bool PersonRegister::set_lname(const std::string& utf8) {
    return set_text_field(fl::lname, utf8, kDetailSurname);
}
bool PersonRegister::set_account(const std::string& utf8) {
    return set_text_field(fl::bankid, utf8, kDetailAccount);
}

bool PersonRegister::edit() {
    if (!edit_enabled()) return false;
    edit_before_.clear();
    if (std::optional<RowId> r = current_row()) edit_before_ = ledger::person_details(ledger_, *r);
    state_ = State::Editing;
    return true;
}

bool PersonRegister::remove() {
    if (!delete_enabled()) return false;
    deletion_question_ = deletion_question(*current_);
    ledger::mark_person_deleted(ledger_, *current_row());
    state_ = State::Deleting;
    return true;
}

bool PersonRegister::save() {
    if (!save_enabled()) return false;
    if (state_ == State::Editing) {
        try {
            ledger::save_person_details(ledger_, current_row(), edit_before_);
        } catch (...) {
            if (!ledger_.valid()) {
                // The saved edit went back and every table was closed: take them back.
                try {
                    open_tables();
                } catch (...) {
                    release();
                    session_.ena(false);
                }
            }
            throw;
        }
    } else {
        if (!dialogs_.confirm(deletion_question_)) return false;
        const RowId row = *current_row();
        const std::string pcode = text::trim(ledger_.text(row, ledger_.field(fl::pcode)));
        try {
            ledger::remove_person(ledger_, pcode);
        } catch (...) {
            // Every table is as it was and closed; take them back with the deletion pending.
            try {
                open_tables();
                ledger::mark_person_deleted(ledger_, row);
            } catch (...) {
                release();
                session_.ena(false);
            }
            throw;
        }
        found_.erase(found_.begin() + static_cast<std::ptrdiff_t>(*current_));
        current_.reset();
        if (!found_.empty()) current_ = 0;
    }
    state_ = State::Browsing;
    offer_armed_ = false;
    return true;
}

bool PersonRegister::cancel() {
    if (!cancel_enabled()) return false;
    ledger_.revert();
    state_ = State::Browsing;
    offer_armed_ = false;
    return true;
}

std::string PersonRegister::offer_caption() const {
    switch (offer_) {
        case Offer::Add:
            return kAddOffer;
        case Offer::Edit:
            return kEditOffer;
        case Offer::None:
            break;
    }
    return "";
}

void PersonRegister::after_adding() {
    if (!ledger_.valid() || !salacode_.valid() || !titles_table_.valid()) open_tables();
    titles_ = title_choices();
    if (searched_) run_search();
}

bool PersonRegister::close_button() {
    if (!close_enabled()) return false;
    close();
    return true;
}

void PersonRegister::close() {
    if (!is_open()) return;
    if (ledger_.has_pending()) ledger_.revert();
    state_ = State::Browsing;
    found_.clear();
    current_.reset();
    session_.ena(false);
    try {
        ledger::pack_persons(ledger_);
    } catch (...) {
        release();
        throw;
    }
    release();
}

}  // namespace kelvara::screens
