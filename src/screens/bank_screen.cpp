#include "screens/bank_screen.h"

#include <algorithm>

#include "admin/bank.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/money.h"
#include "base/text.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fk = store::fields::bank;

using table::RowId;
using table::Table;

BankScreen::BankScreen(Dialogs& dialogs, Session& session) : dialogs_(dialogs), session_(session) {}

BankScreen::~BankScreen() {
    try {
        close();
    } catch (...) {
        // Nobody to tell; the closing steps all ran in one scope and left bank as it was.
    }
}

const std::vector<BankScreen::Choice>& BankScreen::roles() {
    static const std::vector<Choice> list = {
        {"ธนาคารรองจ่ายเงินให้บุคลากร", std::string(admin::role_code(admin::BankRole::Secondary))},
        {"ธนาคารหลักเตรียมข้อมูลการโอน", std::string(admin::role_code(admin::BankRole::Main))}};
    return list;
}

void BankScreen::open() {
    if (is_open()) return;
    session_.ena(true);
    locked_ = true;
    ktb_only_ = false;
    editing_ = false;
    try {
        Table::close_all();
        admin::prepare_banks();
        banktype_ = store::open_table("banktype", table::OpenMode::Shared);
        bank_ = store::open_table("bank", table::OpenMode::Exclusive);
    } catch (...) {
        Table::close_all();
        locked_ = false;
        session_.ena(false);
        throw;
    }
    kinds_.clear();
    for (RowId r : banktype_.rows())
        kinds_.push_back(
            {cp874::to_utf8(text::trim(banktype_.text(r, store::fields::banktype::bname))),
             cp874::to_utf8(text::trim(banktype_.text(r, store::fields::banktype::bank)))});
    main_banks_.clear();
    for (RowId r : bank_.rows())
        if (admin::is_main_role(text::trim(bank_.text(r, fk::bmain))))
            main_banks_.push_back({cp874::to_utf8(text::trim(bank_.text(r, fk::bname))),
                                   cp874::to_utf8(text::trim(bank_.text(r, fk::bank)))});
    first_row();
}

std::vector<RowId> BankScreen::visible() const {
    std::vector<RowId> out;
    if (!is_open()) return out;
    const std::size_t bcode = bank_.field(fk::bcode);
    for (RowId r : bank_.rows())
        if (text::trim(bank_.text_view(r, bcode)) < admin::kCatchAllCode) out.push_back(r);
    return out;
}

void BankScreen::first_row() {
    std::vector<RowId> rows = visible();
    current_ = rows.empty() ? std::nullopt : std::optional<RowId>(rows.front());
}

std::vector<BankScreen::Row> BankScreen::rows() const {
    std::vector<Row> out;
    for (RowId r : visible())
        out.push_back({text::trim(bank_.text(r, fk::bcode)),
                       cp874::to_utf8(text::trim(bank_.text(r, fk::bname))),
                       cp874::to_utf8(text::trim(bank_.text(r, fk::bank))),
                       bank_.money(r, fk::money)});
    return out;
}

std::optional<std::size_t> BankScreen::current() const {
    if (!current_) return std::nullopt;
    std::vector<RowId> rows = visible();
    auto it = std::find(rows.begin(), rows.end(), *current_);
    if (it == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows.begin());
}

bool BankScreen::select(std::size_t index) {
    if (!grid_enabled()) return false;
    std::vector<RowId> rows = visible();
    if (index >= rows.size()) return false;
    current_ = rows[index];
    return true;
}

std::string BankScreen::field(std::string_view name) const {
    if (!is_open() || !current_) return {};
    return cp874::to_utf8(text::trim(bank_.text(*current_, name)));
}

std::string BankScreen::branch_name() const { return field(fk::bname); }
std::string BankScreen::prefix() const { return field(fk::bank); }

std::string BankScreen::fee_text() const {
    if (!is_open() || !current_) return {};
    return money::format_plain(bank_.scaled(*current_, bank_.field(fk::fee), 2));
}

namespace {
std::optional<std::size_t> index_of(const std::vector<BankScreen::Choice>& list,
                                    const std::string& value) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].value == value) return i;
    return std::nullopt;
}
}  // namespace

std::optional<std::size_t> BankScreen::kind_index() const {
    return index_of(kinds_, field(fk::btype));
}
std::optional<std::size_t> BankScreen::role_index() const {
    return index_of(roles(), field(fk::bmain));
}
std::optional<std::size_t> BankScreen::main_bank_index() const {
    return index_of(main_banks_, field(fk::mdisk));
}

int BankScreen::name_width() const {
    return is_open() ? bank_.layout()[bank_.field(fk::bname)].width : 0;
}
int BankScreen::prefix_width() const {
    return is_open() ? bank_.layout()[bank_.field(fk::bank)].width : 0;
}

bool BankScreen::set_text_field(std::string_view name, const std::string& text,
                                const char* caption) {
    if (!boxes_enabled() || !current_) return false;
    std::string v;
    try {
        v = cp874::from_utf8(text);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }
    const int width = bank_.layout()[bank_.field(name)].width;
    if (static_cast<int>(v.size()) > width) {
        dialogs_.notice(std::string(caption) + " ยาวได้ไม่เกิน " + std::to_string(width) + " ตัวอักษร");
        return false;
    }
    admin::set_branch_text(bank_, *current_, name, v);
    return true;
}

bool BankScreen::set_branch_name(const std::string& text) {
    return set_text_field(fk::bname, text, kBranchCaption);
}

bool BankScreen::set_prefix(const std::string& text) {
    return set_text_field(fk::bank, text::trim(text), kPrefixCaption);
}

bool BankScreen::set_fee_text(const std::string& text) {
    if (!boxes_enabled() || !current_) return false;
    std::optional<money::Satang> v =
        text::trim(text).empty() ? money::Satang{0} : money::parse(text);
    if (!v || *v < 0 || *v > kMaxFee) {
        dialogs_.notice("ค่าธรรมเนียมการโอนต้องเป็นตัวเลขระหว่าง 0.00 ถึง 999.99");
        return false;
    }
    admin::set_branch_fee(bank_, *current_, *v);
    return true;
}

bool BankScreen::set_kind(std::size_t index) {
    if (!boxes_enabled() || !current_ || index >= kinds_.size()) return false;
    admin::set_branch_text(bank_, *current_, fk::btype, cp874::from_utf8(kinds_[index].value));
    return true;
}

bool BankScreen::set_role(std::size_t index) {
    if (!boxes_enabled() || !current_ || index >= roles().size()) return false;
    admin::set_branch_text(bank_, *current_, fk::bmain, roles()[index].value);
    return true;
}

bool BankScreen::set_main_bank(std::size_t index) {
    if (!boxes_enabled() || !current_ || index >= main_banks_.size()) return false;
    admin::set_branch_text(bank_, *current_, fk::mdisk, cp874::from_utf8(main_banks_[index].value));
    return true;
}

bool BankScreen::delete_enabled() const {
    return grid_enabled() && current_ && bank_.money(*current_, fk::money) == 0;
}

std::string BankScreen::delete_disabled_reason() const {
    if (delete_enabled() || !is_open()) return {};
    if (editing_) return kInEdit;
    if (!current_) return "ยังไม่ได้เลือกธนาคาร";
    return "ลบไม่ได้ เพราะยังมียอดเงินของบุคลากรที่ใช้บัญชีสาขานี้";
}

bool BankScreen::edit() {
    if (!edit_enabled()) return false;
    editing_ = true;
    main_before_ = admin::is_main_role(field(fk::bmain));
    return true;
}

bool BankScreen::add() {
    if (!add_enabled()) return false;
    current_ = admin::append_branch(bank_);
    editing_ = true;
    main_before_ = false;
    return true;
}

std::string BankScreen::deletion_question() const {
    return "ลบสาขาธนาคาร " + field(fk::bcode) + " " + branch_name() + " (เลขบัญชีขึ้นต้นด้วย " +
           prefix() + ") ข้อมูลของสาขานี้จะถูกลบ (ย้อนคืนได้ด้วยเมนู \"ย้อนการทำงานล่าสุด\") ต้องการลบหรือไม่";
}

bool BankScreen::remove() {
    if (!delete_enabled()) return false;
    if (!dialogs_.confirm(deletion_question())) return false;
    admin::delete_branch(bank_, *current_);
    first_row();
    dialogs_.notice(kDeleted);
    return true;
}

bool BankScreen::save() {
    if (!save_enabled()) return false;
    if (prefix().empty()) {
        dialogs_.notice(kPrefixMissing);
        return false;
    }
    const bool main_now = admin::save_branch(bank_, *current_);
    editing_ = false;
    if (main_now != main_before_) {
        dialogs_.notice(kRoleChanged);
        close();
        return true;
    }
    return false;
}

bool BankScreen::cancel() {
    if (!cancel_enabled()) return false;
    bank_.revert();
    editing_ = false;
    const std::vector<RowId> rows = visible();
    if (!current_ || std::find(rows.begin(), rows.end(), *current_) == rows.end()) first_row();
    return true;
}

bool BankScreen::close_button() {
    if (!close_enabled()) return false;
    close();
    return true;
}

void BankScreen::close() {
    if (!locked_) return;
    locked_ = false;
    if (bank_.valid()) bank_.revert();
    editing_ = false;
    current_.reset();
    session_.ena(false);
    bank_.close();
    banktype_.close();
    Table::close_all();
    admin::close_banks(ktb_only_);
}

}  // namespace kelvara::screens
