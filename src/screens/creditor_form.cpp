#include "screens/creditor_form.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/money.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "ledger/ledger.h"
#include "screens/negative_list.h"
#include "screens/report_data.h"
#include "sheet/workbook.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fb = store::fields::bdesc;
namespace fl = store::fields::bsala;
namespace fo = store::fields::organize;

namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

std::string utf8(std::string_view cp874) { return cp874::to_utf8(cp874); }

// "มีนาคม 2569" for the heading's month text.
std::string params_month_text(const std::string& yymm) {
    if (!store::is_month(yymm)) return {};
    return cp874::to_utf8(thai_month_name((yymm[2] - '0') * 10 + (yymm[3] - '0'))) + " 25" +
           yymm.substr(0, 2);
}

std::string file_line(const char* label, const stdfs::path& file) {
    return std::string(label) + "=  " + file.string();
}

}  // namespace

std::string error_handler_text(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Error*>(&e))
        return std::to_string(static_cast<int>(ours->kind()) + 1) + " - " + ours->message();
    return "0 - " + std::string(e.what());
}

CreditorForm::CreditorForm(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

CreditorForm::~CreditorForm() {
    try {
        close();
    } catch (...) {
        // Closing writes nothing; a failure to release a table must not escape a destructor.
    }
}

const std::vector<std::string>& CreditorForm::name_choices() {
    static const std::vector<std::string> choices = {"คำนำหน้าชื่อ ชื่อตัว  นามสกุล", "ชื่อ นามสกุล"};
    return choices;
}

const std::vector<std::string>& CreditorForm::output_choices() {
    static const std::vector<std::string> choices = {"จอภาพ", "เครื่องพิมพ์", "ไฟล์ Excel"};
    return choices;
}

void CreditorForm::open() {
    if (is_open()) return;
    session_.ena(true);
    try {
        Table::close_all();
        {
            Table org = store::open_table("organize", OpenMode::Shared);
            std::vector<RowId> rows = org.rows();
            if (!rows.empty()) {
                if (org.has_field(fo::chaname))
                    chaname_ = text::trim(org.text(rows.front(), fo::chaname));
                if (org.has_field(fo::name))
                    office_name_ = text::trim(org.text(rows.front(), fo::name));
            }
        }
        bdesc_ = store::open_table("BDesc", OpenMode::Exclusive);
        ledger_ = store::open_table("BSala", OpenMode::Exclusive);

        main_desc_.clear();
        for (RowId r : bdesc_.rows()) {
            std::string code = text::trim(bdesc_.text(r, fb::dcode));
            if (creditor::is_creditor_item(code) && bdesc_.money(r, fb::money) > 0)
                main_desc_.push_back(code);
        }
        // Unassigned entries become main creditors, and the persons' totals are brought up to
        // date: two tables changed together.
        creditor::prepare_tables(bdesc_, ledger_);
    } catch (...) {
        bdesc_.close();
        ledger_.close();
        session_.ena(false);
        throw;
    }

    list_items();
    count_mains();
    const std::size_t balance = ledger_.field(fl::balance);
    const bool named = ledger_.has_field(fl::name);
    std::vector<NegativePerson> negatives;
    for (RowId r : ledger_.rows())
        if (const money::Satang b = ledger_.money(r, balance); b < 0)
            negatives.push_back(
                {cp874::to_utf8(text::trim(ledger_.text(r, fl::pcode))),
                 named ? cp874::to_utf8(text::trim(ledger_.text(r, fl::name))) : std::string(), b});
    negative_ = !negatives.empty();
    if (negative_) dialogs_.notice(negative_refusal(kNegative, negatives));
    selected_.reset();
    if (!items_.empty()) selected_ = 0;
}

void CreditorForm::list_items() {
    items_.clear();
    for (RowId r : bdesc_.rows()) {
        std::string code = text::trim(bdesc_.text(r, fb::dcode));
        money::Satang total = bdesc_.money(r, fb::money);
        if (!creditor::is_creditor_item(code) || total <= 0) continue;
        items_.push_back({code, utf8(text::trim(bdesc_.text(r, fb::ddesc))), money::format(total),
                          text::trim(bdesc_.text(r, fb::mcode)) != code});
    }
}

void CreditorForm::count_mains() {
    main_count_ = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const ItemRow& i) { return !i.joined; }));
}

std::optional<RowId> CreditorForm::bdesc_row(const std::string& code) const {
    const std::size_t dcode = bdesc_.field(fb::dcode);
    for (RowId r : bdesc_.rows())
        if (text::trim(bdesc_.text(r, dcode)) == code) return r;
    return std::nullopt;
}

std::string CreditorForm::mcode_of(const std::string& code) const {
    std::optional<RowId> r = bdesc_row(code);
    return r ? text::trim(bdesc_.text(*r, fb::mcode)) : std::string();
}

std::string CreditorForm::name_of(const std::string& code) const {
    std::optional<RowId> r = bdesc_row(code);
    return r ? utf8(text::trim(bdesc_.text(*r, fb::ddesc))) : std::string();
}

void CreditorForm::select(std::size_t row) {
    if (!is_open() || row >= items_.size()) return;
    selected_ = row;
}

std::string CreditorForm::status_text() const {
    if (!selected_) return {};
    return items_[*selected_].joined ? kJoinedStatus : kMainStatus;
}

std::uint32_t CreditorForm::status_colour() const {
    if (!selected_) return 0xFFFFFF;  // nothing chosen: a plain box
    return items_[*selected_].colour();
}

std::string CreditorForm::item_name() const {
    return selected_ ? items_[*selected_].name : std::string();
}

std::vector<CreditorForm::Choice> CreditorForm::join_choices() const {
    std::vector<Choice> out;
    if (!selected_) return out;
    const ItemRow& row = items_[*selected_];
    if (!row.joined) {
        for (const std::string& code : main_desc_) out.push_back({name_of(code), code});
    } else {
        const std::string main = mcode_of(row.code);
        out.push_back({name_of(main), main});
        out.push_back({row.name, row.code});
    }
    return out;
}

std::string CreditorForm::join_code() const {
    return selected_ ? mcode_of(items_[*selected_].code) : std::string();
}

bool CreditorForm::set_join(const std::string& code) {
    if (!selected_) return false;
    std::vector<Choice> choices = join_choices();
    if (std::none_of(choices.begin(), choices.end(),
                     [&](const Choice& c) { return c.code == code; }))
        return false;
    ItemRow& row = items_[*selected_];
    std::optional<RowId> r = bdesc_row(row.code);
    if (!r) return false;
    creditor::join_item(bdesc_, *r, code);
    row.joined = code != row.code;
    return true;
}

bool CreditorForm::has_pending() const { return is_open() && bdesc_.has_pending(); }

void CreditorForm::report(const std::exception& e) { dialogs_.error_box(error_handler_text(e)); }

void CreditorForm::save() {
    if (!is_open()) return;
    try {
        creditor::save_assignments(bdesc_);
    } catch (const std::exception& e) {
        report(e);
    }
    list_items();
    count_mains();
}

void CreditorForm::cancel() {
    if (!is_open()) return;
    bdesc_.revert();
    list_items();
}

void CreditorForm::set_name_choice(int index) {
    if (index == 0 || index == 1) name_choice_ = index;
}

bool CreditorForm::prepare() {
    if (!prepare_enabled()) return false;
    file_display_.clear();
    bool whole = true;
    const std::string& yymm = session_.xmonth;

    // The catalogue's pending assignments, the creditor list and the per-person list: one scope.
    try {
        store::ensure_month_folder(yymm, {});
        const stdfs::path list_file = creditor::creditor_list_file(yymm);
        creditor::ListExport lists = creditor::export_lists(
            bdesc_, ledger_, chaname_,
            name_choice_ == 1 ? creditor::NameForm::Plain : creditor::NameForm::AsStored, yymm);
        listing_ = std::move(lists.listing);
        const stdfs::path person_written = lists.person_written;
        file_display_.push_back("ข้อมูลส่งออกไว้ที่  (ที่เก็บข้อมูล)");
        file_display_.push_back(file_line("ไฟล์รายการ", list_file));
        file_display_.push_back(file_line("ไฟล์ข้อมูล", person_written));
        prepared_ = true;
    } catch (const std::exception& e) {
        report(e);
        whole = false;
    }
    list_items();
    count_mains();
    if (!whole) return false;

    // The form, after the two lists: a failure here leaves them, as the office expects.
    try {
        const stdfs::path form =
            creditor::write_form(listing_, office_name_, yymm, creditor::form_file(yymm));
        file_display_.push_back(file_line("ไฟล์ สรจ.6", form));
    } catch (const std::exception& e) {
        report(e);
        whole = false;
    }

    std::vector<const creditor::Creditor*> beyond = listing_.beyond_form();
    if (!beyond.empty()) {
        std::string names;
        for (const creditor::Creditor* c : beyond)
            names += (names.empty() ? "" : ", ") + c->dcode + " " + utf8(c->ddesc);
        dialogs_.notice("แบบ สรจ.6 มีช่องเจ้าหนี้ได้ 10 ราย เจ้าหนี้ลำดับที่ 11 ขึ้นไปไม่อยู่ในแบบ ได้แก่ " + names +
                        " ยอดเงินของเจ้าหนี้เหล่านี้อยู่ในไฟล์ " +
                        creditor::person_list_file(yymm).filename().string() +
                        " และรวมอยู่ในช่องรวมเป็นเงิน");
    }
    return whole;
}

reports::Report CreditorForm::form_report() const {
    reports::Rows rows;
    rows.fields = {"SEQ_ID", "NAME", "PCODE", "CHANAME", "CREDIT"};
    char name[4];
    for (std::size_t k = 1; k <= creditor::kFormCreditors; ++k) {
        std::snprintf(name, sizeof name, "N%02zu", k);
        rows.fields.push_back(name);
    }
    rows.fields.push_back("NOTE");
    const std::string province = utf8(listing_.chaname);
    for (const creditor::PersonLine* p : listing_.owing()) {
        std::vector<reports::Value> row;
        row.reserve(rows.fields.size());
        row.emplace_back(std::in_place_type<std::string>, p->seq);
        row.emplace_back(std::in_place_type<std::string>, utf8(p->name));
        row.emplace_back(std::in_place_type<std::string>, p->pcode);
        row.emplace_back(std::in_place_type<std::string>, province);
        row.emplace_back(std::in_place_type<money::Satang>, p->credit);
        for (std::size_t k = 0; k < creditor::kFormCreditors; ++k)
            row.emplace_back(std::in_place_type<money::Satang>,
                             k < p->amounts.size() ? p->amounts[k] : money::Satang{0});
        row.emplace_back(std::in_place_type<std::string>);
        rows.rows.push_back(std::move(row));
    }
    // The headings of creditors 1 to 10, as the form workbook has them.
    std::map<std::string, std::string> params;
    for (std::size_t k = 0; k < creditor::kFormCreditors; ++k) {
        std::snprintf(name, sizeof name, "h%02zu", k + 1);
        params[name] = k < listing_.creditors.size() && listing_.creditors[k].marked
                           ? utf8(listing_.creditors[k].ddesc)
                           : "เจ้าหนี้รายที่" + std::to_string(k + 1);
    }
    const std::string& yymm = session_.xmonth;
    if (store::is_month(yymm)) {
        params["month_name"] = utf8(thai_month_name((yymm[2] - '0') * 10 + (yymm[3] - '0')));
        params["year"] = "25" + yymm.substr(0, 2);
    }
    reports::Report report =
        make_report("bbabb6", std::move(rows), std::move(params), params_month_text(yymm));
    report.params["office"] = utf8(office_name_);
    return report;
}

bool CreditorForm::show_form() {
    if (!show_form_enabled()) return false;
    try {
        dialogs_.preview_report(form_report(), ReportOutput::Screen);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
    return true;
}

void CreditorForm::close() {
    if (!is_open()) return;
    bdesc_.revert();
    session_.ena(false);
    bdesc_.close();
    ledger_.close();
    items_.clear();
    selected_.reset();
}

}  // namespace kelvara::screens
