#include "screens/item_person_insert.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "ledger/persons.h"
#include "register/name_splitting.h"
#include "sheetimport/sheetimport.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

ItemPersonInsert::ItemPersonInsert(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

ItemPersonInsert::~ItemPersonInsert() { release(); }

void ItemPersonInsert::release() {
    if (item_.valid() && item_.has_pending()) item_.revert();
    item_.close();
    ledger_.close();
    found_.clear();
    chosen_.reset();
}

void ItemPersonInsert::open() {
    if (is_open()) return;
    code_ = text::trim(session_.fmoney);
    try {
        if (!store::is_item_code(code_))
            throw Error(ErrorKind::Invalid, "ยังไม่ได้เลือกรายการที่จะเพิ่มบุคคล");
        ledger_ = store::open_table("BSala", OpenMode::Shared);
        item_ = store::open_table(code_, OpenMode::Exclusive);
    } catch (...) {
        release();
        throw;
    }
    caption_.clear();
    found_.clear();
    chosen_.reset();
    // The per-person amount screen's last search, copied into its box on the first visit.
    if (std::optional<Field> field = field_of_key(session_.xxgo)) {
        ScriptedDialogs quiet;  // the text came from a box of the same width: it fits
        if (boxes_.fill(quiet, *field, session_.xedit) && !boxes_.search_text().empty()) search();
    }
}

std::string ItemPersonInsert::title() const { return std::string(kTitlePrefix) + session_.fdesc; }

bool ItemPersonInsert::search() {
    if (!search_enabled()) return false;
    found_ = ledger::find_persons(ledger_, boxes_.field(), boxes_.search_text(),
                                  ledger::Match::BeginsWith);
    caption_ = boxes_.caption();
    chosen_.reset();
    if (!found_.empty()) chosen_ = 0;
    return true;
}

ItemPersonInsert::PersonRow ItemPersonInsert::row(std::size_t index) const {
    if (!is_open() || index >= found_.size()) return {};
    const RowId r = found_[index];
    return {cp874::to_utf8(
                text::trim(ledger_.text_view(r, ledger_.field(store::fields::bsala::pcode)))),
            cp874::to_utf8(ledger_.text_view(r, ledger_.field(store::fields::bsala::name)))};
}

bool ItemPersonInsert::choose(std::size_t index) {
    if (!is_open() || index >= found_.size()) return false;
    chosen_ = index;
    return true;
}

std::string ItemPersonInsert::chosen_caption() const {
    if (!chosen_) return kNoneChosen;
    return std::string(kChosenPrefix) + row(*chosen_).name;
}

bool ItemPersonInsert::add() {
    if (!add_enabled()) return false;
    const RowId person = found_[*chosen_];
    const std::string pcode =
        text::trim(ledger_.text(person, ledger_.field(store::fields::bsala::pcode)));
    const std::string name = ledger_.text(person, ledger_.field(store::fields::bsala::name));
    sheetimport::add_item_person(item_, pcode, name);
    session_.xspcode = cp874::to_utf8(pcode);
    session_.xinsert = true;
    release();
    return true;
}

void ItemPersonInsert::close() {
    session_.xspcode.clear();
    release();
}

}  // namespace kelvara::screens
