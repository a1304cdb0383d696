#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "screens/shell.h"
#include "tests/app/app_root.h"

namespace kelvara::screens {
namespace {

std::vector<std::string> texts(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(e.text);
    return out;
}

TEST(MainMenu, PadsEntriesAndKeysInOrder) {
    const auto& pads = menu_pads();
    ASSERT_EQ(pads.size(), 4u);
    struct Pad {
        const char* prompt;
        const char* key;
        char letter;
        std::vector<std::string> entries;
    };
    const Pad expected[] = {
        {"เมนูหลัก",
         "CTRL+M",
         'M',
         {"แก้ไขเงินเดือน", "แก้ไขรายการ", "แก้ไขบุคลากร", "แปลงข้อมูล", "เตรียมข้อมูลสู่อินเทอร์เน็ต",
          "ย้อนการทำงานล่าสุด", "ประวัติการแก้ไขข้อมูล", "ประวัติเดือน"}},
        {"งานพิมพ์เอกสาร",
         "CTRL+P",
         'P',
         {"พิมพ์รายละเอียดข้อมูล", "พิมพ์แบบสรุปรายรับ-จ่าย", "พิมพ์เอกสาร สรจ.6", "เอกสารสิ้นปี"}},
        {"ผู้ดูแลระบบ",
         "CTRL+D",
         'D',
         {"กำหนดเดือน", "กำหนดผู้ใช้ระบบ", "กำหนดสำนักงาน", "กำหนดธนาคาร", "สำรองข้อมูล"}},
        {"ออกจากระบบ", "CTRL+Q", 'Q', {"เกี่ยวกับโปรแกรม", "ปิดโปรแกรม"}},
    };
    for (std::size_t i = 0; i < pads.size(); ++i) {
        SCOPED_TRACE(expected[i].prompt);
        EXPECT_EQ(pads[i].prompt, expected[i].prompt);
        EXPECT_EQ(pads[i].key, expected[i].key);
        EXPECT_EQ(pads[i].letter, expected[i].letter);
        EXPECT_EQ(pads[i].caption(),
                  std::string(expected[i].prompt) + " (" + expected[i].key + ")");
        EXPECT_EQ(texts(pads[i].entries), expected[i].entries);
    }
    const MenuEntry& backup = pads[2].entries.back();
    EXPECT_EQ(backup.opens, Opens::submenu);
    EXPECT_EQ(texts(backup.children), (std::vector<std::string>{"สำรองข้อมูล", "นำกลับมาใช้"}));
    EXPECT_EQ(backup.children[0].opens, Opens::backup);
    EXPECT_EQ(backup.children[1].opens, Opens::restore);
}

// Every entry, the second list's included, with what choosing it does in this build.
TEST(MainMenu, OnlyBuiltScreensAreEnabledAndChosen) {
    // Every screen of the menu is built, and the menu offers no entry that does nothing.
    const std::set<std::string> enabled = {
        "แก้ไขเงินเดือน",         "แก้ไขรายการ",       "แก้ไขบุคลากร",         "แปลงข้อมูล",
        "เตรียมข้อมูลสู่อินเทอร์เน็ต", "พิมพ์รายละเอียดข้อมูล", "พิมพ์แบบสรุปรายรับ-จ่าย", "พิมพ์เอกสาร สรจ.6",
        "กำหนดเดือน",           "กำหนดผู้ใช้ระบบ",     "กำหนดสำนักงาน",       "กำหนดธนาคาร",
        "สำรองข้อมูล",           "นำกลับมาใช้",        "เกี่ยวกับโปรแกรม",      "ปิดโปรแกรม",
        "ย้อนการทำงานล่าสุด",     "ประวัติการแก้ไขข้อมูล", "ประวัติเดือน",          "เอกสารสิ้นปี"};
    const std::map<std::string, Opens> opens = {
        {"แก้ไขบุคลากร", Opens::person_register},
        {"แก้ไขเงินเดือน", Opens::salary_editing},
        {"แก้ไขรายการ", Opens::item_maintenance},
        {"แปลงข้อมูล", Opens::register_conversion},
        {"พิมพ์รายละเอียดข้อมูล", Opens::detail_listing},
        {"พิมพ์แบบสรุปรายรับ-จ่าย", Opens::income_expense_summary},
        {"กำหนดผู้ใช้ระบบ", Opens::accounts},
        {"พิมพ์เอกสาร สรจ.6", Opens::creditor_form},
        {"กำหนดเดือน", Opens::working_month},
        {"กำหนดสำนักงาน", Opens::office_settings},
        {"กำหนดธนาคาร", Opens::banks},
        {"เกี่ยวกับโปรแกรม", Opens::about},
        {"ปิดโปรแกรม", Opens::shutdown},
        {"เตรียมข้อมูลสู่อินเทอร์เน็ต", Opens::publication},
        {"สำรองข้อมูล", Opens::backup},
        {"นำกลับมาใช้", Opens::restore},
        {"ย้อนการทำงานล่าสุด", Opens::undo_last},
        {"ประวัติการแก้ไขข้อมูล", Opens::audit_trail},
        {"ประวัติเดือน", Opens::month_history},
        {"เอกสารสิ้นปี", Opens::year_end},
    };
    int seen = 0;
    auto check = [&](const MenuEntry& e, auto& self) -> void {
        SCOPED_TRACE(e.text);
        ++seen;
        if (e.opens == Opens::submenu) {
            EXPECT_TRUE(entry_enabled(e)) << "the backup list has its two screens";
            EXPECT_EQ(choose(e), std::nullopt);
            for (const MenuEntry& c : e.children) self(c, self);
            return;
        }
        EXPECT_EQ(entry_enabled(e), enabled.count(e.text) == 1);
        auto it = opens.find(e.text);
        if (it == opens.end())
            EXPECT_EQ(choose(e), std::nullopt);
        else
            EXPECT_EQ(choose(e), it->second);
    };
    for (const MenuPad& pad : menu_pads())
        for (const MenuEntry& e : pad.entries) check(e, check);
    EXPECT_EQ(seen, 21);
}

TEST(MainMenu, NoDeadEntryAndTheBankEntryOpensTheBankScreen) {
    for (const MenuPad& pad : menu_pads())
        for (const MenuEntry& e : pad.entries) EXPECT_NE(e.opens, Opens::nothing) << e.text;
    for (const MenuEntry& e : menu_pads()[2].entries)
        if (e.text == "กำหนดธนาคาร") EXPECT_EQ(choose(e), Opens::banks);
}

TEST(BackgroundPicture, AccountPictureWhenItExistsElseDefault) {
#ifdef _WIN32
    GTEST_SKIP() << "the stored C:\\ paths map through a temporary root here, not through drive C:";
#endif
    testing::AppRoot root;
    root.install_picture("001.jpg");
    std::filesystem::path own = root.install_picture("BLISS.BMP");
    std::filesystem::path fallback = root.dir() / "Salary" / "Pic" / "001.jpg";
    std::filesystem::path elsewhere = root.dir() / "mine.jpg";
    std::ofstream(elsewhere) << "x";

    struct Case {
        std::string userpicture;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"C:\\SALARY\\PIC\\BLISS.BMP", own},  // stored Windows path, other letter case
        {elsewhere.string(), elsewhere},      // a picture the user chose outside the root
        {"C:\\SALARY\\PIC\\GONE.BMP", fallback},
        {"", fallback},
        {"C:\\Salary\\..\\..\\etc\\passwd", fallback},  // cannot lead outside the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userpicture);
        Session session;
        session.userpicture = c.userpicture;
        EXPECT_EQ(background_picture(session), c.expected);
    }

    Session session;
    session.userpicture = "C:\\SALARY\\PIC\\BLISS.BMP";
    std::filesystem::remove(own);
    EXPECT_EQ(background_picture(session), fallback) << "the account's picture was deleted";
}

TEST(AboutBox, TextsAndLock) {
    Session session;
    session.xverdate = "2 กุมภาพันธ์ 2559 เวลา 19.20 น.";
    std::vector<bool> locks;
    session.on_lock = [&](bool l) { locks.push_back(l); };
    {
        About about(session);
        EXPECT_EQ(about.update_line(), "อัพเดท ล่าสุดเมื่อวันที่  2 กุมภาพันธ์ 2559 เวลา 19.20 น.");
        EXPECT_STREQ(About::kCaption, "เกี่ยวกับโปรแกรม");
        about.open();
        EXPECT_TRUE(session.menu_locked);
        about.close();
        EXPECT_FALSE(session.menu_locked);
        about.open();
    }  // leaving it open: the destructor still releases the lock
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(locks, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace kelvara::screens

TEST(StatusLine, WorkingMonthInThaiWithTheBuddhistYear) {
    const std::pair<const char*, const char*> cases[] = {
        {"6908", "เดือนสิงหาคม 2569"},
        {"5901", "เดือนมกราคม 2559"},
        {"6012", "เดือนธันวาคม 2560"},
        {"6913", ""},
        {"", ""},
        {"69a1", ""},
    };
    for (const auto& [yymm, text] : cases)
        EXPECT_EQ(kelvara::screens::month_text(yymm), text) << yymm;

    kelvara::testing::AppRoot root;
    kelvara::screens::Session session;
    session.xmonth = "6908";
    session.showuser = "สมชาย ใจดี  (ผู้ดูแลระบบ)";
    kelvara::screens::StatusLine line = kelvara::screens::status_line(session);
    EXPECT_EQ(line.month, "เดือนสิงหาคม 2569");
    EXPECT_EQ(line.user, session.showuser);
    EXPECT_EQ(std::filesystem::path(line.data_folder).filename(), "Bdat");
}

TEST(MainWindowNotices, TheCloseBoxNamesTheOpenScreen) {
    EXPECT_EQ(kelvara::screens::close_screens_first("ข้อมูลเงินเดือน"),
              "ปิดหน้าจอ \"ข้อมูลเงินเดือน\" ก่อนออกจากโปรแกรม");
    EXPECT_EQ(kelvara::screens::close_screens_first(""), "ปิดหน้าจอที่เปิดอยู่ก่อนออกจากโปรแกรม");
}
