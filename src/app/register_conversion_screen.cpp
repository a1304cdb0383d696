#include "app/register_conversion_screen.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "app/controls.h"
#include "app/form_binding.h"
#include "app/grid_columns.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/error.h"
#include "ui_register_conversion_screen.h"

namespace kelvara::app {

using screens::RegisterConversion;
using R = screens::RegisterConversion;

RegisterConversionScreen::RegisterConversionScreen(screens::Session& session,
                                                   screens::Dialogs& dialogs, QWidget* parent)
    : ModelScreen(session, dialogs, parent) {
    QLabel* steps[] = {ui_->step1_label, ui_->step2_label, ui_->step3_label, ui_->step4_label,
                       ui_->step5_label};
    for (int i = 0; i < 5; ++i) steps[i]->setText(QString::number(i + 1));
    ui_->format_label->setText(qs(RegisterConversion::kFormatCaption));
    ui_->kind_label->setBuddy(ui_->kind_list);
    for (const RegisterConversion::Choice& kind : RegisterConversion::kind_list())
        ui_->kind_list->addItem(qs(kind.text));
    ui_->file_label->setText(qs(RegisterConversion::kFileCaption));
    ui_->person_grid->setHeaderLabels({qs(RegisterConversion::kPcodeColumn),
                                       qs(RegisterConversion::kNameColumn),
                                       qs(RegisterConversion::kBankColumn)});
    ui_->person_grid->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    connect(ui_->format_txt, &QRadioButton::clicked, this,
            [this] { act([&] { model_.choose_format(0); }); });
    connect(ui_->format_xls, &QRadioButton::clicked, this,
            [this] { act([&] { model_.choose_format(1); }); });
    on_index_chosen(ui_->kind_list, [this](std::size_t i) { act([&] { model_.choose_kind(i); }); });
    connect(ui_->replace_box, &QCheckBox::toggled, this,
            [this](bool ticked) { act([&] { model_.set_replace(ticked); }); });
    RegisterConversion& m = model_;
    // Each step is enabled by the one before it; a disabled step says which one that is. The
    // file chooser and showing every row change no data; receiving, checking, importing and
    // exporting are each one job.
    bind(RegisterConversion::kCaption,
         {{.widget = ui_->browse_button,
           .caption = R::kBrowseCaption,
           .enabled = [&m] { return m.browse_enabled(); },
           .why_not = [] { return R::kBrowseWhyNot; },
           .action = [&m] { m.browse(); }},
          {.widget = ui_->receive_button,
           .caption = R::kReceiveCaption,
           .enabled = [&m] { return m.receive_enabled(); },
           .why_not = [&m] { return m.browse_enabled() ? R::kReceiveNeedsFile : R::kReceived; },
           .action = [&m] { m.receive(); },
           .job = Job::Changes},
          {.widget = ui_->check_button,
           .caption = R::kCheckCaption,
           .enabled = [&m] { return m.check_enabled(); },
           .why_not = [] { return R::kCheckWhyNot; },
           .action = [&m] { m.check(); },
           .job = Job::Changes},
          {.widget = ui_->show_all_button,
           .caption = R::kShowAllCaption,
           .enabled = [&m] { return m.show_all_enabled(); },
           .why_not = [] { return R::kShowAllWhyNot; },
           .action = [&m] { m.show_all(); }},
          {.widget = ui_->import_button,
           .caption = R::kImportCaption,
           .enabled = [&m] { return m.import_enabled(); },
           .why_not = [] { return R::kImportWhyNot; },
           .action = [&m] { m.import(); },
           .busy = R::kImportBusy,
           .job = Job::Changes},
          {.widget = ui_->export_button,
           .caption = R::kExportCaption,
           .enabled = [&m] { return m.export_enabled(); },
           .why_not = [] { return R::kImportWhyNot; },
           .action = [&m] { m.export_workbooks(); },
           .busy = R::kExportBusy,
           .job = Job::Changes},
          {.widget = ui_->replace_box, .caption = R::kReplaceCaption},
          {.widget = ui_->close_button, .caption = R::kCloseCaption},
          // The register's format and kind are chosen by keyboard as well.
          {.widget = ui_->format_txt, .caption = R::format_list()[0].text},
          {.widget = ui_->format_xls, .caption = R::format_list()[1].text},
          {.widget = ui_->kind_label, .caption = R::kKindCaption}});
    close_with(ui_->close_button);

    open_model(parent);
}

RegisterConversionScreen::~RegisterConversionScreen() = default;

void RegisterConversionScreen::refresh() {
    if (!model_.is_open()) return;
    refreshing_ = true;
    const RegisterConversion& m = model_;
    ui_->format_txt->setChecked(m.format_index() == 0);
    ui_->format_xls->setChecked(m.format_index() == 1);
    ui_->kind_list->setCurrentIndex(static_cast<int>(m.kind_index()));
    ui_->file_box->setText(qs(m.file_box()));
    ui_->replace_box->setChecked(m.replace());
    apply_bindings();
    ui_->count_label->setText(qs(m.count_label()));

    ui_->person_grid->clear();
    for (const RegisterConversion::PersonRow& row : m.persons())
        ui_->person_grid->addTopLevelItem(
            new QTreeWidgetItem({qs(row.pcode), qs(row.name), qs(row.bankid)}));
    fit_columns(ui_->person_grid);
    if (std::optional<std::size_t> sel = m.selected())
        ui_->person_grid->setCurrentItem(ui_->person_grid->topLevelItem(static_cast<int>(*sel)));
    refreshing_ = false;
}

void RegisterConversionScreen::leave() {
    act([&] { model_.close(); });
}

}  // namespace kelvara::app
