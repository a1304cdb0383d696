// The report's own PDF writer: each text of a page becomes one text operator, its glyphs from the
// font that Qt shapes with, the fonts embedded as subsets of the glyphs the pages use (TrueType as
// CID fonts, Identity-H, the glyph numbers kept). Qt's PDF engine writes every glyph as a
// positioned operator of its own, which for a listing of 100,000 persons is most of the time; this
// writer keeps a cell one operator. Thai texts are shaped by Qt (QTextLayout) and their marks
// placed where Qt puts them. Every font's ToUnicode map gives each glyph used its characters, so
// that every reader's text extraction and search give the words; a text whose glyphs give its
// characters in another form or order (SARA AM drawn as NIKHAHIT and SARA AA, a mark moved before
// another) carries its own Unicode as ActualText as well.
#include "reportpaint/pdf_file.h"

#include <zlib.h>

#include <QBuffer>
#include <QFont>
#include <QGlyphRun>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "base/error.h"
#include "base/fs.h"
#include "hb-subset.h"

namespace kelvara::reportpaint {

namespace {

// Shaping is done at this pixel size and scaled to each text's size.
// Small enough for the font engine's glyph cache; without hinting advances scale exactly.
constexpr int kShapeSize = 48;

// The width the font's widths give a glyph without an advance of its own (a Thai mark), in 1/1000
// em; the operator moves the pen back after it, so that the page is unchanged. Readers that build
// words from the glyphs' boxes (pdfminer) take two marks of zero width one over the other for
// the end of a line.
constexpr double kMarkWidth = 100;

void num(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    // "12.50" -> "12.5", "3.00" -> "3".
    while (s.size() > 1 && s.back() == '0') s.remove_suffix(1);
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    if (s == "-0") s = "0";
    out += s;
    out += ' ';
}

void hex4(std::string& out, unsigned v) {
    static const char* d = "0123456789ABCDEF";
    out += d[(v >> 12) & 15];
    out += d[(v >> 8) & 15];
    out += d[(v >> 4) & 15];
    out += d[v & 15];
}

// One deflate stream for all the streams of a file, reset between them: setting a stream up
// takes its window and tables anew (a quarter of a megabyte), which for a page of a few hundred
// bytes of a file of 100,000 pages cost more than the compressing.
class Deflater {
  public:
    Deflater() {
        if (deflateInit(&z_, Z_BEST_SPEED) != Z_OK) throw Error(ErrorKind::Io, "บีบอัดข้อมูล PDF ไม่ได้");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string run(const std::string& in) {
        deflateReset(&z_);
        std::string out(deflateBound(&z_, static_cast<uLong>(in.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw Error(ErrorKind::Io, "บีบอัดข้อมูล PDF ไม่ได้");
        out.resize(out.size() - z_.avail_out);
        return out;
    }

  private:
    z_stream z_{};
};

std::string deflate(const std::string& in) {
    thread_local Deflater deflater;
    return deflater.run(in);
}

// A TrueType font file put together again from the tables Qt gives out.
std::string sfnt_of(const QRawFont& raw) {
    const char* tags[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                          "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    std::vector<std::pair<std::string, QByteArray>> tables;
    for (const char* t : tags) {
        QByteArray data = raw.fontTable(t);
        if (!data.isEmpty()) tables.emplace_back(t, data);
    }
    auto be16 = [](std::string& s, unsigned v) {
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
    };
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const auto n = static_cast<unsigned>(tables.size());
    unsigned pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) pow2 *= 2, ++log2;
    std::string head;
    be32(head, 0x00010000);
    be16(head, n);
    be16(head, pow2 * 16);
    be16(head, log2);
    be16(head, n * 16 - pow2 * 16);
    std::string body;
    std::uint32_t offset = 12 + 16 * n;
    for (const auto& [tag, data] : tables) {
        std::uint32_t sum = 0;
        for (qsizetype i = 0; i < data.size(); i += 4) {
            std::uint32_t word = 0;
            for (int k = 0; k < 4; ++k)
                word = (word << 8) |
                       (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0);
            sum += word;
        }
        head += tag;
        be32(head, sum);
        be32(head, offset + static_cast<std::uint32_t>(body.size()));
        be32(head, static_cast<std::uint32_t>(data.size()));
        body.append(data.constData(), static_cast<std::size_t>(data.size()));
        while (body.size() % 4) body += '\0';
    }
    return head + body;
}

// The font `sfnt` with only `glyphs` (and the glyphs they are built of), under their own numbers,
// so that the pages' glyph numbers stay valid. Empty when HarfBuzz cannot subset it.
std::string subset_of(const std::string& sfnt, const std::vector<quint32>& glyphs) {
    hb_blob_t* blob = hb_blob_create(sfnt.data(), static_cast<unsigned>(sfnt.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    std::string out;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        hb_set_t* keep = hb_subset_input_glyph_set(input);
        hb_set_add(keep, 0);
        for (quint32 g : glyphs) hb_set_add(keep, g);
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* bytes = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(bytes, &length);
            if (data && length > 0) out.assign(data, length);
            hb_blob_destroy(bytes);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

// Thrown when a report's font has no TrueType outlines (a CFF font): the writer cannot embed it.
struct NotTrueType {};

struct Font {
    QRawFont raw;                      // at kShapeSize pixels
    int id = 0;                        // /F<id>
    std::map<quint32, double> widths;  // glyph -> advance in 1/1000 em
    std::array<quint32, 128> ascii{};
    std::array<double, 128> ascii_advance{};  // in 1/1000 em
    double ascent = 0, descent = 0;           // in 1/1000 em
    // The characters each glyph stands for, as the ToUnicode map gives them to text extraction:
    // the font's own glyphs of printable ASCII and of the Thai block from the start, the glyphs
    // shaping puts in their place (a lowered tone mark, a consonant without its tail) as texts
    // bring them. Empty for a glyph that only completes a character an earlier glyph stands for.
    std::unordered_map<quint32, std::u16string> unicode;
    std::vector<bool> used;  // by glyph: drawn on a page (the subset, the widths, the map)

    void use(quint32 g) {
        if (g >= used.size()) used.resize(std::max<std::size_t>(g + 1, 2 * used.size()));
        used[g] = true;
    }
    bool uses(quint32 g) const { return g < used.size() && used[g]; }
};

class Writer {
  public:
    Writer(const reports::Document& doc) : doc_(doc) {}
    std::string run(const PageProgress& progress, bool& stopped);

  private:
    Font& font_of(const QRawFont& raw);
    Font& base_font(bool bold);
    void text(std::string& c, const reports::Text& t);
    void glyphs(std::string& c, Font& f, double size, double x, double y,
                const std::vector<std::pair<quint32, QPointF>>& run);
    std::size_t object(std::string body);
    std::string content(const reports::Page& p);
    std::size_t page(const reports::Page& p);
    std::size_t embed(const Font& f);
    static std::string to_unicode(const Font& f);
    std::string file(std::size_t info) const;

    // Thai texts shaped once: captions and headings repeat on every page.
    struct Shaped {
        std::vector<std::pair<Font*, std::vector<std::pair<quint32, QPointF>>>> parts;
        double width = 0;
        bool actual = false;  // the glyphs' characters are not the text: it needs ActualText
    };
    const Shaped& shape(const std::string& text, bool bold);
    void learn(const QString& text, const QTextLine& line);
    Shaped shape_whole(const std::string& text, bool bold);
    std::unordered_map<std::string, Shaped> shaped_;
    std::unordered_map<std::string, Shaped> clusters_;  // every cluster shaped so far

    const reports::Document& doc_;
    std::vector<std::string> objects_;  // bodies, object n at index n - 1
    std::map<QString, Font> fonts_;     // by family and style
    std::array<Font*, 2> base_{};
};

std::size_t Writer::object(std::string body) {
    objects_.push_back(std::move(body));
    return objects_.size();
}

Font& Writer::font_of(const QRawFont& shaped) {
    const QString key =
        shaped.familyName() + '/' + shaped.styleName() + '/' + QString::number(shaped.weight());
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Only TrueType outlines are embedded here; a font of another kind goes to Qt's writer.
    if (shaped.fontTable("glyf").isEmpty()) throw NotTrueType{};
    Font f;
    f.raw = shaped;
    f.raw.setPixelSize(kShapeSize);
    f.id = static_cast<int>(fonts_.size()) + 1;
    const double em = kShapeSize;
    f.ascent = f.raw.ascent() * 1000 / em;
    f.descent = f.raw.descent() * 1000 / em;
    QString all;
    for (int c = 32; c < 127; ++c) all += QChar(c);
    QList<quint32> g = f.raw.glyphIndexesForString(all);
    QList<QPointF> adv = f.raw.advancesForGlyphIndexes(g);
    for (int c = 32; c < 127 && c - 32 < g.size(); ++c) {
        f.ascii[static_cast<std::size_t>(c)] = g[c - 32];
        f.ascii_advance[static_cast<std::size_t>(c)] = adv[c - 32].x() * 1000 / em;
        f.widths[g[c - 32]] = adv[c - 32].x() * 1000 / em;
        if (g[c - 32] != 0) f.unicode.emplace(g[c - 32], std::u16string(1, char16_t(c)));
    }
    QString thai;
    for (char16_t c = 0x0E01; c <= 0x0E5B; ++c) thai += QChar(c);
    const QList<quint32> tg = f.raw.glyphIndexesForString(thai);
    for (qsizetype i = 0; i < tg.size() && i < thai.size(); ++i)
        if (tg[i] != 0) f.unicode.emplace(tg[i], std::u16string(1, thai[i].unicode()));
    return fonts_.emplace(key, std::move(f)).first->second;
}

Font& Writer::base_font(bool bold) {
    Font*& f = base_[bold ? 1 : 0];
    if (!f) {
        QFont q(QString::fromStdString(doc_.font_family));
        q.setPixelSize(kShapeSize);
        q.setBold(bold);
        q.setHintingPreference(QFont::PreferNoHinting);
        f = &font_of(QRawFont::fromFont(q));
    }
    return *f;
}

void Writer::glyphs(std::string& c, Font& f, double size, double x, double y,
                    const std::vector<std::pair<quint32, QPointF>>& run) {
    // One operator for the glyphs on the baseline, with the shaper's spacing where it differs
    // from the advances; a glyph lifted or lowered is placed on its own.
    c += "BT /F";
    c += std::to_string(f.id);
    c += ' ';
    num(c, size);
    c += "Tf ";
    num(c, x);
    num(c, y);
    c += "Td [<";
    double pen = 0;  // in 1/1000 em, where the viewer's pen is
    for (const auto& [g, p] : run) {
        const double gx = p.x() * 1000 / kShapeSize, gy = p.y() * 1000 / kShapeSize;
        if (std::abs(gy) > 0.5) {
            c += ">] TJ ";
            num(c, (gx - pen) * size / 1000);
            num(c, -gy * size / 1000);
            c += "Td [<";
            hex4(c, g);
            f.use(g);
            c += ">] TJ ";
            num(c, -(gx - pen) * size / 1000);
            num(c, gy * size / 1000);
            c += "Td [<";
            continue;
        }
        if (std::abs(gx - pen) > 0.5) {
            c += "> ";
            num(c, -(gx - pen));
            c += "<";
            pen = gx;
        }
        hex4(c, g);
        f.use(g);
        auto w = f.widths.find(g);
        if (w == f.widths.end()) {
            QList<QPointF> adv = f.raw.advancesForGlyphIndexes(QList<quint32>{g});
            double width = adv.isEmpty() ? 0.0 : adv[0].x() * 1000 / kShapeSize;
            if (std::abs(width) < 1) width = kMarkWidth;
            w = f.widths.emplace(g, width).first;
        }
        pen += w->second;
    }
    c += ">] TJ ET\n";
}

Writer::Shaped Writer::shape_whole(const std::string& text, bool bold) {
    // Thai is shaped by Qt: the font's own substitutions and mark positions.
    Shaped out;
    QFont q(QString::fromStdString(doc_.font_family));
    q.setPixelSize(kShapeSize);
    q.setBold(bold);
    q.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout layout(QString::fromStdString(text), q);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid()) {
        const double baseline = line.ascent();
        for (const QGlyphRun& r : line.glyphRuns()) {
            const QList<quint32> g = r.glyphIndexes();
            const QList<QPointF> p = r.positions();
            std::vector<std::pair<quint32, QPointF>> part;
            for (qsizetype i = 0; i < g.size(); ++i)
                part.emplace_back(g[i], QPointF(p[i].x(), p[i].y() - baseline));
            out.parts.emplace_back(&font_of(r.rawFont()), std::move(part));
        }
        out.width = line.naturalTextWidth() * 1000 / kShapeSize;
        // What the ToUnicode maps give back for these glyphs: when that is not the text (a
        // character drawn as two glyphs, marks put in another order), ActualText carries it.
        std::u16string back;
        for (int pass = 0; pass < 2; ++pass) {
            back.clear();
            bool known = true;
            for (const auto& [font, glyph_list] : out.parts)
                for (const auto& gp : glyph_list) {
                    auto u = font->unicode.find(gp.first);
                    if (u == font->unicode.end())
                        known = false;
                    else
                        back += u->second;
                }
            if (known) break;
            learn(layout.text(), line);
        }
        const QString s = layout.text();
        out.actual = back.size() != static_cast<std::size_t>(s.size()) ||
                     !std::equal(back.begin(), back.end(), s.utf16());
    }
    return out;
}

// Where a Thai text may be shaped in pieces: before every character that is no mark above or below
// the line (nor SARA AM, which takes its NIKHAHIT over the consonant before it). The font's rules
// act within such a cluster only, so a text is the clusters' shapes one after the other, and a
// name or an amount in words is put together from the few hundred clusters Thai has.
std::vector<std::size_t> cluster_starts(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        const bool sara_am = s.compare(i, 3, "\u0E33") == 0;
        if ((reports::is_thai_mark(s, i) || sara_am) && !out.empty()) continue;
        out.push_back(i);
    }
    return out;
}

const Writer::Shaped& Writer::shape(const std::string& text, bool bold) {
    std::string key = text;
    key += bold ? '\1' : '\0';
    auto it = shaped_.find(key);
    if (it != shaped_.end()) return it->second;
    Shaped out;
    const std::vector<std::size_t> starts = cluster_starts(text);
    double pen = 0;  // pixels at kShapeSize
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        std::string cluster = text.substr(starts[k], end - starts[k]);
        cluster += bold ? '\1' : '\0';
        auto c = clusters_.find(cluster);
        if (c == clusters_.end()) {
            Shaped one = shape_whole(text.substr(starts[k], end - starts[k]), bold);
            c = clusters_.emplace(std::move(cluster), std::move(one)).first;
        }
        for (const auto& [font, glyphs] : c->second.parts) {
            if (out.parts.empty() || out.parts.back().first != font)
                out.parts.emplace_back(font, std::vector<std::pair<quint32, QPointF>>());
            for (const auto& [g, p] : glyphs)
                out.parts.back().second.emplace_back(g, QPointF(p.x() + pen, p.y()));
        }
        out.width += c->second.width;
        // Each cluster's glyphs give back its own text or carry it as ActualText: the whole
        // text needs ActualText when any of its clusters does.
        out.actual = out.actual || c->second.actual;
        pen += c->second.width * kShapeSize / 1000;
    }
    // Names seldom repeat; the cache is for what does.
    if (shaped_.size() > 50000) shaped_.clear();
    return shaped_.emplace(std::move(key), std::move(out)).first->second;
}

// The characters of glyphs the ToUnicode maps do not know yet, cluster by cluster of `text`: in
// a cluster, a glyph already known stands for its own character; of the glyphs left, one stands
// for all the characters left (a ligature), or several for one each, the last for the rest; a
// glyph left over stands for nothing (the first glyph of its character carries it).
void Writer::learn(const QString& text, const QTextLine& line) {
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = bounds.toNextBoundary();
        if (to <= from) to = text.size();
        std::u16string rest(text.utf16() + from, text.utf16() + to);
        std::vector<std::pair<Font*, quint32>> unknown;
        for (const QGlyphRun& r :
             line.glyphRuns(static_cast<int>(from), static_cast<int>(to - from))) {
            Font& font = font_of(r.rawFont());
            for (quint32 g : r.glyphIndexes()) {
                auto u = font.unicode.find(g);
                if (u == font.unicode.end()) {
                    unknown.emplace_back(&font, g);
                } else if (!u->second.empty()) {
                    const std::size_t at = rest.find(u->second.front());
                    if (at != std::u16string::npos) rest.erase(at, u->second.size());
                }
            }
        }
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            std::u16string chars;
            if (i + 1 == unknown.size()) {
                chars = rest;
                rest.clear();
            } else if (!rest.empty()) {
                chars = rest.substr(0, 1);
                rest.erase(0, 1);
            }
            unknown[i].first->unicode.emplace(unknown[i].second, std::move(chars));
        }
        from = to;
    }
}

void Writer::text(std::string& c, const reports::Text& t) {
    const double H = doc_.height;
    Font& base = base_font(t.bold);
    bool ascii = true;
    for (char ch : t.text)
        if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126)
            ascii = false;
    // The glyphs, by font, placed from the text's start at kShapeSize pixels.
    std::vector<std::pair<Font*, std::vector<std::pair<quint32, QPointF>>>> parts;
    double width = 0;  // in 1/1000 em
    bool actual = false;
    if (ascii) {
        parts.emplace_back(&base, std::vector<std::pair<quint32, QPointF>>());
        for (char ch : t.text) {
            const auto u = static_cast<unsigned char>(ch);
            parts.back().second.emplace_back(base.ascii[u], QPointF(width * kShapeSize / 1000, 0));
            width += base.ascii_advance[u];
        }
    } else {
        const Shaped& sh = shape(t.text, t.bold);
        parts = sh.parts;
        width = sh.width;
        actual = sh.actual;
    }
    const double w = width * t.size / 1000;
    double x = t.x;
    if (t.align == reports::Align::Right)
        x = t.x + t.w - w;
    else if (t.align == reports::Align::Centre)
        x = t.x + (t.w - w) / 2;
    const double top_to_base =
        (t.h - (base.ascent + base.descent) * t.size / 1000) / 2 + base.ascent * t.size / 1000;
    const double y = H - (t.y + top_to_base);
    if (!actual) {
        // The fonts' ToUnicode maps give these characters back.
        for (const auto& [font, glyph_list] : parts) glyphs(c, *font, t.size, x, y, glyph_list);
        return;
    }
    // The text itself, for the readers that take it: these glyphs give its characters in another
    // form or order.
    c += "/Span <</ActualText <FEFF";
    for (QChar ch : QString::fromStdString(t.text)) hex4(c, ch.unicode());
    c += ">>> BDC\n";
    for (const auto& [font, glyph_list] : parts) glyphs(c, *font, t.size, x, y, glyph_list);
    c += "EMC\n";
}

std::string Writer::run(const PageProgress& progress, bool& stopped) {
    stopped = false;
    // Objects 1, 2 and 3 are the catalogue, the page tree and the resources every page shares,
    // filled in last.
    object({});
    object({});
    object({});
    // The backgrounds, each once, as form XObjects the pages draw.
    std::string backgrounds;
    for (std::size_t b = 0; b < doc_.backgrounds.size(); ++b) {
        const std::string z = deflate(content(doc_.backgrounds[b]));
        std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 ";
        num(form, doc_.width);
        num(form, doc_.height);
        form += "] /Resources 3 0 R /Length " + std::to_string(z.size()) +
                " /Filter /FlateDecode >>\nstream\n" + z + "\nendstream";
        backgrounds +=
            "/B" + std::to_string(b) + " " + std::to_string(object(std::move(form))) + " 0 R ";
    }
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < doc_.pages.size(); ++i) {
        pages.push_back(page(doc_.pages[i]));
        if (progress && !progress(i + 1, doc_.pages.size())) {
            stopped = true;
            return {};
        }
    }
    std::string font_dict;
    for (auto& [key, f] : fonts_)
        font_dict += "/F" + std::to_string(f.id) + " " + std::to_string(embed(f)) + " 0 R ";
    objects_[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (std::size_t p : pages) kids += std::to_string(p) + " 0 R ";
    objects_[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    objects_[2] = "<< /Font << " + font_dict + ">> " +
                  (backgrounds.empty() ? std::string() : "/XObject << " + backgrounds + ">> ") +
                  ">>";
    std::string title = "<FEFF";
    for (QChar ch : QString::fromStdString(doc_.title)) hex4(title, ch.unicode());
    title += ">";
    const std::size_t info =
        object("<< /Title " + title + " /Creator (Kelvara) /Producer (Kelvara) >>");
    return file(info);
}

// A page's (or a background's) lines and texts as content stream operators.
std::string Writer::content(const reports::Page& p) {
    std::string c;
    c.reserve(64 * 1024);
    if (p.background >= 0) c += "q /B" + std::to_string(p.background) + " Do Q\n";
    c += "0 g 0 G 1 J\n";
    float width = -1;
    for (const reports::Line& l : p.lines) {
        if (l.width != width) {
            num(c, l.width);
            c += "w\n";
            width = l.width;
        }
        num(c, l.x1);
        num(c, doc_.height - l.y1);
        c += "m ";
        num(c, l.x2);
        num(c, doc_.height - l.y2);
        c += "l S\n";
    }
    for (const reports::Text& t : p.texts)
        if (!t.text.empty()) text(c, t);
    return c;
}

// One page: its content in a compressed stream, and the page object.
std::size_t Writer::page(const reports::Page& p) {
    std::string z = deflate(content(p));
    const std::size_t content = object("<< /Length " + std::to_string(z.size()) +
                                       " /Filter /FlateDecode >>\nstream\n" + z + "\nendstream");
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    num(page, doc_.width);
    num(page, doc_.height);
    page += "] /Resources 3 0 R /Contents " + std::to_string(content) + " 0 R >>";
    return object(std::move(page));
}

// A font embedded: the subset of its file that the pages use (the whole file when it cannot be
// subset), its descriptor, glyph widths and ToUnicode map. Returns the object of the Type0 font
// the pages name.
std::size_t Writer::embed(const Font& f) {
    std::vector<quint32> used;
    for (quint32 g = 0; g < f.used.size(); ++g)
        if (f.used[g]) used.push_back(g);
    std::string sfnt = sfnt_of(f.raw);
    // A subset's name begins with a tag of six capitals of its own (here from its glyphs).
    std::string tag;
    if (std::string subset = subset_of(sfnt, used); !subset.empty()) {
        sfnt = std::move(subset);
        std::uint32_t h = 2166136261u;
        for (quint32 g : used) h = (h ^ g) * 16777619u;
        for (int k = 0; k < 6; ++k, h /= 26) tag += static_cast<char>('A' + h % 26);
        tag += '+';
    }
    const std::string zf = deflate(sfnt);
    const std::size_t file = object("<< /Length " + std::to_string(zf.size()) + " /Length1 " +
                                    std::to_string(sfnt.size()) +
                                    " /Filter /FlateDecode >>\nstream\n" + zf + "\nendstream");
    std::string name = tag + f.raw.familyName().remove(QChar(u' ')).toStdString() + "-" +
                       f.raw.styleName().remove(QChar(u' ')).toStdString();
    std::string desc = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    num(desc, -200);
    num(desc, -f.descent);
    num(desc, 1200);
    num(desc, f.ascent);
    desc += "] /ItalicAngle 0 /Ascent ";
    num(desc, f.ascent);
    desc += "/Descent ";
    num(desc, -f.descent);
    desc += "/CapHeight ";
    num(desc, f.ascent * 0.7);
    desc += "/StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
    const std::size_t descriptor = object(std::move(desc));
    std::string w = "[";
    for (const auto& [g, adv] : f.widths) {
        if (!f.uses(g)) continue;
        w += std::to_string(g) + " [";
        num(w, adv);
        w += "] ";
    }
    w += "]";
    const std::size_t cid =
        object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
               "/FontDescriptor " +
               std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W " + w + " >>");
    const std::string cmap = to_unicode(f);
    const std::size_t to_unicode = object("<< /Length " + std::to_string(cmap.size()) +
                                          " >>\nstream\n" + cmap + "\nendstream");
    return object("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                  " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) +
                  " 0 R] /ToUnicode " + std::to_string(to_unicode) + " 0 R >>");
}

// The characters of every glyph the pages use.
std::string Writer::to_unicode(const Font& f) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS "
        "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    std::map<quint32, const std::u16string*> back;
    for (quint32 g = 0; g < f.used.size(); ++g) {
        if (!f.used[g]) continue;
        auto u = f.unicode.find(g);
        if (u != f.unicode.end() && !u->second.empty()) back.emplace(g, &u->second);
    }
    std::size_t n = 0;
    std::string block;
    auto flush = [&] {
        if (n == 0) return;
        cmap += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
        block.clear();
        n = 0;
    };
    for (const auto& [g, chars] : back) {
        block += '<';
        hex4(block, g);
        block += "> <";
        for (char16_t ch : *chars) hex4(block, ch);
        block += ">\n";
        if (++n == 100) flush();
    }
    flush();
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return cmap;
}

// The objects one after the other, their cross-reference table and the trailer.
std::string Writer::file(std::size_t info) const {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    // The whole file at once: a file of 100,000 pages is over a hundred megabytes.
    std::size_t size = out.size() + 200;
    for (const std::string& o : objects_) size += o.size() + 52;
    out.reserve(size);
    std::vector<std::size_t> offsets;
    offsets.reserve(objects_.size());
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n";
        out += objects_[i];
        out += "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        out += buf;
    }
    out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root 1 0 R /Info " +
           std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace

bool write_pdf_file(const reports::Document& doc, const std::filesystem::path& file,
                    const PageProgress& progress) {
    if (doc.pages.empty()) throw Error(ErrorKind::Invalid, "รายงานไม่มีหน้าให้บันทึก", file);
    bool stopped = false;
    std::string bytes;
    try {
        bytes = Writer(doc).run(progress, stopped);
    } catch (const NotTrueType&) {
        return write_pdf_with_qt(doc, file, progress);
    }
    if (stopped) return false;
    fs::write_atomic(file, bytes);
    return true;
}

bool write_pdf(const reports::Document& doc, const std::filesystem::path& file,
               const PageProgress& progress) {
    if (doc.pages.empty()) throw Error(ErrorKind::Invalid, "รายงานไม่มีหน้าให้บันทึก", file);
    ensure_gui();
    return write_pdf_file(doc, file, progress);
}

bool write_pdf_with_qt(const reports::Document& doc, const std::filesystem::path& file,
                       const PageProgress& progress) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        constexpr int kDpi = 600;
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setTitle(QString::fromStdString(doc.title));
        writer.setCreator(QStringLiteral("Kelvara"));
        if (!render(doc, writer, kDpi, 0, doc.pages.size() - 1, progress)) return false;
    }
    if (bytes.isEmpty()) throw Error(ErrorKind::Io, "สร้างไฟล์ PDF ไม่ได้", file);
    fs::write_atomic(file,
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

}  // namespace kelvara::reportpaint
