#include "app/working_month_screen.h"

#include <QCloseEvent>

#include "app/form_binding.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_working_month_screen.h"

namespace kelvara::app {

using screens::WorkingMonth;

WorkingMonthScreen::WorkingMonthScreen(screens::Session& session, screens::Dialogs& dialogs,
                                       QWidget* parent)
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::WorkingMonthScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(WorkingMonth::kCaption));
    ui_->month_label->setText(QStringLiteral("ประจำเดือน"));
    ui_->year_label->setText(QStringLiteral("พ.ศ."));
    ui_->date_label->setText(QStringLiteral("วันสิ้นเดือน"));
    ui_->ok_button->setText(QStringLiteral("ตกลง"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    connect(ui_->month_list, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) model_.choose_month(static_cast<std::size_t>(i));
        refresh();
    });
    connect(ui_->year_list, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) model_.choose_year(static_cast<std::size_t>(i));
        refresh();
    });
    on_edit_left(ui_->date_box, refreshing_, [this](const std::string& text) {
        model_.leave_date(text);
        refresh();
    });
    connect(ui_->ok_button, &QPushButton::clicked, this, [this] {
        // A date typed and not yet left counts as left.
        if (ui_->date_box->isModified()) {
            ui_->date_box->setModified(false);
            model_.leave_date(utf8(ui_->date_box->text()));
        }
        bool closed = false;
        reported(dialogs_, [&] { closed = model_.ok(); });
        if (closed || !model_.is_open())
            QDialog::accept();
        else
            refresh();
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &WorkingMonthScreen::reject);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    for (const WorkingMonth::MonthName& m : model_.months()) ui_->month_list->addItem(qs(m.text));
    for (const std::string& y : model_.years()) ui_->year_list->addItem(qs(y));
    refresh();
    centre_over(this, parent);
}

WorkingMonthScreen::~WorkingMonthScreen() = default;

void WorkingMonthScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    auto at = [](std::optional<std::size_t> i) { return i ? static_cast<int>(*i) : -1; };
    ui_->month_list->setCurrentIndex(at(model_.month_index()));
    ui_->year_list->setCurrentIndex(at(model_.year_index()));
    const QString date = qs(model_.date_text());
    if (ui_->date_box->text() != date || date.isEmpty()) ui_->date_box->setText(date);
    ui_->date_box->setModified(false);
    ui_->ok_button->setEnabled(model_.ok_enabled());
    ui_->ok_button->setToolTip(
        model_.ok_enabled() ? QString() : QStringLiteral("วันสิ้นเดือนไม่ถูกต้อง กรุณาพิมพ์วันที่ให้ถูกต้องก่อน"));
    refreshing_ = false;
}

void WorkingMonthScreen::leave() { model_.close(); }

}  // namespace kelvara::app
