#include "app/person_adding_screen.h"

#include <QHeaderView>
#include <QTableWidget>

#include "app/form_binding.h"
#include "app/form_keys.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "ui_person_adding_screen.h"

namespace kelvara::app {

using screens::PersonAdding;
using P = screens::PersonAdding;

PersonAddingScreen::PersonAddingScreen(screens::Session& session, screens::Dialogs& dialogs,
                                       const std::string& code, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::PersonAddingScreen>()),
      model_(dialogs, session, code) {
    ui_->setupUi(this);
    frame_screen(this, true, false);
    setWindowTitle(qs(PersonAdding::kCaption));
    const QStringList headers = qs_list(PersonAdding::kColumns);
    ui_->amount_list->setHorizontalHeaderLabels(headers);
    ui_->amount_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui_->amount_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui_->amount_list->horizontalHeader()->setStretchLastSection(true);

    on_index_chosen(ui_->title_list, [this](std::size_t i) { act([&] { model_.set_title(i); }); });
    connect(ui_->given_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_fname(utf8(t)); }); });
    connect(ui_->surname_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { act([&] { model_.set_lname(utf8(t)); }); });
    connect(ui_->amount_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 2) return;
        act([&] { model_.set_amount(static_cast<std::size_t>(item->row()), utf8(item->text())); });
    });
    const PersonAdding& m = model_;
    auto names = [&m] { return m.names_editable(); };
    auto names_elsewhere = [] { return P::kNamesElsewhere; };
    // Saving the person with the amounts is the one job; the check only reads.
    bind(P::kCaption, {{.widget = ui_->code_label, .caption = P::kCodeBox},
                       {.widget = ui_->title_label, .caption = P::kTitleBox},
                       {.widget = ui_->given_label, .caption = P::kGivenBox},
                       {.widget = ui_->surname_label, .caption = P::kSurnameBox},
                       {.widget = ui_->title_list, .enabled = names, .why_not = names_elsewhere},
                       {.widget = ui_->given_box, .enabled = names, .why_not = names_elsewhere},
                       {.widget = ui_->surname_box, .enabled = names, .why_not = names_elsewhere},
                       // Its caption is the model's ("ตรวจ" or "แก้ไข"), shown at every refresh.
                       {.widget = ui_->check_button,
                        .enabled = [&m] { return m.check_enabled(); },
                        .why_not =
                            [&m] {
                                return m.mode() == P::Mode::Adding && !m.save_enabled()
                                           ? P::kNamesFirst
                                           : P::kChecked;
                            },
                        .action = [this] { model_.check(); }},
                       {.widget = ui_->save_button,
                        .caption = P::kSave,
                        .enabled = [&m] { return m.save_enabled(); },
                        .why_not = [] { return P::kCheckFirst; },
                        .action = [this] { model_.save(); },
                        .job = Job::Changes},
                       {.widget = ui_->close_button, .caption = P::kClose}});
    close_with(ui_->close_button);
    enter_moves_on(this);

    const bool opened = open_over(
        parent, [this] { model_.open(); },
        [this] {
            for (const screens::TitleChoice& t : model_.titles())
                ui_->title_list->addItem(qs(t.text));
            ui_->code_box->setText(qs(model_.code()));
        });
    if (opened && model_.names_editable()) ui_->title_list->setFocus();
}

PersonAddingScreen::~PersonAddingScreen() = default;

void PersonAddingScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const PersonAdding& m = model_;
    std::optional<std::size_t> title = m.title();
    ui_->title_list->setCurrentIndex(title ? static_cast<int>(*title) : -1);
    if (ui_->given_box->text() != qs(m.fname())) ui_->given_box->setText(qs(m.fname()));
    if (ui_->surname_box->text() != qs(m.lname())) ui_->surname_box->setText(qs(m.lname()));

    const std::vector<PersonAdding::AmountLine>& lines = m.amounts();
    ui_->amount_list->setRowCount(static_cast<int>(lines.size()));
    const bool usable = m.amounts_usable();
    // Cells are updated in place: this runs from the list's own itemChanged, whose item must
    // outlive the call.
    auto cell = [this](int r, int c) {
        QTableWidgetItem* item = ui_->amount_list->item(r, c);
        if (!item) {
            item = new QTableWidgetItem;
            ui_->amount_list->setItem(r, c, item);
        }
        return item;
    };
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const PersonAdding::AmountLine& line = lines[static_cast<std::size_t>(r)];
        QTableWidgetItem* code = cell(r, 0);
        QTableWidgetItem* name = cell(r, 1);
        QTableWidgetItem* amount = cell(r, 2);
        code->setText(qs(line.code));
        name->setText(qs(line.name));
        amount->setText(qs(money::format(line.amount)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QTableWidgetItem* c : {code, name}) c->setFlags(Qt::ItemIsEnabled);
        amount->setFlags(usable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled);
    }
    ui_->amount_list->setToolTip(usable ? QString() : qs(P::kEditFirst));

    ui_->check_button->setText(qs(m.check_caption()));
    apply_bindings();
    refreshing_ = false;
}

}  // namespace kelvara::app
