// "เอกสารสิ้นปี": the year's withholding-tax certificates, the annual listing (ภ.ง.ด.1ก) and a
// person's year, from the twelve month backups of a calendar year. The totals and the documents
// are the year's end operation's (yearend/); this model holds what the screen shows, what is
// enabled and why not, and hands the documents to the report engine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/report.h"
#include "screens/dialogs.h"
#include "yearend/documents.h"
#include "yearend/year_totals.h"

namespace kelvara::screens {

class YearEnd {
  public:
    static constexpr const char* kCaption = "เอกสารสิ้นปี";
    // The captions of the screen, and the tooltips of its boxes and buttons.
    static constexpr const char* kYearCaption = "ปี พ.ศ.";
    static constexpr const char* kYearTip = "ปีภาษี พ.ศ. 4 หลัก (มกราคม ถึง ธันวาคม) เช่น 2569";
    static constexpr const char* kIncomeCaption = "รายการเงินได้";
    static constexpr const char* kIncomeTip =
        "รหัสรายการที่นับเป็นเงินได้ที่ต้องเสียภาษี คั่นด้วยเครื่องหมายจุลภาค เช่น D01,D02 "
        "เว้นว่างไว้ = ทุกรายการรับ (D)";
    static constexpr const char* kIncomeBlank = "ทุกรายการรับ (D)";
    static constexpr const char* kTaxCaption = "รายการภาษี";
    static constexpr const char* kTaxTip = "รหัสรายการภาษีหัก ณ ที่จ่าย (ปกติ P01)";
    static constexpr const char* kSaveChoiceCaption = "บันทึกการตั้งค่า";
    static constexpr const char* kSaveChoiceTip = "จำรายการเงินได้และรายการภาษีไว้ใช้ครั้งต่อไป";
    static constexpr const char* kTotalCaption = "รวมยอด";
    static constexpr const char* kTotalTip = "รวมยอดของปีจากข้อมูลสำรองรายเดือน";
    static constexpr const char* kTotalBusy = "กำลังรวมยอดจากข้อมูลสำรองรายเดือน 12 เดือน...";
    static constexpr const char* kTotalFirst = "ใส่ปี พ.ศ. แล้วกด รวมยอด เพื่อรวมยอดเงินได้และภาษีของทั้งปี";
    static constexpr const char* kPersonsTab = "รายบุคคลทั้งปี";
    static constexpr const char* kPersonsGridTip = "ดับเบิลคลิกเพื่อดูรายการของบุคคลตลอดปี";
    static constexpr const char* kPersonTab = "รายการของบุคคลตลอดปี";
    static constexpr const char* kPcodeCaption = "เลขประจำตัว";
    static constexpr const char* kPcodeTip = "เลขประจำตัวของบุคคล 13 หลัก";
    static constexpr const char* kShowBusy = "กำลังอ่านข้อมูลสำรองรายเดือน...";
    static constexpr const char* kShowFirst = "กดปุ่ม แสดง ก่อนพิมพ์";
    static constexpr const char* kDocumentsTitle = "หนังสือรับรองการหักภาษี ณ ที่จ่าย (50 ทวิ) และ ภ.ง.ด.1ก";
    static constexpr const char* kAllCaption = "ทั้งสำนักงาน";
    static constexpr const char* kPersonCaption = "เฉพาะบุคคล";
    static constexpr const char* kUnitCaption = "เฉพาะหน่วยงาน";
    static constexpr const char* kCodeTip = "เลขประจำตัวของบุคคล หรือรหัสหน่วยงาน";
    static constexpr const char* kCodeChoiceFirst = "เลือก เฉพาะบุคคล หรือ เฉพาะหน่วยงาน ก่อนใส่รหัส";
    static constexpr const char* kCertificatesCaption = "พิมพ์หนังสือรับรอง";
    static constexpr const char* kListingCaption = "พิมพ์ ภ.ง.ด.1ก";
    static constexpr const char* kExcelCaption = "บันทึก ภ.ง.ด.1ก เป็น Excel";

    // Reads the tax choice kept in the settings and proposes the year of the latest month
    // backup (else the working month's year).
    explicit YearEnd(Dialogs& dialogs);

    // The year (Buddhist era, four digits) as typed.
    void set_year(const std::string& text);
    const std::string& year_text() const { return year_; }

    // The tax choice as its two boxes show it: the income items (blank: every D item) and the
    // tax item.
    const std::string& income_items() const { return income_; }
    const std::string& tax_item() const { return tax_; }
    void set_income_items(const std::string& list) { income_ = list; }
    void set_tax_item(const std::string& code) { tax_ = code; }
    // "บันทึกการตั้งค่า": keeps the choice in the settings; false, with a message, when a code is
    // wrong or the file cannot be written.
    bool save_choice();

    // "รวมยอด": the year's totals with the choice in the boxes. False, with a message, for a wrong
    // year or choice, no backup of the year, or a backup that cannot be read. Months without a
    // backup are named in a notice.
    std::string total_tip() const;  // why "รวมยอด" is disabled, "" when it is not
    bool total();
    const std::optional<yearend::YearTotals>& totals() const { return totals_; }
    // A line telling what the totals found, and the notice of the missing months ("" for none).
    std::string summary() const;
    std::string notice() const { return totals_ ? totals_->notice() : std::string(); }
    static const std::vector<std::string>& persons_columns();
    reports::Rows persons_rows() const;

    // Whose certificates: the whole office, a person, a unit (its code).
    void set_selection(yearend::Selection::Kind kind, const std::string& code = {});
    const yearend::Selection& selection() const { return selection_; }
    std::string documents_tip() const;  // why the printing buttons are disabled
    // "หนังสือรับรอง 50 ทวิ" and "ภ.ง.ด.1ก": to the preview or the printer.
    void print_certificates(ReportOutput output);
    void print_listing(ReportOutput output);
    // "บันทึก Excel": the listing as a workbook, in the file the user chooses (or `file`). False,
    // with a message, when it cannot be written or the user cancelled.
    bool save_listing(const std::optional<std::filesystem::path>& file = std::nullopt);

    // A person's year: the code typed and "แสดง".
    void set_person(const std::string& pcode) { pcode_ = pcode; }
    std::string person_tip() const;
    bool show_person();
    const std::optional<yearend::PersonStatement>& person() const { return person_; }
    // The grid of the person's year: item, name, the twelve months, the year's total.
    static const std::vector<std::string>& person_columns();
    reports::Rows person_rows() const;
    void print_person(ReportOutput output);

  private:
    std::optional<int> checked_year();
    std::optional<yearend::TaxChoice> checked_choice();
    // The year and the choice typed, when `tip` (why the button is disabled) is empty and both
    // are right; otherwise says what is wrong.
    std::optional<std::pair<int, yearend::TaxChoice>> ready(const std::string& tip);
    template <class F>
    void show(F make, ReportOutput output);

    Dialogs& dialogs_;
    std::string year_, income_, tax_;
    std::optional<yearend::YearTotals> totals_;
    yearend::Selection selection_;
    std::string pcode_;
    std::optional<yearend::PersonStatement> person_;
    yearend::TaxChoice person_choice_;  // the choice the person's year was shown with
};

}  // namespace kelvara::screens
