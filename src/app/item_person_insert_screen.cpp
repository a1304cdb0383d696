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

using I = screens::ItemPersonInsert;
namespace captions = screens::captions;

ItemPersonInsertScreen::ItemPersonInsertScreen(screens::Session& session, screens::Dialogs& dialogs,
                                               QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::ItemPersonInsertScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, false);

    const QStringList headers = qs_list(I::kColumns);
    rows_ = new RowsModel(
        headers, [this] { return static_cast<int>(model_.row_count()); },
        [this](int row, int column) {
            I::PersonRow r = model_.row(static_cast<std::size_t>(row));
            return qs(column == 0 ? r.pcode : r.name);
        },
        {}, this);
    show_result_rows(ui_->result_list, rows_,
                     [this](std::size_t row) { act_keeping_rows([&] { model_.choose(row); }); });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh_keeping_rows(); });
    search_->fill(ui_->result_list, rows_);
    const I& m = model_;
    std::vector<Control> controls = search_->controls(
        {ui_->code_label, ui_->given_label, ui_->surname_label},
        {I::kCodeBox, I::kGivenBox, I::kSurnameBox}, ui_->search_button, I::kSearch,
        [&m] { return m.search_enabled(); }, [] { return captions::kTypeToSearch; },
        [this] { model_.search(); });
    // Adding the row saves the item table: the one job. The screen closes once it is done.
    controls.insert(controls.end(), {{.widget = ui_->add_button,
                                      .caption = I::kAdd,
                                      .enabled = [&m] { return m.add_enabled(); },
                                      .why_not = [] { return captions::kFindAndPick; },
                                      .action = [this] { added_ = model_.add(); },
                                      .job = Job::Changes},
                                     {.widget = ui_->close_button, .caption = I::kClose}});
    bind(model_.title(), std::move(controls));
    connect(ui_->add_button, &QPushButton::clicked, this, [this] {
        if (added_) QDialog::accept();
    });
    close_with(ui_->close_button);
    enter_moves_on(this);

    if (!open_over(parent, [this] { model_.open(); })) return;
    // The box the last search was copied into is the one being typed in.
    QLineEdit* boxes[] = {ui_->code_box, ui_->given_box, ui_->surname_box};
    boxes[static_cast<int>(model_.boxes().active())]->setFocus();
}

ItemPersonInsertScreen::~ItemPersonInsertScreen() = default;

void ItemPersonInsertScreen::show_model(bool rows_changed) {
    refreshing_ = true;
    const I& m = model_;
    setWindowTitle(qs(m.title()));
    search_->show(ui_->list_caption, m.list_caption(), I::kListCaption, rows_changed, m.chosen(),
                  false);
    ui_->chosen_caption->setText(qs(m.chosen_caption()));
    apply_bindings();
    refreshing_ = false;
}

}  // namespace kelvara::app
