// Windows code page 874 (TIS-620 with the Windows additions), the single-byte Thai code page in
// which the tables, working tables and register files hold their text. The core carries text as
// CP874 byte strings and converts at the edges (widgets, workbook cells, the command line, .sql
// files).
#pragma once

#include <string>
#include <string_view>

namespace kelvara::cp874 {

// UTF-8 to CP874. Text that CP874 cannot hold is refused with ErrorKind::Encoding and a Thai
// message naming the character (and its U+ code); bytes that are not valid UTF-8 likewise.
std::string from_utf8(std::string_view utf8);

// CP874 to UTF-8. A byte that the code page leaves undefined becomes U+FFFD, so that a damaged
// value can still be shown; everything else converts exactly and back.
std::string to_utf8(std::string_view text);
// The same into `out` (replacing its content), whose storage is reused from call to call.
void to_utf8(std::string_view text, std::string& out);

// CP874 to UTF-16 and back (workbook cells store UTF-16).
std::u16string to_utf16(std::string_view text);
std::string from_utf16(std::u16string_view utf16);  // refuses like from_utf8

// One Unicode character (up to U+10FFFF) appended to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// True when `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// Shorthand for Thai literals written in the source (UTF-8 there): tis("บำนาญ") is the CP874 text.
inline std::string tis(std::string_view utf8) { return from_utf8(utf8); }

}  // namespace kelvara::cp874
