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
using M = screens::ItemMaintenance;
namespace captions = screens::captions;

ItemMaintenanceScreen::ItemMaintenanceScreen(screens::Session& session, screens::Dialogs& dialogs,
                                             QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    ui_->item_list->setHeaderLabels({qs(captions::kCode), qs(captions::kItemName)});
    ui_->item_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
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
    const ItemMaintenance& m = model_;
    auto deduction = [&m] { return m.deduction_controls_visible(); };
    // While an item is added, changed or deleted the list and the other buttons wait for
    // "บันทึก" or "ยกเลิก"; D01 and P01 are never deleted nor renamed.
    auto finish_first = [] { return M::kFinishFirst; };
    auto why_fixed = [&m] {
        if (!m.add_enabled()) return M::kFinishFirst;
        const std::string code = m.selected_code();
        return code == "D01" || code == "P01" ? M::kFixedItem : M::kPickFirst;
    };
    // Only "บันทึก" writes the catalogue (an addition, a change or a deletion waits in the
    // buffer until then): it is the one job.
    bind(M::kCaption,
         {{.widget = ui_->side_label, .caption = M::kSideCaption},
          {.widget = ui_->side_list,
           .enabled = [&m] { return m.side_list_enabled(); },
           .why_not = finish_first},
          {.widget = ui_->item_list,
           .enabled = [&m] { return m.item_list_enabled(); },
           .why_not = finish_first},
          {.widget = ui_->old_name_label, .caption = M::kOldNameCaption},
          {.widget = ui_->new_name_label, .caption = M::kNewNameCaption},
          {.widget = ui_->new_name,
           .enabled = [&m] { return m.new_name_enabled(); },
           .why_not = why_fixed},
          {.widget = ui_->bank_label, .caption = M::kBankCaption, .visible = deduction},
          {.widget = ui_->bank_list,
           .enabled = [&m] { return m.bank_enabled(); },
           .visible = deduction},
          {.widget = ui_->account_label, .caption = M::kAccountCaption, .visible = deduction},
          {.widget = ui_->account,
           .enabled = [&m] { return m.account_enabled(); },
           .visible = deduction},
          {.widget = ui_->rate_label, .caption = M::kRateCaption, .visible = deduction},
          {.widget = ui_->rate,
           .enabled = [&m] { return m.rate_enabled(); },
           .why_not = finish_first,
           .visible = deduction},
          {.widget = ui_->unit_list,
           .enabled = [&m] { return m.unit_enabled(); },
           .why_not = finish_first,
           .visible = deduction},
          {.widget = ui_->unit_label, .caption = M::kUnitCaption, .visible = deduction},
          {.widget = ui_->add_button,
           .caption = captions::kAdd,
           .enabled = [&m] { return m.add_enabled(); },
           .why_not = finish_first,
           .action = [this] { model_.add(); }},
          {.widget = ui_->delete_button,
           .caption = captions::kDelete,
           .enabled = [&m] { return m.delete_enabled(); },
           .why_not = why_fixed,
           .action = [this] { model_.remove(); }},
          {.widget = ui_->save_button,
           .caption = captions::kSave,
           .enabled = [&m] { return m.save_enabled(); },
           .visible = [&m] { return m.save_visible(); },
           .action = [this] { model_.save(); },
           .job = Job::Changes},
          {.widget = ui_->cancel_button,
           .caption = captions::kCancel,
           .enabled = [&m] { return m.cancel_enabled(); },
           .visible = [&m] { return m.cancel_visible(); },
           .action = [this] { model_.cancel(); }},
          {.widget = ui_->close_button,
           .caption = captions::kClose,
           .enabled = [&m] { return m.close_enabled(); },
           .visible = [&m] { return m.close_visible(); }}});
    // A new item's name is typed first.
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        if (ui_->new_name->isEnabled()) ui_->new_name->setFocus();
    });
    close_with(ui_->close_button);

    open_model(parent, [this] {
        for (const ItemMaintenance::Choice& bank : model_.bank_list())
            ui_->bank_list->addItem(qs(bank.text));
        for (const ItemMaintenance::Choice& unit : model_.unit_list())
            ui_->unit_list->addItem(qs(unit.text));
    });
}

ItemMaintenanceScreen::~ItemMaintenanceScreen() = default;

void ItemMaintenanceScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const ItemMaintenance& m = model_;

    ui_->side_list->setCurrentIndex(m.side_index());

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

    apply_bindings();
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
