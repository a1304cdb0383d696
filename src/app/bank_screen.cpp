#include "app/bank_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "app/form_binding.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "screens/captions.h"
#include "ui_bank_screen.h"

namespace kelvara::app {

using screens::BankScreen;
using B = screens::BankScreen;
namespace captions = screens::captions;

BankScreenDialog::BankScreenDialog(screens::Session& session, screens::Dialogs& dialogs,
                                   QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    ui_->grid->setHeaderLabels({qs(B::kNumberColumn), qs(B::kNameColumn), qs(B::kPrefixCaption)});
    ui_->grid->header()->setStretchLastSection(true);
    ui_->prefix_hint->setText(qs(B::kPrefixHint));

    on_row_picked(ui_->grid, refreshing_,
                  [this](std::size_t row) { act([&] { model_.select(row); }); });
    connect(ui_->name_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_branch_name(utf8(t)); }); });
    connect(ui_->prefix_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_prefix(utf8(t)); }); });
    on_edit_left(ui_->fee_box, refreshing_,
                 [this](const std::string& text) { act([&] { model_.set_fee_text(text); }); });
    on_index_chosen(ui_->kind_list, [this](std::size_t i) { act([&] { model_.set_kind(i); }); });
    on_index_chosen(ui_->role_list, [this](std::size_t i) { act([&] { model_.set_role(i); }); });
    on_index_chosen(ui_->from_list,
                    [this](std::size_t i) { act([&] { model_.set_main_bank(i); }); });
    connect(ui_->ktb_only, &QCheckBox::toggled, this, [this](bool on) { model_.set_ktb_only(on); });

    const BankScreen& m = model_;
    auto because = [](const char* why) { return [why] { return std::string(why); }; };
    // "บันทึก" and "ลบ" write bank, each as one job ("บันทึก" with the closing steps when the
    // branch's role changed and the screen closes); the other buttons only move within it.
    std::vector<Control> controls = {{.widget = ui_->grid,
                                      .enabled = [&m] { return m.grid_enabled(); },
                                      .why_not = because(B::kInEdit)},
                                     {.widget = ui_->ktb_only, .caption = B::kKtbOnlyCaption},
                                     {.widget = ui_->edit_button,
                                      .caption = captions::kEdit,
                                      .enabled = [&m] { return m.edit_enabled(); },
                                      .why_not = because(B::kInEdit),
                                      .action = [this] { model_.edit(); }},
                                     {.widget = ui_->add_button,
                                      .caption = captions::kAdd,
                                      .enabled = [&m] { return m.add_enabled(); },
                                      .why_not = because(B::kInEdit),
                                      .action = [this] { model_.add(); }},
                                     {.widget = ui_->delete_button,
                                      .caption = captions::kDelete,
                                      .enabled = [&m] { return m.delete_enabled(); },
                                      .why_not = [&m] { return m.delete_disabled_reason(); },
                                      .action = [this] { model_.remove(); },
                                      .job = Job::Changes},
                                     {.widget = ui_->save_button,
                                      .caption = captions::kSave,
                                      .enabled = [&m] { return m.save_enabled(); },
                                      .why_not = because(B::kInBrowse),
                                      .action = [this] { save(); },
                                      .job = Job::Changes},
                                     {.widget = ui_->cancel_button,
                                      .caption = captions::kCancel,
                                      .enabled = [&m] { return m.cancel_enabled(); },
                                      .why_not = because(B::kInBrowse),
                                      .action = [this] { model_.cancel(); }},
                                     {.widget = ui_->close_button,
                                      .caption = captions::kClose,
                                      .enabled = [&m] { return m.close_enabled(); },
                                      .why_not = because(B::kInEdit)}};
    // The boxes, each with its caption, open while a branch is edited or added.
    struct Box {
        QLabel* label;
        const char* caption;
        QWidget* box;
    };
    for (const Box& b : {Box{ui_->name_label, B::kBranchCaption, ui_->name_box},
                         Box{ui_->prefix_label, B::kPrefixCaption, ui_->prefix_box},
                         Box{ui_->fee_label, B::kFeeCaption, ui_->fee_box},
                         Box{ui_->kind_label, B::kKindCaption, ui_->kind_list},
                         Box{ui_->role_label, B::kRoleCaption, ui_->role_list},
                         Box{ui_->from_label, B::kFromCaption, ui_->from_list}}) {
        controls.push_back({.widget = b.label, .caption = b.caption});
        controls.push_back({.widget = b.box,
                            .enabled = [&m] { return m.boxes_enabled(); },
                            .why_not = because(B::kBrowseOnly)});
    }
    bind(B::kCaption, std::move(controls));
    // The branch's name is typed first; a save that closed the screen ends it.
    for (QPushButton* b : {ui_->edit_button, ui_->add_button})
        connect(b, &QPushButton::clicked, this, [this] { ui_->name_box->setFocus(); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] {
        if (closed_by_save_) QDialog::accept();
    });
    close_with(ui_->close_button);

    open_model(parent, [this] {
        for (const BankScreen::Choice& c : model_.kinds()) ui_->kind_list->addItem(qs(c.text));
        for (const BankScreen::Choice& c : BankScreen::roles()) ui_->role_list->addItem(qs(c.text));
        for (const BankScreen::Choice& c : model_.main_banks())
            ui_->from_list->addItem(qs(c.text + " (" + c.value + ")"));
        ui_->name_box->setMaxLength(model_.name_width());
        ui_->prefix_box->setMaxLength(model_.prefix_width());
        ui_->fee_box->setMaxLength(6);
    });
}

BankScreenDialog::~BankScreenDialog() = default;

void BankScreenDialog::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const BankScreen& m = model_;
    ui_->grid->clear();
    for (const BankScreen::Row& r : m.rows())
        ui_->grid->addTopLevelItem(new QTreeWidgetItem({qs(r.bcode), qs(r.bname), qs(r.bank)}));
    if (std::optional<std::size_t> cur = m.current()) {
        QTreeWidgetItem* item = ui_->grid->topLevelItem(static_cast<int>(*cur));
        ui_->grid->setCurrentItem(item);
        ui_->grid->scrollToItem(item);
    }
    for (int c = 0; c < 2; ++c) ui_->grid->resizeColumnToContents(c);

    auto show = [](QLineEdit* box, const std::string& text) {
        // The model keeps values trimmed; a blank just typed stays in the box.
        if (box->text().trimmed() != qs(text)) box->setText(qs(text));
        box->setModified(false);
    };
    show(ui_->name_box, m.branch_name());
    show(ui_->prefix_box, m.prefix());
    show(ui_->fee_box, m.fee_text());
    auto at = [](std::optional<std::size_t> i) { return i ? static_cast<int>(*i) : -1; };
    ui_->kind_list->setCurrentIndex(at(m.kind_index()));
    ui_->role_list->setCurrentIndex(at(m.role_index()));
    ui_->from_list->setCurrentIndex(at(m.main_bank_index()));
    ui_->ktb_only->setChecked(m.ktb_only());

    apply_bindings();
    // The hint stays on the prefix box whether it is open or not.
    ui_->prefix_box->setToolTip(qs(B::kPrefixHint));
    refreshing_ = false;
}

void BankScreenDialog::save() {
    closed_by_save_ = false;
    // A fee typed but not yet left goes to the model first; a refused one keeps the edit open.
    if (ui_->fee_box->isModified()) {
        ui_->fee_box->setModified(false);
        if (!model_.set_fee_text(utf8(ui_->fee_box->text()))) return;
    }
    closed_by_save_ = model_.save();
}

void BankScreenDialog::leave() {
    // The closing steps run in one scope: a failure leaves bank as it was, and says why.
    reported(dialogs_, [&] { model_.close(); });
}

// While adding or deleting the user leaves with "บันทึก" or "ยกเลิก" first.
bool BankScreenDialog::may_leave() const { return !model_.is_open() || model_.close_enabled(); }

}  // namespace kelvara::app
