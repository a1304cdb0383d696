#include "app/year_end_screen.h"

#include <QHeaderView>

#include "app/busy.h"
#include "app/form_keys.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/rows_model.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "screens/captions.h"
#include "ui_year_end_screen.h"

namespace kelvara::app {

namespace {

using screens::YearEnd;
namespace captions = screens::captions;
using Kind = yearend::Selection::Kind;

QString cell_text(const reports::Value& v) {
    if (const money::Satang* a = std::get_if<money::Satang>(&v)) return qs(money::format(*a));
    if (const std::string* s = std::get_if<std::string>(&v)) return qs(*s);
    return {};
}

// A grid over `rows` whose first `skip` fields are not shown; amounts on the right.
RowsModel* rows_model(const std::vector<std::string>& columns, const reports::Rows& rows,
                      std::size_t skip, std::set<int> right, QObject* parent) {
    return new RowsModel(
        qs_list(columns), [&rows] { return static_cast<int>(rows.rows.size()); },
        [&rows, skip](int r, int c) {
            const auto& row = rows.rows[static_cast<std::size_t>(r)];
            const std::size_t f = static_cast<std::size_t>(c) + skip;
            return f < row.size() ? cell_text(row[f]) : QString();
        },
        std::move(right), parent);
}

}  // namespace

YearEndScreen::YearEndScreen(screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent), ui_(std::make_unique<Ui::YearEndScreen>()), model_(dialogs) {
    ui_->setupUi(this);
    frame_screen(this, true, false);
    setMinimumSize(1040, 660);
    setWindowTitle(qs(YearEnd::kCaption));

    ui_->tabs->setTabText(0, qs(YearEnd::kPersonsTab));
    ui_->tabs->setTabText(1, qs(YearEnd::kPersonTab));
    ui_->documents_box->setTitle(qs(YearEnd::kDocumentsTitle));
    ui_->income_box->setPlaceholderText(qs(YearEnd::kIncomeBlank));
    ui_->year_label->setBuddy(ui_->year_box);
    ui_->income_label->setBuddy(ui_->income_box);
    ui_->tax_label->setBuddy(ui_->tax_box);
    ui_->pcode_label->setBuddy(ui_->pcode_box);
    persons_model_ = rows_model(YearEnd::persons_columns(), persons_, 0, {3, 4, 5}, this);
    ui_->persons_grid->setModel(persons_model_);
    std::set<int> months;
    for (int c = 2; c < 15; ++c) months.insert(c);
    person_model_ = rows_model(YearEnd::person_columns(), person_, 1, months, this);
    ui_->person_grid->setModel(person_model_);

    connect(ui_->year_box, &QLineEdit::textEdited, this, [this](const QString& t) {
        grids_changed_ = true;
        act([&] { model_.set_year(utf8(t)); });
    });
    connect(ui_->income_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.set_income_items(utf8(t)); });
    connect(ui_->tax_box, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.set_tax_item(utf8(t)); });
    const YearEnd& m = model_;
    auto documents = [&m] { return m.documents_tip().empty(); };
    auto documents_tip = [&m] { return m.documents_tip(); };
    // Keeping the tax choice is the one job here: the totals and a person's year only read the
    // backups, the printing shows a preview, and the workbook is saved where the user chooses.
    bind(YearEnd::kCaption,
         {{.widget = ui_->year_label, .caption = YearEnd::kYearCaption},
          {.widget = ui_->year_box, .tip = YearEnd::kYearTip},
          {.widget = ui_->total_button,
           .caption = YearEnd::kTotalCaption,
           .enabled = [&m] { return m.total_tip().empty(); },
           .why_not = [&m] { return m.total_tip(); },
           .action =
               [this] {
                   grids_changed_ = true;
                   model_.total();
               },
           .busy = YearEnd::kTotalBusy,
           .tip = YearEnd::kTotalTip},
          {.widget = ui_->income_label, .caption = YearEnd::kIncomeCaption},
          {.widget = ui_->income_box, .tip = YearEnd::kIncomeTip},
          {.widget = ui_->tax_label, .caption = YearEnd::kTaxCaption},
          {.widget = ui_->tax_box, .tip = YearEnd::kTaxTip},
          {.widget = ui_->save_choice_button,
           .caption = YearEnd::kSaveChoiceCaption,
           .action = [this] { model_.save_choice(); },
           .job = Job::Changes,
           .tip = YearEnd::kSaveChoiceTip},
          {.widget = ui_->notice_label, .visible = [&m] { return !m.notice().empty(); }},
          {.widget = ui_->persons_grid, .tip = YearEnd::kPersonsGridTip},
          {.widget = ui_->pcode_label, .caption = YearEnd::kPcodeCaption},
          {.widget = ui_->pcode_box, .tip = YearEnd::kPcodeTip},
          {.widget = ui_->show_person_button,
           .caption = captions::kShow,
           .enabled = [&m] { return m.person_tip().empty(); },
           .why_not = [&m] { return m.person_tip(); },
           .action = [this] { show_person(); },
           .busy = YearEnd::kShowBusy},
          {.widget = ui_->print_person_button,
           .caption = captions::kPrint,
           .enabled = [&m] { return m.person().has_value(); },
           .why_not = [] { return YearEnd::kShowFirst; },
           .action = [this] { model_.print_person(screens::ReportOutput::Screen); }},
          {.widget = ui_->all_choice, .caption = YearEnd::kAllCaption},
          {.widget = ui_->person_choice, .caption = YearEnd::kPersonCaption},
          {.widget = ui_->unit_choice, .caption = YearEnd::kUnitCaption},
          {.widget = ui_->code_box,
           .enabled = [&m] { return m.selection().kind != Kind::All; },
           .why_not = [] { return YearEnd::kCodeChoiceFirst; },
           .tip = YearEnd::kCodeTip},
          {.widget = ui_->certificates_button,
           .caption = YearEnd::kCertificatesCaption,
           .enabled = documents,
           .why_not = documents_tip,
           .action = [this] { model_.print_certificates(screens::ReportOutput::Screen); }},
          {.widget = ui_->listing_button,
           .caption = YearEnd::kListingCaption,
           .enabled = documents,
           .why_not = documents_tip,
           .action = [this] { model_.print_listing(screens::ReportOutput::Screen); }},
          {.widget = ui_->excel_button,
           .caption = YearEnd::kExcelCaption,
           .enabled = documents,
           .why_not = documents_tip,
           .action = [this] { model_.save_listing(); }},
          {.widget = ui_->close_button, .caption = captions::kClose}});
    connect(ui_->pcode_box, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.set_person(utf8(t));
        refresh();
    });
    for (QRadioButton* b : {ui_->all_choice, ui_->person_choice, ui_->unit_choice})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) selection_chosen();
        });
    connect(ui_->code_box, &QLineEdit::textEdited, this, [this] { selection_chosen(); });
    connect(ui_->close_button, &QPushButton::clicked, this, &YearEndScreen::reject);
    // A person of the year's grid, double-clicked: the person's twelve months.
    connect(ui_->persons_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || static_cast<std::size_t>(i.row()) >= persons_.rows.size()) return;
        const auto* pcode = std::get_if<std::string>(&persons_.rows[i.row()].front());
        if (!pcode) return;
        ui_->pcode_box->setText(qs(*pcode));
        model_.set_person(*pcode);
        ui_->tabs->setCurrentWidget(ui_->person_page);
        act([this] {
            Busy busy(this, qs(YearEnd::kShowBusy));
            show_person();
        });
    });
    // Enter in a box moves on as Tab does: from the year to "รวมยอด", from the person's code to
    // "แสดง"; Enter on a button presses it.
    enter_moves_on(this);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    ui_->year_box->setText(qs(model_.year_text()));
    ui_->income_box->setText(qs(model_.income_items()));
    ui_->tax_box->setText(qs(model_.tax_item()));
    ui_->all_choice->setChecked(true);
    refresh();
    centre_over(this, parent);
    ui_->year_box->setFocus();
}

YearEndScreen::~YearEndScreen() = default;

void YearEndScreen::show_person() {
    grids_changed_ = true;
    model_.show_person();
}

void YearEndScreen::selection_chosen() {
    const Kind kind = ui_->person_choice->isChecked() ? Kind::Person
                      : ui_->unit_choice->isChecked() ? Kind::Unit
                                                      : Kind::All;
    model_.set_selection(kind, utf8(ui_->code_box->text()));
    refresh();
}

void YearEndScreen::refresh() {
    refreshing_ = true;
    const YearEnd& m = model_;
    ui_->summary_label->setText(qs(m.totals() ? m.summary() : YearEnd::kTotalFirst));
    ui_->notice_label->setText(qs(m.notice()));
    apply_bindings();
    ui_->person_name->setText(m.person() ? qs(m.person()->pcode + "  " + m.person()->name)
                                         : QString());

    // The grids are read again only after the actions that change them (100,000 persons).
    if (grids_changed_) {
        persons_ = m.persons_rows();
        persons_model_->reload();
        fit_columns(ui_->persons_grid);
        person_ = m.person_rows();
        person_model_->reload();
        fit_columns(ui_->person_grid);
        grids_changed_ = false;
    }
    refreshing_ = false;
}

}  // namespace kelvara::app
