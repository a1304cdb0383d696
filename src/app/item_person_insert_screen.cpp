#include "app/item_person_insert_screen.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/form_keys.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/result_list.h"
#include "app/rows_model.h"
#include "app/search_binding.h"
#include "app/window_placement.h"
#include "ui_item_person_insert_screen.h"

namespace kelvara::app {

using screens::ItemPersonInsert;

ItemPersonInsertScreen::ItemPersonInsertScreen(screens::Session& session, screens::Dialogs& dialogs,
                                               QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::ItemPersonInsertScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, false);
    ui_->code_label->setText(qs(ItemPersonInsert::kCodeBox));
    ui_->given_label->setText(qs(ItemPersonInsert::kGivenBox));
    ui_->surname_label->setText(qs(ItemPersonInsert::kSurnameBox));
    ui_->search_button->setText(qs(ItemPersonInsert::kSearch));
    ui_->add_button->setText(qs(ItemPersonInsert::kAdd));
    ui_->close_button->setText(qs(ItemPersonInsert::kClose));

    QStringList headers;
    for (const char* h : ItemPersonInsert::kColumns) headers << qs(h);
    rows_ = new RowsModel(
        headers, [this] { return static_cast<int>(model_.row_count()); },
        [this](int row, int column) {
            ItemPersonInsert::PersonRow r = model_.row(static_cast<std::size_t>(row));
            return qs(column == 0 ? r.pcode : r.name);
        },
        {}, this);
    show_result_rows(ui_->result_list, rows_,
                     [this](std::size_t row) { act([&] { model_.choose(row); }, false); });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh(false); });
    search_->on_search(ui_->search_button, [this] { act([&] { model_.search(); }); });
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        bool added = false;
        reported(dialogs_, [&] { added = model_.add(); });
        if (added) QDialog::accept();
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &ItemPersonInsertScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    enter_moves_on(this);
    search_->lead_enter_to(ui_->search_button);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    // The box the last search was copied into is the one being typed in.
    QLineEdit* boxes[] = {ui_->code_box, ui_->given_box, ui_->surname_box};
    boxes[static_cast<int>(model_.boxes().active())]->setFocus();
    centre_over(this, parent);
}

ItemPersonInsertScreen::~ItemPersonInsertScreen() = default;

template <typename F>
void ItemPersonInsertScreen::act(F&& action, bool rows_changed) {
    if (refreshing_) return;
    reported(dialogs_, action);
    refresh(rows_changed);
}

void ItemPersonInsertScreen::refresh(bool rows_changed) {
    refreshing_ = true;
    const ItemPersonInsert& m = model_;
    setWindowTitle(qs(m.title()));
    search_->show();
    ui_->list_caption->setText(qs(
        m.list_caption().empty() ? std::string(ItemPersonInsert::kListCaption) : m.list_caption()));
    if (rows_changed) rows_->reload();
    show_current_row(ui_->result_list, rows_, m.chosen(), false);
    ui_->chosen_caption->setText(qs(m.chosen_caption()));
    ui_->search_button->setEnabled(m.search_enabled());
    ui_->search_button->setToolTip(
        m.search_enabled() ? QString() : QStringLiteral("พิมพ์คำค้นอย่างน้อย 2 ตัวอักษรก่อน"));
    ui_->add_button->setEnabled(m.add_enabled());
    ui_->add_button->setToolTip(m.add_enabled() ? QString() : QStringLiteral("ค้นและเลือกบุคคลก่อน"));
    refreshing_ = false;
}

void ItemPersonInsertScreen::reject() {
    if (model_.is_open()) model_.close();
    QDialog::reject();
}

}  // namespace kelvara::app
