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
    ui_->check_button->setText(qs(CodeCheck::kCheckCaption));
    ui_->save_button->setText(qs(CodeCheck::kSaveCaption));
    ui_->show_all_button->setText(qs(CodeCheck::kShowAllCaption));
    ui_->not_found_label->setText(qs(screens::SheetTexts::kNotFound));
    ui_->persons_label->setText(qs(screens::SheetTexts::kPersons));
    ui_->fname_label->setText(qs(RegisterSearchBoxes::kFnameCaption));
    ui_->lname_label->setText(qs(RegisterSearchBoxes::kLnameCaption));
    ui_->search_button->setText(qs(RegisterSearchBoxes::kSearchCaption));
    ui_->old_total_label->setText(qs(screens::SheetTexts::kOldTotal));
    ui_->new_total_label->setText(qs(screens::SheetTexts::kNewTotal));
    ui_->compute_button->setText(qs(screens::SheetTexts::kCompute));
    ui_->close_button->setText(qs(CodeCheck::kCloseCaption));

    grid_one_ = editable_code_grid(model_, dialogs_, this);
    grid_two_ = new CodeGridModel([this] { return model_.search().found(); }, {}, this);
    setup_grid(ui_->grid_one, grid_one_, true);
    setup_grid(ui_->grid_two, grid_two_, false);

    connect(ui_->check_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.check(); }); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังบันทึกและคำนวณเงิน ..."), [&] { model_.save(); });
        });
    });
    connect(ui_->show_all_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.show_all(); }); });
    connect(ui_->compute_button, &QPushButton::clicked, this, [this] {
        act([&] {
            with_busy_box(this, QStringLiteral("กำลังคำนวณเงิน ..."), [&] { model_.compute(); });
        });
    });
    search_boxes_ = new RegisterSearchBinding(
        this, model_.search(), ui_->fname_box, ui_->lname_box,
        [this](const std::function<void()>& step) { act(step); }, [this] { focusNextChild(); });
    connect(ui_->search_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.search().search(); }); });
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
    const std::string why = m.why_disabled();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->check_button, ui_->save_button,
                                                      ui_->show_all_button, ui_->compute_button})
        set_enabled_why(w, m.controls_enabled(), why);
    const std::string boxes_why =
        !why.empty() ? why : std::string("ใช้ได้เมื่อการตรวจสอบรหัสพบรายการที่ไม่มีรหัส");
    for (QLineEdit* box : {ui_->fname_box, ui_->lname_box})
        set_enabled_why(box, m.search().enabled(), boxes_why);
    set_enabled_why(ui_->search_button, m.search().search_enabled(),
                    m.search().enabled() ? "พิมพ์ชื่อตัวหรือชื่อสกุลก่อน" : boxes_why);
    search_boxes_->show();
    ui_->close_button->setEnabled(m.close_enabled());
    grid_one_->reload();
    grid_two_->reload();
    fit_grid(ui_->grid_one);
    fit_grid(ui_->grid_two);
    refreshing_ = false;
}

void CodeCheckScreen::leave() { model_.close(); }

}  // namespace kelvara::app
