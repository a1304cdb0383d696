// MySQL statement text for the office's web database: the character-set codes of net_cfg, string
// literals that carry any text unchanged, and amounts.
//
// Text values are held in code page 874. A file for the codes "0", "1" and "2" carries those bytes
// as they are and starts by telling the server that its connection speaks latin1 (which stores
// every byte unchanged) or tis620; a file for "3" (utf8) is written in UTF-8 throughout, since
// CP874 bytes are no valid UTF-8 and a server would refuse or cut them. Every table is created
// with the character set its file speaks, so that the server's own default (latin1 on a stock
// MariaDB, utf8mb4 on many others) changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/money.h"

namespace kelvara::publish {

// net_cfg.cset: "0" ansi, "1" latin1, "2" tis620, "3" utf8.
enum class Charset { Ansi, Latin1, Tis620, Utf8 };

// The charset of a code ("2" -> Tis620), std::nullopt for anything else. Blanks are ignored.
std::optional<Charset> charset_of_code(std::string_view code);
std::string_view code_of(Charset cs);

// The clause that ends every create statement, its leading blank and semicolon included:
// " ENGINE=MyISAM DEFAULT CHARSET=latin1;" for ansi and latin1 (the bytes kept as they are),
// " ENGINE=MyISAM DEFAULT CHARSET=tis620;", " ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;".
// ENGINE is the option every MySQL and MariaDB accepts; the older TYPE is refused since 5.5.
std::string_view table_clause(Charset cs);

// The first statement of every file: "SET NAMES latin1;" (ansi and latin1), "SET NAMES tis620;",
// "SET NAMES utf8mb4;".
std::string_view set_names(Charset cs);

// The server's name of the character set of `cs`'s tables: "latin1", "tis620", "utf8mb4".
std::string_view server_charset(Charset cs);

// Whether a table of `cs` holds the CP874 byte `b` as the character it stands for. Tables of
// ansi and latin1 keep every byte as it is. A byte that CP874 leaves undefined is no character:
// utf8 gets U+FFFD for it. The server's tis620 has no Windows additions: it takes the euro sign,
// the ellipsis, the quotation marks, the bullet and the dashes (0x80 .. 0x97) for control
// characters, and the no-break space (0xA0) and the undefined bytes for nothing.
bool holds(Charset cs, unsigned char b);

// Text as it goes into a file of `cs`: CP874 unchanged, or converted to UTF-8 for utf8.
std::string file_text(std::string_view cp874, Charset cs);

// Appends `text` (already in the file's encoding, see file_text) as a MySQL string literal in
// `quote` (' or "). Escaped with a backslash: both quote characters, the backslash, NUL, CR, LF
// and Ctrl-Z, so that the value arrives byte for byte whatever it holds. A backslash sequence
// never follows a byte above 0x7F inside one literal: there the literal is closed and a new one
// opened ('...\xA1' '\\...', which the server joins), so that a client character set with
// two-byte characters (big5, gbk, sjis) cannot take the backslash as the second byte of a
// character and let the quote after it end the literal.
void append_literal(std::string& out, std::string_view text, char quote);

// The literal of CP874 text for a file of `cs`.
void append_text(std::string& out, std::string_view cp874, Charset cs, char quote);

// An amount as a number: a point and two decimals, no thousands separators, a leading minus when
// negative, every digit written however large ("1234567.89", never an exponent).
void append_amount(std::string& out, money::Satang value);
// The same text written at `out`, which has room for kAmountText bytes; returns its end.
constexpr std::size_t kAmountText = 24;
char* put_amount(char* out, money::Satang value);

}  // namespace kelvara::publish
