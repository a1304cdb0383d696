#include "app/person_amounts_screen.h"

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

using A = screens::PersonAmounts;
namespace captions = screens::captions;

PersonAmountsScreen::PersonAmountsScreen(screens::Session& session, screens::Dialogs& dialogs,
                                         QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::PersonAmountsScreen>()),
      session_(session),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, false);

    const QStringList headers = qs_list(A::kColumns);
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
                     [this](std::size_t row) { act_keeping_rows([&] { model_.select(row); }); });
    connect(ui_->result_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            act_keeping_rows([&] { model_.select(static_cast<std::size_t>(i.row())); });
    });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh_keeping_rows(); });
    search_->fill(ui_->result_list, rows_);
    connect(ui_->new_amount, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.set_new_amount(utf8(text)); });
    open_insert = [this] {
        ItemPersonInsertScreen insert(session_, dialogs_, this);
        if (insert.opened()) insert.exec();
    };
    const A& m = model_;
    std::vector<Control> controls = search_->controls(
        {ui_->code_label, ui_->given_label, ui_->surname_label},
        {A::kCodeBox, A::kGivenBox, A::kSurnameBox}, ui_->search_button, A::kSearch,
        [&m] { return m.search_enabled(); }, [] { return captions::kTypeToSearch; },
        [this] { model_.search(); });
    // "บันทึก" writes the amount at once (the item table, the ledger, the month files and the
    // catalogue's total): the one job. The insert screen opened by "เพิ่ม" runs its own.
    controls.insert(controls.end(),
                    {{.widget = ui_->view_all_button,
                      .caption = A::kViewAll,
                      .enabled = [&m] { return m.is_open(); },
                      .action = [this] { model_.view_all(); }},
                     {.widget = ui_->current_code_label, .caption = A::kCurrentCode},
                     {.widget = ui_->current_name_label, .caption = A::kCurrentName},
                     {.widget = ui_->current_amount_label, .caption = A::kCurrentAmount},
                     {.widget = ui_->new_amount_label, .caption = A::kNewAmount},
                     {.widget = ui_->new_amount,
                      .enabled = [&m] { return m.current().has_value(); },
                      .why_not = [] { return A::kChooseRow; }},
                     {.widget = ui_->save_button,
                      .caption = A::kSave,
                      .enabled = [&m] { return m.save_enabled(); },
                      .why_not = [] { return A::kChooseRowToSave; },
                      .action =
                          [this] {
                              model_.set_new_amount(utf8(ui_->new_amount->text()));
                              model_.save();
                          },
                      .job = Job::Changes},
                     {.widget = ui_->add_button,
                      .caption = A::kAdd,
                      .enabled = [&m] { return m.add_enabled(); },
                      .action =
                          [this] {
                              open_insert();
                              model_.after_insert();
                          }},
                     {.widget = ui_->close_button, .caption = A::kClose}});
    bind(model_.title(), std::move(controls));
    close_with(ui_->close_button);
    enter_moves_on(this);
    ui_->save_button->setAutoDefault(true);

    open_over(parent, [this] { model_.open(); });
}

PersonAmountsScreen::~PersonAmountsScreen() = default;

void PersonAmountsScreen::show_model(bool rows_changed) {
    refreshing_ = true;
    const A& m = model_;
    setWindowTitle(qs(m.title()));
    search_->show(ui_->list_caption, m.list_caption(), A::kListCaption, rows_changed, m.current(),
                  true);
    ui_->current_code->setText(qs(m.current_code()));
    ui_->current_name->setText(qs(m.current_name()));
    ui_->current_amount->setText(qs(m.current_amount()));
    if (ui_->new_amount->text() != qs(m.new_amount())) ui_->new_amount->setText(qs(m.new_amount()));
    apply_bindings();
    refreshing_ = false;
}

void PersonAmountsScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

}  // namespace kelvara::app
