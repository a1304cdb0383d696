#include "app/backup_screen.h"

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <vector>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "screens/captions.h"
#include "screens/shell.h"
#include "ui_backup_screen.h"
#include "ui_restore_screen.h"

namespace kelvara::app {

namespace captions = screens::captions;

namespace {

// Centred, on top, a caption without a close box, over its opener.
void dress(QDialog* w, const std::string& caption) {
    frame_screen(w, false, true);
    w->setWindowTitle(qs(caption));
}

void show_picture(QLabel* label) {
    QPixmap picture(qpath(screens::default_background()));
    if (picture.isNull()) picture.load(QStringLiteral(":/pic/001.jpg"));
    label->setPixmap(picture);
}

// Columns sized to their content, the last one stretched.
void size_columns(QTreeWidget* grid) {
    QHeaderView* header = grid->header();
    header->setStretchLastSection(true);
    for (int c = 0; c + 1 < grid->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// The model's progress, shown on the bar while the work runs; the window stays painted.
backup::Progress progress_on(QProgressBar* bar) {
    return [bar](std::uint64_t done, std::uint64_t total) {
        bar->setVisible(true);
        bar->setRange(0, 1000);
        bar->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// The width that shows every column of `grid` whole with `rows` in it.
int whole_width(QTreeWidget* grid, const std::vector<QStringList>& rows) {
    const QFontMetrics fm(grid->font());
    int need = grid->frameWidth() * 2 + grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid->columnCount(); ++c) {
        int w = grid->header()->sectionSizeHint(c) + 16;
        for (const QStringList& row : rows)
            if (c < row.size()) w = std::max(w, fm.horizontalAdvance(row[c]) + 32);
        need += w;
    }
    return std::min(need, 1000);
}

// The grid is made wide enough at opening for rows like `sample` (the window takes its size
// from it), so that it keeps its size when the rows arrive; a longer row scrolls sideways.
void reserve_width(QTreeWidget* grid, const QStringList& sample) {
    grid->setMinimumWidth(whole_width(grid, {sample}));
}

// The columns sized to the rows shown (the grid itself keeps its width).
void fit_columns(QTreeWidget* grid) {
    grid->header()->resizeSections(QHeaderView::ResizeToContents);
}

// Undoes what "ตกลง" set for its run, however the run ends: the wait cursor goes, and so does
// the bar.
class OkRun {
  public:
    OkRun(QPushButton* ok, QProgressBar* progress) : progress_(progress) {
        ok->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~OkRun() {
        QApplication::restoreOverrideCursor();
        progress_->setVisible(false);
    }
    OkRun(const OkRun&) = delete;
    OkRun& operator=(const OkRun&) = delete;

  private:
    QProgressBar* progress_;
};

// The widgets that the backup and the restore screen share.
struct StepForm {
    QLabel* picture;
    QLineEdit* box;
    QPushButton* chooser;
    QPushButton* ok;
    QPushButton* close;
    QProgressBar* progress;
};

// Dresses the screen and binds what both screens share through `bind` (the screen's own), after
// the screen's `controls`: the "..." button that picks through the model (the focus then moves
// on to "ตกลง", and Enter in the box moves on to "..."), "ตกลง" itself, run under the wait cursor
// with the button off and the bar fed by the model, and "ปิด". Neither is a job of the binder:
// a backup writes only its archives, and a restore is one durable scope of its own
// (backup::restore), which holds the locks of the tables it replaces until it has committed.
template <typename Model, typename Bind>
void bind_steps(QDialog* screen, Model& model, const std::string& caption, const StepForm& f,
                bool (Model::*choose)(), std::vector<Control> controls, Bind bind) {
    dress(screen, caption);
    show_picture(f.picture);
    for (QPushButton* b : screen->findChildren<QPushButton*>()) b->setAutoDefault(false);
    model.progress = progress_on(f.progress);
    controls.push_back({.widget = f.chooser, .action = [&model, choose] { (model.*choose)(); }});
    controls.push_back({.widget = f.ok,
                        .caption = captions::kOk,
                        .enabled = [&model] { return model.ok_enabled(); },
                        .why_not = [&model] { return model.ok_disabled_reason(); },
                        .action =
                            [&model, f] {
                                OkRun run(f.ok, f.progress);
                                model.ok();
                            }});
    controls.push_back({.widget = f.close, .caption = captions::kClose});
    bind(caption, std::move(controls));
    QObject::connect(f.chooser, &QPushButton::clicked, f.ok, qOverload<>(&QWidget::setFocus));
    QObject::connect(f.box, &QLineEdit::returnPressed, f.chooser, qOverload<>(&QWidget::setFocus));
}

}  // namespace

// --- Backup ---

BackupScreen::BackupScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::BackupScreen>()),
      model_(dialogs, session) {
    ui_->setupUi(this);
    using B = screens::BackupScreen;
    ui_->archives->setHeaderLabels({qs(B::kNameColumn), qs(B::kDateColumn), qs(B::kSizeColumn)});
    size_columns(ui_->archives);
    reserve_width(ui_->archives,
                  {QStringLiteral("BD700131.ZIP"), QStringLiteral("31/12/2570 23:59"),
                   QStringLiteral("999,999,999")});
    // The lines that tell what the backup wrote wrap instead of widening the window.
    for (QLabel* line : {ui_->result_line1, ui_->result_line2, ui_->result_line3}) {
        line->setWordWrap(true);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    ui_->folder_button->setToolTip(qs(B::kChooseCaption));
    bind_steps(this, model_, B::kCaption,
               {ui_->picture, ui_->folder, ui_->folder_button, ui_->ok_button, ui_->close_button,
                ui_->progress},
               &B::choose_folder, {{.widget = ui_->folder_label, .caption = B::kFolderCaption}},
               [this](std::string caption, std::vector<Control> controls) {
                   bind(std::move(caption), std::move(controls));
               });
    connect(ui_->close_button, &QPushButton::clicked, this, &BackupScreen::reject);

    open_over(
        parent, [this] { model_.open(); }, {}, [this] { adjustSize(); });
}

BackupScreen::~BackupScreen() = default;

void BackupScreen::refresh() {
    ui_->folder->setText(qs(model_.folder_text()));
    ui_->archives_label->setText(qs(screens::BackupScreen::kArchivesIn) +
                                 qs(model_.listed_folder_text()));
    ui_->archives->clear();
    for (const screens::BackupScreen::ArchiveRow& row : model_.archives()) {
        auto* item = new QTreeWidgetItem(ui_->archives, {qs(row.name), qs(row.when), qs(row.size)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (model_.archives().empty())
        new QTreeWidgetItem(ui_->archives, {qs(screens::BackupScreen::kNoArchives)});
    fit_columns(ui_->archives);
    QLabel* lines[] = {ui_->result_line1, ui_->result_line2, ui_->result_line3};
    for (int i = 0; i < 3; ++i) lines[i]->setText(qs(model_.result_lines()[i]));
    apply_bindings();
}

void BackupScreen::leave() { model_.close(); }

// --- Restore ---

RestoreScreen::RestoreScreen(screens::Session& session, screens::Dialogs& dialogs,
                             screens::RestoreScreen::Kind kind, QWidget* parent)
    : StepScreen(dialogs, parent),
      ui_(std::make_unique<Ui::RestoreScreen>()),
      model_(dialogs, session, kind) {
    ui_->setupUi(this);
    using R = screens::RestoreScreen;
    using B = screens::BackupScreen;
    ui_->need_line->setText(qs(model_.need_line()));
    ui_->need_line->setVisible(!model_.need_line().empty());
    ui_->contents->setHeaderLabels(
        {qs(R::kFileColumn), qs(captions::kMonth), qs(B::kDateColumn), qs(B::kSizeColumn)});
    size_columns(ui_->contents);
    reserve_width(ui_->contents,
                  {QStringLiteral("Salary\\BackB70\\Bala7012.dbf"), qs(R::kWidestMonth),
                   QStringLiteral("31/12/2570 23:59"), QStringLiteral("99,999,999")});
    // The note under the list wraps instead of widening the window.
    ui_->note->setWordWrap(true);
    ui_->note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui_->archive_button->setToolTip(qs(R::kChooseTip));
    bind_steps(this, model_, model_.caption(),
               {ui_->picture, ui_->archive, ui_->archive_button, ui_->ok_button, ui_->close_button,
                ui_->progress},
               &R::choose_archive,
               {{.widget = ui_->archive_label, .caption = R::kBoxCaption},
                {.widget = ui_->contents_label, .caption = R::kContentsCaption}},
               [this](std::string caption, std::vector<Control> controls) {
                   bind(std::move(caption), std::move(controls));
               });
    connect(ui_->close_button, &QPushButton::clicked, this, &RestoreScreen::close_screen);
    // The first-run screen is done once an archive is in: the first start goes on to the login.
    connect(ui_->ok_button, &QPushButton::clicked, this, [this] {
        if (model_.kind() != R::Kind::FirstRun || !model_.restored()) return;
        model_.close();
        QDialog::accept();
    });

    open_over(
        parent, [this] { model_.open(); }, {}, [this] { adjustSize(); });
}

RestoreScreen::~RestoreScreen() = default;

void RestoreScreen::refresh() {
    ui_->archive->setText(qs(model_.archive_text()));
    ui_->contents->clear();
    for (const screens::RestoreScreen::ContentRow& row : model_.contents()) {
        auto* item = new QTreeWidgetItem(ui_->contents,
                                         {qs(row.name), qs(row.month), qs(row.when), qs(row.size)});
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    ui_->note->setText(qs(model_.contents_note()));
    fit_columns(ui_->contents);
    apply_bindings();
}

void RestoreScreen::reject() {
    if (model_.kind() == screens::RestoreScreen::Kind::Menu) close_screen();
}

void RestoreScreen::leave() { model_.close(); }

bool RestoreScreen::may_leave() const {
    return model_.kind() == screens::RestoreScreen::Kind::Menu;
}

void RestoreScreen::close_screen() {
    screens::RestoreScreen::Outcome outcome = model_.close();
    QDialog::reject();
    if (outcome == screens::RestoreScreen::Outcome::EndProgram) emit end_program();
}

}  // namespace kelvara::app
