#include "sheet/xlsx_writer.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "deflate/zip_entry.h"

namespace kelvara::sheet {

namespace {

// Level 3 on several threads: the sheet's XML is the bulk of a large workbook. On the month
// workbook of an item of a million rows (553 MB of XML) on four threads, levels 1 to 6 took 0.57,
// 0.61, 0.65, 0.93, 0.99 and 1.69 s for 39.0, 38.4, 37.5, 40.0, 34.0 and 34.0 MB: level 3 is 10%
// larger than level 6 in less than half its time, and levels 1 and 2 are larger again for next to
// no time saved (the sheet's XML is made on one thread, which they would wait for).
constexpr int kLevel = 3;

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

[[noreturn]] void failed(const stdfs::path& out, const std::string& why) {
    throw Error(ErrorKind::Io, "เขียนแฟ้ม Excel (.xlsx) " + out.string() + " ไม่สำเร็จ (" + why + ")",
                out);
}

// Appends `utf8` escaped for XML text or an attribute value. Characters XML 1.0 cannot hold (the
// control characters but tab and line ends) are written as _xHHHH_, as spreadsheet programs do.
void append_escaped(std::string& out, std::string_view utf8) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const char* with = nullptr;
        char code[8];
        switch (c) {
            case '&':
                with = "&amp;";
                break;
            case '<':
                with = "&lt;";
                break;
            case '>':
                with = "&gt;";
                break;
            case '"':
                with = "&quot;";
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    static const char hex[] = "0123456789ABCDEF";
                    std::memcpy(code, "_x00", 4);
                    code[4] = hex[c >> 4];
                    code[5] = hex[c & 15];
                    code[6] = '_';
                    code[7] = '\0';
                    with = code;
                }
        }
        if (!with) continue;
        out.append(utf8.data() + plain, i - plain);
        out.append(with);
        plain = i + 1;
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
}

std::string column_letters(std::uint32_t col) {
    std::string s;
    for (std::uint32_t n = col + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

void append_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The width stored for a column `chars` characters wide, as Excel computes it for its own files
// (the digit width of the default font, 7 pixels, and 5 pixels of padding).
double stored_width(double chars) {
    if (chars <= 0) return 0;
    const double digit = 7, padding = 5;
    if (chars < 1)
        return static_cast<int>(static_cast<int>(chars * (digit + padding) + 0.5) / digit * 256.0) /
               256.0;
    return static_cast<int>((static_cast<int>(chars * digit + 0.5) + padding) / digit * 256.0) /
           256.0;
}

// The cell formats in use, numbered as the sheet meets them; 0 is the default.
class Styles {
  public:
    unsigned index_of(int decimals, std::int64_t rgb) {
        if (decimals < 0 && rgb < 0) return 0;
        for (std::size_t i = 0; i < used_.size(); ++i)
            if (used_[i] == std::pair{decimals, rgb}) return static_cast<unsigned>(i + 1);
        used_.emplace_back(decimals, rgb);
        return static_cast<unsigned>(used_.size());
    }

    std::string xml() const {
        std::vector<int> formats;  // distinct decimals, numbered from 164 (the first free id)
        std::vector<std::int64_t> colors;
        for (const auto& [decimals, rgb] : used_) {
            if (decimals >= 0 &&
                std::find(formats.begin(), formats.end(), decimals) == formats.end())
                formats.push_back(decimals);
            if (rgb >= 0 && std::find(colors.begin(), colors.end(), rgb) == colors.end())
                colors.push_back(rgb);
        }
        std::string x = kXmlHead;
        x += "<styleSheet xmlns=\"";
        x += kMain;
        x += "\">";
        if (!formats.empty()) {
            x += "<numFmts count=\"" + std::to_string(formats.size()) + "\">";
            for (std::size_t i = 0; i < formats.size(); ++i) {
                std::string code = formats[i] > 0 ? "0." : "0";
                code.append(static_cast<std::size_t>(std::max(formats[i], 0)), '0');
                x += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + code +
                     "\"/>";
            }
            x += "</numFmts>";
        }
        auto font = [](std::int64_t rgb) {
            std::string f = "<font><sz val=\"11\"/>";
            if (rgb >= 0) {
                char c[24];
                std::snprintf(c, sizeof c, "FF%06llX", static_cast<unsigned long long>(rgb));
                f += "<color rgb=\"";
                f += c;
                f += "\"/>";
            } else {
                f += "<color theme=\"1\"/>";
            }
            f += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
            return f;
        };
        x += "<fonts count=\"" + std::to_string(colors.size() + 1) + "\">" + font(-1);
        for (std::int64_t rgb : colors) x += font(rgb);
        x += "</fonts>";
        x += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
             "</borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
             "borderId=\"0\"/></cellStyleXfs>";
        x += "<cellXfs count=\"" + std::to_string(used_.size() + 1) + "\">";
        x += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        for (const auto& [decimals, rgb] : used_) {
            std::size_t fmt = 0, fnt = 0;
            if (decimals >= 0)
                fmt = 164 +
                      static_cast<std::size_t>(std::find(formats.begin(), formats.end(), decimals) -
                                               formats.begin());
            if (rgb >= 0)
                fnt = 1 + static_cast<std::size_t>(std::find(colors.begin(), colors.end(), rgb) -
                                                   colors.begin());
            x += "<xf numFmtId=\"" + std::to_string(fmt) + "\" fontId=\"" + std::to_string(fnt) +
                 "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
            if (fmt) x += " applyNumberFormat=\"1\"";
            if (fnt) x += " applyFont=\"1\"";
            x += "/>";
        }
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
             "builtinId=\"0\"/></cellStyles></styleSheet>";
        return x;
    }

  private:
    std::vector<std::pair<int, std::int64_t>> used_;
};

// The sheet's XML, made as the archive reads it: whole rows are added until a block is full.
class SheetXml {
  public:
    SheetXml(const XlsxSheet& sheet, Styles& styles) : sheet_(sheet), styles_(styles) {
        letters_.reserve(sheet.last_col + 1);
        for (std::uint32_t c = 0; c <= sheet.last_col; ++c) letters_.push_back(column_letters(c));
        out_ = kXmlHead;
        out_ += "<worksheet xmlns=\"";
        out_ += kMain;
        out_ += "\" xmlns:r=\"";
        out_ += kRel;
        out_ += "\"><dimension ref=\"A1:" + letters_.back();
        append_uint(out_, std::uint64_t{sheet.last_row} + 1);
        out_ += "\"/><sheetFormatPr defaultRowHeight=\"15\"/>";
        if (!sheet.widths.empty()) {
            out_ += "<cols>";
            char w[32];
            for (const auto& [col, chars] : sheet.widths) {
                std::snprintf(w, sizeof w, "%.10g", stored_width(chars));
                out_ += "<col min=\"" + std::to_string(col + 1) + "\" max=\"" +
                        std::to_string(col + 1) + "\" width=\"" + w + "\" customWidth=\"1\"/>";
            }
            out_ += "</cols>";
        }
        out_ += "<sheetData>";
        more_ = sheet_.next(cell_);
    }

    std::size_t read(unsigned char* buf, std::size_t len) {
        while (out_.size() - at_ < len && !ended_) add_rows(len);
        const std::size_t n = std::min(len, out_.size() - at_);
        std::memcpy(buf, out_.data() + at_, n);
        at_ += n;
        if (at_ == out_.size()) {
            out_.clear();
            at_ = 0;
        }
        return n;
    }

  private:
    void add_rows(std::size_t len) {
        if (at_ > 0) {
            out_.erase(0, at_);
            at_ = 0;
        }
        while (out_.size() < len && more_) {
            const std::uint32_t row = cell_.row;
            out_ += "<row r=\"";
            append_uint(out_, std::uint64_t{row} + 1);
            out_ += "\">";
            while (more_ && cell_.row == row) {
                add_cell(cell_);
                more_ = sheet_.next(cell_);
            }
            out_ += "</row>";
        }
        if (!more_ && out_.size() < len) {
            out_ += "</sheetData></worksheet>";
            ended_ = true;
        }
    }

    void add_cell(const XlsxCell& c) {
        if (c.kind == XlsxCell::Kind::Blank && c.rgb < 0) return;
        if (c.kind == XlsxCell::Kind::Number && !std::isfinite(c.number)) return;
        const unsigned style =
            styles_.index_of(c.kind == XlsxCell::Kind::Number ? c.decimals : -1, c.rgb);
        out_ += "<c r=\"";
        out_ += letters_[c.col];
        append_uint(out_, std::uint64_t{c.row} + 1);
        out_ += '"';
        if (style) {
            out_ += " s=\"";
            append_uint(out_, style);
            out_ += '"';
        }
        switch (c.kind) {
            case XlsxCell::Kind::Blank:
                out_ += "/>";
                break;
            case XlsxCell::Kind::Number: {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, c.number);
                out_ += "><v>";
                out_.append(buf, r.ptr);
                out_ += "</v></c>";
                break;
            }
            case XlsxCell::Kind::Text:
                cp874::to_utf8(c.text, utf8_);
                if (!utf8_.empty() && (utf8_.front() == ' ' || utf8_.back() == ' ' ||
                                       utf8_.front() == '\t' || utf8_.back() == '\t'))
                    out_ += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                else
                    out_ += " t=\"inlineStr\"><is><t>";
                append_escaped(out_, utf8_);
                out_ += "</t></is></c>";
                break;
        }
    }

    const XlsxSheet& sheet_;
    Styles& styles_;
    std::vector<std::string> letters_;
    XlsxCell cell_;
    bool more_ = false;
    bool ended_ = false;
    std::string out_;
    std::size_t at_ = 0;
    std::string utf8_;
};

// An Input over a text made when the entry is opened.
deflate::BlockDeflater::Input text_input(std::shared_ptr<std::string> text) {
    auto at = std::make_shared<std::size_t>(0);
    return [text, at](unsigned char* buf, std::size_t len) {
        const std::size_t n = std::min(len, text->size() - *at);
        std::memcpy(buf, text->data() + *at, n);
        *at += n;
        return n;
    };
}

}  // namespace

void write_xlsx(const stdfs::path& out, const XlsxSheet& sheet) {
    const std::time_t now = std::time(nullptr);
    std::string name_utf8;
    cp874::to_utf8(sheet.name, name_utf8);
    std::string escaped_name;
    append_escaped(escaped_name, name_utf8);

    std::vector<std::pair<const char*, std::string>> parts;
    parts.emplace_back(
        "[Content_Types].xml",
        std::string(kXmlHead) +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>");
    parts.emplace_back("_rels/.rels",
                       std::string(kXmlHead) +
                           "<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" +
                           kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back("xl/workbook.xml",
                       std::string(kXmlHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" +
                           kRel + "\"><sheets><sheet name=\"" + escaped_name +
                           "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       std::string(kXmlHead) +
                           "<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" +
                           kRel +
                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                           "<Relationship Id=\"rId2\" Type=\"" +
                           kRel + "/styles\" Target=\"styles.xml\"/></Relationships>");

    int code = 0;
    zip_t* za = zip_open(paths::utf8_of(out).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) failed(out, "สร้างแฟ้มไม่ได้");
    Styles styles;
    std::unique_ptr<SheetXml> xml;
    // The first failure inside an entry's input, which libzip only reports as a read error.
    std::string input_failure;
    auto add = [&](const char* name, deflate::EntryData data) {
        data.mtime = now;
        data.level = kLevel;
        data.mode = 0100600u;
        zip_source_t* src = deflate::deflated_source(za, std::move(data));
        if (!src || zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            failed(out, "เพิ่มส่วน " + std::string(name) + " ไม่ได้");
        }
    };
    for (auto& [name, text] : parts) {
        auto shared = std::make_shared<std::string>(std::move(text));
        deflate::EntryData d;
        d.size = shared->size();
        d.open = [shared] { return text_input(shared); };
        add(name, std::move(d));
    }
    {
        deflate::EntryData d;
        d.open = [&]() -> deflate::BlockDeflater::Input {
            xml = std::make_unique<SheetXml>(sheet, styles);
            return [&](unsigned char* buf, std::size_t len) -> std::size_t {
                try {
                    return xml->read(buf, len);
                } catch (const std::exception& e) {
                    if (input_failure.empty()) input_failure = e.what();
                    throw;
                }
            };
        };
        add("xl/worksheets/sheet1.xml", std::move(d));
    }
    {
        // The formats are known once the sheet has been made: libzip writes the entries in
        // the order they were added, so this one opens after the sheet's has been read.
        deflate::EntryData d;
        d.open = [&] { return text_input(std::make_shared<std::string>(styles.xml())); };
        add("xl/styles.xml", std::move(d));
    }
    if (zip_close(za) != 0) {
        std::string why = input_failure.empty() ? zip_strerror(za) : input_failure;
        zip_discard(za);
        failed(out, why);
    }
}

}  // namespace kelvara::sheet
