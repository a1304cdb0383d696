// The fixed captions of the screens (titles, labels, buttons, column headings) against the Thai
// texts the system shows: each text is checked here once, and the screen tests check that a window
// shows its model's caption.
#include <gtest/gtest.h>

#include <string>

#include "screens/backup.h"
#include "screens/bank_screen.h"
#include "screens/detail_listing.h"
#include "screens/income_expense_summary.h"
#include "screens/item_sheet_import.h"
#include "screens/person_adding.h"
#include "screens/person_amounts.h"
#include "screens/person_register.h"
#include "screens/register_conversion.h"
#include "screens/salary_editing.h"

namespace kelvara::screens {
namespace {

TEST(Captions, EveryFixedCaptionIsTheSystemsText) {
    struct Case {
        const char* name;
        std::string caption;
        const char* text;
    };
    const Case cases[] = {
        {"RegisterConversion::kCaption", RegisterConversion::kCaption, "แปลงข้อมูลที่โหลดจากเว็บบำนาญ"},
        {"RegisterConversion::kFormatCaption", RegisterConversion::kFormatCaption,
         "รูปแบบของไฟล์นำเข้า"},
        {"RegisterConversion::kFileCaption", RegisterConversion::kFileCaption, "ที่เก็บข้อมูลไฟล์นำเข้า"},
        {"RegisterConversion::kBrowseCaption", RegisterConversion::kBrowseCaption, "..."},
        {"RegisterConversion::kReceiveCaption", RegisterConversion::kReceiveCaption, "รับข้อมูล"},
        {"RegisterConversion::kCheckCaption", RegisterConversion::kCheckCaption, "ตรวจสอบรหัส"},
        {"RegisterConversion::kShowAllCaption", RegisterConversion::kShowAllCaption, "ดูข้อมูลทั้งหมด"},
        {"RegisterConversion::kImportCaption", RegisterConversion::kImportCaption, "นำเข้าสู่ระบบ"},
        {"RegisterConversion::kExportCaption", RegisterConversion::kExportCaption,
         "ส่งออกไฟล์ Excel"},
        {"RegisterConversion::kReplaceCaption", RegisterConversion::kReplaceCaption,
         "ลบข้อมูลเดิมก่อนนำเข้า"},
        {"RegisterConversion::kCloseCaption", RegisterConversion::kCloseCaption, "ปิด"},
        {"RegisterConversion::kPcodeColumn", RegisterConversion::kPcodeColumn, "เลขประจำตัวประชาชน"},
        {"RegisterConversion::kNameColumn", RegisterConversion::kNameColumn, "ชื่อ - นามสกุล"},
        {"RegisterConversion::kBankColumn", RegisterConversion::kBankColumn, "เลขบัญชีธนาคาร"},
        {"SalaryEditing::kIncomeTitle", SalaryEditing::kIncomeTitle, "รายรับ"},
        {"SalaryEditing::kDeductionTitle", SalaryEditing::kDeductionTitle, "รายจ่าย"},
        {"SalaryEditing::kItemColumn", SalaryEditing::kItemColumn, "รายการ"},
        {"SalaryEditing::kAmountColumn", SalaryEditing::kAmountColumn, "จำนวนเงิน"},
        {"DetailListing::kIncomeTitle", DetailListing::kIncomeTitle, "รายรับ"},
        {"DetailListing::kAmountColumn", DetailListing::kAmountColumn, "จำนวนเงิน"},
        {"DetailListing::kOutputTitle", DetailListing::kOutputTitle, "แสดงข้อมูลทาง"},
        {"DetailListing::kClose", DetailListing::kClose, "ออก"},
        {"IncomeExpenseSummary::kTickColumn", IncomeExpenseSummary::kTickColumn, "เลือก"},
        {"IncomeExpenseSummary::kAmountColumn", IncomeExpenseSummary::kAmountColumn, "จำนวนเงิน"},
        {"BackupScreen::kCaption", BackupScreen::kCaption, "สำรองข้อมูล"},
        {"BackupScreen::kFolderCaption", BackupScreen::kFolderCaption, "เก็บข้อมูลไว้ที่"},
        {"RestoreScreen::kMenuCaption", RestoreScreen::kMenuCaption, "นำข้อมูลเดิมมาใช้"},
        {"RestoreScreen::kBoxCaption", RestoreScreen::kBoxCaption, "ข้อมูลอยู่ที่"},
        {"RestoreScreen::kFirstRunCaption", RestoreScreen::kFirstRunCaption,
         "นำข้อมูลจากระบบ Velmira มาใช้เริ่มต้นระบบ"},
        {"RestoreScreen::kNeedLine", RestoreScreen::kNeedLine,
         "ระบบต้องการไฟล์     SDxxxxxx   จากระบบ Velmira"},
        {"PersonRegister::kCaption", PersonRegister::kCaption, "แก้ไขข้อมูลบุคคล"},
        {"PersonRegister::kListCaption", PersonRegister::kListCaption, "รายการ"},
        {"PersonRegister::kDetailTitle", PersonRegister::kDetailTitle, "คำนำหน้าชื่อ"},
        {"PersonAdding::kCaption", PersonAdding::kCaption, "เพิ่มข้อมูลบุคคล"},
        {"PersonAdding::kCheck", PersonAdding::kCheck, "ตรวจ"},
        {"PersonAmounts::kCodeBox", PersonAmounts::kCodeBox, "เลขประจำตัวประชาชน"},
        {"PersonAmounts::kListCaption", PersonAmounts::kListCaption, "รายการ"},
        {"BankScreen::kCaption", BankScreen::kCaption, "ข้อมูลธนาคาร"},
        {"BankScreen::kKtbOnlyCaption", BankScreen::kKtbOnlyCaption, "โอนเฉพาะธนาคารกรุงไทย"},
        {"ItemSheetImport::kCaption", ItemSheetImport::kCaption, "รับไฟล์ Excel"},
        {"ItemSheetImport::kSampleCaption", ItemSheetImport::kSampleCaption, "ตัวอย่าง Excel"},
        {"SheetTexts::kCodeColumn", SheetTexts::kCodeColumn, "รหัส"},
        {"SheetTexts::kNameColumn", SheetTexts::kNameColumn, "ชื่อ"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.caption, c.text) << c.name;
}

}  // namespace
}  // namespace kelvara::screens
