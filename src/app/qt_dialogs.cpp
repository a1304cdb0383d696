#include "app/qt_dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/busy.h"
#include "app/import_preview.h"
#include "app/qt_text.h"
#include "app/report_preview.h"
#include "base/paths.h"

namespace kelvara::app {

namespace {

// `parent` is asked for after the wait box is down: a box owned by the wait box would be
// deleted with it (a crash), and the wait box is the active modal window while it shows.
void show_ok_box(const QtDialogs& dialogs, std::string_view title, const std::string& text,
                 QMessageBox::Icon icon) {
    Busy::suspend();
    QMessageBox box(icon, qs(std::string(title)), qs(screens::padded(text)), QMessageBox::Ok,
                    dialogs.owner());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace

QWidget* QtDialogs::parent() const {
    // The screen that is open (a modal dialog over the main window) owns the box, so the box
    // opens over it and not behind it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (parent_) return parent_.data();
    return QApplication::activeWindow();
}

QString QtDialogs::start_at(const std::filesystem::path& start_folder) const {
    std::error_code ec;
    if (!start_folder.empty() && std::filesystem::is_directory(start_folder, ec))
        return qpath(start_folder);
    return last_folder_;
}

namespace {

// The file list in Thai: the file system model has no Thai of its own. The headers, the sizes
// (bytes with thousands commas, or kilo- and megabytes), the kinds (a folder, or a file by its
// extension) and the dates with the Buddhist-era year.
class ThaiHeaders : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const names[] = {"ชื่อ", "ขนาด", "ชนิด", "วันที่แก้ไข"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(names[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
            case 1:
                return info.isDir() ? QString() : size_text(info.size());
            case 2:
                if (info.isDir()) return QStringLiteral("โฟลเดอร์");
                return info.suffix().isEmpty()
                           ? QStringLiteral("แฟ้ม")
                           : QStringLiteral("แฟ้ม %1").arg(info.suffix().toUpper());
            default:
                return thai_when(info.lastModified());
        }
    }

    static QString size_text(qint64 bytes) {
        const QLocale grouped(QLocale::English);
        if (bytes < 1024) return grouped.toString(bytes) + QStringLiteral(" ไบต์");
        if (bytes < 1024 * 1024)
            return grouped.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" กิโลไบต์");
        return grouped.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" เมกะไบต์");
    }
    static QString thai_when(const QDateTime& when) {
        if (!when.isValid()) return {};
        const QDate d = when.date();
        return QStringLiteral("%1/%2/%3 %4")
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.year() + 543)
            .arg(when.time().toString(QStringLiteral("HH:mm")));
    }
};

}  // namespace

void use_thai_labels(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new ThaiHeaders(&dialog));
    // On top, like the screens that ask for it; the places beside the list are the folder that
    // stands for C: and the one the dialog opens in.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setSidebarUrls({QUrl::fromLocalFile(qpath(paths::root())),
                           QUrl::fromLocalFile(dialog.directory().absolutePath())});
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("ค้นหาใน:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ชื่อไฟล์:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดไฟล์:"));
    dialog.setLabelText(QFileDialog::Accept, dialog.fileMode() == QFileDialog::Directory
                                                 ? QStringLiteral("เลือก")
                                                 : QStringLiteral("เปิด"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
}

namespace {
QtDialogs::HeldNotices* held_notices = nullptr;
}

QtDialogs::HeldNotices::HeldNotices() : outer_(held_notices) { held_notices = this; }

QtDialogs::HeldNotices::~HeldNotices() { held_notices = outer_; }

void QtDialogs::HeldNotices::show() {
    held_notices = outer_;
    std::vector<std::pair<const QtDialogs*, std::string>> held = std::move(held_);
    held_.clear();
    for (const auto& [dialogs, text] : held)
        show_ok_box(*dialogs, screens::kNoticeTitle, text, QMessageBox::Information);
}

void QtDialogs::notice(const std::string& text) {
    if (held_notices) {
        held_notices->held_.emplace_back(this, text);
        return;
    }
    show_ok_box(*this, screens::kNoticeTitle, text, QMessageBox::Information);
}

void QtDialogs::error_box(const std::string& text) {
    show_ok_box(*this, screens::kErrorTitle, text, QMessageBox::Critical);
}

bool QtDialogs::confirm(const std::string& text) { return ask_yes_no(parent(), text); }

bool ask_yes_no(QWidget* over, const std::string& text) {
    Busy::suspend();  // first, as for show_ok_box
    QMessageBox box(QMessageBox::Question, qs(std::string(screens::kConfirmTitle)),
                    qs(screens::padded(text)), QMessageBox::Yes | QMessageBox::No, over);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("ใช่"));
    box.button(QMessageBox::No)->setText(QStringLiteral("ไม่ใช่"));
    // Every question here is about something risky or lost for good: the safe answer is the
    // default.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

QString file_filter(const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& e : extensions) {
        QString ext = qs(e);
        patterns << QStringLiteral("*.") + ext.toLower() << QStringLiteral("*.") + ext.toUpper();
    }
    if (patterns.isEmpty()) return QStringLiteral("* (*)");
    return QStringLiteral("(%1)").arg(patterns.join(u' '));
}

std::optional<std::filesystem::path> QtDialogs::choose_file(
    const std::string& caption, const std::vector<std::string>& extensions,
    const std::filesystem::path& start_folder) {
    QFileDialog dialog(parent(), qs(caption), start_at(start_folder), file_filter(extensions));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    use_thai_labels(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString file = dialog.selectedFiles().front();
    last_folder_ = dialog.directory().absolutePath();
    return to_path(file);
}

std::optional<std::filesystem::path> QtDialogs::choose_folder(
    const std::string& caption, const std::filesystem::path& start_folder) {
    QFileDialog dialog(parent(), qs(caption), start_at(start_folder));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    use_thai_labels(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString dir = dialog.selectedFiles().front();
    last_folder_ = dir;
    return to_path(dir);
}

std::optional<std::string> QtDialogs::input(const std::string& caption,
                                            const std::string& initial) {
    // The caption is the box's title and its prompt alike. On top, like the message boxes, so
    // that a screen kept on top cannot hide it.
    QInputDialog box(parent());
    box.setWindowTitle(qs(caption));
    box.setLabelText(qs(caption));
    box.setTextValue(qs(initial));
    box.setOkButtonText(QStringLiteral("ตกลง"));
    box.setCancelButtonText(QStringLiteral("ยกเลิก"));
    box.setMinimumWidth(360);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return utf8(box.textValue());
}

void QtDialogs::preview_report(const reports::Report& report, screens::ReportOutput output) {
    show_report(report, output == screens::ReportOutput::Printer, parent());
}

bool QtDialogs::preview_import(const preview::Preview& preview, const std::string& what) {
    // The wait box of the work that built the preview goes first: the window belongs to the
    // screen, not to a box that is taken down under it.
    Busy::suspend();
    ImportPreviewDialog dialog(preview, what, *this, parent());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kelvara::app
