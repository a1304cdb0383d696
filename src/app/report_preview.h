// The report preview: the laid-out pages of a report drawn by the report painter, page by page,
// at a chosen zoom, with printing through the print dialog and "บันทึกเป็น PDF".
#pragma once

#include <QDialog>
#include <filesystem>
#include <string>

#include "app/screen_binder.h"
#include "reports/report.h"
#include "screens/report_viewer.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kelvara::app {

class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    // `folder` and `file_name`: where "บันทึกเป็น PDF" opens and the name it offers.
    ReportPreview(reports::Document doc, std::filesystem::path folder, std::string file_name,
                  QWidget* parent = nullptr);

    std::size_t page() const { return model_.page(); }
    std::size_t page_count() const { return model_.page_count(); }
    void show_page(std::size_t page);
    // The zoom in per cent; 0 fits the page's width to the window.
    void set_zoom(int percent);
    // The size the page is shown at, in per cent (the fitted width's too).
    int shown_percent() const;
    QComboBox* zoom_list() const { return zoom_list_; }

    // The print dialog, then the chosen pages on the chosen printer. False when cancelled.
    static bool print(const reports::Document& doc, QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void show_model();  // the page, the page buttons and the picture, from the model
    void save_pdf();
    void redraw();
    static int shown_percent(double dpi);

    reports::Document doc_;
    std::filesystem::path folder_;
    std::string file_name_;
    screens::ReportViewer model_;
    ScreenBinder binder_;
    QScrollArea* scroll_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* page_label_ = nullptr;
    QComboBox* zoom_list_ = nullptr;
    QPushButton *first_ = nullptr, *previous_ = nullptr, *next_ = nullptr, *last_ = nullptr;
};

// Lays the report out (with a wait cursor: a large month takes a moment) and shows it as
// `output` asks: the preview, or the print dialog and the printer.
void show_report(const reports::Report& report, bool to_printer, QWidget* parent);

}  // namespace kelvara::app
