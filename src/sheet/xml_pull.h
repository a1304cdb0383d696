// Reading XML a piece at a time, for the parts of a newer workbook that may be large: the
// worksheet and its shared strings. A part is read through as a stream of events (an element
// opens, text, an element closes) without holding its bytes or a tree of its elements, so that
// what it costs is bounded by what the caller keeps. Private to the sheet library.
//
// What it reads is well-formed XML 1.0 in UTF-8 (a byte-order mark is skipped): elements and
// their attributes, text with the five named entities and character references, CDATA sections,
// comments and processing instructions (skipped). A document type declaration is refused, as are
// an end tag that does not close the element open, a document that ends inside an element, tags
// longer than 1 MB and elements nested more than 256 deep: each through `fail`, which throws.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara::sheet::detail {

class XmlPull {
  public:
    // Puts up to `size` bytes into `out` and returns how many; 0 at the end of the part.
    using Source = std::function<std::size_t(char* out, std::size_t size)>;
    // Says what is wrong with the XML; must throw.
    using Fail = std::function<void(const std::string& what)>;

    XmlPull(Source source, Fail fail);

    enum class Event { Start, End, Text, Done };

    // The next event. Start: name() and attribute() describe the element (an empty element
    // gives Start and then End). Text: text() holds the characters up to the next markup, line
    // ends made LF, entities decoded, at most `keep_text` bytes of them (the rest is read and
    // dropped); only inside the root element. Done once the root element is closed and the
    // part has ended.
    Event next();

    std::string_view name() const;  // local name, without a namespace prefix
    std::string_view attribute(std::string_view local_name) const;  // "" when absent
    const std::string& text() const { return text_; }
    std::size_t depth() const { return open_.size(); }  // the element of a Start included

    // How many bytes of each following text are kept (0: none).
    void keep_text(std::size_t bytes) { keep_ = bytes; }

  private:
    int get();  // the next byte, or -1 at the end of the part
    int peek();
    bool fill();
    [[noreturn]] void damaged(const std::string& what) const;
    void read_text();
    void read_tag();
    void skip_past(std::string_view end);
    void add_text(char c);
    void entity(std::string& out);
    std::string read_name();
    void skip_blanks();

    Source source_;
    Fail fail_;
    std::string buf_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool seen_root_ = false;
    bool pending_end_ = false;
    bool closed_root_ = false;
    std::size_t keep_ = 0;
    std::string text_;
    std::string element_;  // the qualified name of the current Start or End
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::string> open_;
    Event kind_ = Event::Done;
};

}  // namespace kelvara::sheet::detail
