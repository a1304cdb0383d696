#include "app/creditor_form_screen.h"

#include <QCloseEvent>
#include <QHeaderView>

#include "app/item_list.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "ui_creditor_form_screen.h"

namespace kelvara::app {

using screens::CreditorForm;
using F = screens::CreditorForm;
namespace captions = screens::captions;

namespace {

void paint(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, rgb(colour));
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

}  // namespace

CreditorFormScreen::CreditorFormScreen(screens::Session& session, screens::Dialogs& dialogs,
                                       QWidget* parent)
    : ModelScreen(session, dialogs, parent, true) {
    ui_->item_grid->horizontalHeader()->setStretchLastSection(false);
    ui_->item_grid->setHorizontalHeaderLabels(
        {qs(captions::kCode), qs(captions::kItemName), qs(captions::kAmount)});
    for (const std::string& c : CreditorForm::name_choices()) ui_->name_choice->addItem(qs(c));
    for (const std::string& c : CreditorForm::output_choices()) ui_->output_choice->addItem(qs(c));
    ui_->output_choice->setCurrentIndex(CreditorForm::kOutputChoice);
    ui_->negative_note->setStyleSheet(QStringLiteral("color: red"));

    connect(ui_->item_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) {
                if (!refreshing_ && row >= 0)
                    act([&] { model_.select(static_cast<std::size_t>(row)); });
            });
    connect(ui_->join_list, &QComboBox::activated, this, [this](int index) {
        const QString code = ui_->join_list->itemData(index).toString();
        act([&] { model_.set_join(utf8(code)); });
    });
    connect(ui_->name_choice, &QComboBox::activated, this,
            [this](int index) { act([&] { model_.set_name_choice(index); }); });
    const CreditorForm& m = model_;
    // Saving the assignments and preparing the lists are each one job; showing the form only
    // reads what the last preparing built.
    bind(F::kCaption,
         {{.widget = ui_->status_label, .caption = F::kStatusCaption},
          {.widget = ui_->name_label, .caption = captions::kItemName},
          {.widget = ui_->join_label, .caption = F::kJoinCaption},
          {.widget = ui_->join_list, .enabled = [&m] { return m.selected().has_value(); }},
          {.widget = ui_->count_label, .caption = F::kCountCaption},
          {.widget = ui_->count_unit, .caption = F::kCountUnit},
          {.widget = ui_->save_button,
           .caption = captions::kSave,
           .action = [this] { model_.save(); },
           .job = Job::Changes},
          {.widget = ui_->cancel_button,
           .caption = captions::kCancel,
           .action = [this] { model_.cancel(); }},
          {.widget = ui_->persons_label, .caption = F::kPersonsCaption},
          {.widget = ui_->output_label, .caption = F::kOutputCaption},
          {.widget = ui_->output_choice,
           .enabled = [] { return false; },
           .why_not = [] { return F::kOutputAlways; }},
          {.widget = ui_->prepare_button,
           .caption = F::kPrepareCaption,
           .enabled = [&m] { return m.prepare_enabled(); },
           .why_not = [] { return F::kNegative; },
           .action = [this] { model_.prepare(); },
           .job = Job::Changes},
          {.widget = ui_->show_form_button,
           .caption = F::kShowFormCaption,
           .enabled = [&m] { return m.show_form_enabled(); },
           .why_not = [] { return F::kPrepareFirst; },
           .action = [this] { model_.show_form(); }},
          {.widget = ui_->close_button, .caption = captions::kClose}});
    close_with(ui_->close_button);

    open_model(parent);
}

CreditorFormScreen::~CreditorFormScreen() = default;

void CreditorFormScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const CreditorForm& m = model_;
    const auto& items = m.items();
    ui_->item_grid->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const CreditorForm::ItemRow& row = items[static_cast<std::size_t>(r)];
        const QString texts[3] = {qs(row.code), qs(row.name), qs(row.money)};
        for (int c = 0; c < 3; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            cell->setBackground(QBrush(rgb(row.colour())));
            cell->setForeground(QBrush(Qt::black));
            if (c == 2) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui_->item_grid->setItem(r, c, cell);
        }
    }
    ui_->item_grid->resizeColumnsToContents();
    ui_->item_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    if (m.selected()) ui_->item_grid->setCurrentCell(static_cast<int>(*m.selected()), 0);

    ui_->status->setText(qs(m.status_text()));
    paint(ui_->status, m.status_colour());
    ui_->item_name->setText(qs(m.item_name()));
    ui_->join_list->clear();
    for (const CreditorForm::Choice& c : m.join_choices())
        ui_->join_list->addItem(qs(c.text), qs(c.code));
    ui_->join_list->setCurrentIndex(ui_->join_list->findData(qs(m.join_code())));
    ui_->main_count->setText(QString::number(m.main_count()));
    ui_->name_choice->setCurrentIndex(m.name_choice());

    apply_bindings();
    ui_->negative_note->setText(m.prepare_enabled() ? QString() : qs(CreditorForm::kNegative));
    QStringList lines;
    for (const std::string& line : m.file_display()) lines << qs(line);
    ui_->file_display->setPlainText(lines.join(u'\n'));
    refreshing_ = false;
}

void CreditorFormScreen::leave() { model_.close(); }

}  // namespace kelvara::app
