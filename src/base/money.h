// Amounts as whole satang (1 baht = 100 satang) in 64 bits. No floating point touches an amount.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::money {

using Satang = std::int64_t;

// Reads an amount written by a person or a program: optional blanks, an optional leading minus,
// digits with optional thousands commas, an optional point and up to two decimals ("1,234.50",
// "-12", "12.5", ".75"). More decimals are refused, not rounded. std::nullopt for anything else,
// including empty text and values beyond the 64-bit range.
// Blanks may stand before and after the amount (dBase numbers are right-aligned, text fields are
// padded), not inside it. Commas are read loosely, as registers and spreadsheets print them: each
// must stand between two digits of the whole baht, but the group sizes are not checked ("1,2345"
// is 12345). A comma is never a decimal mark; "1,5" is fifteen baht.
std::optional<Satang> parse(std::string_view text);

// "###,###,###.##": thousands commas, two decimals, a leading minus: 1234.5 baht is "1,234.50",
// zero is "0.00".
std::string format(Satang value);

// Plain: "1234.50", "-0.05".
std::string format_plain(Satang value);

}  // namespace kelvara::money
