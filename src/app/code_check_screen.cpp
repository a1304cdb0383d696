#include "app/code_check_screen.h"

#include <QCloseEvent>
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
    : ModelScreen(session, dialogs, parent, true) {
    grids_.set_up(
        this, *ui_, model_, dialogs_, [this](const std::function<void()>& step) { act(step); },
        [this] { focusNextChild(); });
    const CodeCheck& m = model_;
    auto controls_on = [&m] { return m.controls_enabled(); };
    auto why = [&m] { return m.why_disabled(); };
    // "บันทึก" and "คำนวณเงิน" write the item table and post it, each as one job; checking the
    // codes only changes the rows held pending, and showing and searching only read.
    std::vector<Control> controls = {{.widget = ui_->check_button,
                                      .caption = CodeCheck::kCheckCaption,
                                      .enabled = controls_on,
                                      .why_not = why,
                                      .action = [this] { model_.check(); }},
                                     {.widget = ui_->save_button,
                                      .caption = CodeCheck::kSaveCaption,
                                      .enabled = controls_on,
                                      .why_not = why,
                                      .action = [this] { model_.save(); },
                                      .busy = CodeCheck::kSaveBusy,
                                      .job = Job::Changes},
                                     {.widget = ui_->show_all_button,
                                      .caption = CodeCheck::kShowAllCaption,
                                      .enabled = controls_on,
                                      .why_not = why,
                                      .action = [this] { model_.show_all(); }}};
    grids_.search->add_controls(
        controls, ui_->fname_label, ui_->lname_label, ui_->search_button,
        [&m] { return m.search_boxes_why_not(); }, [&m] { return m.search_why_not(); });
    add_compute_and_close(controls, model_, ui_->compute_button, why, ui_->close_button);
    bind(CodeCheck::kCaption, std::move(controls));
    close_with(ui_->close_button);

    open_model(parent);
}

CodeCheckScreen::~CodeCheckScreen() = default;

void CodeCheckScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    apply_bindings();
    grids_.show(*ui_, model_);
    refreshing_ = false;
}

void CodeCheckScreen::leave() { model_.close(); }

}  // namespace kelvara::app
