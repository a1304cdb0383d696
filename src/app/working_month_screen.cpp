#include "app/working_month_screen.h"

#include "app/form_binding.h"
#include "screens/captions.h"
#include "ui_working_month_screen.h"

namespace kelvara::app {

using screens::WorkingMonth;
namespace captions = screens::captions;

WorkingMonthScreen::WorkingMonthScreen(screens::Session& session, screens::Dialogs& dialogs,
                                       QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    const WorkingMonth& m = model_;
    bind(WorkingMonth::kCaption,
         {{.widget = ui_->month_label, .caption = WorkingMonth::kMonthCaption},
          {.widget = ui_->year_label, .caption = WorkingMonth::kYearCaption},
          {.widget = ui_->date_label, .caption = WorkingMonth::kDateCaption},
          {.widget = ui_->ok_button,
           .caption = captions::kOk,
           .enabled = [&m] { return m.ok_enabled(); },
           .why_not = [] { return WorkingMonth::kDateFirst; },
           .action =
               [this] {
                   // A date typed and not yet left counts as left.
                   if (ui_->date_box->isModified()) {
                       ui_->date_box->setModified(false);
                       model_.leave_date(utf8(ui_->date_box->text()));
                   }
                   ended_ = model_.ok() || !model_.is_open();
               },
           .job = Job::Changes},
          {.widget = ui_->close_button, .caption = captions::kClose}});
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    on_index_chosen(ui_->month_list,
                    [this](std::size_t i) { act([&] { model_.choose_month(i); }); });
    on_index_chosen(ui_->year_list, [this](std::size_t i) { act([&] { model_.choose_year(i); }); });
    on_edit_left(ui_->date_box, refreshing_,
                 [this](const std::string& text) { act([&] { model_.leave_date(text); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &WorkingMonthScreen::reject);

    open_model(parent, [this] {
        for (const WorkingMonth::MonthName& month : model_.months())
            ui_->month_list->addItem(qs(month.text));
        for (const std::string& y : model_.years()) ui_->year_list->addItem(qs(y));
    });
}

WorkingMonthScreen::~WorkingMonthScreen() = default;

void WorkingMonthScreen::refresh() {
    if (ended() || !model_.is_open()) return;
    refreshing_ = true;
    auto at = [](std::optional<std::size_t> i) { return i ? static_cast<int>(*i) : -1; };
    ui_->month_list->setCurrentIndex(at(model_.month_index()));
    ui_->year_list->setCurrentIndex(at(model_.year_index()));
    const QString date = qs(model_.date_text());
    if (ui_->date_box->text() != date || date.isEmpty()) ui_->date_box->setText(date);
    ui_->date_box->setModified(false);
    apply_bindings();
    refreshing_ = false;
}

}  // namespace kelvara::app
