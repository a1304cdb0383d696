#include "screens/year_end.h"

#include "base/error.h"
#include "base/money.h"
#include "safety/history.h"
#include "store/store.h"

namespace kelvara::screens {

namespace {

std::string joined(const std::vector<std::string>& codes) {
    std::string out;
    for (const std::string& c : codes) out += (out.empty() ? "" : ",") + c;
    return out;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

YearEnd::YearEnd(Dialogs& dialogs) : dialogs_(dialogs) {
    yearend::TaxChoice choice;
    try {
        choice = yearend::read_tax_choice();
    } catch (const Error& e) {
        dialogs_.error_box(e.message() + " จึงใช้ค่าเริ่มต้น (ทุกรายการรับ ภาษี P01)");
    }
    income_ = joined(choice.income);
    tax_ = choice.tax;
    std::string yy;
    try {
        // The last year whose December was closed: the year whose certificates are due (in
        // January the new year's first backup is already there); else the year of the last backup.
        const std::vector<std::string> months = safety::backup_months();
        for (const std::string& m : months)
            if (m.size() == 4 && m.substr(2) == "12") yy = m.substr(0, 2);
        if (yy.empty() && !months.empty()) yy = months.back().substr(0, 2);
        if (yy.empty()) yy = store::read_xmonth().value_or("").substr(0, 2);
    } catch (const Error&) {
    }
    if (yy.size() == 2) year_ = "25" + yy;
}

void YearEnd::set_year(const std::string& text) {
    if (trimmed(text) != year_) totals_.reset(), person_.reset();
    year_ = trimmed(text);
}

std::optional<int> YearEnd::checked_year() {
    try {
        return yearend::parse_year(year_);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return std::nullopt;
    }
}

std::optional<yearend::TaxChoice> YearEnd::checked_choice() {
    try {
        yearend::TaxChoice c;
        c.income = yearend::parse_item_list(income_);
        const std::vector<std::string> tax = yearend::parse_item_list(tax_);
        if (tax.size() != 1) throw Error(ErrorKind::Invalid, "ใส่รหัสรายการภาษีหนึ่งรายการ (เช่น P01)");
        c.tax = tax.front();
        return c;
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return std::nullopt;
    }
}

bool YearEnd::save_choice() {
    const std::optional<yearend::TaxChoice> c = checked_choice();
    if (!c) return false;
    try {
        yearend::save_tax_choice(*c);
    } catch (const Error& e) {
        dialogs_.error_box("บันทึกการตั้งค่าไม่ได้: " + e.message());
        return false;
    }
    income_ = joined(c->income);
    tax_ = c->tax;
    dialogs_.notice("บันทึกการตั้งค่าเรียบร้อยแล้ว (" + c->text() + ")");
    return true;
}

std::string YearEnd::total_tip() const {
    if (year_.empty()) return "ใส่ปี พ.ศ. 4 หลัก เช่น 2569";
    return {};
}

std::optional<std::pair<int, yearend::TaxChoice>> YearEnd::ready(const std::string& tip) {
    if (!tip.empty()) {
        dialogs_.notice(tip);
        return std::nullopt;
    }
    const std::optional<int> year = checked_year();
    const std::optional<yearend::TaxChoice> choice = year ? checked_choice() : std::nullopt;
    if (!choice) return std::nullopt;
    return std::make_pair(*year, *choice);
}

bool YearEnd::total() {
    const auto what = ready(total_tip());
    if (!what) return false;
    try {
        totals_ = yearend::year_totals(what->first, what->second);
    } catch (const Error& e) {
        totals_.reset();
        dialogs_.error_box(e.message());
        return false;
    }
    if (!totals_->missing.empty()) dialogs_.notice(totals_->notice());
    return true;
}

std::string YearEnd::summary() const {
    if (!totals_) return {};
    // Counts with thousands commas, as the amounts.
    std::string persons = money::format(static_cast<money::Satang>(totals_->persons.size()) * 100);
    persons.resize(persons.size() - 3);
    return "ปี " + std::to_string(totals_->year) + ": " + persons + " คน จาก " +
           std::to_string(totals_->read.size()) + " เดือน  เงินได้รวม " +
           money::format(totals_->income_total) + " บาท  ภาษีรวม " +
           money::format(totals_->tax_total) + " บาท  (" + totals_->choice.text() + ")";
}

const std::vector<std::string>& YearEnd::persons_columns() {
    static const std::vector<std::string> c = {"เลขประจำตัว", "ชื่อ - นามสกุล", "หน่วยงาน",
                                               "จำนวนเดือน",  "เงินได้ทั้งปี",    "ภาษีทั้งปี"};
    return c;
}

reports::Rows YearEnd::persons_rows() const {
    reports::Rows out;
    out.fields = {"PCODE", "NAME", "SCODE", "MONTHS", "INCOME", "TAX"};
    if (!totals_) return out;
    out.rows.reserve(totals_->persons.size());
    for (const yearend::PersonYear& p : totals_->persons)
        out.rows.push_back(
            {p.pcode, p.name, p.scode, std::to_string(p.months()), p.income_total, p.tax_total});
    return out;
}

void YearEnd::set_selection(yearend::Selection::Kind kind, const std::string& code) {
    selection_.kind = kind;
    selection_.code = trimmed(code);
}

std::string YearEnd::documents_tip() const {
    if (!totals_) return "กดปุ่ม รวมยอด ของปีก่อน";
    return {};
}

template <class F>
void YearEnd::show(F make, ReportOutput output) {
    if (const std::string why = documents_tip(); !why.empty()) {
        dialogs_.notice(why);
        return;
    }
    try {
        dialogs_.preview_report(make(), output);
    } catch (const Error& e) {
        dialogs_.error_box(e.message());
    }
}

void YearEnd::print_certificates(ReportOutput output) {
    if (selection_.kind != yearend::Selection::Kind::All && selection_.code.empty()) {
        dialogs_.notice(selection_.kind == yearend::Selection::Kind::Person
                            ? "ใส่เลขประจำตัวของบุคคลที่จะพิมพ์หนังสือรับรอง"
                            : "ใส่รหัสหน่วยงานที่จะพิมพ์หนังสือรับรอง");
        return;
    }
    show([&] { return yearend::certificates_report(*totals_, yearend::read_payer(), selection_); },
         output);
}

void YearEnd::print_listing(ReportOutput output) {
    show([&] { return yearend::listing_report(*totals_, yearend::read_payer()); }, output);
}

bool YearEnd::save_listing(const std::optional<std::filesystem::path>& file) {
    if (const std::string why = documents_tip(); !why.empty()) {
        dialogs_.notice(why);
        return false;
    }
    std::optional<std::filesystem::path> target = file;
    if (!target) {
        // The workbook goes into a folder the user chooses, named for the year; a workbook
        // already there is never replaced: the next free name is taken ("pnd1k_2569_2.xls").
        const std::optional<std::filesystem::path> folder =
            dialogs_.choose_folder("เลือกโฟลเดอร์ที่จะบันทึกรายการ ภ.ง.ด.1ก", store::install_folder());
        if (!folder) return false;
        const std::string stem = "pnd1k_" + std::to_string(totals_->year);
        std::error_code ec;
        for (int n = 1;; ++n) {
            const std::string name = n == 1 ? stem : stem + "_" + std::to_string(n);
            target = *folder / (name + ".xls");
            if (!std::filesystem::exists(*target, ec) &&
                !std::filesystem::exists(*folder / (name + ".xlsx"), ec))
                break;
        }
    }
    try {
        const std::filesystem::path written = yearend::write_listing_workbook(*totals_, *target);
        std::string text = "บันทึกรายการ ภ.ง.ด.1ก ไว้ที่ " + written.string() + " เรียบร้อยแล้ว";
        if (written != *target) text += " (มีบุคคลเกินกว่าที่แฟ้ม .xls รับได้ จึงบันทึกเป็น .xlsx)";
        dialogs_.notice(text);
    } catch (const Error& e) {
        dialogs_.error_box("บันทึกแฟ้ม Excel ไม่ได้: " + e.message());
        return false;
    }
    return true;
}

std::string YearEnd::person_tip() const {
    if (year_.empty()) return "ใส่ปี พ.ศ. 4 หลัก เช่น 2569";
    if (trimmed(pcode_).empty()) return "ใส่เลขประจำตัวของบุคคล";
    return {};
}

bool YearEnd::show_person() {
    const auto what = ready(person_tip());
    if (!what) return false;
    try {
        person_ = yearend::person_year(trimmed(pcode_), what->first, what->second);
        person_choice_ = what->second;
    } catch (const Error& e) {
        person_.reset();
        if (e.kind() == ErrorKind::NotFound)
            dialogs_.notice(e.message());
        else
            dialogs_.error_box(e.message());
        return false;
    }
    return true;
}

const std::vector<std::string>& YearEnd::person_columns() {
    static const std::vector<std::string> c = {"รายการ", "ชื่อรายการ", "ม.ค.", "ก.พ.", "มี.ค.",
                                               "เม.ย.",  "พ.ค.",     "มิ.ย.", "ก.ค.", "ส.ค.",
                                               "ก.ย.",   "ต.ค.",     "พ.ย.", "ธ.ค.", "รวมทั้งปี"};
    return c;
}

reports::Rows YearEnd::person_rows() const {
    if (!person_) return {};
    return yearend::person_rows(*person_, person_choice_);
}

void YearEnd::print_person(ReportOutput output) {
    if (!person_) {
        dialogs_.notice("กดปุ่ม แสดง ก่อนพิมพ์");
        return;
    }
    try {
        dialogs_.preview_report(
            yearend::person_report(*person_, yearend::read_payer(), person_choice_), output);
    } catch (const Error& e) {
        dialogs_.error_box(e.message());
    }
}

}  // namespace kelvara::screens
