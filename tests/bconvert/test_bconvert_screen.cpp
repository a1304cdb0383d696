// The register conversion screen shows its model and passes clicks to it; the rules are tested on
// the model.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "app/bconvert.h"
#include "qt_app.h"
#include "register/reading.h"
#include "register_root.h"
#include "registers.h"
#include "screens/dialogs.h"
#include "ui_bconvert.h"

namespace kelvara::app {
namespace {

class ConversionBinding : public testing::RegisterRoot {
  protected:
    void SetUp() override {
        testing::RegisterRoot::SetUp();
        testing::qt_app();
    }
    screens::ScriptedDialogs dialogs;
    screens::Session session;
};

TEST_F(ConversionBinding, CaptionsStepsAndButtonsFollowTheModel) {
    auto file = write_cp874("PNSR.txt", testing::kTextRegister);
    {
        RegisterConversionScreen screen(session, dialogs);
        ASSERT_TRUE(screen.opened());
        screen.show();
        Ui::RegisterConversionScreen& f = screen.form();
        EXPECT_EQ(screen.windowTitle(), "แปลงข้อมูลที่โหลดจากเว็บบำนาญ");
        EXPECT_EQ(f.step1_label->text(), "1");
        EXPECT_EQ(f.step5_label->text(), "5");
        EXPECT_EQ(f.format_label->text(), "รูปแบบของไฟล์นำเข้า");
        EXPECT_EQ(f.format_txt->text(), "ไฟล์เท็กซ์ (txt)");
        EXPECT_TRUE(f.format_xls->isChecked());
        EXPECT_EQ(f.kind_list->currentText(), "บำนาญ");
        EXPECT_EQ(f.file_label->text(), "ที่เก็บข้อมูลไฟล์นำเข้า");
        EXPECT_EQ(f.browse_button->text(), "...");
        EXPECT_EQ(f.receive_button->text(), "รับข้อมูล");
        EXPECT_EQ(f.check_button->text(), "ตรวจสอบรหัส");
        EXPECT_EQ(f.show_all_button->text(), "ดูข้อมูลทั้งหมด");
        EXPECT_EQ(f.import_button->text(), "นำเข้าสู่ระบบ");
        EXPECT_EQ(f.export_button->text(), "ส่งออกไฟล์ Excel");
        EXPECT_EQ(f.replace_box->text(), "ลบข้อมูลเดิมก่อนนำเข้า");
        EXPECT_TRUE(f.replace_box->isChecked());
        EXPECT_EQ(f.close_button->text(), "ปิด");
        EXPECT_EQ(f.person_grid->headerItem()->text(0), "เลขประจำตัวประชาชน");
        EXPECT_EQ(f.person_grid->headerItem()->text(1), "ชื่อ - นามสกุล");
        EXPECT_EQ(f.person_grid->headerItem()->text(2), "เลขบัญชีธนาคาร");
        EXPECT_FALSE(f.receive_button->isEnabled());
        // A disabled step names the step that enables it; an enabled one has nothing to say.
        EXPECT_TRUE(f.receive_button->toolTip().contains("..."));
        EXPECT_TRUE(f.import_button->toolTip().contains("ดูข้อมูลทั้งหมด"));
        EXPECT_TRUE(f.browse_button->toolTip().isEmpty());

        QTest::mouseClick(f.format_txt, Qt::LeftButton);
        EXPECT_EQ(screen.model().azfiletype(), "txt");
        dialogs.file_answers.push_back(file);
        QTest::mouseClick(f.browse_button, Qt::LeftButton);
        EXPECT_EQ(f.file_box->text(), QString::fromStdString(file.string()));
        ASSERT_TRUE(f.receive_button->isEnabled());
        EXPECT_TRUE(f.receive_button->toolTip().isEmpty());
        QTest::mouseClick(f.receive_button, Qt::LeftButton);
        EXPECT_FALSE(f.browse_button->isEnabled());
        EXPECT_TRUE(f.check_button->isEnabled());
        EXPECT_EQ(f.count_label->text(), "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน 1 ราย");
        ASSERT_EQ(f.person_grid->topLevelItemCount(), 1);
        EXPECT_EQ(f.person_grid->topLevelItem(0)->text(0), "3100100000044");
        QTest::mouseClick(f.show_all_button, Qt::LeftButton);
        EXPECT_EQ(f.person_grid->topLevelItemCount(), 3);
        EXPECT_TRUE(f.import_button->isEnabled());
        EXPECT_TRUE(f.export_button->isEnabled());
        QTest::mouseClick(f.replace_box, Qt::LeftButton);
        EXPECT_FALSE(screen.model().replace());

        QTest::mouseClick(f.close_button, Qt::LeftButton);
        EXPECT_FALSE(screen.opened());
    }
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(std::filesystem::exists(reading::tmpfox_file()));
}

}  // namespace
}  // namespace kelvara::app
