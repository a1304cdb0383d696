#include "app/item_sheet_import_screen.h"

#include <QCloseEvent>
#include <QFont>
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

    QFont bold = ui_->heading_label->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    ui_->heading_label->setFont(bold);
    ui_->file_label->setText(qs(ItemSheetImport::kFileCaption));
    ui_->browse_button->setText(qs(ItemSheetImport::kBrowseCaption));
    ui_->receive_button->setText(qs(ItemSheetImport::kReceiveCaption));
    ui_->drop_zero_box->setText(qs(ItemSheetImport::kDropZeroCaption));
    ui_->check_button->setText(qs(ItemSheetImport::kCheckCaption));
    ui_->show_all_button->setText(qs(ItemSheetImport::kShowAllCaption));
    ui_->import_button->setText(qs(ItemSheetImport::kImportCaption));
    ui_->not_found_label->setText(qs(screens::SheetTexts::kNotFound));
    ui_->persons_label->setText(qs(screens::SheetTexts::kPersons));
    ui_->sample_box->setTitle(qs(ItemSheetImport::kSampleCaption));
    ui_->fname_label->setText(qs(RegisterSearchBoxes::kFnameCaption));
    ui_->lname_label->setText(qs(RegisterSearchBoxes::kLnameCaption));
    ui_->search_button->setText(qs(RegisterSearchBoxes::kSearchCaption));
    ui_->old_total_label->setText(qs(screens::SheetTexts::kOldTotal));
    ui_->new_total_label->setText(qs(screens::SheetTexts::kNewTotal));
    ui_->compute_button->setText(qs(screens::SheetTexts::kCompute));
    ui_->for_good_box->setText(qs(ItemSheetImport::kForGoodCaption));
    ui_->clear_button->setText(qs(ItemSheetImport::kClearCaption));
    ui_->close_button->setText(qs(ItemSheetImport::kCloseCaption));
    show_sample_picture(ui_->sample_picture);

    grid_one_ = editable_code_grid(model_, dialogs_, this);
    grid_two_ = new CodeGridModel([this] { return model_.search().found(); }, {}, this);
    setup_grid(ui_->grid_one, grid_one_, true);
    setup_grid(ui_->grid_two, grid_two_, false);

    connect(ui_->browse_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.browse(); }); });
    connect(ui_->receive_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังอ่านข้อมูลจากแฟ้ม Excel ..."),
                          [&] { model_.receive(); });
        });
    });
    connect(ui_->drop_zero_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_drop_zero(on); }); });
    connect(ui_->check_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังตรวจสอบรหัส ..."), [&] { model_.check(); });
        });
    });
    connect(ui_->show_all_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.show_all(); }); });
    connect(ui_->import_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังนำข้อมูลเข้าสู่ระบบ ..."), [&] { model_.import(); });
        });
    });
    search_boxes_ = new RegisterSearchBinding(
        this, model_.search(), ui_->fname_box, ui_->lname_box,
        [this](const std::function<void()>& step) { act(step); }, [this] { focusNextChild(); });
    connect(ui_->search_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.search().search(); }); });
    connect(ui_->compute_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังคำนวณเงิน ..."), [&] { model_.compute(); });
        });
    });
    connect(ui_->for_good_box, &QCheckBox::toggled, this,
            [this](bool on) { act([&] { model_.set_for_good(on); }); });
    connect(ui_->clear_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.clear(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &ItemSheetImportScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    centre_over(this, parent);
}

ItemSheetImportScreen::~ItemSheetImportScreen() = default;

void ItemSheetImportScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const ItemSheetImport& m = model_;
    ui_->heading_label->setText(qs(m.heading()));
    ui_->file_box->setText(qs(m.file_box()));
    ui_->drop_zero_box->setChecked(m.drop_zero());
    ui_->for_good_box->setChecked(m.for_good());
    ui_->old_total->setText(qs(m.old_total()));
    ui_->new_total->setText(qs(m.new_total()));
    ui_->not_found->setText(qs(m.not_found()));

    auto button = [&](QPushButton* b, bool enabled, const char* caption) {
        set_enabled_why(b, enabled, m.why_disabled(caption));
    };
    button(ui_->browse_button, m.browse_enabled(), ItemSheetImport::kBrowseCaption);
    button(ui_->receive_button, m.receive_enabled(), ItemSheetImport::kReceiveCaption);
    button(ui_->check_button, m.check_enabled(), ItemSheetImport::kCheckCaption);
    button(ui_->show_all_button, m.show_all_enabled(), ItemSheetImport::kShowAllCaption);
    button(ui_->import_button, m.import_enabled(), ItemSheetImport::kImportCaption);
    button(ui_->search_button, m.search().search_enabled(), RegisterSearchBoxes::kSearchCaption);
    const std::string boxes_why = m.search().enabled() ? "" : "ใช้ได้เมื่อการตรวจสอบรหัสพบรายการที่ไม่มีรหัส";
    for (QLineEdit* box : {ui_->fname_box, ui_->lname_box})
        set_enabled_why(box, m.search().enabled(), boxes_why);
    search_boxes_->show();
    ui_->compute_button->setEnabled(m.compute_enabled());
    ui_->clear_button->setEnabled(m.clear_enabled());
    ui_->close_button->setEnabled(m.close_enabled());

    grid_one_->reload();
    grid_two_->reload();
    fit_grid(ui_->grid_one);
    fit_grid(ui_->grid_two);
    refreshing_ = false;
}

void ItemSheetImportScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

}  // namespace kelvara::app
