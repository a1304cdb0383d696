#include "app/bank_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "app/form_binding.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_bank_screen.h"

namespace kelvara::app {

using screens::BankScreen;

BankScreenDialog::BankScreenDialog(screens::Session& session, screens::Dialogs& dialogs,
                                   QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::BankScreenForm>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(BankScreen::kCaption));

    ui_->grid->setHeaderLabels(
        {QStringLiteral("ลำดับที่"), QStringLiteral("ชื่อธนาคาร สาขา"), QStringLiteral("รหัสธนาคาร")});
    ui_->grid->header()->setStretchLastSection(true);
    ui_->name_label->setText(QStringLiteral("สาขา"));
    ui_->prefix_label->setText(QStringLiteral("รหัสธนาคาร"));
    ui_->prefix_hint->setText(qs(BankScreen::kPrefixHint));
    ui_->prefix_box->setToolTip(qs(BankScreen::kPrefixHint));
    ui_->fee_label->setText(QStringLiteral("ค่าธรรมเนียมการโอน"));
    ui_->kind_label->setText(QStringLiteral("ชื่อธนาคาร"));
    ui_->role_label->setText(QStringLiteral("ประเภทธนาคาร"));
    ui_->from_label->setText(QStringLiteral("เตรียมข้อมูลจาก"));
    ui_->ktb_only->setText(qs(BankScreen::kKtbOnlyCaption));
    ui_->edit_button->setText(QStringLiteral("แก้ไข"));
    ui_->add_button->setText(QStringLiteral("เพิ่ม"));
    ui_->delete_button->setText(QStringLiteral("ลบ"));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->cancel_button->setText(QStringLiteral("ยกเลิก"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    on_row_picked(ui_->grid, refreshing_,
                  [this](std::size_t row) { act([&] { model_.select(row); }); });
    connect(ui_->name_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_branch_name(utf8(t)); }); });
    connect(ui_->prefix_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_prefix(utf8(t)); }); });
    on_edit_left(ui_->fee_box, refreshing_,
                 [this](const std::string& text) { act([&] { model_.set_fee_text(text); }); });
    on_index_chosen(ui_->kind_list, [this](std::size_t i) { act([&] { model_.set_kind(i); }); });
    on_index_chosen(ui_->role_list, [this](std::size_t i) { act([&] { model_.set_role(i); }); });
    on_index_chosen(ui_->from_list,
                    [this](std::size_t i) { act([&] { model_.set_main_bank(i); }); });
    connect(ui_->ktb_only, &QCheckBox::toggled, this, [this](bool on) { model_.set_ktb_only(on); });
    connect(ui_->edit_button, &QPushButton::clicked, this, [this] {
        act([&] { model_.edit(); });
        ui_->name_box->setFocus();
    });
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        act([&] { model_.add(); });
        ui_->name_box->setFocus();
    });
    connect(ui_->delete_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.remove(); }); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] {
        if (ui_->fee_box->isModified()) {
            ui_->fee_box->setModified(false);
            if (!model_.set_fee_text(utf8(ui_->fee_box->text()))) return refresh();
        }
        bool closed = false;
        reported(dialogs_, [&] { closed = model_.save(); });
        if (closed)
            QDialog::accept();
        else
            refresh();
    });
    connect(ui_->cancel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.cancel(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &BankScreenDialog::reject);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    for (const BankScreen::Choice& c : model_.kinds()) ui_->kind_list->addItem(qs(c.text));
    for (const BankScreen::Choice& c : BankScreen::roles()) ui_->role_list->addItem(qs(c.text));
    for (const BankScreen::Choice& c : model_.main_banks())
        ui_->from_list->addItem(qs(c.text + " (" + c.value + ")"));
    ui_->name_box->setMaxLength(model_.name_width());
    ui_->prefix_box->setMaxLength(model_.prefix_width());
    ui_->fee_box->setMaxLength(6);
    refresh();
    centre_over(this, parent);
}

BankScreenDialog::~BankScreenDialog() = default;

void BankScreenDialog::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const BankScreen& m = model_;
    ui_->grid->clear();
    for (const BankScreen::Row& r : m.rows())
        ui_->grid->addTopLevelItem(new QTreeWidgetItem({qs(r.bcode), qs(r.bname), qs(r.bank)}));
    if (std::optional<std::size_t> cur = m.current()) {
        QTreeWidgetItem* item = ui_->grid->topLevelItem(static_cast<int>(*cur));
        ui_->grid->setCurrentItem(item);
        ui_->grid->scrollToItem(item);
    }
    for (int c = 0; c < 2; ++c) ui_->grid->resizeColumnToContents(c);
    ui_->grid->setEnabled(m.grid_enabled());

    auto show = [](QLineEdit* box, const std::string& text) {
        // The model keeps values trimmed; a blank just typed stays in the box.
        if (box->text().trimmed() != qs(text)) box->setText(qs(text));
        box->setModified(false);
    };
    show(ui_->name_box, m.branch_name());
    show(ui_->prefix_box, m.prefix());
    show(ui_->fee_box, m.fee_text());
    auto at = [](std::optional<std::size_t> i) { return i ? static_cast<int>(*i) : -1; };
    ui_->kind_list->setCurrentIndex(at(m.kind_index()));
    ui_->role_list->setCurrentIndex(at(m.role_index()));
    ui_->from_list->setCurrentIndex(at(m.main_bank_index()));
    ui_->ktb_only->setChecked(m.ktb_only());

    const QString browse_only = QStringLiteral("กด แก้ไข หรือ เพิ่ม ก่อนจึงจะแก้ข้อมูลได้");
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->name_box), static_cast<QWidget*>(ui_->prefix_box),
          static_cast<QWidget*>(ui_->fee_box), static_cast<QWidget*>(ui_->kind_list),
          static_cast<QWidget*>(ui_->role_list), static_cast<QWidget*>(ui_->from_list)}) {
        w->setEnabled(m.boxes_enabled());
        w->setToolTip(m.boxes_enabled() ? QString() : browse_only);
    }
    ui_->prefix_box->setToolTip(qs(BankScreen::kPrefixHint));
    const QString in_edit = QStringLiteral("กำลังแก้ไขข้อมูล กด บันทึก หรือ ยกเลิก ก่อน");
    const QString in_browse = QStringLiteral("ใช้ได้เมื่อกำลังแก้ไขหรือเพิ่มข้อมูล");
    auto enable = [](QWidget* w, bool on, const QString& why) {
        w->setEnabled(on);
        w->setToolTip(on ? QString() : why);
    };
    enable(ui_->edit_button, m.edit_enabled(), in_edit);
    enable(ui_->add_button, m.add_enabled(), in_edit);
    enable(ui_->delete_button, m.delete_enabled(), qs(m.delete_disabled_reason()));
    enable(ui_->save_button, m.save_enabled(), in_browse);
    enable(ui_->cancel_button, m.cancel_enabled(), in_browse);
    enable(ui_->close_button, m.close_enabled(), in_edit);
    refreshing_ = false;
}

void BankScreenDialog::leave() {
    // The closing steps run in one scope: a failure leaves bank as it was, and says why.
    reported(dialogs_, [&] { model_.close(); });
}

// While adding or deleting the user leaves with "บันทึก" or "ยกเลิก" first.
bool BankScreenDialog::may_leave() const { return !model_.is_open() || model_.close_enabled(); }

}  // namespace kelvara::app
