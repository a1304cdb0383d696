#include "app/audit_screen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/grid_columns.h"
#include "app/qt_text.h"

namespace kelvara::app {

AuditScreen::AuditScreen(screens::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), model_(dialogs) {
    setWindowTitle(qs("ประวัติการแก้ไขข้อมูล"));
    auto* filters = new QHBoxLayout;
    auto box = [&](const char* caption, int width, const char* tip) {
        auto* edit = new QLineEdit(this);
        edit->setMaximumWidth(width);
        edit->setToolTip(qs(tip));
        filters->addWidget(new QLabel(qs(caption), this));
        filters->addWidget(edit);
        return edit;
    };
    month_ = box("เดือน (ปปดด)", 70, "เดือนที่ทำงานเมื่อแก้ไข เช่น 6903 เว้นว่างไว้ได้ทุกเดือน");
    month_->setMaxLength(4);
    person_ = box("เลขประจำตัว", 150, "เลขประจำตัวประชาชน 13 หลัก เว้นว่างไว้ได้ทุกคน");
    person_->setMaxLength(13);
    item_ = box("รายการ", 60, "รหัสรายการ เช่น P05 เว้นว่างไว้ได้ทุกรายการ");
    item_->setMaxLength(3);
    account_ = box("ผู้ใช้ระบบ", 150, "ชื่อผู้ใช้ระบบ (ขึ้นต้นด้วย) เว้นว่างไว้ได้ทุกคน");
    auto* show = new QPushButton(qs("แสดง"), this);
    show->setDefault(true);
    filters->addWidget(show);
    filters->addStretch();

    grid_ = new QTableWidget(this);
    const auto& columns = screens::AuditListing::columns();
    grid_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (const std::string& c : columns) headings << qs(c);
    grid_->setHorizontalHeaderLabels(headings);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->setSortingEnabled(true);
    grid_->setMinimumSize(900, 360);

    count_ = new QLabel(this);
    print_ = new QPushButton(qs("พิมพ์"), this);
    print_->setAutoDefault(false);
    auto* close = new QPushButton(qs("ปิด"), this);
    close->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_);
    bottom->addStretch();
    bottom->addWidget(print_);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grid_);
    layout->addLayout(bottom);

    connect(show, &QPushButton::clicked, this, &AuditScreen::show_records);
    connect(print_, &QPushButton::clicked, this, &AuditScreen::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    show_records();
}

void AuditScreen::show_records() {
    model_.set_month(utf8(month_->text()));
    model_.set_person(utf8(person_->text()));
    model_.set_item(utf8(item_->text()));
    model_.set_account(utf8(account_->text()));
    if (!model_.refresh()) return;
    grid_->setSortingEnabled(false);
    const auto& records = model_.records();
    grid_->setRowCount(static_cast<int>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::vector<std::string> cells = model_.cells(r);
        for (std::size_t c = 0; c < cells.size(); ++c)
            grid_->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(qs(cells[c])));
    }
    grid_->setSortingEnabled(true);
    fit_columns(grid_);
    count_->setText(qs("จำนวน " + std::to_string(records.size()) + " รายการ"));
    print_->setEnabled(!records.empty());
    print_->setToolTip(records.empty() ? qs("ไม่มีรายการที่จะพิมพ์") : QString());
}

void AuditScreen::print() {
    if (!model_.records().empty()) model_.print(screens::ReportOutput::Screen);
}

}  // namespace kelvara::app
