// The binder every screen's controls go through: captions with their keyboard mnemonics, the
// enabled flags with the tooltip that says why, and a data-changing action as one job that
// leaves all of its changes or none.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "app/screen_binder.h"
#include "app_root.h"
#include "base/error.h"
#include "enter_on_boxes.h"
#include "qt_app.h"
#include "store/store.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using app::Control;
using app::Job;

// A Latin letter where the caption has one, else the first free Thai consonant or leading vowel;
// never a digit, a vowel sign or a tone mark; a Thai letter on a Latin letter's key of the Thai
// keyboard takes that key.
TEST(ScreenBinder, MnemonicsTakeTheFirstFreeLetterOfTheCaption) {
    struct Case {
        const char* used;
        const char* caption;
        const char* marked;
        const char* used_after;
    };
    const Case cases[] = {
        {"", "ส่งออกไฟล์ Excel", "ส่งออกไฟล์ &Excel", "E"},
        {"E", "ส่งออกไฟล์ Excel", "ส่งออกไฟล์ E&xcel", "EX"},
        {"", "บันทึก", "&บันทึก", "บ"},
        {"บ", "บันทึก", "บั&นทึก", "บO"},      // the mark stays with its consonant; no nu on O
        {"บOM", "บันทึก", "บันทึ&ก", "บOMD"},  // tho thahan on M is taken, ko kai lies on D
        {"D", "ยกเลิก", "&ยกเลิก", "DP"},    // yo yak on P
        {"DP", "ยกเลิก", "ยก&เลิก", "DPG"},  // a leading vowel (sara e, on G) takes one too
        {"DPG", "ยกเลิก", "ยกเ&ลิก", "DPGล"},
        {"", "แสดง", "&แสดง", "C"},
        {"", "ำ่ 6", "ำ่ 6", ""},  // a following vowel, a tone mark, a digit: nothing
        {"", "ยอด A&B", "ยอด &A&&B", "A"},
        {"", "...", "...", ""},
        {"E", "e", "e", "E"},  // a letter in either case counts once
    };
    for (const Case& c : cases) {
        QString used = QString::fromUtf8(c.used);
        EXPECT_EQ(app::with_mnemonic(c.caption, used), QString::fromUtf8(c.marked)) << c.caption;
        EXPECT_EQ(used, QString::fromUtf8(c.used_after)) << c.caption;
    }
}

class BinderTest : public ::testing::Test {
  protected:
    QApplication& app = testing::qt_app();  // before the first widget
    testing::AppRoot root;
    QDialog screen;
    QPushButton* save = new QPushButton(&screen);
    QPushButton* show = new QPushButton(&screen);
    app::ScreenBinder binder;
    int steps = 0;
    app::ScreenBinder::Step step = [this](const std::function<void()>& f) {
        ++steps;
        try {
            f();
        } catch (const Error&) {
        }
    };
};

TEST_F(BinderTest, DisabledControlsSayWhyAndEnabledOnesSayNothing) {
    bool can_save = false;
    binder.bind(&screen, "หน้าจอ",
                {{.widget = save,
                  .caption = "Save",
                  .enabled = [&] { return can_save; },
                  .why_not = [] { return "เลือกรายการก่อน"; }},
                 {.widget = show, .caption = "Show", .visible = [&] { return can_save; }}},
                step);
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(show->text(), QStringLiteral("S&how"));  // S is taken by Save
    binder.apply();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), QString::fromUtf8("เลือกรายการก่อน"));
    EXPECT_TRUE(show->isHidden());
    can_save = true;
    binder.apply();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(save->toolTip().isEmpty());
    EXPECT_FALSE(show->isHidden());
}

// The controls that go are hidden before those that come are shown, whatever their order in the
// table: a row of buttons never holds both sets at once.
TEST_F(BinderTest, WhatGoesIsHiddenBeforeWhatComesIsShown) {
    struct Order : QObject {
        QStringList seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::ShowToParent) seen << "show " + o->objectName();
            if (e->type() == QEvent::HideToParent) seen << "hide " + o->objectName();
            return false;
        }
    } order;
    save->setObjectName("save");
    show->setObjectName("show");
    for (QPushButton* b : {save, show}) b->installEventFilter(&order);
    bool editing = false;
    binder.bind(&screen, "หน้าจอ",
                {{.widget = save, .visible = [&] { return editing; }},
                 {.widget = show, .visible = [&] { return !editing; }}},
                step);
    screen.show();
    binder.apply();
    order.seen.clear();
    editing = true;
    binder.apply();
    EXPECT_EQ(order.seen, (QStringList{"hide show", "show save"}));
    order.seen.clear();
    editing = false;
    binder.apply();
    EXPECT_EQ(order.seen, (QStringList{"hide save", "show show"}));
}

// A job's notices wait until it has ended (a "saved" never shows before it is durable); an action
// that is no job shows them at once: such an action may open another screen over this one, whose
// own notices must show while it is open.
TEST_F(BinderTest, OnlyAJobsNoticesWaitForItsEnd) {
    app::QtDialogs dialogs(&screen);
    screen.show();
    for (Job job : {Job::Changes, Job::None}) {
        testing::EnterOnBoxes enter;
        std::size_t shown_meanwhile = 99;
        app::ScreenBinder b;
        b.bind(&screen, "หน้าจอ",
               {{.widget = save,
                 .action =
                     [&] {
                         dialogs.notice("บันทึกเรียบร้อยแล้ว");
                         shown_meanwhile = enter.boxes.size();
                     },
                 .job = job}},
               step);
        save->click();
        const bool is_job = job == Job::Changes;
        EXPECT_EQ(shown_meanwhile, is_job ? 0u : 1u) << is_job;
        EXPECT_EQ(enter.boxes.size(), 1u) << is_job;
        delete save;  // its connection to this round's binder goes with it
        save = new QPushButton(&screen);
    }
}

// A file saved as every save does (a new file renamed over it).
void save_file(const stdfs::path& file, const std::string& text) {
    std::ofstream(file.string() + ".new") << text;
    stdfs::rename(file.string() + ".new", file);
}

// A file changed by a job's action, through a scope of its own that joins the job's.
void change(const stdfs::path& file, const std::string& text) {
    store::FileScope scope;
    scope.keep(file);
    save_file(file, text);
    scope.commit();
}

std::string read(const stdfs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BinderTest, AJobLeavesAllItsChangesOrNone) {
    const stdfs::path a = root.dir() / "a.txt", b = root.dir() / "b.txt";
    std::ofstream(a) << "a0";
    std::ofstream(b) << "b0";
    bool fail = true;
    binder.bind(&screen, "หน้าจอ",
                {{.widget = save,
                  .action =
                      [&] {
                          change(a, "a1");  // committed by its own scope, but part of the job
                          if (fail) throw Error(ErrorKind::Io, "เขียนไม่ได้");
                          change(b, "b1");
                      },
                  .job = Job::Changes}},
                step);
    save->click();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(read(a), "a0");  // the failure took the first change back too
    EXPECT_EQ(read(b), "b0");
    EXPECT_FALSE(store::FileScope::under_way());
    fail = false;
    save->click();
    EXPECT_EQ(read(a), "a1");
    EXPECT_EQ(read(b), "b1");
    EXPECT_FALSE(store::FileScope::under_way());
}

TEST_F(BinderTest, AJobWhosePartRolledBackEndsWithoutASecondError) {
    const stdfs::path a = root.dir() / "a.txt";
    std::ofstream(a) << "a0";
    bool threw = false;
    app::ScreenBinder::Step strict = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const Error&) {
            threw = true;
        }
    };
    // The model catches its operation's failure and says why itself.
    binder.bind(&screen, "หน้าจอ",
                {{.widget = save,
                  .action =
                      [&] {
                          try {
                              store::FileScope scope;
                              scope.keep(a);
                              save_file(a, "a1");
                              throw Error(ErrorKind::Io, "เขียนไม่ได้");
                          } catch (const Error&) {
                          }
                      },
                  .job = Job::Changes}},
                strict);
    save->click();
    EXPECT_FALSE(threw);
    EXPECT_EQ(read(a), "a0");
    EXPECT_FALSE(store::FileScope::under_way());
}

}  // namespace
}  // namespace kelvara
