// The report engine's core: a report layout (read from a JSON file of \Salary\rpt), the rows and
// values a screen hands to it, and the pages it lays them out into. Laying out needs no widgets:
// text is measured through the small Measure interface, which the Qt painter implements with the
// font it draws with and the tests with a fixed rule. The painter (src/reportpaint) then only draws
// the boxes and lines of each page; the page count is known before the first page is drawn.
//
// All text here is UTF-8 (the core's CP874 is converted by whoever fills the rows), since every
// text of a report ends up in Qt. Lengths are in points (1/72 inch).
//
// A layout file, in outline (every key but "columns" may be left out):
//
//   {
//     "title": "รายละเอียดรายการ",                    shown in the preview's caption
//     "page": {"size": "A4", "orientation": "portrait" | "landscape",
//              "margins_mm": [top, right, bottom, left]},
//     "font": {"family": "Loma", "size": 10, "heading_size": 12},
//     "heading": {"lines": ["{office}", "ประจำเดือน {month}"],
//                 "page_number": true, "print_date": true},
//     "columns": [
//       {"caption": "ชื่อ - นามสกุล", "field": "NAME", "width_mm": 60, "stretch": true},
//       {"caption": "{DN01}", "value": "F01", "format": "amount", "total": true, "when": "DE01"},
//       {"caption": "ลำดับ", "value": "#", "width_mm": 10, "align": "right"}
//     ],
//     "group": {"field": "SCODE", "heading": "หน่วยงาน {group} {group_name}",
//               "subtotal": "รวม {group_name}", "new_page": true},
//     "carry": true,
//     "totals": "รวมทั้งสิ้น"
//   }
//
// Texts in braces are the report's parameters (the office name, the month text, slot codes...);
// a column's "value" is a field of the rows or an expression of fields and amounts joined by + and
// -
// ("F01+F02-P03"), "#" the row's number. A column with "when" is left out when that parameter is
// empty; stretched columns share the width the others leave, and a table wider than the page is
// narrowed as a whole, font included. Amounts are shown "###,###,###.##", right-aligned.
//
// A form (a certificate, a letter) is a layout with "form" in place of "columns": one page per
// row, its texts and lines placed where the layout says, every {name} of a text filled from the
// row's fields (amounts as "###,###,###.##") or else from the report's parameters:
//
//     "form": {
//       "texts": [{"x_mm": 20, "y_mm": 30, "w_mm": 100, "h_mm": 6, "text": "ชื่อ {NAME}",
//                  "size": 10, "bold": false, "align": "left", "wrap": false}],
//       "boxes": [{"x_mm": 15, "y_mm": 25, "w_mm": 180, "h_mm": 30, "width": 0.8}],
//       "lines": [{"x1_mm": 15, "y1_mm": 40, "x2_mm": 195, "y2_mm": 40, "width": 0.5}]
//     }
//
// A text that does not fit its width is made smaller, or with "wrap" broken into lines from the
// top of its box down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/money.h"

namespace kelvara::reports {

enum class Align { Left, Centre, Right };

// --- The layout -----------------------------------------------------------------------------

// One term of a column's value: a field of the rows (or a literal amount), added or subtracted.
struct Term {
    bool minus = false;
    std::string field;  // empty for a literal
    money::Satang literal = 0;
};

struct Column {
    std::string caption;  // a template; "\n" starts a second caption line
    // What the cells show: the row number ("#"), one field, or a sum of terms (amount).
    enum class Kind { Number, Field, Sum } kind = Kind::Field;
    std::vector<Term> terms;  // Field: one term; Sum: several
    bool amount = false;      // shown "###,###,###.##"
    bool blank_zero = false;  // an amount of 0 shows nothing
    bool total = false;       // summed into subtotals, carried and report totals
    bool stretch = false;
    bool wrap = true;  // long text breaks into lines (otherwise it is cut to the width)
    double width = 0;  // points
    Align align = Align::Left;
    std::string when;  // a parameter; the column is left out when it is empty
};

// A line drawn on a page, in points.
struct Line {
    float x1, y1, x2, y2;
    float width;  // points
};

// A form's text: its box in points from the page's top left corner, and its template.
struct FormText {
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;
    double size = 10;
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
};

struct Form {
    std::vector<FormText> texts;
    std::vector<Line> lines;  // boxes as their four sides
};

struct Layout {
    std::filesystem::path file;  // where it was read from, for messages
    std::string name;            // "babbp1"
    std::string title;
    double page_width = 595.28, page_height = 841.89;  // points, after orientation
    bool landscape = false;
    double margin_top = 42.5, margin_right = 28.3, margin_bottom = 42.5, margin_left = 28.3;
    std::string font_family = "Loma";
    double font_size = 10;
    double heading_size = 12;
    std::vector<std::string> heading;  // templates, one per line
    bool page_number = true;
    bool print_date = true;
    std::vector<Column> columns;
    struct Group {
        std::string field;
        std::string heading;    // template; {group} the value, {group_name} its caption
        std::string subtotal;   // template; empty: no subtotal row
        bool new_page = false;  // each group on pages of its own, numbered on their own
    };
    std::optional<Group> group;
    bool carry = false;  // "ยอดยกไป" at a page's foot, "ยอดยกมา" at the next page's head
    std::string totals;        // caption of the report total row; empty: none
    std::optional<Form> form;  // a page per row in place of the columns
};

// Reads a layout from JSON text. `file` names it in messages. ErrorKind::Layout with a Thai message
// naming the file and the fault (the JSON error and its place, an unknown key, a wrong kind of
// value, a width out of range, a column without a value).
Layout parse_layout(std::string_view json, const std::filesystem::path& file);

// The layout `name` ("babbp1") from \Salary\rpt\<name>.json. A missing file is written from the
// layouts the program brings along first (as the start-up does); a file that is there is read as it
// stands, so that an office's own changes are kept. Errors as parse_layout; ErrorKind::NotFound for
// a name the program has no layout of.
Layout load_layout(std::string_view name);

// --- What a screen hands to a report -----------------------------------------------------------

// A cell: nothing, text (UTF-8) or an amount.
using Value = std::variant<std::monostate, std::string, money::Satang>;

struct Rows {
    std::vector<std::string> fields;  // names, compared without regard to letter case
    std::vector<std::vector<Value>> rows;

    std::optional<std::size_t> find(std::string_view field) const;
};

struct Report {
    Layout layout;
    Rows data;
    std::map<std::string, std::string> params;       // {name} of the templates
    std::map<std::string, std::string> group_names;  // group value -> {group_name}
    // Where "บันทึกเป็น PDF" offers to save it, and the file name it suggests.
    std::filesystem::path folder;
    std::string file_name;
};

// True when the UTF-8 text has at byte `i` a Thai mark that sits above or below the letter before
// it (MAI HAN-AKAT, the upper and lower vowels, the tone marks and the other signs above): it
// takes no room of its own on the line.
bool is_thai_mark(std::string_view utf8, std::size_t i);

// A template with every {name} replaced by its parameter (an unknown name gives empty text).
std::string fill(std::string_view templ, const std::map<std::string, std::string>& params);

// "หน้า n/N" and "วันที่พิมพ์ d เดือน yyyy" (Buddhist era).
std::string page_text(std::size_t n, std::size_t of);
std::string print_date_text(const Date& today);

// --- Pages ---------------------------------------------------------------------------------------

// Measures text as the painter will draw it.
class Measure {
  public:
    virtual ~Measure() = default;
    // The advance of `utf8` in points at `size` points.
    virtual double width(std::string_view utf8, double size, bool bold) const = 0;
    // The distance between two lines of text at `size` points.
    virtual double line_height(double size) const = 0;
    // Where a line may end in `utf8`: byte offsets after which a break is allowed, ascending. The
    // default allows one after every blank; a painter that knows Thai words (Qt with libthai)
    // gives word ends too. break_lines() falls back to single characters where these do not fit.
    virtual std::vector<std::size_t> line_breaks(std::string_view utf8) const;
};

// A fixed rule for tests and for laying out without a font: every character half its size wide,
// Thai marks above and below the line (tone marks, upper and lower vowels) nothing; lines 1.3 times
// the size apart.
class FixedMeasure : public Measure {
  public:
    double width(std::string_view utf8, double size, bool bold) const override;
    double line_height(double size) const override { return size * 1.3; }
};

// One line of text in a box; drawn vertically centred in it.
struct Text {
    float x, y, w, h;
    std::string text;
    float size;
    Align align;
    bool bold;
};

struct Page {
    std::vector<Text> texts;
    std::vector<Line> lines;
    int background = -1;  // the Document's background drawn beneath it, -1 for none
};

struct Document {
    std::string title;
    std::string font_family;
    double width = 0, height = 0;  // points
    bool landscape = false;
    std::vector<Page> pages;
    // What many pages share (a form's printed part), drawn once per page beneath the page's own
    // texts and lines; a PDF file holds it once.
    std::vector<Page> backgrounds;
    // The columns laid out (captions filled in) and, for the total columns, what the report's rows
    // add up to; the number of rows laid out.
    std::vector<std::string> columns;
    std::vector<std::optional<money::Satang>> totals;
    std::size_t row_count = 0;
};

// Lays the report out into pages. ErrorKind::Layout naming the layout file when a column names a
// field that the rows lack or a text that should be an amount is not one.
Document lay_out(const Report& report, const Measure& measure, const Date& today);

// Breaks `utf8` into lines no wider than `width`: where the measure allows a break (blanks, word
// ends) where it can, else between characters (never between a letter and its marks). Always at
// least one line; a single character wider than `width` stands alone.
std::vector<std::string> break_lines(std::string_view utf8, double width, double size, bool bold,
                                     const Measure& measure);

}  // namespace kelvara::reports
