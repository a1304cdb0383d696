#include "app/person_amounts_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/form_keys.h"
#include "app/item_person_insert_screen.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/result_list.h"
#include "app/rows_model.h"
#include "app/search_binding.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "ui_person_amounts_screen.h"

namespace kelvara::app {

using screens::PersonAmounts;

PersonAmountsScreen::PersonAmountsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                         QWidget* parent)
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::PersonAmountsScreen>()),
      session_(session),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, false);

    ui_->code_label->setText(qs(PersonAmounts::kCodeBox));
    ui_->given_label->setText(qs(PersonAmounts::kGivenBox));
    ui_->surname_label->setText(qs(PersonAmounts::kSurnameBox));
    ui_->search_button->setText(qs(PersonAmounts::kSearch));
    ui_->view_all_button->setText(qs(PersonAmounts::kViewAll));
    ui_->current_code_label->setText(qs(PersonAmounts::kCurrentCode));
    ui_->current_name_label->setText(qs(PersonAmounts::kCurrentName));
    ui_->current_amount_label->setText(qs(PersonAmounts::kCurrentAmount));
    ui_->new_amount_label->setText(qs(PersonAmounts::kNewAmount));
    ui_->save_button->setText(qs(PersonAmounts::kSave));
    ui_->add_button->setText(qs(PersonAmounts::kAdd));
    ui_->close_button->setText(qs(PersonAmounts::kClose));

    QStringList headers;
    for (const char* h : PersonAmounts::kColumns) headers << qs(h);
    rows_ = new RowsModel(
        headers, [this] { return static_cast<int>(model_.row_count()); },
        [this](int row, int column) {
            screens::AmountRow r = model_.row(static_cast<std::size_t>(row));
            switch (column) {
                case 0:
                    return qs(r.pcode);
                case 1:
                    return qs(r.name);
                case 2:
                    return qs(money::format(r.mon_full));
                default:
                    return qs(money::format(r.money));
            }
        },
        {2, 3}, this);
    show_result_rows(ui_->result_list, rows_,
                     [this](std::size_t row) { act([&] { model_.select(row); }, false); });
    connect(ui_->result_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) act([&] { model_.select(static_cast<std::size_t>(i.row())); }, false);
    });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh(false); });
    search_->on_search(ui_->search_button, [this] { act([&] { model_.search(); }); });
    connect(ui_->view_all_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.view_all(); }); });
    connect(ui_->new_amount, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.set_new_amount(utf8(text)); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] {
        model_.set_new_amount(utf8(ui_->new_amount->text()));
        act([&] { model_.save(); });
    });
    open_insert = [this] {
        ItemPersonInsertScreen insert(session_, dialogs_, this);
        if (insert.opened()) insert.exec();
    };
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        if (!model_.add_enabled()) return;
        open_insert();
        act([&] { model_.after_insert(); });
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &PersonAmountsScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    enter_moves_on(this);
    search_->lead_enter_to(ui_->search_button);
    ui_->save_button->setAutoDefault(true);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

PersonAmountsScreen::~PersonAmountsScreen() = default;

template <typename F>
void PersonAmountsScreen::act(F&& action, bool rows_changed) {
    if (refreshing_) return;
    reported(dialogs_, action);
    refresh(rows_changed);
}

void PersonAmountsScreen::refresh(bool rows_changed) {
    refreshing_ = true;
    const PersonAmounts& m = model_;
    setWindowTitle(qs(m.title()));
    search_->show();
    ui_->list_caption->setText(
        qs(m.list_caption().empty() ? std::string(PersonAmounts::kListCaption) : m.list_caption()));
    if (rows_changed) rows_->reload();
    show_current_row(ui_->result_list, rows_, m.current(), true);
    ui_->current_code->setText(qs(m.current_code()));
    ui_->current_name->setText(qs(m.current_name()));
    ui_->current_amount->setText(qs(m.current_amount()));
    if (ui_->new_amount->text() != qs(m.new_amount())) ui_->new_amount->setText(qs(m.new_amount()));

    ui_->search_button->setEnabled(m.search_enabled());
    ui_->search_button->setToolTip(
        m.search_enabled() ? QString() : QStringLiteral("พิมพ์คำค้นอย่างน้อย 2 ตัวอักษรก่อน"));
    ui_->view_all_button->setEnabled(m.is_open());
    ui_->new_amount->setEnabled(m.current().has_value());
    ui_->new_amount->setToolTip(m.current() ? QString() : QStringLiteral("เลือกรายการในตารางก่อน"));
    ui_->save_button->setEnabled(m.save_enabled());
    ui_->save_button->setToolTip(
        m.save_enabled() ? QString() : QStringLiteral("เลือกรายการในตารางก่อน จึงบันทึกได้"));
    ui_->add_button->setEnabled(m.add_enabled());
    refreshing_ = false;
}

void PersonAmountsScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

}  // namespace kelvara::app
