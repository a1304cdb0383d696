#include "screens/person_register.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/money.h"
#include "base/text.h"
#include "ledger/persons.h"
#include "safety/audit.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

std::vector<TitleChoice> title_choices() {
    std::vector<TitleChoice> out{{"", ""}};
    if (!store::table_exists("titles")) return out;
    Table t = store::open_table("titles", OpenMode::Shared);
    const std::size_t code = t.field("tcode"), name = t.field("tname");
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
    return {cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field("pcode")))),
            cp874::to_utf8(store::dsptitle(ledger_.text_view(r, ledger_.field("title")))),
            cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field("fname")))),
            cp874::to_utf8(text::trim(ledger_.text_view(r, ledger_.field("lname"))))};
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
    return r ? cp874::to_utf8(text::trim(ledger_.text(*r, ledger_.field("pcode")))) : "";
}

std::optional<std::size_t> PersonRegister::detail_title() const {
    std::optional<RowId> r = current_row();
    if (!r) return std::nullopt;
    return title_index(titles_, cp874::to_utf8(ledger_.text(*r, ledger_.field("title"))));
}

std::string PersonRegister::detail_fname() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field("fname"))) : "";
}

std::string PersonRegister::detail_lname() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field("lname"))) : "";
}

std::string PersonRegister::detail_account() const {
    std::optional<RowId> r = current_row();
    return r ? cp874::to_utf8(ledger_.text(*r, ledger_.field("bankid"))) : "";
}

bool PersonRegister::set_title(std::size_t index) {
    std::optional<RowId> r = current_row();
    if (!details_editable() || !r || index >= titles_.size()) return false;
    ledger_.set_text(*r, ledger_.field("title"), cp874::from_utf8(titles_[index].code));
    return true;
}

bool PersonRegister::set_text_field(const char* field, const std::string& utf8,
                                    const char* caption) {
    std::optional<RowId> r = current_row();
    if (!details_editable() || !r) return false;
    const std::size_t f = ledger_.field(field);
    std::optional<std::string> v = typed_text(dialogs_, utf8, ledger_.layout()[f].width, caption);
    if (!v) return false;
    ledger_.set_text(*r, f, *v);
    return true;
}

bool PersonRegister::set_fname(const std::string& utf8) {
    return set_text_field("fname", utf8, kDetailGiven);
}
bool PersonRegister::set_lname(const std::string& utf8) {
    return set_text_field("lname", utf8, kDetailSurname);
}
bool PersonRegister::set_account(const std::string& utf8) {
    return set_text_field("bankid", utf8, kDetailAccount);
}

namespace {
// The person details an edit can change, for the audit trail.
constexpr const char* kAuditedDetails[] = {"title", "fname", "lname", "bankid"};
}  // namespace

bool PersonRegister::edit() {
    if (!edit_enabled()) return false;
    edit_before_.clear();
    if (std::optional<RowId> r = current_row())
        for (const char* f : kAuditedDetails)
            edit_before_.push_back(ledger_.has_field(f) ? ledger_.text(*r, f) : std::string());
    state_ = State::Editing;
    return true;
}

bool PersonRegister::remove() {
    if (!delete_enabled()) return false;
    deletion_question_ = deletion_question(*current_);
    ledger_.delete_row(*current_row());
    state_ = State::Deleting;
    return true;
}

bool PersonRegister::save() {
    if (!save_enabled()) return false;
    if (state_ == State::Editing) {
        std::vector<safety::audit::Change> records;
        if (std::optional<RowId> r = current_row(); r && edit_before_.size() == 4) {
            const std::string pcode = text::trim(ledger_.text(*r, ledger_.field("pcode")));
            for (std::size_t i = 0; i < 4; ++i) {
                const char* f = kAuditedDetails[i];
                const std::string now = ledger_.has_field(f) ? ledger_.text(*r, f) : std::string();
                if (now != edit_before_[i])
                    records.push_back({std::string("แก้ไขข้อมูลบุคคล (") + f + ")", "BSala", pcode,
                                       "", cp874::to_utf8(edit_before_[i]), cp874::to_utf8(now)});
            }
        }
        store::FileScope scope;
        scope.name("แก้ไขข้อมูลบุคคล");
        scope.keep_table(ledger_.path());
        ledger_.save();  // on failure the edit stays pending
        try {
            safety::audit::append(scope, records);
            scope.commit();
        } catch (...) {
            try {
                scope.rollback();  // the saved edit goes back, and every table is closed
                open_tables();
            } catch (...) {
                release();
                session_.ena(false);
            }
            throw;
        }
    } else {
        if (!dialogs_.confirm(deletion_question_)) return false;
        const RowId row = *current_row();
        const std::string pcode = text::trim(ledger_.text(row, ledger_.field("pcode")));
        try {
            ledger::remove_person(ledger_, pcode);
        } catch (...) {
            // Every table is as it was and closed; take them back with the deletion pending.
            try {
                open_tables();
                ledger_.delete_row(row);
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
        if (ledger_.all_row_count() != ledger_.rows().size()) ledger_.pack();
    } catch (...) {
        release();
        throw;
    }
    release();
}

}  // namespace kelvara::screens
