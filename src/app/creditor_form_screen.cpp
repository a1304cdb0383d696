#include "app/creditor_form_screen.h"

#include <QCloseEvent>
#include <QHeaderView>

#include "app/item_list.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_creditor_form_screen.h"

namespace kelvara::app {

using screens::CreditorForm;

namespace {

void paint(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, rgb(colour));
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

}  // namespace

CreditorFormScreen::CreditorFormScreen(screens::Session& session, screens::Dialogs& dialogs,
                                       QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::CreditorFormScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, true);
    setWindowTitle(qs(CreditorForm::kCaption));

    ui_->item_grid->horizontalHeader()->setStretchLastSection(false);
    ui_->item_grid->setHorizontalHeaderLabels(
        {QStringLiteral("รหัส"), QStringLiteral("ชื่อรายการ"), QStringLiteral("จำนวนเงิน")});
    ui_->status_label->setText(QStringLiteral("สถานะ"));
    ui_->name_label->setText(QStringLiteral("ชื่อรายการ"));
    ui_->join_label->setText(QStringLiteral("หักหนี้ร่วมกับรายการ"));
    ui_->count_label->setText(QStringLiteral("จำนวนเจ้าหนี้หลัก"));
    ui_->count_unit->setText(QStringLiteral("ราย"));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->cancel_button->setText(QStringLiteral("ยกเลิก"));
    ui_->persons_label->setText(QStringLiteral("ข้อมูลบุคคล"));
    for (const std::string& c : CreditorForm::name_choices()) ui_->name_choice->addItem(qs(c));
    ui_->output_label->setText(QStringLiteral("แสดงข้อมูลทาง"));
    for (const std::string& c : CreditorForm::output_choices()) ui_->output_choice->addItem(qs(c));
    ui_->output_choice->setCurrentIndex(CreditorForm::kOutputChoice);
    ui_->output_choice->setEnabled(false);
    ui_->output_choice->setToolTip(QStringLiteral("ข้อมูลส่งออกเป็นไฟล์ Excel เสมอ"));
    ui_->prepare_button->setText(QStringLiteral("จัดทำข้อมูล"));
    ui_->show_form_button->setText(QStringLiteral("แสดงแบบ สรจ.6"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    ui_->negative_note->setStyleSheet(QStringLiteral("color: red"));

    connect(ui_->item_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) {
                if (!refreshing_ && row >= 0)
                    act([&] { model_.select(static_cast<std::size_t>(row)); });
            });
    connect(ui_->join_list, &QComboBox::activated, this, [this](int index) {
        const QString code = ui_->join_list->itemData(index).toString();
        act([&] { model_.set_join(utf8(code)); });
    });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] { act([&] { model_.save(); }); });
    connect(ui_->cancel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.cancel(); }); });
    connect(ui_->name_choice, &QComboBox::activated, this,
            [this](int index) { act([&] { model_.set_name_choice(index); }); });
    connect(ui_->prepare_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.prepare(); }); });
    connect(ui_->show_form_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.show_form(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &CreditorFormScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

CreditorFormScreen::~CreditorFormScreen() = default;

void CreditorFormScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const CreditorForm& m = model_;
    const auto& items = m.items();
    ui_->item_grid->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const CreditorForm::ItemRow& row = items[static_cast<std::size_t>(r)];
        const QString texts[3] = {qs(row.code), qs(row.name), qs(row.money)};
        for (int c = 0; c < 3; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            cell->setBackground(QBrush(rgb(row.colour())));
            cell->setForeground(QBrush(Qt::black));
            if (c == 2) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui_->item_grid->setItem(r, c, cell);
        }
    }
    ui_->item_grid->resizeColumnsToContents();
    ui_->item_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    if (m.selected()) ui_->item_grid->setCurrentCell(static_cast<int>(*m.selected()), 0);

    ui_->status->setText(qs(m.status_text()));
    paint(ui_->status, m.status_colour());
    ui_->item_name->setText(qs(m.item_name()));
    ui_->join_list->clear();
    for (const CreditorForm::Choice& c : m.join_choices())
        ui_->join_list->addItem(qs(c.text), qs(c.code));
    ui_->join_list->setCurrentIndex(ui_->join_list->findData(qs(m.join_code())));
    ui_->join_list->setEnabled(m.selected().has_value());
    ui_->main_count->setText(QString::number(m.main_count()));
    ui_->name_choice->setCurrentIndex(m.name_choice());

    ui_->prepare_button->setEnabled(m.prepare_enabled());
    ui_->prepare_button->setToolTip(m.prepare_enabled() ? QString() : qs(CreditorForm::kNegative));
    ui_->show_form_button->setEnabled(m.show_form_enabled());
    ui_->show_form_button->setToolTip(m.show_form_enabled() ? QString()
                                                            : QStringLiteral("กด จัดทำข้อมูล ก่อน"));
    ui_->negative_note->setText(m.prepare_enabled() ? QString() : qs(CreditorForm::kNegative));
    QStringList lines;
    for (const std::string& line : m.file_display()) lines << qs(line);
    ui_->file_display->setPlainText(lines.join(u'\n'));
    refreshing_ = false;
}

void CreditorFormScreen::leave() { model_.close(); }

}  // namespace kelvara::app
