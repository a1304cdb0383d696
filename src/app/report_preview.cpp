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
#include "screens/report_viewer.h"

namespace kelvara::app {

namespace {

using screens::ReportViewer;

constexpr double kScreenDpi = 96;

// A progress box for drawing many pages; cancelling stops the drawing.
class PageProgressBox {
  public:
    PageProgressBox(const QString& text, QWidget* parent)
        : box_(text, qs(ReportViewer::kProgressCancel), 0, 100, parent) {
        box_.setWindowTitle(qs(std::string(screens::kNoticeTitle)));
        box_.setWindowModality(Qt::WindowModal);
        box_.setMinimumDuration(500);
        box_.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    reportpaint::PageProgress callback() {
        return [this](std::size_t done, std::size_t total) {
            box_.setMaximum(static_cast<int>(total));
            box_.setValue(static_cast<int>(done));
            box_.setLabelText(qs(ReportViewer::progress_text(done, total)));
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
      file_name_(std::move(file_name)),
      model_(doc_.title, doc_.pages.size()) {
    setWindowTitle(qs(model_.title()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);

    auto* bar = new QHBoxLayout;
    first_ = new QPushButton;
    previous_ = new QPushButton;
    page_label_ = new QLabel;
    page_label_->setAlignment(Qt::AlignCenter);
    page_label_->setMinimumWidth(110);
    next_ = new QPushButton;
    last_ = new QPushButton;
    zoom_list_ = new QComboBox;
    for (int z : ReportViewer::zooms()) zoom_list_->addItem(qs(ReportViewer::zoom_caption(z)), z);
    auto* zoom_label = new QLabel;
    zoom_label->setBuddy(zoom_list_);
    auto* print_button = new QPushButton;
    auto* pdf_button = new QPushButton;
    auto* close_button = new QPushButton;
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

    // A page button, or key, turns the model's page and shows it.
    const auto turn = [this](void (ReportViewer::*step)()) {
        return [this, step] {
            (model_.*step)();
            show_model();
        };
    };
    const auto back = [this] { return model_.can_go_back(); };
    const auto on = [this] { return model_.can_go_on(); };
    const auto why_back = [this] { return model_.why_not_back(); };
    const auto why_on = [this] { return model_.why_not_on(); };
    binder_.bind(this, model_.title(),
                 {{.widget = first_,
                   .caption = ReportViewer::kFirstCaption,
                   .enabled = back,
                   .why_not = why_back,
                   .action = turn(&ReportViewer::first)},
                  {.widget = previous_,
                   .caption = ReportViewer::kPreviousCaption,
                   .enabled = back,
                   .why_not = why_back,
                   .action = turn(&ReportViewer::previous)},
                  {.widget = next_,
                   .caption = ReportViewer::kNextCaption,
                   .enabled = on,
                   .why_not = why_on,
                   .action = turn(&ReportViewer::next)},
                  {.widget = last_,
                   .caption = ReportViewer::kLastCaption,
                   .enabled = on,
                   .why_not = why_on,
                   .action = turn(&ReportViewer::last)},
                  {.widget = zoom_label, .caption = ReportViewer::kZoomCaption},
                  {.widget = print_button,
                   .caption = ReportViewer::kPrintCaption,
                   .action = [this] { print(doc_, this); }},
                  {.widget = pdf_button,
                   .caption = ReportViewer::kPdfCaption,
                   .action = [this] { save_pdf(); }},
                  {.widget = close_button,
                   .caption = ReportViewer::kCloseCaption,
                   .action = [this] { accept(); }}},
                 [](const std::function<void()>& press) { press(); });
    connect(zoom_list_, &QComboBox::activated, this,
            [this](int i) { set_zoom(zoom_list_->itemData(i).toInt()); });
    // The pages turn with PageUp and PageDown wherever the focus is (the page's scroll area
    // would take them for scrolling), Ctrl+Home and Ctrl+End go to the first and last page.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::Key_PageDown), turn(&ReportViewer::next)},
        {QKeySequence(Qt::Key_PageUp), turn(&ReportViewer::previous)},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), turn(&ReportViewer::first)},
        {QKeySequence(Qt::CTRL | Qt::Key_End), turn(&ReportViewer::last)},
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
    model_.go_to(page);
    show_model();
}

void ReportPreview::show_model() {
    page_label_->setText(qs(model_.page_text()));
    binder_.apply();
    redraw();
    scroll_->verticalScrollBar()->setValue(0);
}

void ReportPreview::set_zoom(int percent) {
    model_.set_zoom(percent);
    for (int i = 0; i < zoom_list_->count(); ++i)
        if (zoom_list_->itemData(i).toInt() == percent) zoom_list_->setCurrentIndex(i);
    redraw();
}

void ReportPreview::redraw() {
    if (page_count() == 0) return;
    const int zoom = model_.zoom();
    double dpi = kScreenDpi * zoom / 100.0;
    if (zoom == 0) {
        // The width the page has beside the vertical scroll bar (a page is taller than the
        // window, so the bar is there), whether or not the layout has placed the viewport yet.
        const int room = scroll_->width() - 2 * scroll_->frameWidth() -
                         scroll_->verticalScrollBar()->sizeHint().width() - 24;
        dpi = std::max(30.0, room * 72.0 / doc_.width);
        // The list says what it shows: the fitted width and the size it comes to.
        zoom_list_->setItemText(0, qs(ReportViewer::fitted_caption(shown_percent(dpi))));
    }
    const qreal ratio = devicePixelRatioF();
    QImage image = reportpaint::page_image(doc_, model_.page(), dpi * ratio);
    image.setDevicePixelRatio(ratio);
    picture_->setPixmap(QPixmap::fromImage(image));
    picture_->resize(picture_->pixmap().deviceIndependentSize().toSize());
}

int ReportPreview::shown_percent(double dpi) {
    return static_cast<int>(dpi * 100.0 / kScreenDpi + 0.5);
}

int ReportPreview::shown_percent() const {
    return model_.zoom() ? model_.zoom()
                         : static_cast<int>(
                               picture_->width() * 72.0 * 100.0 / (doc_.width * kScreenDpi) + 0.5);
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (model_.zoom() == 0) redraw();  // the window's real width is known now
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (model_.zoom() == 0) redraw();
}

bool ReportPreview::print(const reports::Document& doc, QWidget* parent) {
    if (doc.pages.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(qs(doc.title));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(qs(ReportViewer::kPrintTitle));
    dialog.setMinMax(1, static_cast<int>(doc.pages.size()));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted) return false;
    std::size_t first = 0, last = doc.pages.size() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = static_cast<std::size_t>(printer.fromPage() - 1);
        last = std::min(last, static_cast<std::size_t>(printer.toPage() - 1));
    }
    PageProgressBox progress(qs(ReportViewer::kPrinting), parent);
    if (!reportpaint::render(doc, printer, printer.resolution(), first, last, progress.callback()))
        printer.abort();
    return true;
}

void ReportPreview::save_pdf() {
    QFileDialog dialog(this, qs(ReportViewer::kPdfTitle), qpath(folder_),
                       qs(ReportViewer::kPdfFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    use_thai_labels(dialog);  // the Thai list, its places, the labels
    dialog.selectFile(qs(file_name_));
    dialog.setLabelText(QFileDialog::LookIn, qs(ReportViewer::kSaveIn));
    dialog.setLabelText(QFileDialog::Accept, qs(ReportViewer::kSaveCaption));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path file = to_path(dialog.selectedFiles().front());
    std::string failure;
    bool written = false;
    {
        PageProgressBox progress(qs(ReportViewer::kSavingPdf), this);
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
    box.button(QMessageBox::Ok)->setText(qs(ReportViewer::kOkCaption));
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
