#include "app/register_conversion_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "app/busy.h"
#include "app/controls.h"
#include "app/form_binding.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_register_conversion_screen.h"

namespace kelvara::app {

using screens::RegisterConversion;

RegisterConversionScreen::RegisterConversionScreen(screens::Session& session,
                                                   screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::RegisterConversionScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(RegisterConversion::kCaption));

    QLabel* steps[] = {ui_->step1_label, ui_->step2_label, ui_->step3_label, ui_->step4_label,
                       ui_->step5_label};
    for (int i = 0; i < 5; ++i) steps[i]->setText(QString::number(i + 1));
    ui_->format_label->setText(qs(RegisterConversion::kFormatCaption));
    ui_->format_txt->setText(qs(RegisterConversion::format_list()[0].text));
    ui_->format_xls->setText(qs(RegisterConversion::format_list()[1].text));
    ui_->kind_label->setText(qs(RegisterConversion::kKindCaption));
    for (const RegisterConversion::Choice& kind : RegisterConversion::kind_list())
        ui_->kind_list->addItem(qs(kind.text));
    ui_->file_label->setText(qs(RegisterConversion::kFileCaption));
    ui_->browse_button->setText(qs(RegisterConversion::kBrowseCaption));
    ui_->receive_button->setText(qs(RegisterConversion::kReceiveCaption));
    ui_->check_button->setText(qs(RegisterConversion::kCheckCaption));
    ui_->show_all_button->setText(qs(RegisterConversion::kShowAllCaption));
    ui_->import_button->setText(qs(RegisterConversion::kImportCaption));
    ui_->export_button->setText(qs(RegisterConversion::kExportCaption));
    ui_->replace_box->setText(qs(RegisterConversion::kReplaceCaption));
    ui_->close_button->setText(qs(RegisterConversion::kCloseCaption));
    ui_->person_grid->setHeaderLabels({qs(RegisterConversion::kPcodeColumn),
                                       qs(RegisterConversion::kNameColumn),
                                       qs(RegisterConversion::kBankColumn)});
    ui_->person_grid->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    connect(ui_->format_txt, &QRadioButton::clicked, this,
            [this] { act([&] { model_.choose_format(0); }); });
    connect(ui_->format_xls, &QRadioButton::clicked, this,
            [this] { act([&] { model_.choose_format(1); }); });
    on_index_chosen(ui_->kind_list, [this](std::size_t i) { act([&] { model_.choose_kind(i); }); });
    connect(ui_->replace_box, &QCheckBox::toggled, this,
            [this](bool ticked) { act([&] { model_.set_replace(ticked); }); });
    connect(ui_->browse_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.browse(); }); });
    connect(ui_->receive_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.receive(); }); });
    connect(ui_->check_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.check(); }); });
    connect(ui_->show_all_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.show_all(); }); });
    connect(ui_->import_button, &QPushButton::clicked, this, [this] {
        act([&] {
            Busy busy(this, QStringLiteral("กำลังนำข้อมูลเข้าสู่ระบบ..."));
            model_.import();
        });
    });
    connect(ui_->export_button, &QPushButton::clicked, this, [this] {
        act([&] {
            Busy busy(this, QStringLiteral("กำลังส่งออกไฟล์..."));
            model_.export_workbooks();
        });
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &RegisterConversionScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

RegisterConversionScreen::~RegisterConversionScreen() = default;

void RegisterConversionScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const RegisterConversion& m = model_;
    ui_->format_txt->setChecked(m.format_index() == 0);
    ui_->format_xls->setChecked(m.format_index() == 1);
    ui_->kind_list->setCurrentIndex(static_cast<int>(m.kind_index()));
    ui_->file_box->setText(qs(m.file_box()));
    ui_->replace_box->setChecked(m.replace());
    // Each step is enabled by the one before it; a disabled step says which one that is.
    enable_or_say_why(ui_->browse_button, m.browse_enabled(),
                      QStringLiteral("รับข้อมูลแล้ว: ปิดหน้าจอแล้วเปิดใหม่เพื่อเลือกไฟล์อื่น"));
    enable_or_say_why(ui_->receive_button, m.receive_enabled(),
                      m.browse_enabled() ? QStringLiteral("เลือกไฟล์นำเข้าด้วยปุ่ม ... ก่อน (ขั้นที่ 2)")
                                         : QStringLiteral("รับข้อมูลแล้ว"));
    enable_or_say_why(ui_->check_button, m.check_enabled(),
                      QStringLiteral("กด รับข้อมูล ก่อน (ขั้นที่ 2)"));
    enable_or_say_why(ui_->show_all_button, m.show_all_enabled(),
                      QStringLiteral("กด ตรวจสอบรหัส ก่อน (ขั้นที่ 3)"));
    for (QPushButton* b : {ui_->import_button, ui_->export_button})
        enable_or_say_why(b, b == ui_->import_button ? m.import_enabled() : m.export_enabled(),
                          QStringLiteral("กด ดูข้อมูลทั้งหมด ก่อน (ขั้นที่ 4)"));
    ui_->count_label->setText(qs(m.count_label()));

    ui_->person_grid->clear();
    for (const RegisterConversion::PersonRow& row : m.persons())
        ui_->person_grid->addTopLevelItem(
            new QTreeWidgetItem({qs(row.pcode), qs(row.name), qs(row.bankid)}));
    fit_columns(ui_->person_grid);
    if (std::optional<std::size_t> sel = m.selected())
        ui_->person_grid->setCurrentItem(ui_->person_grid->topLevelItem(static_cast<int>(*sel)));
    refreshing_ = false;
}

void RegisterConversionScreen::leave() {
    act([&] { model_.close(); });
}

}  // namespace kelvara::app
