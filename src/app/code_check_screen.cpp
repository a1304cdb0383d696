#include "app/code_check_screen.h"

#include <QCloseEvent>
#include <QFont>
#include <QTableView>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_code_check_screen.h"

namespace kelvara::app {

using screens::CodeCheck;
using screens::RegisterSearchBoxes;
using screens::SheetTexts;

CodeCheckScreen::CodeCheckScreen(screens::Session& session, screens::Dialogs& dialogs,
                                 QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::CodeCheckScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, true, true);
    setWindowTitle(qs(CodeCheck::kCaption));

    QFont bold = ui_->heading_label->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    ui_->heading_label->setFont(bold);
    ui_->old_total_label->setText(qs(SheetTexts::kOldTotal));
    ui_->new_total_label->setText(qs(SheetTexts::kNewTotal));

    grid_one_ = editable_code_grid(model_, dialogs_, this);
    grid_two_ = new CodeGridModel([this] { return model_.search().found(); }, {}, this);
    setup_grid(ui_->grid_one, grid_one_, true);
    setup_grid(ui_->grid_two, grid_two_, false);

    search_boxes_ = new RegisterSearchBinding(
        this, model_.search(), ui_->fname_box, ui_->lname_box,
        [this](const std::function<void()>& step) { act(step); }, [this] { focusNextChild(); });
    const CodeCheck& m = model_;
    auto controls = [&m] { return m.controls_enabled(); };
    auto why = [&m] { return m.why_disabled(); };
    // "บันทึก" and "คำนวณเงิน" write the item table and post it, each as one job; checking the
    // codes only changes the rows held pending, and showing and searching only read.
    bind(CodeCheck::kCaption,
         {{.widget = ui_->check_button,
           .caption = CodeCheck::kCheckCaption,
           .enabled = controls,
           .why_not = why,
           .action = [this] { model_.check(); }},
          {.widget = ui_->save_button,
           .caption = CodeCheck::kSaveCaption,
           .enabled = controls,
           .why_not = why,
           .action = [this] { model_.save(); },
           .busy = CodeCheck::kSaveBusy,
           .job = Job::Changes},
          {.widget = ui_->show_all_button,
           .caption = CodeCheck::kShowAllCaption,
           .enabled = controls,
           .why_not = why,
           .action = [this] { model_.show_all(); }},
          {.widget = ui_->not_found_label, .caption = SheetTexts::kNotFound},
          {.widget = ui_->persons_label, .caption = SheetTexts::kPersons},
          {.widget = ui_->fname_label, .caption = RegisterSearchBoxes::kFnameCaption},
          {.widget = ui_->fname_box,
           .enabled = [&m] { return m.search().enabled(); },
           .why_not = [&m] { return m.search_boxes_why_not(); }},
          {.widget = ui_->lname_label, .caption = RegisterSearchBoxes::kLnameCaption},
          {.widget = ui_->lname_box,
           .enabled = [&m] { return m.search().enabled(); },
           .why_not = [&m] { return m.search_boxes_why_not(); }},
          {.widget = ui_->search_button,
           .caption = RegisterSearchBoxes::kSearchCaption,
           .enabled = [&m] { return m.search().search_enabled(); },
           .why_not = [&m] { return m.search_why_not(); },
           .action = [this] { model_.search().search(); }},
          {.widget = ui_->compute_button,
           .caption = SheetTexts::kCompute,
           .enabled = controls,
           .why_not = why,
           .action = [this] { model_.compute(); },
           .busy = SheetTexts::kComputeBusy,
           .job = Job::Changes},
          {.widget = ui_->close_button, .caption = CodeCheck::kCloseCaption, .enabled = [&m] {
               return m.close_enabled();
           }}});
    connect(ui_->close_button, &QPushButton::clicked, this, &CodeCheckScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

CodeCheckScreen::~CodeCheckScreen() = default;

void CodeCheckScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const CodeCheck& m = model_;
    ui_->heading_label->setText(qs(m.heading()));
    ui_->old_total->setText(qs(m.old_total()));
    ui_->new_total->setText(qs(m.new_total()));
    ui_->not_found->setText(qs(m.not_found()));
    apply_bindings();
    search_boxes_->show();
    grid_one_->reload();
    grid_two_->reload();
    fit_grid(ui_->grid_one);
    fit_grid(ui_->grid_two);
    refreshing_ = false;
}

void CodeCheckScreen::leave() { model_.close(); }

}  // namespace kelvara::app
