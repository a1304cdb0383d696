#include "screens/person_adding.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "ledger/persons.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

std::string national_id_warning(const std::string& code) {
    return "เลขประจำตัวประชาชน " + code +
           " ไม่ผ่านการตรวจหลักตรวจสอบของเลขประจำตัวประชาชน 13 หลัก อาจพิมพ์ผิด "
           "ต้องการใช้เลขนี้ต่อไปหรือไม่";
}

PersonAdding::PersonAdding(Dialogs& dialogs, Session& session, std::string code)
    : dialogs_(dialogs), session_(session), code_(text::trim(code)) {}

PersonAdding::~PersonAdding() = default;

void PersonAdding::open() {
    if (open_) return;
    const std::string code = cp874::from_utf8(code_);
    titles_ = title_choices();
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    fname_width_ = ledger.layout()[ledger.field(store::fields::bsala::fname)].width;
    lname_width_ = ledger.layout()[ledger.field(store::fields::bsala::lname)].width;
    std::optional<RowId> row = ledger::find_person(ledger, code);
    if (row) {
        mode_ = Mode::Editing;
        title_ = title_index(
            titles_, cp874::to_utf8(ledger.text(*row, ledger.field(store::fields::bsala::title))));
        fname_ = cp874::to_utf8(
            text::trim(ledger.text(*row, ledger.field(store::fields::bsala::fname))));
        lname_ = cp874::to_utf8(
            text::trim(ledger.text(*row, ledger.field(store::fields::bsala::lname))));
    } else {
        mode_ = Mode::Adding;
        title_.reset();
        fname_.clear();
        lname_.clear();
    }
    ledger.close();
    reload_amounts();
    amounts_usable_ = false;
    check_done_ = false;
    save_enabled_ = false;
    open_ = true;
}

void PersonAdding::reload_amounts() {
    const std::string code = cp874::from_utf8(code_);
    Table bdesc = store::open_table("BDesc", OpenMode::Shared);
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    std::optional<RowId> row = ledger::find_person(ledger, code);
    lines_.clear();
    const std::size_t dcode = bdesc.field(store::fields::bdesc::dcode),
                      ddesc = bdesc.field(store::fields::bdesc::ddesc);
    for (RowId r : bdesc.rows()) {
        std::string item = text::trim(bdesc.text(r, dcode));
        if (!store::is_item_code(item)) continue;  // ZAB
        AmountLine line{item, cp874::to_utf8(text::trim(bdesc.text(r, ddesc))), 0};
        if (row)
            if (std::optional<std::size_t> f = ledger.find_field(store::item_column(item)))
                line.amount = ledger.money(*row, *f);
        lines_.push_back(std::move(line));
    }
}

bool PersonAdding::set_title(std::size_t index) {
    if (!names_editable() || index >= titles_.size()) return false;
    title_ = index;
    return true;
}

bool PersonAdding::set_fname(const std::string& utf8) {
    if (!names_editable()) return false;
    if (!typed_text(dialogs_, utf8, fname_width_, kGivenBox)) return false;
    fname_ = utf8;
    return true;
}

bool PersonAdding::set_lname(const std::string& utf8) {
    if (!names_editable()) return false;
    if (!typed_text(dialogs_, utf8, lname_width_, kSurnameBox)) return false;
    lname_ = utf8;
    return true;
}

bool PersonAdding::set_amount(std::size_t index, const std::string& text) {
    if (!amounts_usable() || index >= lines_.size()) return false;
    std::optional<money::Satang> v =
        text::trim(text).empty() ? money::Satang{0} : money::parse(text);
    if (!v) {
        dialogs_.notice("จำนวนเงิน \"" + text +
                        "\" ไม่ถูกต้อง ให้พิมพ์เป็นตัวเลข ทศนิยมไม่เกิน 2 ตำแหน่ง เช่น 500.00");
        return false;
    }
    if (*v < 0) {
        dialogs_.notice("จำนวนเงินของรายการ " + lines_[index].code + " ต้องไม่ติดลบ");
        return false;
    }
    // Item columns and item-table amounts are N 12,2: at most 999,999,999.99.
    if (*v > 99999999999) {
        dialogs_.notice("จำนวนเงิน " + money::format(*v) + " ของรายการ " + lines_[index].code +
                        " เกินกว่าที่ช่องของแฟ้มข้อมูลจะเก็บได้");
        return false;
    }
    lines_[index].amount = *v;
    return true;
}

bool PersonAdding::check_enabled() const {
    if (!open_ || check_done_) return false;
    if (mode_ == Mode::Editing) return true;
    return title_ && *title_ > 0 && !text::trim(fname_).empty() && !text::trim(lname_).empty();
}

bool PersonAdding::check() {
    if (!check_enabled()) return false;
    if (mode_ == Mode::Editing) {
        amounts_usable_ = true;
        save_enabled_ = true;
        check_done_ = true;
        return true;
    }
    const std::string code = cp874::from_utf8(code_);
    if (!ledger::is_national_id(code) && !dialogs_.confirm(national_id_warning(code_)))
        return true;  // the user goes back to the code; nothing checked yet
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    Table salacode = store::open_table("SalaCode", OpenMode::Shared);
    const bool duplicate = ledger::find_person(ledger, code) && ledger::find_person(salacode, code);
    ledger.close();
    salacode.close();
    check_done_ = true;
    save_enabled_ = !duplicate;
    dialogs_.notice(duplicate ? kDuplicate : kReady);
    return true;
}

bool PersonAdding::save() {
    if (!save_enabled()) return false;
    const std::string code = cp874::from_utf8(code_);
    if (mode_ == Mode::Adding) {
        ledger::PersonNames names;
        names.title = cp874::from_utf8(title_ ? titles_[*title_].code : "");
        names.fname = text::trim(cp874::from_utf8(fname_));
        names.lname = text::trim(cp874::from_utf8(lname_));
        ledger::add_person(code, names);
        mode_ = Mode::Editing;
    } else {
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        std::optional<RowId> row = ledger::find_person(ledger, code);
        if (!row)
            throw Error(ErrorKind::NotFound,
                        "ไม่พบเลขประจำตัวประชาชน " + code_ + " ในแฟ้มข้อมูลเงินเดือน (BSala)");
        ledger::PersonNames names;
        names.title = ledger.text(*row, ledger.field(store::fields::bsala::title));
        names.fname = text::trim(ledger.text(*row, ledger.field(store::fields::bsala::fname)));
        names.lname = text::trim(ledger.text(*row, ledger.field(store::fields::bsala::lname)));
        names.name =
            ledger::display_name(store::dsptitle(names.title), names.fname, names.lname,
                                 ledger.layout()[ledger.field(store::fields::bsala::name)].width);
        std::vector<ledger::ItemAmount> amounts;
        for (const AmountLine& line : lines_) amounts.push_back({line.code, line.amount});
        ledger::set_person_amounts(ledger, *row, names, amounts);
        ledger.close();
        reload_amounts();
    }
    check_done_ = false;
    amounts_usable_ = false;
    save_enabled_ = false;
    dialogs_.notice(kSaved);
    return true;
}

void PersonAdding::close() { open_ = false; }

}  // namespace kelvara::screens
