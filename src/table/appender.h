// Rows appended to the end of a table without its rows in memory, for a table that only grows
// (the audit trail). Two ways:
//
// By a copy: the file is written anew beside the old one - the header with the new count, the
// rows it holds copied a block at a time, then the new rows as they are made - and at finish()
// flushed and renamed over the old one, as every save of the engine is (fs::write_atomic). A crash
// or an error before that leaves the old table as it was. Its cost grows with the table.
//
// In place: the new rows are written where the old file ends, then the header's record count and
// date, in the file itself: its cost is the new rows alone. It changes the file where it lies, so
// it is only safe inside a journal that has kept what it overwrites (append_place(), kept by
// FileScope::keep_table_for_append): a crash or an error part-way is put right by the rollback.
//
// Anew: as by a copy, without the rows the table holds: the table written anew in its own layout
// with the new rows alone, never held in memory (a table that an operation refills whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/date.h"

namespace kelvara::table {

enum class Append { ByCopy, InPlace, Anew };

class TableAppender {
  public:
    // Takes the table at `path` exclusively for `rows` more rows, and reads its header.
    // ErrorKind::NotFound, Corrupt or InUse as Table::open gives them; std::logic_error when the
    // table is open in this process (its rows would be out of date). In place, the caller's
    // journal has kept append_place(path) of the file as it is.
    TableAppender(const std::filesystem::path& path, std::size_t rows, Append way = Append::ByCopy);
    // Without finish(), nothing is changed by a copy; in place, the rows written so far stay
    // beyond the old record count, for the journal's rollback to cut off.
    ~TableAppender();
    TableAppender(const TableAppender&) = delete;
    TableAppender& operator=(const TableAppender&) = delete;

    // Index of a field; ErrorKind::NotFound naming the table and field when missing.
    std::size_t field(std::string_view name) const;

    // Starts the next row, blank; the setters below fill its fields as Table's do (text cut to
    // the field's width, an invalid date as blanks). ErrorKind::Layout for a field of another kind.
    void add_row();
    void set_text(std::size_t f, std::string_view cp874);
    void set_date(std::size_t f, const Date& date);
    // N/F from an integer scaled by 10^scale, as Table::set_scaled writes it; ErrorKind::TooWide
    // for a value the field cannot hold.
    void set_scaled(std::size_t f, std::int64_t value, int scale);

    // Writes the rest and flushes it: by a copy, puts the new file in place; in place, writes the
    // end-of-file mark and the header last. std::logic_error unless exactly the rows announced
    // were added.
    void finish();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// What an append in place overwrites in the table at `path`, from its header: the first `head`
// bytes (the fixed header, whose date and record count change) and everything from `from` (the
// end of its last row) to its end `size` (the end-of-file mark, and what some writers leave after
// it). ErrorKind::NotFound or Corrupt as Table::open gives them.
struct AppendPlace {
    std::size_t head = 0;
    std::uint64_t from = 0;
    std::uint64_t size = 0;
};
AppendPlace append_place(const std::filesystem::path& path);

}  // namespace kelvara::table
