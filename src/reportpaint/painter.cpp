#include "reportpaint/painter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <unordered_map>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"

namespace kelvara::reportpaint {

namespace {

// Widths are measured once at this size and scaled: without hinting an advance grows linearly
// with the size, and the layout uses many sizes (a narrowed table, shrunk amounts).
constexpr double kRefSize = 48;

QFont make_font(const QString& family, double size, bool bold) {
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// A paint device of 72 dots to the inch, on which a point is a dot.
const QImage& point_device() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(static_cast<int>(72 / 0.0254 + 0.5));
        i.setDotsPerMeterY(static_cast<int>(72 / 0.0254 + 0.5));
        return i;
    }();
    return image;
}

Qt::Alignment qt_align(reports::Align a) {
    switch (a) {
        case reports::Align::Left:
            return Qt::AlignLeft;
        case reports::Align::Centre:
            return Qt::AlignHCenter;
        case reports::Align::Right:
            return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

}  // namespace

void ensure_gui() {
    if (QCoreApplication::instance()) return;
    static int argc = 3;
    static char name[] = "kelvara-cli", opt[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, opt, platform, nullptr};
    // Kept for the rest of the process, like the program's own QApplication.
    new QGuiApplication(argc, argv);
}

struct QtMeasure::Fonts {
    std::array<QFontMetricsF, 2> metrics;  // regular, bold
    double line = 0;
    // The texts of a report repeat (amounts, captions, units): their advances are kept.
    mutable std::array<std::unordered_map<std::string, double>, 2> cache;
};

QtMeasure::QtMeasure(const QString& family)
    : fonts_(std::make_unique<Fonts>(Fonts{
          {QFontMetricsF(make_font(family, kRefSize, false), &point_device()),
           QFontMetricsF(make_font(family, kRefSize, true), &point_device())},
          0,
          {}})) {
    fonts_->line = fonts_->metrics[0].height();
}

QtMeasure::~QtMeasure() = default;

double QtMeasure::width(std::string_view utf8, double size, bool bold) const {
    auto& cache = fonts_->cache[bold ? 1 : 0];
    std::string key(utf8);
    auto it = cache.find(key);
    if (it == cache.end()) {
        double w = fonts_->metrics[bold ? 1 : 0].horizontalAdvance(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        // Names are many and seldom repeat; amounts and captions are what repays keeping.
        if (cache.size() < 200000) it = cache.emplace(std::move(key), w).first;
        else return w * size / kRefSize;
    }
    return it->second * size / kRefSize;
}

double QtMeasure::line_height(double size) const { return fonts_->line * size / kRefSize; }

reports::Document lay_out(const reports::Report& report) {
    ensure_gui();
    QtMeasure measure(QString::fromStdString(report.layout.font_family));
    return reports::lay_out(report, measure, clock::today());
}

void paint_page(QPainter& painter, const reports::Document& doc, std::size_t page, double scale) {
    const reports::Page& p = doc.pages.at(page);
    const QString family = QString::fromStdString(doc.font_family);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    for (const reports::Line& l : p.lines) {
        pen.setWidthF(l.width * scale);
        painter.setPen(pen);
        painter.drawLine(QPointF(l.x1 * scale, l.y1 * scale), QPointF(l.x2 * scale, l.y2 * scale));
    }
    painter.setPen(Qt::black);
    // Fonts by size and weight; a page uses a handful.
    std::unordered_map<std::uint64_t, QFont> fonts;
    std::uint64_t current = ~std::uint64_t{0};
    for (const reports::Text& t : p.texts) {
        if (t.text.empty()) continue;
        std::uint64_t key = (static_cast<std::uint64_t>(t.size * 100) << 1) | (t.bold ? 1 : 0);
        if (key != current) {
            auto it = fonts.find(key);
            if (it == fonts.end()) {
                QFont f = make_font(family, t.size, t.bold);
                it = fonts.emplace(key, f).first;
            }
            painter.setFont(it->second);
            current = key;
        }
        painter.drawText(QRectF(t.x * scale, t.y * scale, t.w * scale, t.h * scale),
                         static_cast<int>(qt_align(t.align) | Qt::AlignVCenter | Qt::TextDontClip |
                                          Qt::TextSingleLine),
                         QString::fromStdString(t.text));
    }
}

void render(const reports::Document& doc, QPagedPaintDevice& device, int dpi, std::size_t first,
            std::size_t last) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&device);
    const double scale = dpi / 72.0;
    for (std::size_t i = first; i <= last && i < doc.pages.size(); ++i) {
        if (i != first) device.newPage();
        paint_page(painter, doc, i, scale);
    }
    painter.end();
}

QImage page_image(const reports::Document& doc, std::size_t page, double dpi) {
    const double scale = dpi / 72.0;
    QImage image(static_cast<int>(doc.width * scale + 0.5), static_cast<int>(doc.height * scale + 0.5),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_page(painter, doc, page, scale);
    return image;
}

void write_pdf(const reports::Document& doc, const std::filesystem::path& file) {
    if (doc.pages.empty()) throw Error(ErrorKind::Invalid, "รายงานไม่มีหน้าให้บันทึก", file);
    ensure_gui();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        constexpr int kDpi = 600;
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setTitle(QString::fromStdString(doc.title));
        writer.setCreator(QStringLiteral("Kelvara"));
        render(doc, writer, kDpi, 0, doc.pages.size() - 1);
    }
    if (bytes.isEmpty()) throw Error(ErrorKind::Io, "สร้างไฟล์ PDF ไม่ได้", file);
    fs::write_atomic(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace kelvara::reportpaint
