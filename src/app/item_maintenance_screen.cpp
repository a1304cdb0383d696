#include "app/item_maintenance_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "app/form_binding.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_item_maintenance_screen.h"

namespace kelvara::app {

using screens::ItemMaintenance;

ItemMaintenanceScreen::ItemMaintenanceScreen(screens::Session& session, screens::Dialogs& dialogs,
                                             QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::ItemMaintenanceScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(ItemMaintenance::kCaption));

    ui_->side_label->setText(QStringLiteral("รายการด้าน"));
    ui_->item_list->setHeaderLabels({QStringLiteral("รหัส"), QStringLiteral("ชื่อรายการ")});
    ui_->item_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->old_name_label->setText(QStringLiteral("ชื่อรายการเดิม"));
    ui_->new_name_label->setText(QStringLiteral("ชื่อรายการใหม่"));
    ui_->bank_label->setText(QStringLiteral("โอนผ่านธนาคาร"));
    ui_->account_label->setText(QStringLiteral("เลขที่บัญชี"));
    ui_->rate_label->setText(QStringLiteral("หักรายละ "));
    ui_->unit_label->setText(QStringLiteral("( % ของ )"));
    ui_->add_button->setText(QStringLiteral("เพิ่ม"));
    ui_->delete_button->setText(QStringLiteral("ลบ"));
    ui_->save_button->setText(QStringLiteral("บันทึก"));
    ui_->cancel_button->setText(QStringLiteral("ยกเลิก"));
    ui_->close_button->setText(QStringLiteral("ปิด"));
    // No maximum length on the boxes: Qt would cut a pasted text silently (and count a Thai mark
    // as a character of its own); the model refuses what its field cannot hold, with a message,
    // and the box keeps the text it had.
    for (const ItemMaintenance::Choice& side : ItemMaintenance::side_list())
        ui_->side_list->addItem(qs(side.text));

    connect(ui_->side_list, &QComboBox::activated, this,
            [this](int index) { act([&] { model_.choose_side(index == 0 ? 'D' : 'P'); }); });
    on_row_picked(ui_->item_list, refreshing_,
                  [this](std::size_t row) { act([&] { model_.select(row); }); });
    connect(ui_->new_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { act([&] { model_.set_new_name(utf8(text)); }); });
    connect(ui_->account, &QLineEdit::textEdited, this,
            [this](const QString& text) { act([&] { model_.set_account(utf8(text)); }); });
    on_edit_left(ui_->rate, refreshing_,
                 [this](const std::string& text) { act([&] { model_.set_rate_text(text); }); });
    on_index_chosen(ui_->bank_list, [this](std::size_t i) { act([&] { model_.set_bank(i); }); });
    on_index_chosen(ui_->unit_list, [this](std::size_t i) { act([&] { model_.set_unit(i); }); });
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        act([&] { model_.add(); });
        if (ui_->new_name->isEnabled()) ui_->new_name->setFocus();
    });
    connect(ui_->delete_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.remove(); }); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] { act([&] { model_.save(); }); });
    connect(ui_->cancel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.cancel(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &ItemMaintenanceScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    for (const ItemMaintenance::Choice& bank : model_.bank_list())
        ui_->bank_list->addItem(qs(bank.text));
    for (const ItemMaintenance::Choice& unit : model_.unit_list())
        ui_->unit_list->addItem(qs(unit.text));
    refresh();
    centre_over(this, parent);
}

ItemMaintenanceScreen::~ItemMaintenanceScreen() = default;

void ItemMaintenanceScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const ItemMaintenance& m = model_;

    ui_->side_list->setCurrentIndex(m.side_index());
    ui_->side_list->setEnabled(m.side_list_enabled());

    ui_->item_list->clear();
    for (const ItemMaintenance::ItemRow& row : m.items())
        ui_->item_list->addTopLevelItem(new QTreeWidgetItem({qs(row.code), qs(row.name)}));
    fit_columns(ui_->item_list);
    if (std::optional<std::size_t> sel = m.selected()) {
        QTreeWidgetItem* item = ui_->item_list->topLevelItem(static_cast<int>(*sel));
        ui_->item_list->setCurrentItem(item);
        ui_->item_list->scrollToItem(item);
    } else {
        ui_->item_list->setCurrentItem(nullptr);
        ui_->item_list->clearSelection();
    }
    ui_->item_list->setEnabled(m.item_list_enabled());

    auto show_text = [](QLineEdit* box, const std::string& text) {
        QString q = qs(text);
        if (box->text() != q) box->setText(q);
    };
    show_text(ui_->old_name, m.old_name());
    show_text(ui_->new_name, m.new_name());
    show_text(ui_->account, m.account());
    show_text(ui_->rate, m.selected() ? m.rate_text() : std::string());
    ui_->bank_list->setCurrentIndex(m.bank_index() ? static_cast<int>(*m.bank_index()) : -1);
    ui_->unit_list->setCurrentIndex(m.unit_index() ? static_cast<int>(*m.unit_index()) : -1);

    ui_->new_name->setEnabled(m.new_name_enabled());
    ui_->bank_list->setEnabled(m.bank_enabled());
    ui_->account->setEnabled(m.account_enabled());
    ui_->rate->setEnabled(m.rate_enabled());
    ui_->unit_list->setEnabled(m.unit_enabled());
    const bool deduction = m.deduction_controls_visible();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->bank_label), static_cast<QWidget*>(ui_->bank_list),
          static_cast<QWidget*>(ui_->account_label), static_cast<QWidget*>(ui_->account),
          static_cast<QWidget*>(ui_->rate_label), static_cast<QWidget*>(ui_->rate),
          static_cast<QWidget*>(ui_->unit_list), static_cast<QWidget*>(ui_->unit_label)})
        w->setVisible(deduction);

    ui_->add_button->setEnabled(m.add_enabled());
    ui_->delete_button->setEnabled(m.delete_enabled());
    ui_->save_button->setVisible(m.save_visible());
    ui_->save_button->setEnabled(m.save_enabled());
    ui_->cancel_button->setVisible(m.cancel_visible());
    ui_->cancel_button->setEnabled(m.cancel_enabled());
    ui_->close_button->setVisible(m.close_visible());
    ui_->close_button->setEnabled(m.close_enabled());
    refreshing_ = false;
}

void ItemMaintenanceScreen::leave() {
    try {
        model_.close();
    } catch (const Error& e) {
        // The screen is closed all the same; the next close of this screen or the next opening
        // of the salary editing screen repeats what did not get done.
        dialogs_.notice(e.message());
    }
}

// While adding or deleting the user leaves with "บันทึก" or "ยกเลิก" first.
bool ItemMaintenanceScreen::may_leave() const {
    return !model_.is_open() || model_.close_enabled();
}

}  // namespace kelvara::app
