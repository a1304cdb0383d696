// Keyboard mnemonics of bound screens, offscreen: every caption of a window (its buttons, check
// and radio boxes, the captions of its boxes) has a key no other caption of the window has, and
// Alt with that key, as the keyboard sends it with the Thai layout switched on, presses the button
// or goes to the box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QTest>
#include <map>

#include "accounts/settings.h"
#include "app/accessible_names.h"
#include "app/login_screen.h"
#include "app/office_settings_screen.h"
#include "app/report_preview.h"
#include "app/working_month_screen.h"
#include "app/year_end_screen.h"
#include "long_report.h"
#include "qt_app.h"
#include "reportpaint/painter.h"
#include "tests/admin/admin_root.h"
#include "ui_login_screen.h"
#include "ui_year_end_screen.h"

namespace kelvara::app {
namespace {

// The shortcut events that reach the push buttons, which are kept from pressing them (their
// actions would store the screen or close it): a radio box and a box's caption act on them.
class ShortcutSeen : public QObject {
  public:
    std::map<QObject*, int> presses;
    int ambiguous = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut || !qobject_cast<QPushButton*>(watched)) return false;
        ++presses[watched];
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) ++ambiguous;
        return true;
    }
};

// The key of a caption's mnemonic ("" for none).
QString mnemonic_key(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : QString(QChar(key[0].key()));
}

// Alt with `key` (a Latin capital or a Thai character) as the keyboard sends it.
void alt_with(QWidget* window, const QString& key) {
    const QChar c = key.front();
    const QString text = c.isUpper() ? QString(c.toLower()) : QString(c);
    QTest::sendKeyEvent(QTest::KeyAction::Press, window, Qt::Key(c.unicode()), text,
                        Qt::AltModifier);
    QTest::sendKeyEvent(QTest::KeyAction::Release, window, Qt::Key(c.unicode()), text,
                        Qt::AltModifier);
}

// Checks every mnemonic of `window`: one key each, and Alt with it reaching its control.
void expect_mnemonics_work(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::map<QString, QString> owner;  // key -> the caption that has it
    ShortcutSeen seen;
    int captions = 0;
    const auto take = [&](QWidget* control, const QString& text) {
        ++captions;
        const QString key = mnemonic_key(text);
        EXPECT_FALSE(key.isEmpty()) << "no mnemonic: " << text.toStdString();
        if (key.isEmpty()) return false;
        const auto [at, fresh] = owner.emplace(key, text);
        EXPECT_TRUE(fresh) << text.toStdString() << " and " << at->second.toStdString();
        control->installEventFilter(&seen);
        return fresh && control->isVisibleTo(window) && control->isEnabled();
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !take(b, b->text())) continue;
        const QString key = mnemonic_key(b->text());
        const bool was = b->isChecked();
        alt_with(window, key);
        QTest::qWait(250);  // a press by keyboard clicks after a moment
        if (qobject_cast<QRadioButton*>(b))
            EXPECT_TRUE(b->isChecked() || was) << b->text().toStdString();
        else
            EXPECT_EQ(seen.presses[b], 1) << b->text().toStdString();
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->buddy() || l->text().isEmpty() || !take(l, l->text())) continue;
        if (!l->buddy()->isEnabled()) continue;
        window->setFocus();
        alt_with(window, mnemonic_key(l->text()));
        EXPECT_EQ(QApplication::focusWidget(), l->buddy()) << l->text().toStdString();
    }
    EXPECT_GT(captions, 3);
    EXPECT_EQ(seen.ambiguous, 0);
    // The names a screen reader says are the captions without the mark.
    name_controls(window);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            EXPECT_EQ(b->accessibleName(), testing::without_mnemonic(b->text()));
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy()) EXPECT_FALSE(l->buddy()->accessibleName().contains(u'&'));
}

using Mnemonics = testing::WindowTest<testing::AdminRoot>;

TEST_F(Mnemonics, WorkingMonthAndOfficeScreens) {
    set_month("5810", "5902", "26/02/2016");
    {
        WorkingMonthScreen screen(session, dialogs);
        ASSERT_TRUE(screen.opened());
        expect_mnemonics_work(&screen);
    }
    OfficeSettingsScreen screen(session, dialogs);
    ASSERT_TRUE(screen.opened());
    expect_mnemonics_work(&screen);
}

// The login screen binds through the binder of its own, with the box captions in Latin letters.
TEST_F(Mnemonics, LoginScreen) {
    accounts::set_admin_password("s3cret-pass");
    LoginScreen login(dialogs, session);
    ASSERT_TRUE(login.open_model());
    expect_mnemonics_work(&login);
    EXPECT_EQ(login.model().attempts(), 0) << "the test presses no button";
    // The line above the boxes captions none of them: each box is named by its own caption.
    EXPECT_EQ(login.form().user_name->accessibleName(), "User Name");
    EXPECT_EQ(login.form().password->accessibleName(), "Password");
}

TEST_F(Mnemonics, YearEndScreenWithTabsAndChoices) {
    YearEndScreen screen(dialogs);
    expect_mnemonics_work(&screen);
    // A radio box pressed by its mnemonic chose what the certificates cover.
    EXPECT_EQ(screen.model().selection().kind, yearend::Selection::Kind::Unit);
}

// The report preview is built in code and binds through the binder directly; on its second page
// every page button can be pressed.
TEST_F(Mnemonics, ReportPreview) {
    ReportPreview preview(reportpaint::lay_out(testing::long_listing()), root_, "babbp1.pdf");
    ASSERT_GT(preview.page_count(), 2u);
    preview.show_page(1);
    expect_mnemonics_work(&preview);
    EXPECT_EQ(preview.page(), 1u) << "the test presses no button";
}

}  // namespace
}  // namespace kelvara::app
