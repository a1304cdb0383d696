// The register conversion screen shows its model and passes clicks to it; the rules are tested on
// the model.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QTest>
#include <QTreeWidget>

#include "app/register_conversion_screen.h"
#include "fits_window.h"
#include "qt_app.h"
#include "register/reading.h"
#include "screens/dialogs.h"
#include "tests/register/register_root.h"
#include "tests/screens/registers.h"
#include "ui_register_conversion_screen.h"

namespace kelvara::app {
namespace {

using ConversionBinding = testing::WindowTest<testing::RegisterRoot>;

// One pass through the window in the order a user takes it: choose the format, pick a file,
// receive, show all, then close. The order matters, as each later check relies on the state left
// by the clicks before it.
TEST_F(ConversionBinding, CaptionsStepsAndButtonsFollowTheModel) {
    auto file = write_cp874("PNSR.txt", testing::kTextRegister);
    {
        // The screen lives in an inner block, so it is destroyed before the checks that follow the
        // block.
        RegisterConversionScreen screen(session, dialogs);
        ASSERT_TRUE(screen.opened());
        screen.show();
        Ui::RegisterConversionScreen& f = screen.form();
        EXPECT_EQ(f.step1_label->text(), "1");
        EXPECT_EQ(f.step5_label->text(), "5");
        EXPECT_EQ(testing::without_mnemonic(f.format_txt->text()), "ไฟล์เท็กซ์ (txt)");
        // The format's choices and the kind's box have keys of their own, as every other
        // caption of the window has.
        QStringList keys;
        for (QString text :
             {f.format_txt->text(), f.format_xls->text(), f.kind_label->text(),
              f.receive_button->text(), f.check_button->text(), f.show_all_button->text(),
              f.import_button->text(), f.export_button->text(), f.replace_box->text(),
              f.close_button->text()}) {
            // QKeySequence::mnemonic gives an empty sequence for a text with no marked letter, and
            // Alt+S for "&Save". Emptiness is checked on its own because two unmarked captions
            // would otherwise show up only as a duplicate key.
            const QKeySequence key = QKeySequence::mnemonic(text);
            EXPECT_FALSE(key.isEmpty()) << text.toStdString();
            EXPECT_FALSE(keys.contains(key.toString())) << text.toStdString();
            keys << key.toString();
        }
        // A label's key moves the focus only through its buddy; without one, the key found above
        // would lead nowhere.
        EXPECT_EQ(f.kind_label->buddy(), f.kind_list);
        // The starting choices matter to the clicks below: picking txt is a real change from xls,
        // and one click on the ticked replace box clears it.
        EXPECT_TRUE(f.format_xls->isChecked());
        EXPECT_EQ(f.kind_list->currentText(), "บำนาญ");
        EXPECT_TRUE(f.replace_box->isChecked());
        testing::expect_captions(
            {{screen.windowTitle(), screens::RegisterConversion::kCaption},
             {f.format_label->text(), screens::RegisterConversion::kFormatCaption},
             {f.file_label->text(), screens::RegisterConversion::kFileCaption},
             {f.browse_button->text(), screens::RegisterConversion::kBrowseCaption},
             {f.receive_button->text(), screens::RegisterConversion::kReceiveCaption},
             {f.check_button->text(), screens::RegisterConversion::kCheckCaption},
             {f.show_all_button->text(), screens::RegisterConversion::kShowAllCaption},
             {f.import_button->text(), screens::RegisterConversion::kImportCaption},
             {f.export_button->text(), screens::RegisterConversion::kExportCaption},
             {f.replace_box->text(), screens::RegisterConversion::kReplaceCaption},
             {f.close_button->text(), screens::RegisterConversion::kCloseCaption},
             {f.person_grid->headerItem()->text(0), screens::RegisterConversion::kPcodeColumn},
             {f.person_grid->headerItem()->text(1), screens::RegisterConversion::kNameColumn},
             {f.person_grid->headerItem()->text(2), screens::RegisterConversion::kBankColumn}});
        EXPECT_FALSE(f.receive_button->isEnabled());
        // A disabled step names the step that enables it; an enabled one has nothing to say.
        EXPECT_TRUE(f.receive_button->toolTip().contains("..."));
        EXPECT_TRUE(f.import_button->toolTip().contains("ดูข้อมูลทั้งหมด"));
        EXPECT_TRUE(f.browse_button->toolTip().isEmpty());

        QTest::mouseClick(f.format_txt, Qt::LeftButton);
        EXPECT_EQ(screen.model().azfiletype(), "txt");
        // The answer is queued before the click because the file is asked for while the click is
        // handled; the path is expected in the box as soon as it returns.
        dialogs.file_answers.push_back(file);
        QTest::mouseClick(f.browse_button, Qt::LeftButton);
        EXPECT_EQ(f.file_box->text(), QString::fromStdString(file.string()));
        // Fatal, since a click on a disabled button does nothing and every later check would then
        // fail for a misleading reason.
        ASSERT_TRUE(f.receive_button->isEnabled());
        EXPECT_TRUE(f.receive_button->toolTip().isEmpty());
        QTest::mouseClick(f.receive_button, Qt::LeftButton);
        testing::expect_fits_window(&screen, "received");
        EXPECT_FALSE(f.browse_button->isEnabled());
        EXPECT_TRUE(f.check_button->isEnabled());
        EXPECT_EQ(f.count_label->text(), "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน 1 ราย");
        // Receiving lists just the incomplete person, 1 of the 3 that showing all brings up below.
        // Fatal on a wrong count, because topLevelItem(0) is null in an empty tree and the next
        // line dereferences it.
        ASSERT_EQ(f.person_grid->topLevelItemCount(), 1);
        EXPECT_EQ(f.person_grid->topLevelItem(0)->text(0), "3100100000044");
        QTest::mouseClick(f.show_all_button, Qt::LeftButton);
        testing::expect_fits_window(&screen, "all shown");
        EXPECT_EQ(f.person_grid->topLevelItemCount(), 3);
        // Showing all is the step the import button's tooltip named earlier; with it done, the
        // button is open.
        EXPECT_TRUE(f.import_button->isEnabled());
        EXPECT_TRUE(f.export_button->isEnabled());
        QTest::mouseClick(f.replace_box, Qt::LeftButton);
        EXPECT_FALSE(screen.model().replace());

        QTest::mouseClick(f.close_button, Qt::LeftButton);
        EXPECT_FALSE(screen.opened());
    }
    // Checked once the window is both closed and destroyed: the menu must be free again and the
    // temporary file gone.
    EXPECT_FALSE(session.menu_locked);
    EXPECT_FALSE(std::filesystem::exists(registers::tmpfox_file()));
}

}  // namespace
}  // namespace kelvara::app
