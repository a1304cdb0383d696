#include "app/person_register_screen.h"

#include <QCloseEvent>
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

using screens::PersonRegister;

PersonRegisterScreen::PersonRegisterScreen(screens::Session& session, screens::Dialogs& dialogs,
                                           QWidget* parent)
    : ScreenDialog(parent),
      ui_(std::make_unique<Ui::PersonRegisterScreen>()),
      session_(session),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    frame_screen(this, false, true);
    setWindowTitle(qs(PersonRegister::kCaption));

    ui_->code_label->setText(qs(PersonRegister::kCodeBox));
    ui_->given_label->setText(qs(PersonRegister::kGivenBox));
    ui_->surname_label->setText(qs(PersonRegister::kSurnameBox));
    ui_->search_button->setText(qs(PersonRegister::kSearch));
    ui_->detail_code_label->setText(qs(PersonRegister::kDetailCode));
    ui_->detail_title_label->setText(qs(PersonRegister::kDetailTitle));
    ui_->detail_given_label->setText(qs(PersonRegister::kDetailGiven));
    ui_->detail_surname_label->setText(qs(PersonRegister::kDetailSurname));
    ui_->detail_account_label->setText(qs(PersonRegister::kDetailAccount));
    ui_->edit_button->setText(qs(PersonRegister::kEdit));
    ui_->delete_button->setText(qs(PersonRegister::kDelete));
    ui_->save_button->setText(qs(PersonRegister::kSave));
    ui_->cancel_button->setText(qs(PersonRegister::kCancel));
    ui_->close_button->setText(qs(PersonRegister::kClose));

    QStringList headers;
    for (const char* h : PersonRegister::kColumns) headers << qs(h);
    rows_ = new RowsModel(
        headers, [this] { return static_cast<int>(model_.row_count()); },
        [this](int row, int column) {
            PersonRegister::PersonRow r = model_.row(static_cast<std::size_t>(row));
            const std::string* cells[] = {&r.pcode, &r.title, &r.fname, &r.lname};
            return qs(*cells[column]);
        },
        {}, this);
    show_result_rows(ui_->result_list, rows_,
                     [this](std::size_t row) { act([&] { model_.select(row); }, false); });

    search_ = new SearchBinding(this, model_.boxes(), dialogs_,
                                {ui_->code_box, ui_->given_box, ui_->surname_box},
                                [this] { refresh(false); });
    search_->on_search(ui_->search_button, [this] { act([&] { model_.search(); }); });
    on_index_chosen(ui_->detail_title,
                    [this](std::size_t i) { act([&] { model_.set_title(i); }, false); });
    auto bind_text = [this](QLineEdit* box, bool (PersonRegister::*set)(const std::string&)) {
        connect(box, &QLineEdit::textEdited, this, [this, set](const QString& text) {
            act([&] { (model_.*set)(utf8(text)); }, false);
        });
    };
    bind_text(ui_->detail_given, &PersonRegister::set_fname);
    bind_text(ui_->detail_surname, &PersonRegister::set_lname);
    bind_text(ui_->detail_account, &PersonRegister::set_account);
    connect(ui_->edit_button, &QPushButton::clicked, this, [this] {
        act([&] { model_.edit(); }, false);
        if (ui_->detail_title->isEnabled()) ui_->detail_title->setFocus();
    });
    connect(ui_->delete_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.remove(); }, false); });
    connect(ui_->save_button, &QPushButton::clicked, this, [this] { act([&] { model_.save(); }); });
    connect(ui_->cancel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.cancel(); }); });
    open_adding = [this](const std::string& code) {
        PersonAddingScreen adding(session_, dialogs_, code, this);
        if (adding.opened()) adding.exec();
    };
    connect(ui_->offer_button, &QPushButton::clicked, this, [this] {
        if (!model_.offer_enabled()) return;
        open_adding(model_.offer_code());
        act([&] { model_.after_adding(); });
    });
    connect(ui_->close_button, &QPushButton::clicked, this, &PersonRegisterScreen::reject);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    enter_moves_on(this);
    search_->lead_enter_to(ui_->search_button);

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    for (const screens::TitleChoice& t : model_.titles()) ui_->detail_title->addItem(qs(t.text));
    refresh();
    centre_over(this, parent);
}

PersonRegisterScreen::~PersonRegisterScreen() = default;

template <typename F>
void PersonRegisterScreen::act(F&& action, bool rows_changed) {
    if (refreshing_) return;
    reported(dialogs_, action);
    refresh(rows_changed);
}

void PersonRegisterScreen::refresh(bool rows_changed) {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const PersonRegister& m = model_;
    search_->show();
    ui_->search_caption->setText(qs(m.search_caption().empty()
                                        ? std::string(PersonRegister::kListCaption)
                                        : m.search_caption()));
    if (rows_changed) rows_->reload();
    show_current_row(ui_->result_list, rows_, m.current(), true);
    ui_->result_list->setEnabled(m.list_enabled());

    auto show_text = [](QLineEdit* box, const std::string& text) {
        if (box->text() != qs(text)) box->setText(qs(text));
    };
    show_text(ui_->detail_code, m.detail_code());
    show_text(ui_->detail_given, m.detail_fname());
    show_text(ui_->detail_surname, m.detail_lname());
    show_text(ui_->detail_account, m.detail_account());
    std::optional<std::size_t> title = m.detail_title();
    ui_->detail_title->setCurrentIndex(title ? static_cast<int>(*title) : -1);
    const bool editable = m.details_editable();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->detail_title), static_cast<QWidget*>(ui_->detail_given),
          static_cast<QWidget*>(ui_->detail_surname), static_cast<QWidget*>(ui_->detail_account)}) {
        w->setEnabled(editable);
        w->setToolTip(editable ? QString() : QStringLiteral("กด แก้ไข ก่อน จึงแก้ข้อมูลได้"));
    }

    const QString pick = QStringLiteral("ค้นและเลือกบุคคลก่อน");
    const QString finish = QStringLiteral("กด บันทึก หรือ ยกเลิก ก่อน");
    const bool browsing = m.state() == PersonRegister::State::Browsing;
    ui_->search_button->setEnabled(m.search_enabled());
    ui_->search_button->setToolTip(m.search_enabled() ? QString()
                                   : browsing         ? QStringLiteral("พิมพ์คำค้นอย่างน้อย 2 ตัวอักษรก่อน")
                                                      : finish);
    ui_->edit_button->setEnabled(m.edit_enabled());
    ui_->edit_button->setToolTip(m.edit_enabled() ? QString() : browsing ? pick : finish);
    ui_->delete_button->setEnabled(m.delete_enabled());
    ui_->delete_button->setToolTip(m.delete_enabled() ? QString() : browsing ? pick : finish);
    ui_->save_button->setEnabled(m.save_enabled());
    ui_->cancel_button->setEnabled(m.cancel_enabled());
    const QString wait = QStringLiteral("กด แก้ไข หรือ ลบ ก่อน");
    ui_->save_button->setToolTip(m.save_enabled() ? QString() : wait);
    ui_->cancel_button->setToolTip(m.cancel_enabled() ? QString() : wait);
    ui_->offer_button->setVisible(m.offer() != PersonRegister::Offer::None);
    ui_->offer_button->setText(qs(m.offer_caption()));
    ui_->offer_button->setEnabled(m.offer_enabled());
    ui_->offer_button->setToolTip(m.offer_enabled() ? QString()
                                                    : QStringLiteral("ค้นเลขประจำตัวประชาชนอีกครั้ง"));
    ui_->close_button->setEnabled(m.close_enabled());
    ui_->close_button->setToolTip(m.close_enabled() ? QString() : finish);
    refreshing_ = false;
}

void PersonRegisterScreen::leave() {
    if (!model_.is_open()) return;
    reported(dialogs_, [&] { model_.close(); });
}

// While adding or deleting the user leaves with "บันทึก" or "ยกเลิก" first.
bool PersonRegisterScreen::may_leave() const { return !model_.is_open() || model_.close_enabled(); }

}  // namespace kelvara::app
