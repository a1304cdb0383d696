#include "app/publication_screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include "app/browser_window.h"
#include "app/form_binding.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/web_settings_screen.h"
#include "app/window_placement.h"
#include "screens/captions.h"
#include "ui_publication_screen.h"

namespace kelvara::app {

using screens::Publication;
using P = screens::Publication;
namespace captions = screens::captions;

PublicationScreen::PublicationScreen(screens::Session& session, screens::Dialogs& dialogs,
                                     QWidget* parent)
    : ModelScreen(session, dialogs, parent), session_(session) {
    ui_->year_box->setToolTip(qs(P::kYearTip));
    for (const Publication::Choice& c : Publication::charset_list())
        ui_->charset_list->addItem(qs(c.text));
    ui_->data_group->setTitle(qs(P::kDataGroup));
    ui_->indirect_group->setTitle(qs(P::kIndirectGroup));
    ui_->direct_group->setTitle(qs(P::kDirectGroup));
    ui_->web_settings_button->setToolTip(qs(P::kWebSettingsTip));
    ui_->progress_bar->setRange(0, 1000);
    ui_->web_months->setHeaderLabels({qs(captions::kMonth), qs(P::kStateColumn)});
    ui_->web_months->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->web_months->header()->setStretchLastSection(true);

    QCheckBox* boxes[] = {ui_->item_names_box, ui_->schools_box, ui_->titles_box, ui_->persons_box,
                          ui_->ledger_box};
    for (std::size_t i = 0; i < Publication::kOptions; ++i) {
        const auto option = static_cast<Publication::Option>(i);
        boxes[i]->setText(qs(Publication::option_caption(option)));
        connect(boxes[i], &QCheckBox::toggled, this,
                [this, option](bool on) { act([&] { model_.set_ticked(option, on); }); });
    }
    on_index_chosen(ui_->month_list,
                    [this](std::size_t i) { act([&] { model_.choose_month(i); }); });
    connect(ui_->year_box, &QLineEdit::textEdited, this,
            [this](const QString& text) { act([&] { model_.set_year(utf8(text)); }); });
    ui_->year_box->installEventFilter(this);
    on_index_chosen(ui_->charset_list,
                    [this](std::size_t i) { act([&] { model_.choose_charset(i); }); });
    connect(ui_->outstanding_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_outstanding(on); }); });

    const Publication& m = model_;
    auto direct = [&m] { return m.direct_enabled(); };
    auto direct_off = [] { return std::string(P::kDirectOff); };
    // "บันทึก" saves the character set and the preparation writes the month's files (saving the
    // character set first), each as one job. Sending and the web settings open other windows,
    // whose messages show as they come: their buttons are connected below, outside the binder's
    // steps (which hold the messages until the step ends).
    bind(P::kCaption,
         {{.widget = ui_->month_label, .caption = P::kMonthCaption},
          {.widget = ui_->charset_label, .caption = P::kCharsetCaption},
          {.widget = ui_->save_button,
           .caption = captions::kSave,
           .action = [this] { model_.save(); },
           .job = Job::Changes},
          {.widget = ui_->outstanding_box,
           .caption = P::kOutstandingCaption,
           .enabled = [&m] { return m.outstanding_enabled(); },
           .why_not = [] { return std::string(P::kOutstandingOff); }},
          {.widget = ui_->prepare_button,
           .caption = P::kPrepareCaption,
           .action =
               [this] {
                   prepared_ = false;
                   prepared_ = model_.prepare();
               },
           .job = Job::Changes},
          {.widget = ui_->send_button,
           .caption = P::kSendCaption,
           .enabled = [&m] { return m.send_enabled(); },
           .why_not = [] { return std::string(P::kSendOff); }},
          {.widget = ui_->web_settings_button, .caption = P::kWebSettingsCaption},
          {.widget = ui_->progress_bar, .visible = [&m] { return m.progress_visible(); }},
          {.widget = ui_->allow_download,
           .caption = P::kAllowDownload,
           .enabled = direct,
           .why_not = direct_off},
          {.widget = ui_->stop_download,
           .caption = P::kStopDownload,
           .enabled = direct,
           .why_not = direct_off},
          {.widget = ui_->delete_web_button,
           .caption = P::kDeleteWeb,
           .enabled = direct,
           .why_not = direct_off},
          {.widget = ui_->web_months_label, .caption = P::kWebMonthsCaption},
          {.widget = ui_->web_months, .enabled = direct, .why_not = direct_off},
          {.widget = ui_->close_button, .caption = captions::kClose}});
    // Once the files are written "ปิด" is next.
    connect(ui_->prepare_button, &QPushButton::clicked, this, [this] {
        if (prepared_) ui_->close_button->setFocus();
    });
    connect(ui_->send_button, &QPushButton::clicked, this, [this] { act([&] { model_.send(); }); });
    connect(ui_->web_settings_button, &QPushButton::clicked, this, [this] {
        if (open_web_settings) open_web_settings();
    });
    close_with(ui_->close_button);

    open_browser = [this] { show_browser(dialogs_, this); };
    open_web_settings = [this] {
        WebSettingsScreen settings(session_, dialogs_, this);
        if (settings.opened()) settings.exec();
    };
    model_.on_send = [this] {
        if (open_browser) open_browser();
    };
    model_.on_progress = [this] { show_progress(); };

    open_model(
        parent,
        [this] {
            for (const Publication::Choice& m : model_.month_list())
                ui_->month_list->addItem(qs(m.text));
        },
        [this] { adjustSize(); });
}

PublicationScreen::~PublicationScreen() = default;

void PublicationScreen::show_progress() {
    const Publication& m = model_;
    ui_->progress_bar->setVisible(m.progress_visible());
    ui_->progress_label->setText(qs(m.progress_label()));
    ui_->progress_bar->setValue(static_cast<int>(m.progress_fraction() * 1000));
    // A large month takes a few seconds: let the bar and the label be painted meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PublicationScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const Publication& m = model_;
    ui_->month_list->setCurrentIndex(m.month_index() ? static_cast<int>(*m.month_index()) : -1);
    if (ui_->year_box->text() != qs(m.year())) ui_->year_box->setText(qs(m.year()));
    ui_->charset_list->setCurrentIndex(m.charset_index() ? static_cast<int>(*m.charset_index())
                                                         : -1);
    QCheckBox* boxes[] = {ui_->item_names_box, ui_->schools_box, ui_->titles_box, ui_->persons_box,
                          ui_->ledger_box};
    for (std::size_t i = 0; i < Publication::kOptions; ++i)
        boxes[i]->setChecked(m.ticked(static_cast<Publication::Option>(i)));
    ui_->outstanding_box->setChecked(m.outstanding());
    ui_->progress_label->setText(qs(m.progress_label()));
    ui_->progress_bar->setValue(static_cast<int>(m.progress_fraction() * 1000));
    apply_bindings();
    refreshing_ = false;
}

bool PublicationScreen::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the year box moves on to the next control.
    if (watched == ui_->year_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PublicationScreen::leave() { model_.close(); }

}  // namespace kelvara::app
