#include "app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt_text.h"
#include "app/report_preview.h"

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

void QtDialogs::preview_report(const reports::Report& report, screens::ReportOutput output) {
    show_report(report, output == screens::ReportOutput::Printer, parent());
}

}  // namespace kelvara::app
