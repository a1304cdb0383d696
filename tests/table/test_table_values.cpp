// The field codecs against plain reference implementations, over every shape a file can hold, and
// the allocation-free text accessor and the in-place save that the hot paths use.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "table/dbf_format.h"
#include "table/field_reader.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using detail::NumberRead;
using detail::NumberWrite;
using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;
using kelvara::testing::write_bytes;

// A number read the slow and obvious way: 128-bit arithmetic, no shortcuts.
struct Expected {
    NumberRead result;
    std::int64_t value = 0;
    bool inexact = false;
};

Expected reference_read(std::string_view s, int scale) {
    auto pad = [](char c) { return c == ' ' || c == '\0'; };
    std::size_t b = 0, e = s.size();
    while (b < e && pad(s[b])) ++b;
    while (e > b && pad(s[e - 1])) --e;
    if (b == e) return {NumberRead::Ok};
    bool negative = false;
    if (s[b] == '-' || s[b] == '+') negative = s[b++] == '-';
    __int128 v = 0;
    int digits = 0, decimals = 0;
    bool point = false, round_up = false, lost = false, huge = false;
    for (std::size_t i = b; i < e; ++i) {
        char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return {NumberRead::NotNumber};
        ++digits;
        int d = c - '0';
        if (point && decimals >= scale) {
            if (decimals == scale) round_up = d >= 5;
            lost = lost || d != 0;
            ++decimals;
            continue;
        }
        if (point) ++decimals;
        if (!huge) v = v * 10 + d;
        huge = huge || v > (static_cast<__int128>(1) << 80);
    }
    if (digits == 0) return {NumberRead::NotNumber};
    for (int k = decimals < scale ? decimals : scale; k < scale && !huge; ++k) {
        v *= 10;
        huge = huge || v > (static_cast<__int128>(1) << 80);
    }
    if (round_up) ++v;
    if (negative) v = -v;
    if (huge || v > INT64_MAX || v < INT64_MIN) return {NumberRead::Overflow};
    return {NumberRead::Ok, static_cast<std::int64_t>(v), lost};
}

void expect_read(std::string_view s, int scale) {
    Expected want = reference_read(s, scale);
    std::int64_t got = -77;
    bool inexact = true;
    NumberRead r = detail::read_number(s, scale, got, &inexact);
    std::string shown;
    for (char c : s) shown += c == '\0' ? '@' : c;
    ASSERT_EQ(r, want.result) << "[" << shown << "] scale " << scale;
    if (r == NumberRead::Ok) {
        ASSERT_EQ(got, want.value) << "[" << shown << "] scale " << scale;
        ASSERT_EQ(inexact, want.inexact) << "[" << shown << "] scale " << scale;
    }
    // The inline reader of FieldReader, at a field's own decimals: the reference's value, or no
    // answer (the exact readers then decide); never another value.
    if (s.size() >= 8 && s.size() <= 16 && scale >= 0 && scale <= 6) {
        std::int64_t quick = -77;
        if (detail::read_short_number_shaped(s.data(), detail::short_number_shape(s.size(), scale),
                                             quick)) {
            ASSERT_EQ(want.result, NumberRead::Ok) << "[" << shown << "] scale " << scale;
            ASSERT_FALSE(want.inexact) << "[" << shown << "] scale " << scale;
            ASSERT_EQ(quick, want.value) << "[" << shown << "] scale " << scale;
        }
#if defined(__SSE2__)
        // The 16-byte reader reads before the field: bytes there that look like digits, blanks or
        // a point must change nothing. It takes exactly what the word reader takes.
        for (char before : {'9', ' ', '.', '\xA1'}) {
            std::string buffer(16, before);
            buffer += s;
            const char* p = buffer.data() + 16;
            std::int64_t wide = -77, word = -77;
            const bool by_word = detail::read_short_number_shaped(
                p, detail::short_number_shape(s.size(), scale), word);
            const bool by_16 =
                detail::read_number16(p, detail::wide_number_shape(s.size(), scale), wide);
            ASSERT_EQ(by_16, by_word) << "[" << shown << "] scale " << scale;
            if (by_16) {
                ASSERT_EQ(wide, want.value) << "[" << shown << "] scale " << scale;
            }
        }
#endif
    }
}

// A small deterministic generator, so that a failure is found again on the next run.
struct Rng {
    std::uint64_t x;
    std::uint64_t next(std::uint64_t n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return (x >> 33) % n;
    }
};

TEST(NumberCodec, ReadsEveryShapeAsTheReferenceDoes) {
    // Shapes chosen to sit on the edges of the word-at-a-time readers: the point in and out of
    // the last eight bytes, eight and nine integer digits, padding that reaches into a word.
    const char* cases[] = {
        "    0.00",
        "   12.50",
        "12345.67",
        "       .50",
        "      -0.01",
        "  -12345.67",
        "        8000.00",
        "   99999999.99",
        "  123456789.01",
        "1234567890123.45",
        "    12 34.00",
        "    1234.5 ",
        "    1234.567",
        "     1234.5",
        "   +1234.50",
        "\0\0\0\0\0\0\0\0\0\0.50",
        "  \0  12.50",
        "  12.50\0\0",
        "    **.**",
        "   -.50",
        "    1-2.00",
        "  12.50  ",
        "     1,234.00",
        "            ",
        "   .  ",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "           12",
        "1234567812345678",
        "12345678123456789",
        "        \xA1\x30.00",
        "    0!.00",
        "    0).00",
        "    \x20\x31.00",
        "   )1.00",
    };
    for (const char* c : cases)
        for (int scale : {0, 1, 2, 3, 6, 7, 18}) expect_read(c, scale);

    // Well-formed amounts of every width, right-aligned as dBase writes them, and the same with
    // one byte replaced by something else.
    Rng rng{20240517};
    const char alphabet[] = " \0-+.0123456789*a\xA1\x7F\x2F\x3A";
    for (int width = 1; width <= 20; ++width) {
        for (int decimals = 0; decimals <= 6 && decimals < width; ++decimals) {
            for (int i = 0; i < 300; ++i) {
                std::uint64_t magnitude = rng.next(10) == 0 ? 0 : rng.next(1ULL << rng.next(60));
                std::string digits = std::to_string(magnitude);
                if (static_cast<int>(digits.size()) <= decimals)
                    digits.insert(0, static_cast<std::size_t>(decimals + 1 - digits.size()), '0');
                if (decimals > 0) digits.insert(digits.size() - decimals, ".");
                if (rng.next(4) == 0) digits.insert(0, "-");
                if (static_cast<int>(digits.size()) > width) digits = digits.substr(0, width);
                std::string field(static_cast<std::size_t>(width) - digits.size(), ' ');
                field += digits;
                for (int scale : {decimals, decimals + 1, decimals == 0 ? 0 : decimals - 1})
                    expect_read(field, scale);
                std::string damaged = field;
                damaged[rng.next(damaged.size())] = alphabet[rng.next(sizeof alphabet - 1)];
                expect_read(damaged, decimals);
            }
        }
    }
}

#if defined(__SSE2__)
// The 16-byte number reader on amounts that fill the last eight bytes to every length, with and
// without the leading zero, every digit in every place, and one byte of each kind put anywhere:
// the reference's value or no answer, and an answer exactly where the word reader gives one.
TEST(NumberCodec, SixteenByteReaderAgreesOnEveryPlace) {
    Rng rng{5150};
    const char alphabet[] = " \0-+.0123456789/:\xA1\x80\xFF";
    for (std::size_t width = 8; width <= 16; ++width) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const detail::WideNumberShape wide = detail::wide_number_shape(width, decimals);
            const detail::ShortNumberShape word = detail::short_number_shape(width, decimals);
            for (int i = 0; i < 3000; ++i) {
                const int places = 1 + static_cast<int>(rng.next(9));
                std::string digits;
                for (int k = 0; k < places; ++k) digits += static_cast<char>('0' + rng.next(10));
                if (decimals > 0) {
                    while (static_cast<int>(digits.size()) < decimals) digits.insert(0, "0");
                    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
                }
                if (digits.size() > width) digits = digits.substr(digits.size() - width);
                std::string field = std::string(width - digits.size(), ' ') + digits;
                if (rng.next(3) == 0)
                    field[rng.next(width)] = alphabet[rng.next(sizeof alphabet - 1)];
                std::string buffer;
                for (int k = 0; k < 16; ++k) buffer += alphabet[rng.next(sizeof alphabet - 1)];
                buffer += field;
                const char* p = buffer.data() + 16;
                const Expected want = reference_read(field, decimals);
                std::int64_t by_16 = -77, by_word = -77;
                const bool read16 = detail::read_number16(p, wide, by_16);
                std::string shown;
                for (char c : field) shown += c == '\0' ? '@' : c;
                ASSERT_EQ(read16, detail::read_short_number_shaped(p, word, by_word))
                    << "[" << shown << "] decimals " << decimals;
                if (read16) {
                    ASSERT_EQ(want.result, NumberRead::Ok) << "[" << shown << "]";
                    ASSERT_EQ(by_16, want.value) << "[" << shown << "] decimals " << decimals;
                    ASSERT_EQ(by_16, by_word) << "[" << shown << "] decimals " << decimals;
                }
            }
        }
    }
}
#endif

// write_number against printing the exact decimal by hand.
std::optional<std::string> reference_write(std::int64_t value, int scale, int width, int decimals) {
    __int128 v = value;
    for (int k = scale; k < decimals; ++k) v *= 10;
    if (v > INT64_MAX || v < INT64_MIN) return std::nullopt;  // the engine counts in 64 bits
    for (int k = decimals; k < scale; ++k) {
        if (v % 10 != 0) return std::nullopt;
        v /= 10;
    }
    bool negative = v < 0;
    if (negative) v = -v;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals + 1 - digits.size()), '0');
    if (decimals > 0) digits.insert(digits.size() - decimals, ".");
    std::string text = (negative ? "-" : "") + digits;
    if (static_cast<int>(text.size()) > width && decimals > 0 && digits[0] == '0' &&
        digits[1] == '.')
        text = (negative ? "-" : "") + digits.substr(1);
    if (static_cast<int>(text.size()) > width) return std::nullopt;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

TEST(NumberCodec, WritesWhatTheReferenceWritesOrRefuses) {
    Rng rng{7};
    std::vector<std::int64_t> values = {
        0,           1,   -1,    5,      -5,        50,        -50,
        99,          100, 12345, -12345, INT64_MAX, INT64_MIN, INT64_MIN + 1,
        999999999999};
    for (int i = 0; i < 400; ++i) {
        auto v = static_cast<std::int64_t>(rng.next(1ULL << rng.next(63)));
        values.push_back(rng.next(2) ? v : -v);
    }
    for (int width = 1; width <= 22; ++width) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            for (int scale : {0, 2, 3}) {
                for (std::int64_t v : values) {
                    std::string out(static_cast<std::size_t>(width) + 2, '#');
                    NumberWrite w = detail::write_number(v, scale, width, decimals, out.data() + 1);
                    std::optional<std::string> want = reference_write(v, scale, width, decimals);
                    SCOPED_TRACE(std::to_string(v) + " scale " + std::to_string(scale) + " into " +
                                 std::to_string(width) + "," + std::to_string(decimals));
                    if (!want) {
                        EXPECT_NE(w, NumberWrite::Ok);
                        EXPECT_EQ(out, std::string(out.size(), '#'));  // nothing written
                        continue;
                    }
                    ASSERT_EQ(w, NumberWrite::Ok);
                    EXPECT_EQ(out, "#" + *want + "#");  // not a byte outside the field
                }
            }
        }
    }
}

TEST_F(TableTest, TextViewIsTheTrimmedFieldWithoutACopy) {
    const Layout layout = {Field::C("a", 1), Field::C("code", 8), Field::C("name", 40),
                           Field::N("money", 12, 2), Field::C("odd", 9)};
    struct Case {
        std::size_t field;
        std::string stored;  // as set_text gets it
        std::string seen;
    } cases[] = {
        {0, "", ""},
        {0, "x", "x"},
        {1, "3100", "3100"},
        {1, "12345678", "12345678"},
        {1, "  12", "  12"},  // leading blanks are the value's own
        {2, cp874::tis("นายสมชาย  ใจดี"), cp874::tis("นายสมชาย  ใจดี")},
        {2, std::string(40, 'x'), std::string(40, 'x')},
        {2, std::string(39, 'x') + " ", std::string(39, 'x')},
        {2, "a" + std::string(15, ' ') + "b", "a" + std::string(15, ' ') + "b"},
        {2, std::string(17, ' ') + "z", std::string(17, ' ') + "z"},
        {2, "", ""},
        {4, std::string("ab\0\0 \0", 6), "ab"},  // NUL padding, as some writers leave it
        {4, "abcdefghi", "abcdefghi"},
        {4, "abcdefgh", "abcdefgh"},
    };
    Table t = Table::create(dir / "v.dbf", layout);
    for (const Case& c : cases) t.set_text(t.append_blank(), c.field, c.stored);
    for (RowId r = 0; r < std::size(cases); ++r) {
        SCOPED_TRACE(r);
        std::string_view v = t.text_view(r, cases[r].field);
        EXPECT_EQ(v, cases[r].seen);
        EXPECT_EQ(t.text(r, cases[r].field), cases[r].seen);
    }
    // The same after the bytes came back from the disk, numbers included.
    t.set_money(0, 3, 123456);
    t.save();
    Table::close_all();
    t = Table::open(dir / "v.dbf");
    for (RowId r = 0; r < std::size(cases); ++r)
        EXPECT_EQ(t.text_view(r, cases[r].field), cases[r].seen) << r;
    EXPECT_EQ(t.text_view(0, 3), "     1234.56");
    EXPECT_EQ(t.text_view(1, 3), "");

    // A view of the table given back to it, onto the same field and across fields.
    t.set_text(5, 2, t.text_view(5, 2));
    EXPECT_EQ(t.text(5, 2u), cases[5].seen);
    t.set_text(9, 2, t.text_view(9, 2).substr(3));
    EXPECT_EQ(t.text(9, 2u), std::string(14, ' ') + "z");
    t.set_text(6, 1, t.text_view(6, 2));
    EXPECT_EQ(t.text(6, 1u), std::string(8, 'x'));

    EXPECT_THROW(t.text_view(std::size(cases), 0), std::out_of_range);
    EXPECT_THROW(t.text_view(0, layout.size()), std::out_of_range);
    EXPECT_THROW(t.text_view(static_cast<RowId>(-1), 0), std::out_of_range);
    t.close();
    EXPECT_THROW(t.text_view(0, 0), std::logic_error);
}

// The number accessors go word by word through the bytes; the checks around them stay.
// Reserving changes nothing of the table: no pending change, the same file after a save, and
// the rows appended after it are those appended without it.
TEST_F(TableTest, ReserveChangesNothingAndTheAppendAfterItIsTheSame) {
    const Layout layout = {Field::C("code", 8), Field::N("money", 12, 2)};
    auto fill = [&](const stdfs::path& p, bool reserve) {
        Table t = Table::create(p, layout);
        t.set_text(t.append_blank(), 0, "first");
        t.save();
        const std::string saved = read_bytes(p);
        if (reserve) t.reserve(1000);
        EXPECT_FALSE(t.has_pending());
        EXPECT_EQ(read_bytes(p), saved);
        for (int k = 0; k < 1000; ++k) {
            RowId r = t.append_blank();
            t.set_text(r, 0, std::to_string(k));
            t.set_money(r, 1, k * 101);
        }
        t.save();
        t.close();
        return read_bytes(p);
    };
    EXPECT_EQ(fill(dir / "reserved.dbf", true), fill(dir / "plain.dbf", false));
}

TEST_F(TableTest, NumberAccessorsKeepTheirChecks) {
    Table t = Table::create(dir / "c.dbf", {Field::C("name", 8), Field::N("money", 12, 2)});
    t.set_money(t.append_blank(), 1, 250);
    EXPECT_EQ(t.money(0, 1), 250);
    EXPECT_THROW(t.money(1, 1), std::out_of_range);
    EXPECT_THROW(t.money(static_cast<RowId>(-1) / 2, 1), std::out_of_range);
    EXPECT_THROW(t.money(0, 2), std::out_of_range);
    EXPECT_THROW(t.set_money(1, 1, 5), std::out_of_range);
    EXPECT_THROW(t.set_text(0, 2, "x"), std::out_of_range);
    for (auto call : {+[](Table& x) { x.money(0, 0); }, +[](Table& x) { x.set_money(0, 0, 1); },
                      +[](Table& x) { x.set_text(0, 1, "1"); }}) {
        try {
            call(t);
            ADD_FAILURE() << "wrong kind accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Layout);
        }
    }
    EXPECT_EQ(t.money(0, 1), 250);
    EXPECT_EQ(t.text(0, 0u), "");
}

#if defined(__SSE2__)
// The 16-byte trim against the word-at-a-time one and the plain loop, for every width up to 70,
// text and padding of every length, blanks and NULs mixed, whatever comes before the field.
TEST(TextCodec, TrimsSixteenBytesAtATimeAsByteByByte) {
    Rng rng{77001};
    const char fill[] = {' ', '\0', 'a', '\xA1', '\x20', '\x7F', '\xE0', '0'};
    for (std::size_t width = 1; width <= 70; ++width) {
        for (int i = 0; i < 400; ++i) {
            std::string buffer(16, fill[rng.next(sizeof fill)]);
            const std::size_t used = rng.next(width + 1);
            for (std::size_t k = 0; k < width; ++k) {
                const bool text = k < used && (k + 1 == used || rng.next(3) != 0);
                buffer += text ? fill[2 + rng.next(sizeof fill - 2)] : (rng.next(2) ? ' ' : '\0');
            }
            const char* p = buffer.data() + 16;
            std::size_t plain = width;
            while (plain > 0 && (p[plain - 1] == ' ' || p[plain - 1] == '\0')) --plain;
            ASSERT_EQ(detail::text_length16(p, width), plain) << "width " << width << " case " << i;
            ASSERT_EQ(detail::text_length(p, width), plain) << "width " << width << " case " << i;
        }
    }
}
#endif

// A FieldReader gives what text_view() and scaled() give, errors included, for bytes of every
// shape as another program may have written them.
TEST_F(TableTest, FieldReaderReadsWhatTheAccessorsRead) {
    const Layout layout = {Field::C("flag", 1),      Field::N("small", 5, 0),
                           Field::N("money", 12, 2), Field::C("name", 40),
                           Field::N("total", 15, 2), Field::N("rate", 8, 3),
                           Field::N("count", 16, 0), Field::N("wide", 20, 4),
                           Field::C("code", 13),     Field::D("born")};
    // Bytes for each field, right-aligned or cut to its width; every row holds case i in each
    // field, so that each shape meets each width.
    const std::vector<std::string> cases = {
        "",
        "0",
        "0.00",
        "12.50",
        "99999.99",
        "100000.00",
        "-12.50",
        "-0.01",
        ".50",
        "1.5",
        "1.500",
        "12345678",
        "**.**",
        "12 .00",
        std::string("\0\0\0.50", 5),
        "1,234.00",
        "+1.00",
        "x",
        cp874::tis("นายสมชาย  ใจดี"),
        std::string(40, 'y'),
        std::string("ab\0\0 \0", 6),
        "  lead",
    };
    auto p = dir / "r.dbf";
    Table t = Table::create(p, layout);
    for (std::size_t i = 0; i < cases.size(); ++i) t.append_blank();
    t.save();
    t.close();
    std::string file = read_bytes(p);
    const std::size_t header = kelvara::testing::u16(file, 8),
                      record = kelvara::testing::u16(file, 10);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::size_t at = header + i * record + 1;
        for (const Field& f : layout) {
            const auto w = static_cast<std::size_t>(f.width);
            std::string v = cases[i].substr(0, w);
            std::string bytes = f.type == 'C' ? v + std::string(w - v.size(), ' ')
                                              : std::string(w - v.size(), ' ') + v;
            file.replace(at, w, bytes);
            at += w;
        }
    }
    write_bytes(p, file);

    t = Table::open(p);
    // What an accessor gave: its value, or the kind and message of its error.
    auto outcome = [](auto&& read) -> std::string {
        try {
            return "= " + std::to_string(read());
        } catch (const Error& e) {
            return std::to_string(static_cast<int>(e.kind())) + " " + e.message();
        }
    };
    for (std::size_t f = 0; f < layout.size(); ++f) {
        const FieldReader reader = t.reader(f);
        EXPECT_EQ(reader.field(), f);
        EXPECT_EQ(reader.row_count(), cases.size());
        for (RowId r = 0; r < cases.size(); ++r) {
            SCOPED_TRACE(layout[f].name + " row " + std::to_string(r));
            EXPECT_EQ(reader.text(r), t.text_view(r, f));
            EXPECT_EQ(reader.text(r).data(), t.text_view(r, f).data());
            for (int scale : {0, 2, 3, 4}) {
                EXPECT_EQ(outcome([&] { return reader.scaled(r, scale); }),
                          outcome([&] { return t.scaled(r, f, scale); }));
            }
            EXPECT_EQ(outcome([&] { return reader.money(r); }),
                      outcome([&] { return t.money(r, f); }));
        }
        EXPECT_THROW(reader.text(cases.size()), std::out_of_range);
        EXPECT_THROW(reader.money(cases.size()), std::out_of_range);
        EXPECT_THROW(reader.text(static_cast<RowId>(-1)), std::out_of_range);
    }
    // The row-and-field message of the exact reader comes through.
    try {
        t.reader(2).money(12);
        ADD_FAILURE() << "asterisks read as a number";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(e.message().find("MONEY"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("13"), std::string::npos) << e.message();
    }

    // sum() reads through a reader when it has no predicate; with one, through the accessor.
    // Both stop at the same damaged row with the same message.
    for (std::size_t f : {1u, 2u, 4u, 5u, 6u, 7u}) {
        EXPECT_EQ(outcome([&] { return t.sum(f); }),
                  outcome([&] { return t.sum(f, 2, [](const Table&, RowId) { return true; }); }));
    }

    EXPECT_THROW(t.reader(layout.size()), std::out_of_range);
    const FieldReader none;
    EXPECT_EQ(none.row_count(), 0u);
    EXPECT_THROW(none.text(0), std::out_of_range);
    EXPECT_THROW(none.money(0), std::out_of_range);
    // A reader made after rows were appended sees them; blank rows read as 0 and "".
    t.append_blank();
    const FieldReader money = t.reader(2);
    EXPECT_EQ(money.row_count(), cases.size() + 1);
    EXPECT_EQ(money.money(cases.size()), 0);
    EXPECT_EQ(t.reader(3).text(cases.size()), "");
    t.close();
    EXPECT_THROW(t.reader(0), std::logic_error);
}

// save() writes the rows where they were read; the file must be the one a rewrite would make.
TEST_F(TableTest, SaveInPlaceWritesTheSameFileAsACopy) {
    auto p = dir / "s.dbf";
    Table t = Table::create(p, {Field::C("name", 10), Field::N("money", 12, 2)});
    for (int i = 0; i < 5; ++i) {
        RowId r = t.append_blank();
        t.set_text(r, 0, "row" + std::to_string(i));
        t.set_money(r, 1, i * 100);
    }
    t.save();
    t.copy_to(dir / "copy.dbf");
    EXPECT_EQ(read_bytes(p), read_bytes(dir / "copy.dbf"));

    // Opened again (trailing bytes dropped), changed, appended to and saved, twice.
    Table::close_all();
    write_bytes(p, read_bytes(p) + "junk");
    t = Table::open(p, OpenMode::Shared);
    for (int round = 0; round < 2; ++round) {
        t.set_money(1, 1, 4242 + round);
        t.set_text(t.append_blank(), 0, "added");
        t.save();
        EXPECT_FALSE(t.has_pending());
        std::string f = read_bytes(p);
        EXPECT_EQ(f.back(), 0x1A);
        EXPECT_EQ(kelvara::testing::u32(f, 4), 6u + round);
        std::filesystem::remove(dir / "copy.dbf");
        t.copy_to(dir / "copy.dbf");
        EXPECT_EQ(f, read_bytes(dir / "copy.dbf"));
    }
    t.revert();  // nothing pending: nothing to undo
    EXPECT_EQ(t.money(1, 1), 4243);
    EXPECT_EQ(t.all_row_count(), 7u);
}

}  // namespace
}  // namespace kelvara::table
