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
#include "ui_publication_screen.h"

namespace kelvara::app {

using screens::Publication;

PublicationScreen::PublicationScreen(screens::Session& session, screens::Dialogs& dialogs,
                                     QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::PublicationScreen>()),
      session_(session),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(Publication::kCaption));

    ui_->month_label->setText(QStringLiteral("ข้อมูลเดือน"));
    ui_->year_box->setToolTip(QStringLiteral("ปี พ.ศ. 4 หลัก"));
    ui_->charset_label->setText(QStringLiteral("รหัสอักขระ"));
    for (const Publication::Choice& c : Publication::charset_list())
        ui_->charset_list->addItem(qs(c.text));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->data_group->setTitle(QStringLiteral("ข้อมูลที่ส่ง"));
    QCheckBox* boxes[] = {ui_->item_names_box, ui_->schools_box, ui_->titles_box, ui_->persons_box,
                          ui_->ledger_box};
    for (std::size_t i = 0; i < Publication::kOptions; ++i) {
        const auto option = static_cast<Publication::Option>(i);
        boxes[i]->setText(qs(Publication::option_caption(option)));
        connect(boxes[i], &QCheckBox::toggled, this,
                [this, option](bool on) { act([&] { model_.set_ticked(option, on); }); });
    }
    ui_->outstanding_box->setText(QStringLiteral("แสดงยอดค้างชำระ"));
    ui_->indirect_group->setTitle(QStringLiteral("นำขึ้นโดยอ้อม"));
    ui_->prepare_button->setText(QStringLiteral("เตรียมข้อมูลขึ้นอินเทอร์เน็ต"));
    ui_->send_button->setText(QStringLiteral("ส่งข้อมูลสู่อินเทอร์เน็ต"));
    ui_->web_settings_button->setText(QStringLiteral("กำหนดชื่อเว็บ"));
    ui_->web_settings_button->setToolTip(QStringLiteral("ชื่อเว็บที่ใช้นำข้อมูลขึ้นโดยอ้อม"));
    ui_->progress_bar->setRange(0, 1000);
    ui_->direct_group->setTitle(QStringLiteral("นำขึ้นโดยตรง"));
    ui_->allow_download->setText(QStringLiteral("ให้ดาวน์โหลด"));
    ui_->stop_download->setText(QStringLiteral("งดดาวน์โหลด"));
    ui_->delete_web_button->setText(QStringLiteral("ลบข้อมูลบนเน็ต"));
    ui_->web_months_label->setText(QStringLiteral("แสดงข้อมูลที่อยู่บนอินเทอร์เน็ต"));
    ui_->web_months->setHeaderLabels({QStringLiteral("เดือน"), QStringLiteral("สถานะ")});
    ui_->web_months->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->web_months->header()->setStretchLastSection(true);
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->allow_download), static_cast<QWidget*>(ui_->stop_download),
          static_cast<QWidget*>(ui_->delete_web_button), static_cast<QWidget*>(ui_->web_months)}) {
        w->setEnabled(model_.direct_enabled());
        w->setToolTip(qs(Publication::kDirectOff));
    }
    ui_->close_button->setText(QStringLiteral("ปิด"));

    on_index_chosen(ui_->month_list,
                    [this](std::size_t i) { act([&] { model_.choose_month(i); }); });
    connect(ui_->year_box, &QLineEdit::textEdited, this,
            [this](const QString& text) { act([&] { model_.set_year(utf8(text)); }); });
    ui_->year_box->installEventFilter(this);
    on_index_chosen(ui_->charset_list,
                    [this](std::size_t i) { act([&] { model_.choose_charset(i); }); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] { act([&] { model_.save(); }); });
    connect(ui_->outstanding_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_outstanding(on); }); });
    connect(ui_->prepare_button, &QPushButton::clicked, this, [this] {
        bool done = false;
        act([&] { done = model_.prepare(); });
        if (done) ui_->close_button->setFocus();
    });
    connect(ui_->send_button, &QPushButton::clicked, this, [this] { act([&] { model_.send(); }); });
    connect(ui_->web_settings_button, &QPushButton::clicked, this, [this] {
        if (open_web_settings) open_web_settings();
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &PublicationScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    open_browser = [this] { show_browser(dialogs_, this); };
    open_web_settings = [this] {
        WebSettingsScreen settings(session_, dialogs_, this);
        if (settings.opened()) settings.exec();
    };
    model_.on_send = [this] {
        if (open_browser) open_browser();
    };
    model_.on_progress = [this] { show_progress(); };

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    for (const Publication::Choice& m : model_.month_list()) ui_->month_list->addItem(qs(m.text));
    refresh();
    adjustSize();
    centre_over(this, parent);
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
    ui_->outstanding_box->setEnabled(m.outstanding_enabled());
    ui_->outstanding_box->setToolTip(m.outstanding_enabled() ? QString()
                                                             : qs(Publication::kOutstandingOff));
    ui_->send_button->setEnabled(m.send_enabled());
    ui_->send_button->setToolTip(m.send_enabled() ? QString() : qs(Publication::kSendOff));
    ui_->progress_bar->setVisible(m.progress_visible());
    ui_->progress_label->setText(qs(m.progress_label()));
    ui_->progress_bar->setValue(static_cast<int>(m.progress_fraction() * 1000));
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
