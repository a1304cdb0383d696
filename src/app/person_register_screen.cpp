#include "app/person_register_screen.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/form_binding.h"
#include "app/form_keys.h"
#include "app/person_adding_screen.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/result_list.h"
#include "app/rows_model.h"
#include "app/search_binding.h"
#include "app/window_placement.h"
#include "ui_person_register_screen.h"

namespace kelvara::app {

using P = screens::PersonRegister;
namespace captions = screens::captions;

PersonRegisterScreen::PersonRegisterScreen(screens::Session& session, screens::Dialogs& dialogs,
                                           QWidget* parent)
    : ModelScreen(session, dialogs, parent), session_(session) {
    const QStringList headers = qs_list(P::kColumns);
    rows_ = new RowsModel(
        headers, [this] { return static_cast<int>(model_.row_count()); },
        [this](int row, int column) {
            P::PersonRow r = model_.row(static_cast<std::size_t>(row));
            const std::string* cells[] = {&r.pcode, &r.title, &r.fname, &r.lname};
            return qs(*cells[column]);
        },
        {}, this);
    show_result_rows(ui_->result_list, rows_,
                     [this](std::size_t row) { act_keeping_rows([&] { model_.select(row); }); });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh_keeping_rows(); });
    search_->fill(ui_->result_list, rows_);
    on_index_chosen(ui_->detail_title,
                    [this](std::size_t i) { act_keeping_rows([&] { model_.set_title(i); }); });
    auto bind_text = [this](QLineEdit* box, bool (P::*set)(const std::string&)) {
        connect(box, &QLineEdit::textEdited, this, [this, set](const QString& text) {
            act_keeping_rows([&] { (model_.*set)(utf8(text)); });
        });
    };
    bind_text(ui_->detail_given, &P::set_fname);
    bind_text(ui_->detail_surname, &P::set_lname);
    bind_text(ui_->detail_account, &P::set_account);
    open_adding = [this](const std::string& code) {
        PersonAddingScreen adding(session_, dialogs_, code, this);
        if (adding.opened()) adding.exec();
    };

    const P& m = model_;
    auto browsing = [&m] { return m.state() == P::State::Browsing; };
    auto pick_or_finish = [browsing] {
        return std::string(browsing() ? captions::kFindAndPick : P::kFinishFirst);
    };
    auto editable = [&m] { return m.details_editable(); };
    auto edit_first = [] { return P::kEditFirst; };
    auto edit_or_delete_first = [] { return P::kEditOrDeleteFirst; };
    std::vector<Control> controls = search_->controls(
        {ui_->code_label, ui_->given_label, ui_->surname_label},
        {P::kCodeBox, P::kGivenBox, P::kSurnameBox}, ui_->search_button, P::kSearch,
        [&m] { return m.search_enabled(); },
        [browsing] { return std::string(browsing() ? captions::kTypeToSearch : P::kFinishFirst); },
        [this] { model_.search(); });
    // Only "บันทึก" writes the ledger (an edit or a deletion waits in its buffer until then, and
    // the deletion's question is asked there): it is the one job. The person adding screen opened
    // by the offer runs its own.
    controls.insert(
        controls.end(),
        {{.widget = ui_->result_list,
          .enabled = [&m] { return m.list_enabled(); },
          .why_not = [] { return P::kFinishFirst; }},
         {.widget = ui_->detail_code_label, .caption = P::kDetailCode},
         {.widget = ui_->detail_title_label, .caption = P::kDetailTitle},
         {.widget = ui_->detail_given_label, .caption = P::kDetailGiven},
         {.widget = ui_->detail_surname_label, .caption = P::kDetailSurname},
         {.widget = ui_->detail_account_label, .caption = P::kDetailAccount},
         {.widget = ui_->detail_title, .enabled = editable, .why_not = edit_first},
         {.widget = ui_->detail_given, .enabled = editable, .why_not = edit_first},
         {.widget = ui_->detail_surname, .enabled = editable, .why_not = edit_first},
         {.widget = ui_->detail_account, .enabled = editable, .why_not = edit_first},
         {.widget = ui_->edit_button,
          .caption = P::kEdit,
          .enabled = [&m] { return m.edit_enabled(); },
          .why_not = pick_or_finish,
          .action = [this] { model_.edit(); },
          .keeps_rows = true},
         {.widget = ui_->delete_button,
          .caption = P::kDelete,
          .enabled = [&m] { return m.delete_enabled(); },
          .why_not = pick_or_finish,
          .action = [this] { model_.remove(); },
          .keeps_rows = true},
         {.widget = ui_->save_button,
          .caption = P::kSave,
          .enabled = [&m] { return m.save_enabled(); },
          .why_not = edit_or_delete_first,
          .action = [this] { model_.save(); },
          .job = Job::Changes},
         {.widget = ui_->cancel_button,
          .caption = P::kCancel,
          .enabled = [&m] { return m.cancel_enabled(); },
          .why_not = edit_or_delete_first,
          .action = [this] { model_.cancel(); }},
         // Its caption is the model's ("เพิ่มข้อมูล" or "แก้ไขข้อมูล"), shown at every refresh.
         {.widget = ui_->offer_button,
          .enabled = [&m] { return m.offer_enabled(); },
          .why_not = [] { return P::kSearchCodeAgain; },
          .visible = [&m] { return m.offer() != P::Offer::None; },
          .action =
              [this] {
                  open_adding(model_.offer_code());
                  model_.after_adding();
              }},
         {.widget = ui_->close_button,
          .caption = P::kClose,
          .enabled = [&m] { return m.close_enabled(); },
          .why_not = [] { return P::kFinishFirst; }}});
    bind(P::kCaption, std::move(controls));
    // An edit starts at the title.
    connect(ui_->edit_button, &QPushButton::clicked, this, [this] {
        if (ui_->detail_title->isEnabled()) ui_->detail_title->setFocus();
    });
    close_with(ui_->close_button);
    enter_moves_on(this);

    open_model(parent, [this] {
        for (const screens::TitleChoice& t : model_.titles())
            ui_->detail_title->addItem(qs(t.text));
    });
}

PersonRegisterScreen::~PersonRegisterScreen() = default;

void PersonRegisterScreen::show_model(bool rows_changed) {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const P& m = model_;
    search_->show(ui_->search_caption, m.search_caption(), P::kListCaption, rows_changed,
                  m.current(), true);

    auto show_text = [](QLineEdit* box, const std::string& text) {
        if (box->text() != qs(text)) box->setText(qs(text));
    };
    show_text(ui_->detail_code, m.detail_code());
    show_text(ui_->detail_given, m.detail_fname());
    show_text(ui_->detail_surname, m.detail_lname());
    show_text(ui_->detail_account, m.detail_account());
    std::optional<std::size_t> title = m.detail_title();
    ui_->detail_title->setCurrentIndex(title ? static_cast<int>(*title) : -1);
    ui_->offer_button->setText(qs(m.offer_caption()));
    apply_bindings();
    refreshing_ = false;
}

void PersonRegisterScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

// While adding or deleting the user leaves with "บันทึก" or "ยกเลิก" first.
bool PersonRegisterScreen::may_leave() const { return !model_.is_open() || model_.close_enabled(); }

}  // namespace kelvara::app
