// Reading one field of a table over many rows, inline: the reader behind every loop that loads a
// ledger, totals a column or posts an item. Part of the table engine (table.h); the word-at-a-time
// and SSE2 helpers it stands on are in field_bytes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/field_bytes.h"
#include "table/table.h"

namespace kelvara::table {

// One field's values read straight from the rows, inline: what text_view() and scaled() give,
// without their look-ups of the handle, the field and its kind on every call. For loops over many
// rows (loading a ledger, totals, postings):
//
//     const FieldReader name = t.reader(t.field("name")), balance = t.reader(t.field("balance"));
//     for (RowId r : t.rows()) use(name.text(r), balance.money(r));
//
// Contract: a reader is valid until its table is next changed (any set_*, append, delete or
// recall, save, revert, a structural operation, close or close_all), exactly as a text_view() is;
// it keeps no hold on the table, and using it after such a change is an error that is not
// detected. While it is valid:
// - text(row) is text_view(row, f): the field's bytes, blanks and NULs trimmed on the right,
//   a view into the table's rows (any kind of field).
// - scaled(row, scale) and money(row) are Table::scaled() and money() exactly, errors included:
//   the shape dBase writes is read inline and everything else (negative amounts, 100,000 baht
//   and more, other decimals, damaged bytes) by the table's own reader, so bytes that are no
//   number still give ErrorKind::Corrupt naming table, row and field, and a field that is no
//   number ErrorKind::Layout.
// - Every call checks its row against the rows the table had when the reader was made:
//   std::out_of_range beyond them, never a read outside the rows. Deleted rows are read like any
//   other, as with text_view().
// A default-made reader has no rows.
class FieldReader {
  public:
    FieldReader() = default;

    std::size_t field() const { return field_; }
    std::size_t row_count() const { return rows_; }

    std::string_view text(RowId row) const {
        const char* p = at(row);
#if defined(__SSE2__)
        return {p, detail::text_length16(p, width_)};
#else
        return {p, detail::text_length(p, width_, text_tail_)};
#endif
    }
    std::int64_t scaled(RowId row, int scale) const {
        std::int64_t v;
#if defined(__SSE2__)
        if (row >= rows_) [[unlikely]]
            row_out_of_range();
        if (scale == short_scale_ &&
            detail::read_number16_from(last16_ + row * record_length_, wide_, v)) [[likely]]
            return v;
#else
        const char* p = at(row);
        if (scale == short_scale_ && detail::read_short_number_shaped(p, shape_, v)) [[likely]]
            return v;
#endif
        return scaled_rest(row, scale);
    }
    std::int64_t money(RowId row) const { return scaled(row, 2); }

  private:
    friend class Table;
    const char* at(RowId row) const {
        if (row >= rows_) [[unlikely]]
            row_out_of_range();
        return first_ + row * record_length_;
    }
    [[noreturn]] void row_out_of_range() const;
    std::int64_t scaled_rest(RowId row, int scale) const;

    const char* first_ = nullptr;  // the field in the first record
    std::size_t record_length_ = 0;
    std::size_t rows_ = 0;
    std::size_t width_ = 0;
    std::uint64_t text_tail_ = 0;  // detail::text_tail(width_)
    // The field's decimals when read_short_number_shaped() reads it (a number field of 8 to 16
    // bytes with at most 6 decimals), else -1, which no scale matches.
    int short_scale_ = -1;
#if defined(__SSE2__)
    // Where the 16 bytes that end with the field start in the first record, for wide_ (only
    // formed for a number field of 8 bytes or more, which has them).
    const char* last16_ = nullptr;
    detail::WideNumberShape wide_;
#else
    detail::ShortNumberShape shape_;
#endif
    std::size_t field_ = 0;
    const Table::Impl* table_ = nullptr;
};

}  // namespace kelvara::table
