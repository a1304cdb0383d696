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
#include "screens/shell.h"
#include "ui_backup_screen.h"
#include "ui_restore_screen.h"

namespace kelvara::app {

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

void set_ok(QPushButton* ok, bool enabled, const std::string& reason) {
    ok->setEnabled(enabled);
    ok->setToolTip(qs(reason));
}

// What the backup and the restore screen share below their picture: the captions of "ตกลง" and
// "ปิด", the progress bar fed by the model, the "..." button that picks through the model and
// moves on to "ตกลง", and "ตกลง" itself, run under the wait cursor with the button off.
// `refresh` shows the model again after each step.
template <typename Model>
void bind_steps(QDialog* screen, Model& model, screens::Dialogs& dialogs, QPushButton* chooser,
                bool (Model::*choose)(), QPushButton* ok, QPushButton* close,
                QProgressBar* progress, std::function<void()> refresh) {
    ok->setText(QStringLiteral("ตกลง"));
    close->setText(QStringLiteral("ปิด"));
    for (QPushButton* b : screen->findChildren<QPushButton*>()) b->setAutoDefault(false);
    model.progress = progress_on(progress);

    QObject::connect(chooser, &QPushButton::clicked, screen,
                     [&model, &dialogs, choose, ok, refresh] {
                         reported(dialogs, [&] { (model.*choose)(); });
                         refresh();
                         ok->setFocus();
                     });
    QObject::connect(ok, &QPushButton::clicked, screen, [&model, &dialogs, ok, progress, refresh] {
        ok->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        reported(dialogs, [&] { model.ok(); });
        QApplication::restoreOverrideCursor();
        progress->setVisible(false);
        refresh();
    });
}

}  // namespace

// --- Backup ---

BackupScreen::BackupScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::BackupScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session) {
    ui_->setupUi(this);
    dress(this, screens::BackupScreen::kCaption);
    show_picture(ui_->picture);
    ui_->folder_label->setText(qs(screens::BackupScreen::kFolderCaption));
    ui_->archives->setHeaderLabels(
        {QStringLiteral("ชื่อแฟ้ม"), QStringLiteral("วันที่"), QStringLiteral("ขนาด (ไบต์)")});
    size_columns(ui_->archives);
    reserve_width(ui_->archives,
                  {QStringLiteral("BD700131.ZIP"), QStringLiteral("31/12/2570 23:59"),
                   QStringLiteral("999,999,999")});
    // The lines that tell what the backup wrote wrap instead of widening the window.
    for (QLabel* line : {ui_->result_line1, ui_->result_line2, ui_->result_line3}) {
        line->setWordWrap(true);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    ui_->folder_button->setToolTip(QStringLiteral("เลือกโฟลเดอร์ที่จะเก็บข้อมูลสำรอง"));
    bind_steps(this, model_, dialogs_, ui_->folder_button, &screens::BackupScreen::choose_folder,
               ui_->ok_button, ui_->close_button, ui_->progress, [this] { refresh(); });
    connect(ui_->close_button, &QPushButton::clicked, this, &BackupScreen::reject);
    // Enter in the box moves on to its "..." button.
    connect(ui_->folder, &QLineEdit::returnPressed, ui_->folder_button,
            qOverload<>(&QWidget::setFocus));

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    adjustSize();
    centre_over(this, parent);
}

BackupScreen::~BackupScreen() = default;

void BackupScreen::refresh() {
    ui_->folder->setText(qs(model_.folder_text()));
    set_ok(ui_->ok_button, model_.ok_enabled(), model_.ok_disabled_reason());
    ui_->archives_label->setText(QStringLiteral("แฟ้มข้อมูลสำรองใน ") +
                                 qs(model_.listed_folder_text()));
    ui_->archives->clear();
    for (const screens::BackupScreen::ArchiveRow& row : model_.archives()) {
        auto* item = new QTreeWidgetItem(ui_->archives, {qs(row.name), qs(row.when), qs(row.size)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (model_.archives().empty())
        new QTreeWidgetItem(ui_->archives, {QStringLiteral("(ยังไม่มีแฟ้มข้อมูลสำรอง)")});
    fit_columns(ui_->archives);
    QLabel* lines[] = {ui_->result_line1, ui_->result_line2, ui_->result_line3};
    for (int i = 0; i < 3; ++i) lines[i]->setText(qs(model_.result_lines()[i]));
}

void BackupScreen::reject() {
    model_.close();
    QDialog::reject();
}

// --- Restore ---

RestoreScreen::RestoreScreen(screens::Session& session, screens::Dialogs& dialogs,
                             screens::RestoreScreen::Kind kind, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::RestoreScreen>()),
      dialogs_(dialogs),
      model_(dialogs, session, kind) {
    ui_->setupUi(this);
    dress(this, model_.caption());
    show_picture(ui_->picture);
    ui_->need_line->setText(qs(model_.need_line()));
    ui_->need_line->setVisible(!model_.need_line().empty());
    ui_->archive_label->setText(qs(screens::RestoreScreen::kBoxCaption));
    ui_->contents_label->setText(QStringLiteral("แฟ้มที่อยู่ในข้อมูลสำรอง"));
    ui_->contents->setHeaderLabels({QStringLiteral("แฟ้ม"), QStringLiteral("เดือน"),
                                    QStringLiteral("วันที่"), QStringLiteral("ขนาด (ไบต์)")});
    size_columns(ui_->contents);
    reserve_width(ui_->contents,
                  {QStringLiteral("Salary\\BackB70\\Bala7012.dbf"), QStringLiteral("พฤศจิกายน 2570"),
                   QStringLiteral("31/12/2570 23:59"), QStringLiteral("99,999,999")});
    // The note under the list wraps instead of widening the window.
    ui_->note->setWordWrap(true);
    ui_->note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui_->archive_button->setToolTip(QStringLiteral("เลือกแฟ้มข้อมูลสำรอง (.ZIP)"));
    bind_steps(this, model_, dialogs_, ui_->archive_button, &screens::RestoreScreen::choose_archive,
               ui_->ok_button, ui_->close_button, ui_->progress, [this] { refresh(); });
    connect(ui_->close_button, &QPushButton::clicked, this, &RestoreScreen::close_screen);
    // The first-run screen is done once an archive is in: the first start goes on to the login.
    connect(ui_->ok_button, &QPushButton::clicked, this, [this] {
        if (model_.kind() != screens::RestoreScreen::Kind::FirstRun || !model_.restored()) return;
        model_.close();
        QDialog::accept();
    });
    connect(ui_->archive, &QLineEdit::returnPressed, ui_->archive_button,
            qOverload<>(&QWidget::setFocus));

    if (!reported(dialogs_, [&] { model_.open(); })) return;
    refresh();
    adjustSize();
    centre_over(this, parent);
}

RestoreScreen::~RestoreScreen() = default;

void RestoreScreen::refresh() {
    ui_->archive->setText(qs(model_.archive_text()));
    set_ok(ui_->ok_button, model_.ok_enabled(), model_.ok_disabled_reason());
    ui_->contents->clear();
    for (const screens::RestoreScreen::ContentRow& row : model_.contents()) {
        auto* item = new QTreeWidgetItem(ui_->contents,
                                         {qs(row.name), qs(row.month), qs(row.when), qs(row.size)});
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    ui_->note->setText(qs(model_.contents_note()));
    fit_columns(ui_->contents);
}

void RestoreScreen::reject() {
    if (model_.kind() == screens::RestoreScreen::Kind::Menu) close_screen();
}

void RestoreScreen::close_screen() {
    screens::RestoreScreen::Outcome outcome = model_.close();
    QDialog::reject();
    if (outcome == screens::RestoreScreen::Outcome::EndProgram) emit end_program();
}

}  // namespace kelvara::app
