#include "app/year_end_screen.h"

#include <QHeaderView>

#include "app/busy.h"
#include "app/form_keys.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/rows_model.h"
#include "app/window_placement.h"
#include "base/money.h"
#include "ui_year_end_screen.h"

namespace kelvara::app {

namespace {

using screens::YearEnd;
using Kind = yearend::Selection::Kind;

QStringList captions(const std::vector<std::string>& columns) {
    QStringList out;
    for (const std::string& c : columns) out << qs(c);
    return out;
}

QString cell_text(const reports::Value& v) {
    if (const money::Satang* a = std::get_if<money::Satang>(&v)) return qs(money::format(*a));
    if (const std::string* s = std::get_if<std::string>(&v)) return qs(*s);
    return {};
}

// A grid over `rows` whose first `skip` fields are not shown; amounts on the right.
RowsModel* rows_model(const std::vector<std::string>& columns, const reports::Rows& rows,
                      std::size_t skip, std::set<int> right, QObject* parent) {
    return new RowsModel(
        captions(columns), [&rows] { return static_cast<int>(rows.rows.size()); },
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

    ui_->year_label->setText(qs("ปี พ.ศ."));
    ui_->year_box->setToolTip(qs("ปีภาษี พ.ศ. 4 หลัก (มกราคม ถึง ธันวาคม) เช่น 2569"));
    ui_->income_label->setText(qs("รายการเงินได้"));
    ui_->income_box->setToolTip(
        qs("รหัสรายการที่นับเป็นเงินได้ที่ต้องเสียภาษี คั่นด้วยเครื่องหมายจุลภาค เช่น D01,D02 "
           "เว้นว่างไว้ = ทุกรายการรับ (D)"));
    ui_->income_box->setPlaceholderText(qs("ทุกรายการรับ (D)"));
    ui_->tax_label->setText(qs("รายการภาษี"));
    ui_->tax_box->setToolTip(qs("รหัสรายการภาษีหัก ณ ที่จ่าย (ปกติ P01)"));
    ui_->save_choice_button->setText(qs("บันทึกการตั้งค่า"));
    ui_->save_choice_button->setToolTip(qs("จำรายการเงินได้และรายการภาษีไว้ใช้ครั้งต่อไป"));
    ui_->total_button->setText(qs("รวมยอด"));
    ui_->tabs->setTabText(0, qs("รายบุคคลทั้งปี"));
    ui_->tabs->setTabText(1, qs("รายการของบุคคลตลอดปี"));
    ui_->pcode_label->setText(qs("เลขประจำตัว"));
    ui_->pcode_box->setToolTip(qs("เลขประจำตัวของบุคคล 13 หลัก"));
    ui_->show_person_button->setText(qs("แสดง"));
    ui_->print_person_button->setText(qs("พิมพ์"));
    ui_->documents_box->setTitle(qs("หนังสือรับรองการหักภาษี ณ ที่จ่าย (50 ทวิ) และ ภ.ง.ด.1ก"));
    ui_->all_choice->setText(qs("ทั้งสำนักงาน"));
    ui_->person_choice->setText(qs("เฉพาะบุคคล"));
    ui_->unit_choice->setText(qs("เฉพาะหน่วยงาน"));
    ui_->code_box->setToolTip(qs("เลขประจำตัวของบุคคล หรือรหัสหน่วยงาน"));
    ui_->certificates_button->setText(qs("พิมพ์หนังสือรับรอง"));
    ui_->listing_button->setText(qs("พิมพ์ ภ.ง.ด.1ก"));
    ui_->excel_button->setText(qs("บันทึก ภ.ง.ด.1ก เป็น Excel"));
    ui_->close_button->setText(qs("ปิด"));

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
    connect(ui_->save_choice_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.save_choice(); }); });
    connect(ui_->total_button, &QPushButton::clicked, this, &YearEndScreen::total);
    connect(ui_->pcode_box, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.set_person(utf8(t));
        refresh();
    });
    connect(ui_->show_person_button, &QPushButton::clicked, this, &YearEndScreen::show_person);
    connect(ui_->print_person_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.print_person(screens::ReportOutput::Screen); }); });
    for (QRadioButton* b : {ui_->all_choice, ui_->person_choice, ui_->unit_choice})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) selection_chosen();
        });
    connect(ui_->code_box, &QLineEdit::textEdited, this, [this] { selection_chosen(); });
    connect(ui_->certificates_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.print_certificates(screens::ReportOutput::Screen); }); });
    connect(ui_->listing_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.print_listing(screens::ReportOutput::Screen); }); });
    connect(ui_->excel_button, &QPushButton::clicked, this,
            [this] { act([&] { model_.save_listing(); }); });
    connect(ui_->close_button, &QPushButton::clicked, this, &YearEndScreen::reject);
    // A person of the year's grid, double-clicked: the person's twelve months.
    connect(ui_->persons_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || static_cast<std::size_t>(i.row()) >= persons_.rows.size()) return;
        const auto* pcode = std::get_if<std::string>(&persons_.rows[i.row()].front());
        if (!pcode) return;
        ui_->pcode_box->setText(qs(*pcode));
        model_.set_person(*pcode);
        ui_->tabs->setCurrentWidget(ui_->person_page);
        show_person();
    });
    ui_->persons_grid->setToolTip(qs("ดับเบิลคลิกเพื่อดูรายการของบุคคลตลอดปี"));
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

void YearEndScreen::total() {
    Busy busy(this, qs("กำลังรวมยอดจากข้อมูลสำรองรายเดือน 12 เดือน..."));
    grids_changed_ = true;
    act([&] { model_.total(); });
}

void YearEndScreen::show_person() {
    Busy busy(this, qs("กำลังอ่านข้อมูลสำรองรายเดือน..."));
    grids_changed_ = true;
    act([&] { model_.show_person(); });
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
    ui_->summary_label->setText(
        m.totals() ? qs(m.summary()) : qs("ใส่ปี พ.ศ. แล้วกด รวมยอด เพื่อรวมยอดเงินได้และภาษีของทั้งปี"));
    ui_->notice_label->setText(qs(m.notice()));
    ui_->notice_label->setVisible(!m.notice().empty());

    const std::string total_tip = m.total_tip();
    ui_->total_button->setEnabled(total_tip.empty());
    ui_->total_button->setToolTip(
        qs(total_tip.empty() ? "รวมยอดของปีจากข้อมูลสำรองรายเดือน" : total_tip));
    const std::string docs_tip = m.documents_tip();
    for (QPushButton* b : {ui_->certificates_button, ui_->listing_button, ui_->excel_button}) {
        b->setEnabled(docs_tip.empty());
        b->setToolTip(qs(docs_tip));
    }
    ui_->code_box->setEnabled(m.selection().kind != Kind::All);
    ui_->code_box->setToolTip(m.selection().kind == Kind::All
                                  ? qs("เลือก เฉพาะบุคคล หรือ เฉพาะหน่วยงาน ก่อนใส่รหัส")
                                  : qs("เลขประจำตัวของบุคคล หรือรหัสหน่วยงาน"));
    const std::string person_tip = m.person_tip();
    ui_->show_person_button->setEnabled(person_tip.empty());
    ui_->show_person_button->setToolTip(qs(person_tip));
    ui_->print_person_button->setEnabled(m.person().has_value());
    ui_->print_person_button->setToolTip(m.person() ? QString() : qs("กดปุ่ม แสดง ก่อนพิมพ์"));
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
