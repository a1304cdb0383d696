#include "app/item_sheet_import_screen.h"

#include <QCloseEvent>
#include <QTableView>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_item_sheet_import_screen.h"

namespace kelvara::app {

using screens::ItemSheetImport;
using screens::RegisterSearchBoxes;

ItemSheetImportScreen::ItemSheetImportScreen(screens::Session& session, screens::Dialogs& dialogs,
                                             QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::ItemSheetImportScreen>()),
      screen_dialogs_(dialogs, this, [this] { return model_.start_folder(); }),
      model_(screen_dialogs_, session) {
    ui_->setupUi(this);
    frame_screen(this, true, true);
    setWindowTitle(qs(ItemSheetImport::kCaption));

    ui_->file_label->setText(qs(ItemSheetImport::kFileCaption));
    ui_->sample_box->setTitle(qs(ItemSheetImport::kSampleCaption));
    show_sample_picture(ui_->sample_picture);
    grids_.set_up(
        this, *ui_, model_, dialogs_, [this](const std::function<void()>& step) { act(step); },
        [this] { focusNextChild(); });

    connect(ui_->drop_zero_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_drop_zero(on); }); });
    connect(ui_->for_good_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_for_good(on); }); });
    const ItemSheetImport& m = model_;
    using I = ItemSheetImport;
    auto why = [&m](const char* caption) {
        return [&m, caption] { return m.why_disabled(caption); };
    };
    // Receiving, checking, importing, computing and clearing change the item's tables, each as
    // one job; choosing the file, showing every row and searching only read.
    std::vector<Control> controls = {{.widget = ui_->browse_button,
                                      .caption = I::kBrowseCaption,
                                      .enabled = [&m] { return m.browse_enabled(); },
                                      .why_not = why(I::kBrowseCaption),
                                      .action = [this] { model_.browse(); }},
                                     {.widget = ui_->receive_button,
                                      .caption = I::kReceiveCaption,
                                      .enabled = [&m] { return m.receive_enabled(); },
                                      .why_not = why(I::kReceiveCaption),
                                      .action = [this] { model_.receive(); },
                                      .busy = I::kReceiveBusy,
                                      .job = Job::Changes},
                                     {.widget = ui_->drop_zero_box, .caption = I::kDropZeroCaption},
                                     {.widget = ui_->check_button,
                                      .caption = I::kCheckCaption,
                                      .enabled = [&m] { return m.check_enabled(); },
                                      .why_not = why(I::kCheckCaption),
                                      .action = [this] { model_.check(); },
                                      .busy = screens::SheetTexts::kCheckBusy,
                                      .job = Job::Changes},
                                     {.widget = ui_->show_all_button,
                                      .caption = I::kShowAllCaption,
                                      .enabled = [&m] { return m.show_all_enabled(); },
                                      .why_not = why(I::kShowAllCaption),
                                      .action = [this] { model_.show_all(); }},
                                     {.widget = ui_->import_button,
                                      .caption = I::kImportCaption,
                                      .enabled = [&m] { return m.import_enabled(); },
                                      .why_not = why(I::kImportCaption),
                                      .action = [this] { model_.import(); },
                                      .busy = I::kImportBusy,
                                      .job = Job::Changes},
                                     {.widget = ui_->for_good_box, .caption = I::kForGoodCaption},
                                     {.widget = ui_->clear_button,
                                      .caption = I::kClearCaption,
                                      .enabled = [&m] { return m.clear_enabled(); },
                                      .action = [this] { model_.clear(); },
                                      .job = Job::Changes}};
    grids_.search->add_controls(
        controls, ui_->fname_label, ui_->lname_label, ui_->search_button,
        [] { return I::kSearchWhyNot; }, why(RegisterSearchBoxes::kSearchCaption));
    add_compute_and_close(controls, model_, ui_->compute_button, {}, ui_->close_button);
    bind(I::kCaption, std::move(controls));
    close_with(ui_->close_button);

    open_over(parent, [this] { model_.open(); });
}

ItemSheetImportScreen::~ItemSheetImportScreen() = default;

void ItemSheetImportScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const ItemSheetImport& m = model_;
    ui_->file_box->setText(qs(m.file_box()));
    ui_->drop_zero_box->setChecked(m.drop_zero());
    ui_->for_good_box->setChecked(m.for_good());
    apply_bindings();
    grids_.show(*ui_, m);
    refreshing_ = false;
}

void ItemSheetImportScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

}  // namespace kelvara::app
