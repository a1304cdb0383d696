// The one painter of the report engine's pages: the same drawing goes to the on-screen preview and
// to a printer; PDF files are written from the same pages and fonts by pdf_file.h. Text is drawn
// and shaped by Qt in the layout's font (Thai tone marks and vowels placed by the font's own
// rules), so the pages must have been laid out with QtMeasure of the same family, which lay_out()
// here does.
//
// Needs a QGuiApplication for its fonts; ensure_gui() makes one on the offscreen platform for
// programs without a window (kelvara-cli).
#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "reports/report.h"

class QPainter;
class QPagedPaintDevice;

namespace kelvara::reportpaint {

// Creates a QGuiApplication on the offscreen platform unless the process already has one.
void ensure_gui();

// Text measured with a font family: advances and line heights in points.
class QtMeasure : public reports::Measure {
  public:
    explicit QtMeasure(const QString& family);
    ~QtMeasure() override;
    double width(std::string_view utf8, double size, bool bold) const override;
    double line_height(double size) const override;
    // Blanks and word ends as Qt's line breaking finds them (Thai words through libthai).
    std::vector<std::size_t> line_breaks(std::string_view utf8) const override;

  private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

// Lays the report out with QtMeasure in the layout's font, dated today (clock::today()).
reports::Document lay_out(const reports::Report& report);

// Draws page `page` with `painter`, `scale` device units to the point, from the device's origin.
void paint_page(QPainter& painter, const reports::Document& doc, std::size_t page, double scale);

// Told after each page drawn (pages done, pages in all); returning false stops the drawing.
using PageProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Draws pages `first`..`last` (0-based, inclusive) on a printer or PDF device whose resolution is
// `dpi`; the device's page size and orientation are set from the document first. False when
// `progress` stopped it.
bool render(const reports::Document& doc, QPagedPaintDevice& device, int dpi, std::size_t first,
            std::size_t last, const PageProgress& progress = {});

// One page as a picture at `dpi`, white paper.
QImage page_image(const reports::Document& doc, std::size_t page, double dpi);

}  // namespace kelvara::reportpaint
