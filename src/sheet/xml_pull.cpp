#include "sheet/xml_pull.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "base/cp874.h"

namespace kelvara::sheet::detail {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kMaxTag = 1 << 20;
constexpr std::size_t kMaxDepth = 256;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view local_of(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

XmlPull::XmlPull(Source source, Fail fail) : source_(std::move(source)), fail_(std::move(fail)) {
    if (peek() == 0xEF) {
        get();
        if (get() != 0xBB || get() != 0xBF) damaged("byte-order mark");
    }
}

void XmlPull::damaged(const std::string& what) const {
    fail_(what);
    throw std::logic_error("XmlPull: fail returned");  // fail always throws
}

bool XmlPull::fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    const std::size_t old = buf_.size();
    buf_.resize(old + kChunk);
    const std::size_t got = source_(buf_.data() + old, kChunk);
    buf_.resize(old + got);
    if (got == 0) eof_ = true;
    return got > 0;
}

int XmlPull::peek() {
    if (pos_ == buf_.size() && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
}

int XmlPull::get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

std::string_view XmlPull::name() const { return local_of(element_); }

std::string_view XmlPull::attribute(std::string_view local_name) const {
    for (const auto& [n, v] : attributes_)
        if (local_of(n) == local_name) return v;
    return {};
}

XmlPull::Event XmlPull::next() {
    for (;;) {
        if (pending_end_) {
            pending_end_ = false;
            open_.pop_back();
            if (open_.empty()) closed_root_ = true;
            return kind_ = Event::End;
        }
        const int c = peek();
        if (c < 0) {
            if (!open_.empty()) damaged("the part ends inside <" + open_.back() + ">");
            if (!seen_root_) damaged("no element");
            return kind_ = Event::Done;
        }
        if (c != '<') {
            read_text();
            if (!open_.empty() && !text_.empty()) return kind_ = Event::Text;
            continue;
        }
        get();
        const int n = peek();
        if (n == '?') {
            skip_past("?>");
        } else if (n == '!') {
            get();
            if (peek() == '-') {
                get();
                if (get() != '-') damaged("comment");
                skip_past("-->");
            } else if (peek() == '[') {
                for (char e : std::string_view("[CDATA["))
                    if (get() != e) damaged("CDATA");
                text_.clear();
                std::size_t brackets = 0;  // "]" read and not yet known to be text
                for (;;) {
                    const int d = get();
                    if (d < 0) damaged("CDATA");
                    if (d == ']') {
                        ++brackets;
                        continue;
                    }
                    if (d == '>' && brackets >= 2) {
                        for (std::size_t i = 2; i < brackets; ++i) add_text(']');
                        break;
                    }
                    for (std::size_t i = 0; i < brackets; ++i) add_text(']');
                    brackets = 0;
                    add_text(static_cast<char>(d));
                }
                if (!open_.empty() && !text_.empty()) return kind_ = Event::Text;
            } else {
                damaged("document type declaration");
            }
        } else {
            read_tag();
            return kind_;
        }
    }
}

void XmlPull::skip_past(std::string_view end) {
    std::size_t matched = 0;
    while (matched < end.size()) {
        const int c = get();
        if (c < 0) damaged("the part ends inside markup");
        if (c == end[matched])
            ++matched;
        else
            matched = c == end[0] ? 1 : 0;
    }
}

void XmlPull::add_text(char c) {
    if (text_.size() < keep_) text_.push_back(c);
}

// After '&': a named entity or a character reference, decoded into `out` (an unknown one is kept
// as it stands, as readers of these files do).
void XmlPull::entity(std::string& out) {
    std::string ref;
    for (;;) {
        const int c = peek();
        if (c < 0 || c == ';' || c == '<' || c == '&' || is_blank(c) || ref.size() > 12) break;
        ref.push_back(static_cast<char>(get()));
    }
    if (peek() != ';') {
        out += "&" + ref;
        return;
    }
    get();
    if (ref == "lt") {
        out += '<';
    } else if (ref == "gt") {
        out += '>';
    } else if (ref == "amp") {
        out += '&';
    } else if (ref == "quot") {
        out += '"';
    } else if (ref == "apos") {
        out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        std::uint32_t v = 0;
        const char* b = ref.data() + (hex ? 2 : 1);
        auto [p, ec] = std::from_chars(b, ref.data() + ref.size(), v, hex ? 16 : 10);
        if (ec != std::errc() || p != ref.data() + ref.size() || v == 0 || v > 0x10FFFF ||
            (v >= 0xD800 && v < 0xE000))
            damaged("character reference &" + ref + ";");
        cp874::append_utf8(out, v);
    } else {
        out += "&" + ref + ";";
    }
}

void XmlPull::read_text() {
    text_.clear();
    std::string decoded;
    for (;;) {
        const int c = peek();
        if (c < 0 || c == '<') return;
        get();
        if (c == '&') {
            decoded.clear();
            entity(decoded);
            for (char d : decoded) add_text(d);
        } else if (c == '\r') {
            if (peek() == '\n') get();
            add_text('\n');
        } else {
            // The bytes of a long run go in at once.
            add_text(static_cast<char>(c));
            std::size_t end = pos_;
            while (end < buf_.size() && buf_[end] != '<' && buf_[end] != '&' && buf_[end] != '\r')
                ++end;
            const std::size_t room = keep_ > text_.size() ? keep_ - text_.size() : 0;
            text_.append(buf_, pos_, std::min(room, end - pos_));
            pos_ = end;
        }
    }
}

std::string XmlPull::read_name() {
    std::string out;
    for (;;) {
        const int c = peek();
        if (c < 0 || is_blank(c) || c == '/' || c == '>' || c == '=') break;
        if (out.size() > kMaxTag) damaged("tag too long");
        out.push_back(static_cast<char>(get()));
    }
    return out;
}

void XmlPull::skip_blanks() {
    while (is_blank(peek())) get();
}

void XmlPull::read_tag() {
    attributes_.clear();
    if (peek() == '/') {
        get();
        element_ = read_name();
        skip_blanks();
        if (get() != '>') damaged("end tag </" + element_ + ">");
        if (open_.empty() || open_.back() != element_)
            damaged("</" + element_ + "> closes no open element");
        open_.pop_back();
        if (open_.empty()) closed_root_ = true;
        kind_ = Event::End;
        return;
    }
    element_ = read_name();
    if (element_.empty()) damaged("tag without a name");
    if (closed_root_ || (open_.empty() && seen_root_)) damaged("a second root element");
    std::size_t size = element_.size();
    for (;;) {
        skip_blanks();
        const int c = peek();
        if (c == '>') {
            get();
            break;
        }
        if (c == '/') {
            get();
            if (get() != '>') damaged("tag <" + element_ + ">");
            pending_end_ = true;
            break;
        }
        std::string name = read_name();
        skip_blanks();
        if (name.empty() || get() != '=') damaged("attribute in <" + element_ + ">");
        skip_blanks();
        const int quote = get();
        if (quote != '"' && quote != '\'') damaged("attribute " + name + " in <" + element_ + ">");
        std::string value;
        for (;;) {
            const int v = get();
            if (v < 0 || v == '<') damaged("attribute " + name + " in <" + element_ + ">");
            if (v == quote) break;
            if (v == '&')
                entity(value);
            else
                value.push_back(is_blank(v) ? ' ' : static_cast<char>(v));
            if (value.size() > kMaxTag) damaged("tag too long");
        }
        size += name.size() + value.size();
        if (size > kMaxTag) damaged("tag too long");
        attributes_.emplace_back(std::move(name), std::move(value));
    }
    if (open_.size() >= kMaxDepth) damaged("elements nested too deep");
    open_.push_back(element_);
    seen_root_ = true;
    kind_ = Event::Start;
}

}  // namespace kelvara::sheet::detail
