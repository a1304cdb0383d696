// The publication, web settings and browser windows show their models and pass clicks and typing
// to them; the rules are tested on the models.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/browser_window.h"
#include "app/publication_screen.h"
#include "app/web_settings_screen.h"
#include "publish/web_address.h"
#include "qt_app.h"
#include "tests/publish/publish_root.h"
#include "ui_publication_screen.h"
#include "ui_web_settings_screen.h"

namespace kelvara::app {
namespace {

class PublishWindows : public testing::PublishMonth {
  protected:
    // Here the base's SetUp runs last, unlike in the other window fixtures. The browser engine is
    // prepared before the application is asked for; keep this order.
    void SetUp() override {
        prepare_browser_engine();
        testing::qt_app();
        testing::PublishMonth::SetUp();
    }
};

TEST_F(PublishWindows, PublicationScreenBindsItsModel) {
    PublicationScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::PublicationScreen& f = screen.form();
    EXPECT_EQ(screen.windowTitle(), "ส่งข้อมูลขึ้นอินเทอร์เน็ต");
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(f.month_list->count(), 12);
    EXPECT_EQ(f.year_box->text(), "2569");
    EXPECT_EQ(f.charset_list->currentText(), "latin1");
    EXPECT_EQ(f.data_group->title(), "ข้อมูลที่ส่ง");
    EXPECT_TRUE(f.ledger_box->isChecked());
    EXPECT_FALSE(f.outstanding_box->isChecked());
    EXPECT_TRUE(f.outstanding_box->isEnabled());
    EXPECT_FALSE(f.progress_bar->isVisible());
    EXPECT_EQ(f.progress_label->text(), "");
    // The casts give the three different widget classes one type, which the list in a range-for
    // needs.
    for (QWidget* w :
         {static_cast<QWidget*>(f.allow_download), static_cast<QWidget*>(f.delete_web_button),
          static_cast<QWidget*>(f.web_months)}) {
        EXPECT_FALSE(w->isEnabled());
        EXPECT_FALSE(w->toolTip().isEmpty());
    }

    // Enter in the year box moves on; no data option ticked turns Send off, with the reason.
    f.year_box->setFocus();
    QTest::keyClick(f.year_box, Qt::Key_Return);
    EXPECT_FALSE(f.year_box->hasFocus());
    // A click toggles, so this unticks the boxes that start ticked. The outstanding amounts are
    // already off, which leaves nothing to send; the ledger alone is then enough to turn Send on
    // again.
    for (QCheckBox* b :
         {f.item_names_box, f.schools_box, f.titles_box, f.persons_box, f.ledger_box})
        b->click();
    EXPECT_FALSE(f.send_button->isEnabled());
    EXPECT_FALSE(f.send_button->toolTip().isEmpty());
    f.ledger_box->click();
    EXPECT_TRUE(f.send_button->isEnabled());
    int browsers = 0;
    // Takes the place of the browser window, so the test only counts that Send asks for it once.
    screen.open_browser = [&] { ++browsers; };
    QTest::mouseClick(f.send_button, Qt::LeftButton);
    EXPECT_EQ(browsers, 1);

    f.outstanding_box->click();
    QTest::mouseClick(f.prepare_button, Qt::LeftButton);
    // rfind from position 0 finds the text only at the very start, so the message may go on with
    // anything.
    EXPECT_EQ(dialogs.last().rfind("เตรียมข้อมูลเรียบร้อยแล้ว", 0), 0u) << dialogs.last();
    // Only the ledger and the outstanding amounts are ticked at this point: Sala is written and
    // User is not.
    EXPECT_TRUE(std::filesystem::exists(file("Sala")));
    EXPECT_FALSE(std::filesystem::exists(file("User")));
    EXPECT_NE(testing::slurp(file("Sala")).find("bbal6903"), std::string::npos);
    EXPECT_EQ(f.progress_label->text(), "100 %");
    EXPECT_EQ(f.progress_bar->value(), f.progress_bar->maximum());
    EXPECT_TRUE(f.progress_bar->isVisible());

    // Choosing a month unticks and disables the outstanding amounts.
    emit f.month_list->activated(1);
    EXPECT_FALSE(f.outstanding_box->isChecked());
    EXPECT_FALSE(f.outstanding_box->isEnabled());
    EXPECT_FALSE(f.outstanding_box->toolTip().isEmpty());

    // A wrong year is told.
    f.year_box->clear();
    // keyClicks adds to what is in the box, hence the clear() before it. The box takes the letter;
    // the year is refused only when Prepare is pressed.
    QTest::keyClicks(f.year_box, "25x");
    QTest::mouseClick(f.prepare_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), screens::Publication::kWrongYear);

    QTest::mouseClick(f.close_button, Qt::LeftButton);
    // Closing the window also closes its model and frees the menu it had locked.
    EXPECT_FALSE(screen.opened());
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(PublishWindows, WebSettingsSaveTheTypedAddressBeforeTheBrowserOpens) {
    // Sets the menu lock beforehand, so the last check can tell that closing this window leaves a
    // lock it did not set.
    session.ena(true);  // opened over the publication screen
    WebSettingsScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    screen.show();
    Ui::WebSettingsScreen& f = screen.form();
    EXPECT_TRUE(f.notice->text().contains("4 ยุ่งยากกว่าการนำขึ้นโดยอ้อม"));
    EXPECT_EQ(testing::without_mnemonic(f.address_label->text()), "ชื่อเว็บติดต่อโปรแกรมเมอร์");
    // Stays empty if the callback is not called, which differs from an address that was read as an
    // empty text.
    std::optional<std::string> seen;
    // The address is read back at the moment the browser would open, so the check fails if it is
    // saved any later.
    screen.open_browser = [&] { seen = publish::read_address(); };
    f.address_box->setFocus();
    QTest::keyClicks(f.address_box, "http://pension.example/upload");
    QTest::mouseClick(f.send_button, Qt::LeftButton);
    EXPECT_EQ(seen, std::optional<std::string>("http://pension.example/upload"));
    QTest::mouseClick(f.close_button, Qt::LeftButton);
    EXPECT_TRUE(session.menu_locked);  // the publication screen's lock
}

}  // namespace
}  // namespace kelvara::app
