#include "reportpaint/painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <array>
#include <unordered_map>

#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/platform.h"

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
    platform::use_thai_dictionary();
    static int argc = 3;
    static char name[] = "kelvara-cli", opt[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, opt, platform, nullptr};
    // Kept for the rest of the process, like the program's own QApplication.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

namespace {

// The advances of the ASCII characters at kRefSize: amounts, codes and numbers, most of a report's
// texts, are measured and drawn from them without shaping (these characters need none).
struct AsciiFont {
    QRawFont raw;
    std::array<quint32, 128> glyph{};
    std::array<double, 128> advance{};  // at the raw font's pixel size

    explicit AsciiFont(const QFont& font, double pixel_size) : raw(QRawFont::fromFont(font)) {
        raw.setPixelSize(pixel_size);
        QString all;
        for (int c = 32; c < 127; ++c) all += QChar(c);
        QList<quint32> glyphs = raw.glyphIndexesForString(all);
        QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs);
        for (int c = 32; c < 127 && c - 32 < glyphs.size(); ++c) {
            glyph[static_cast<std::size_t>(c)] = glyphs[c - 32];
            advance[static_cast<std::size_t>(c)] = adv[c - 32].x();
        }
    }
};

bool plain_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
    return true;
}

}  // namespace

struct QtMeasure::Fonts {
    std::array<QFontMetricsF, 2> metrics;  // regular, bold
    std::array<AsciiFont, 2> ascii;
    double line = 0;
};

QtMeasure::QtMeasure(const QString& family)
    : fonts_(std::make_unique<Fonts>(
          Fonts{{QFontMetricsF(make_font(family, kRefSize, false), &point_device()),
                 QFontMetricsF(make_font(family, kRefSize, true), &point_device())},
                {AsciiFont(make_font(family, kRefSize, false), kRefSize),
                 AsciiFont(make_font(family, kRefSize, true), kRefSize)},
                0})) {
    fonts_->line = fonts_->metrics[0].height();
}

QtMeasure::~QtMeasure() = default;

double QtMeasure::width(std::string_view utf8, double size, bool bold) const {
    const int k = bold ? 1 : 0;
    double w = 0;
    if (plain_ascii(utf8)) {
        const AsciiFont& a = fonts_->ascii[static_cast<std::size_t>(k)];
        for (char c : utf8) w += a.advance[static_cast<unsigned char>(c)];
    } else {
        w = fonts_->metrics[static_cast<std::size_t>(k)].horizontalAdvance(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    return w * size / kRefSize;
}

std::vector<std::size_t> QtMeasure::line_breaks(std::string_view utf8) const {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // UTF-16 positions to UTF-8 byte offsets.
    std::vector<std::size_t> byte_at(static_cast<std::size_t>(text.size()) + 1, utf8.size());
    std::size_t b = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        byte_at[static_cast<std::size_t>(i)] = b;
        const char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate()) {
            b += 4;
            ++i;
            if (i < text.size()) byte_at[static_cast<std::size_t>(i)] = b;
            continue;
        }
        b += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    std::vector<std::size_t> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        out.push_back(byte_at[static_cast<std::size_t>(p)]);
    return out;
}

double QtMeasure::line_height(double size) const { return fonts_->line * size / kRefSize; }

reports::Document lay_out(const reports::Report& report) {
    ensure_gui();
    QtMeasure measure(QString::fromStdString(report.layout.font_family));
    return reports::lay_out(report, measure, clock::today());
}

namespace {

// The fonts a document is drawn in, by size and weight, made once for all its pages.
class PageFonts {
  public:
    PageFonts(const QString& family, double scale) : family_(family), scale_(scale) {}

    struct Font {
        QFont font;
        AsciiFont ascii;
        double ascent, descent;  // device units
    };
    const Font& get(float size, bool bold) {
        const std::uint64_t key = (static_cast<std::uint64_t>(size * 1000) << 1) | (bold ? 1 : 0);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            QFont f = make_font(family_, size, bold);
            AsciiFont a(f, size * scale_);
            const double ascent = a.raw.ascent(), descent = a.raw.descent();
            it = fonts_.emplace(key, Font{f, std::move(a), ascent, descent}).first;
        }
        return it->second;
    }

  private:
    QString family_;
    double scale_;
    std::unordered_map<std::uint64_t, Font> fonts_;
};

void draw_content(QPainter& painter, const reports::Page& p, double scale, PageFonts& fonts) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    for (const reports::Line& l : p.lines) {
        pen.setWidthF(l.width * scale);
        painter.setPen(pen);
        painter.drawLine(QPointF(l.x1 * scale, l.y1 * scale), QPointF(l.x2 * scale, l.y2 * scale));
    }
    painter.setPen(Qt::black);
    const QFont* current = nullptr;
    QGlyphRun run;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const reports::Text& t : p.texts) {
        if (t.text.empty()) continue;
        const PageFonts::Font& f = fonts.get(t.size, t.bold);
        const QRectF box(t.x * scale, t.y * scale, t.w * scale, t.h * scale);
        if (plain_ascii(t.text)) {
            // Codes and amounts: glyphs placed from the font's advances, as they were measured.
            glyphs.clear();
            positions.clear();
            double width = 0;
            for (char c : t.text) width += f.ascii.advance[static_cast<unsigned char>(c)];
            double x = box.left();
            if (t.align == reports::Align::Right)
                x = box.right() - width;
            else if (t.align == reports::Align::Centre)
                x = box.left() + (box.width() - width) / 2;
            const double baseline =
                box.top() + (box.height() - f.ascent - f.descent) / 2 + f.ascent;
            for (char c : t.text) {
                const auto u = static_cast<unsigned char>(c);
                glyphs.push_back(f.ascii.glyph[u]);
                positions.push_back(QPointF(x, baseline));
                x += f.ascii.advance[u];
            }
            run.setRawFont(f.ascii.raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            continue;
        }
        if (current != &f.font) {
            painter.setFont(f.font);
            current = &f.font;
        }
        painter.drawText(box,
                         static_cast<int>(qt_align(t.align) | Qt::AlignVCenter | Qt::TextDontClip |
                                          Qt::TextSingleLine),
                         QString::fromStdString(t.text));
    }
}

}  // namespace

void draw_page(QPainter& painter, const reports::Document& doc, std::size_t page, double scale,
               PageFonts& fonts) {
    const reports::Page& p = doc.pages.at(page);
    if (p.background >= 0)
        draw_content(painter, doc.backgrounds.at(static_cast<std::size_t>(p.background)), scale,
                     fonts);
    draw_content(painter, p, scale, fonts);
}

void paint_page(QPainter& painter, const reports::Document& doc, std::size_t page, double scale) {
    PageFonts fonts(QString::fromStdString(doc.font_family), scale);
    draw_page(painter, doc, page, scale, fonts);
}

bool render(const reports::Document& doc, QPagedPaintDevice& device, int dpi, std::size_t first,
            std::size_t last, const PageProgress& progress) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&device);
    const double scale = dpi / 72.0;
    PageFonts fonts(QString::fromStdString(doc.font_family), scale);
    const std::size_t end = std::min(last + 1, doc.pages.size());
    for (std::size_t i = first; i < end; ++i) {
        if (i != first) device.newPage();
        draw_page(painter, doc, i, scale, fonts);
        if (progress && !progress(i - first + 1, end - first)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

QImage page_image(const reports::Document& doc, std::size_t page, double dpi) {
    const double scale = dpi / 72.0;
    QImage image(static_cast<int>(doc.width * scale + 0.5),
                 static_cast<int>(doc.height * scale + 0.5), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_page(painter, doc, page, scale);
    return image;
}

}  // namespace kelvara::reportpaint
