// Rows appended to the end of a table without its rows in memory, for a table that only grows
// (the audit trail): the file is written anew beside the old one - the header with the new count,
// the rows it holds copied a block at a time, then the new rows as they are made - and at
// finish() flushed and renamed over it, as every save of the engine is (fs::write_atomic). A crash
// or an error before that leaves the old table as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/date.h"

namespace kelvara::table {

class TableAppender {
  public:
    // Takes the table at `path` exclusively for `rows` more rows, and reads its header.
    // ErrorKind::NotFound, Corrupt or InUse as Table::open gives them; std::logic_error when the
    // table is open in this process (its rows would be out of date).
    TableAppender(const std::filesystem::path& path, std::size_t rows);
    // Without finish(), nothing is changed.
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

    // Writes the rest and puts the new file in place. std::logic_error unless exactly the rows
    // announced were added.
    void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvara::table
