#include "app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QIdentityProxyModel>
#include <QUrl>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt_text.h"
#include "base/paths.h"

namespace kelvara::app {

namespace {

void show_ok_box(QWidget* parent, std::string_view title, const std::string& text,
                 QMessageBox::Icon icon) {
    QMessageBox box(icon, qs(std::string(title)), qs(screens::padded(text)), QMessageBox::Ok,
                    parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace

QWidget* QtDialogs::parent() const {
    if (parent_) return parent_.data();
    return QApplication::activeWindow();
}

void QtDialogs::notice(const std::string& text) {
    show_ok_box(parent(), screens::kNoticeTitle, text, QMessageBox::Information);
}

void QtDialogs::error_box(const std::string& text) {
    show_ok_box(parent(), screens::kErrorTitle, text, QMessageBox::Critical);
}

bool QtDialogs::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, qs(std::string(screens::kConfirmTitle)),
                    qs(screens::padded(text)), QMessageBox::Yes | QMessageBox::No, parent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("ใช่"));
    box.button(QMessageBox::No)->setText(QStringLiteral("ไม่ใช่"));
    box.setDefaultButton(QMessageBox::Yes);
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
    const std::string& caption, const std::vector<std::string>& extensions) {
    QString file =
        QFileDialog::getOpenFileName(parent(), qs(caption), QString(), file_filter(extensions));
    if (file.isEmpty()) return std::nullopt;
    return to_path(file);
}

std::optional<std::filesystem::path> QtDialogs::choose_folder(const std::string& caption) {
    QString dir = QFileDialog::getExistingDirectory(parent(), qs(caption));
    if (dir.isEmpty()) return std::nullopt;
    return to_path(dir);
}

std::optional<std::string> QtDialogs::input(const std::string& caption,
                                            const std::string& initial) {
    bool ok = false;
    QString text = QInputDialog::getText(parent(), qs(caption), QString(), QLineEdit::Normal,
                                         qs(initial), &ok);
    if (!ok) return std::nullopt;
    return utf8(text);
}

namespace {

// The file list's column headers in Thai: the file system model has no Thai of its own.
class ThaiHeaders : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const names[] = {"ชื่อ", "ขนาด", "ชนิด", "วันที่แก้ไข"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(names[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// Qt's own dialog rather than the platform's, so that every label is Thai; over the screen that
// asks (the modal one) when there is one.
std::optional<std::filesystem::path> thai_file_dialog(QWidget* parent, const std::string& caption,
                                                      const std::filesystem::path& start,
                                                      bool folder, const QString& filter) {
    QFileDialog dialog(parent, qs(caption), qpath(start));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("ค้นหาใน"));
    dialog.setLabelText(QFileDialog::FileName,
                        folder ? QStringLiteral("โฟลเดอร์") : QStringLiteral("ชื่อแฟ้ม"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดแฟ้ม"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("เลือก"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
    dialog.setProxyModel(new ThaiHeaders(&dialog));
    // The places beside the list: the folder that stands for C: and the one the dialog opens in.
    dialog.setSidebarUrls({QUrl::fromLocalFile(qpath(paths::root())), QUrl::fromLocalFile(qpath(start))});
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return to_path(dialog.selectedFiles().front());
}

}  // namespace

std::optional<std::filesystem::path> QtDialogs::choose_file_in(
    const std::string& caption, const std::vector<std::string>& extensions,
    const std::filesystem::path& start) {
    QWidget* over =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent();
    return thai_file_dialog(over, caption, start, false,
                            QStringLiteral("แฟ้มข้อมูลสำรอง ") + file_filter(extensions));
}

std::optional<std::filesystem::path> QtDialogs::choose_folder_in(
    const std::string& caption, const std::filesystem::path& start) {
    QWidget* over =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent();
    return thai_file_dialog(over, caption, start, true, QString());
}

}  // namespace kelvara::app
