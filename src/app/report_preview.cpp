#include "app/report_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "app/reported.h"
#include "reportpaint/painter.h"
#include "reportpaint/pdf_file.h"
#include "screens/dialogs.h"

namespace kelvara::app {

namespace {

constexpr double kScreenDpi = 96;
const int kZooms[] = {0, 50, 75, 100, 125, 150, 200};

QString zoom_text(int z) { return z == 0 ? QStringLiteral("พอดีความกว้าง") : QString("%1 %").arg(z); }

// A progress box for drawing many pages; cancelling stops the drawing.
class PageProgressBox {
  public:
    PageProgressBox(const QString& text, QWidget* parent)
        : box_(text, QStringLiteral("ยกเลิก"), 0, 100, parent) {
        box_.setWindowTitle(QStringLiteral("แจ้งให้ทราบ"));
        box_.setWindowModality(Qt::WindowModal);
        box_.setMinimumDuration(500);
        box_.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    reportpaint::PageProgress callback() {
        return [this](std::size_t done, std::size_t total) {
            box_.setMaximum(static_cast<int>(total));
            box_.setValue(static_cast<int>(done));
            box_.setLabelText(QStringLiteral("หน้า %1 จาก %2").arg(done).arg(total));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !box_.wasCanceled();
        };
    }

  private:
    QProgressDialog box_;
};

}  // namespace

ReportPreview::ReportPreview(reports::Document doc, std::filesystem::path folder,
                             std::string file_name, QWidget* parent)
    : QDialog(parent),
      doc_(std::move(doc)),
      folder_(std::move(folder)),
      file_name_(std::move(file_name)) {
    setWindowTitle(QStringLiteral("ดูรายงาน - ") + qs(doc_.title));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);

    auto* bar = new QHBoxLayout;
    first_ = new QPushButton(QStringLiteral("|< หน้าแรก"));
    previous_ = new QPushButton(QStringLiteral("< ก่อนหน้า"));
    page_label_ = new QLabel;
    page_label_->setAlignment(Qt::AlignCenter);
    page_label_->setMinimumWidth(110);
    next_ = new QPushButton(QStringLiteral("ถัดไป >"));
    last_ = new QPushButton(QStringLiteral("หน้าสุดท้าย >|"));
    zoom_list_ = new QComboBox;
    for (int z : kZooms) zoom_list_->addItem(zoom_text(z), z);
    auto* zoom_label = new QLabel(QStringLiteral("ขนาด"));
    auto* print_button = new QPushButton(QStringLiteral("พิมพ์..."));
    auto* pdf_button = new QPushButton(QStringLiteral("บันทึกเป็น PDF..."));
    auto* close_button = new QPushButton(QStringLiteral("ปิด"));
    for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_),
                       static_cast<QWidget*>(page_label_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(last_)})
        bar->addWidget(w);
    bar->addSpacing(16);
    bar->addWidget(zoom_label);
    bar->addWidget(zoom_list_);
    bar->addStretch();
    bar->addWidget(print_button);
    bar->addWidget(pdf_button);
    bar->addWidget(close_button);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    scroll_ = new QScrollArea;
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    picture_ = new QLabel;
    scroll_->setWidget(picture_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { show_page(0); });
    connect(previous_, &QPushButton::clicked, this, [this] { show_page(page_ ? page_ - 1 : 0); });
    connect(next_, &QPushButton::clicked, this, [this] { show_page(page_ + 1); });
    connect(last_, &QPushButton::clicked, this,
            [this] { show_page(page_count() ? page_count() - 1 : 0); });
    connect(zoom_list_, &QComboBox::activated, this,
            [this](int i) { set_zoom(zoom_list_->itemData(i).toInt()); });
    connect(print_button, &QPushButton::clicked, this, [this] { print(doc_, this); });
    connect(pdf_button, &QPushButton::clicked, this, [this] { save_pdf(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // The pages turn with PageUp and PageDown wherever the focus is (the page's scroll area
    // would take them for scrolling), Ctrl+Home and Ctrl+End go to the first and last page.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::Key_PageDown), [this] { show_page(page_ + 1); }},
        {QKeySequence(Qt::Key_PageUp), [this] { show_page(page_ ? page_ - 1 : 0); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { show_page(0); }},
        {QKeySequence(Qt::CTRL | Qt::Key_End),
         [this] { show_page(page_count() ? page_count() - 1 : 0); }},
    };
    for (const auto& [key, turn] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, turn);
    }

    // Most of the screen: a page is large.
    QRect area(0, 0, 1100, 800);
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    resize(std::min(1100, area.width() * 9 / 10), area.height() * 9 / 10);
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
    show_page(0);
}

void ReportPreview::show_page(std::size_t page) {
    if (page_count() == 0) return;
    page_ = std::min(page, page_count() - 1);
    page_label_->setText(qs(reports::page_text(page_ + 1, page_count())));
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < page_count());
    last_->setEnabled(page_ + 1 < page_count());
    const QString why = QStringLiteral("อยู่ที่หน้าแรกแล้ว"), end = QStringLiteral("อยู่ที่หน้าสุดท้ายแล้ว");
    first_->setToolTip(page_ > 0 ? QString() : why);
    previous_->setToolTip(page_ > 0 ? QString() : why);
    next_->setToolTip(page_ + 1 < page_count() ? QString() : end);
    last_->setToolTip(page_ + 1 < page_count() ? QString() : end);
    redraw();
    scroll_->verticalScrollBar()->setValue(0);
}

void ReportPreview::set_zoom(int percent) {
    zoom_ = percent;
    for (int i = 0; i < zoom_list_->count(); ++i)
        if (zoom_list_->itemData(i).toInt() == percent) zoom_list_->setCurrentIndex(i);
    redraw();
}

void ReportPreview::redraw() {
    if (page_count() == 0) return;
    double dpi = kScreenDpi * zoom_ / 100.0;
    if (zoom_ == 0) {
        // The width the page has beside the vertical scroll bar (a page is taller than the
        // window, so the bar is there), whether or not the layout has placed the viewport yet.
        const int room = scroll_->width() - 2 * scroll_->frameWidth() -
                         scroll_->verticalScrollBar()->sizeHint().width() - 24;
        dpi = std::max(30.0, room * 72.0 / doc_.width);
        // The list says what it shows: the fitted width and the size it comes to.
        zoom_list_->setItemText(0,
                                zoom_text(0) + QStringLiteral(" (%1 %)").arg(shown_percent(dpi)));
    }
    const qreal ratio = devicePixelRatioF();
    QImage image = reportpaint::page_image(doc_, page_, dpi * ratio);
    image.setDevicePixelRatio(ratio);
    picture_->setPixmap(QPixmap::fromImage(image));
    picture_->resize(picture_->pixmap().deviceIndependentSize().toSize());
}

int ReportPreview::shown_percent(double dpi) {
    return static_cast<int>(dpi * 100.0 / kScreenDpi + 0.5);
}

int ReportPreview::shown_percent() const {
    return zoom_ ? zoom_
                 : static_cast<int>(picture_->width() * 72.0 * 100.0 / (doc_.width * kScreenDpi) +
                                    0.5);
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (zoom_ == 0) redraw();  // the window's real width is known now
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (zoom_ == 0) redraw();
}

bool ReportPreview::print(const reports::Document& doc, QWidget* parent) {
    if (doc.pages.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(qs(doc.title));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("พิมพ์รายงาน"));
    dialog.setMinMax(1, static_cast<int>(doc.pages.size()));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted) return false;
    std::size_t first = 0, last = doc.pages.size() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = static_cast<std::size_t>(printer.fromPage() - 1);
        last = std::min(last, static_cast<std::size_t>(printer.toPage() - 1));
    }
    PageProgressBox progress(QStringLiteral("กำลังพิมพ์รายงาน"), parent);
    if (!reportpaint::render(doc, printer, printer.resolution(), first, last, progress.callback()))
        printer.abort();
    return true;
}

void ReportPreview::save_pdf() {
    QFileDialog dialog(this, QStringLiteral("บันทึกเป็น PDF"), qpath(folder_),
                       QStringLiteral("PDF (*.pdf *.PDF)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    use_thai_labels(dialog);  // the Thai list, its places, the labels
    dialog.selectFile(qs(file_name_));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("บันทึกใน:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("บันทึก"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path file = to_path(dialog.selectedFiles().front());
    std::string failure;
    bool written = false;
    {
        PageProgressBox progress(QStringLiteral("กำลังบันทึกเป็น PDF"), this);
        try {
            written = reportpaint::write_pdf(doc_, file, progress.callback());
        } catch (const Error& e) {
            failure = e.message();
        }
    }
    if (!written && failure.empty()) return;  // cancelled: nothing written
    QMessageBox box(failure.empty() ? QMessageBox::Information : QMessageBox::Warning,
                    qs(std::string(screens::kNoticeTitle)),
                    qs(screens::padded(failure.empty() ? screens::export_message(file) : failure)),
                    QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    box.exec();
}

void show_report(const reports::Report& report, bool to_printer, QWidget* parent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reports::Document doc;
    try {
        doc = reportpaint::lay_out(report);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (to_printer) {
        ReportPreview::print(doc, parent);
        return;
    }
    ReportPreview preview(std::move(doc), report.folder, report.file_name, parent);
    preview.exec();
}

}  // namespace kelvara::app
