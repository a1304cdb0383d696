// The dBase table engine: dBase III and FoxPro free tables (.dbf) with text in code page 874.
//
// A Table is a handle to an open table. Inside one process a table file is open at most once:
// opening a path that is already open gives a handle to the same open table (its rows, pending
// changes and lock), so a shared look-up beside an exclusive screen sees what the screen sees. The
// table closes when its last handle is closed or destroyed. A copy of a Table is the same handle;
// every open() gives a new one.
//
// Rows are held in memory. Changes to values, appended rows and deletions are pending in a
// table-wide buffer until save(); revert() discards them. Structural operations (restructure, pack,
// empty) save pending changes together with the new structure at once. Every write replaces the
// file atomically (fs::write_atomic): a crash leaves the old table or the new one.
//
// Pending changes belong to the handle they were made through. Every handle reads them (the rows
// are shared), but only that handle saves or reverts them: another handle's change, save, pack or
// other structural operation is refused with ErrorKind::InUse and nothing changed while they are
// pending, its has_pending() is false and its revert() and save() do nothing. So a screen's
// deletion that the user has not saved (or has refused) is never written by someone else's save or
// closing pack, and its revert takes it back for every handle. When the handle is let go with its
// changes unsaved while other handles stay open, the changes stay pending and belong to no handle:
// the next one that changes, saves or reverts the table takes them on (a job's own handle may make
// changes for its caller's handle to save).
//
// Deleted rows are hidden from every operation (rows(), count, sum, locate, copies, appends) until
// pack() removes them; only all_row_count()/is_deleted() see them.
//
// Locks: an exclusive open keeps every other process out, a shared open keeps exclusive opens of
// other processes out. The lock is held on a lock file beside the table (".<name>.lck"), which the
// atomic rename does not touch. A table held by another process gives ErrorKind::InUse.
//
// Text values are code page 874 byte strings. Numbers are exact: an N or F field is read as a
// scaled integer and written from one; a value that does not fit its field is refused with
// ErrorKind::TooWide and nothing is changed (never asterisks, never cut). Field names are compared
// without regard to letter case. Errors name the table, and where it matters the row and field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"

namespace kelvara::table {

namespace stdfs = std::filesystem;

struct Field {
    std::string name;  // ASCII, at most 10 characters; written upper-case like FoxPro does
    char type = 'C';   // 'C', 'N', 'F', 'D', 'L', 'M'; any other type byte is carried along as is
    int width = 0;     // bytes in the record (D is 8, L is 1)
    int decimals = 0;  // for N and F

    static Field C(std::string name, int width) { return {std::move(name), 'C', width, 0}; }
    static Field N(std::string name, int width, int decimals = 0) {
        return {std::move(name), 'N', width, decimals};
    }
    static Field D(std::string name) { return {std::move(name), 'D', 8, 0}; }
    static Field L(std::string name) { return {std::move(name), 'L', 1, 0}; }
};

using Layout = std::vector<Field>;

enum class OpenMode { Exclusive, Shared };

// A physical record number, 0-based, stable until pack() or empty().
using RowId = std::size_t;

// A predicate over one row, for filters, locate, count, sum and copies.
class Table;
namespace detail {
class FileLock;
}
using RowPredicate = std::function<bool(const Table&, RowId)>;
class FieldReader;

struct SortKey {
    std::string field;
    bool descending = false;
};

class Table {
  public:
    Table();  // a closed handle
    ~Table();
    Table(const Table&);
    Table& operator=(const Table&);
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;

    // Creates a new, empty table at `path` (replacing an existing file, which must not be open
    // here or in another process) and opens it exclusively. Written as dBase III (version 0x03)
    // with the code page 874 mark. Refuses an invalid layout (ErrorKind::Invalid): empty or
    // duplicate names, names over 10 characters, widths outside the type's range.
    static Table create(const stdfs::path& path, const Layout& layout);
    // The same without writing the file yet: the new table is pending from the start, and its
    // first save() writes it (an existing file is left as it is until then). For a table that is
    // filled before anything reads its file, so that its making writes it once. revert() of it
    // reads what the path holds then (ErrorKind::NotFound when nothing).
    static Table create_unwritten(const stdfs::path& path, const Layout& layout);

    // Opens an existing table. ErrorKind::NotFound when missing, Corrupt when damaged (short
    // header, field lengths that do not add up to the record length, more records claimed than the
    // file holds), InUse when another process holds it against `mode`.
    static Table open(const stdfs::path& path, OpenMode mode = OpenMode::Exclusive);

    // True when this process has the table open (through any handle).
    static bool is_open(const stdfs::path& path);

    // Closes every open table of the process, discarding pending changes (start-up, shutdown).
    static void close_all();

    // Releases this handle; the table closes with its last handle.
    void close();
    // False for a closed handle and after close_all().
    bool valid() const;

    const stdfs::path& path() const;
    // The table's name: its file name without extension, as on disk.
    std::string name() const;
    OpenMode mode() const;

    // Structure.
    const Layout& layout() const;
    // Index of a field, or std::nullopt; compared without regard to letter case.
    std::optional<std::size_t> find_field(std::string_view name) const;
    bool has_field(std::string_view name) const { return find_field(name).has_value(); }
    // Index of a field; ErrorKind::NotFound naming the table and field when missing.
    std::size_t field(std::string_view name) const;

    // Rows.
    std::size_t all_row_count() const;  // deleted rows included
    bool is_deleted(RowId row) const;
    std::vector<RowId> rows() const;  // the rows that are not deleted, in stored order
    std::size_t count(const RowPredicate& pred = {}) const;
    std::vector<RowId> filter(const RowPredicate& pred) const;
    // The first row at or after `from` (stored order) that is not deleted and satisfies pred.
    std::optional<RowId> locate(const RowPredicate& pred, RowId from = 0) const;

    // Values. `f` is a field index from field()/find_field().
    std::string text(RowId row, std::size_t f) const;  // C: blanks trimmed on the right
    // The same bytes as text() without a copy: a view into the table's rows, valid until the table
    // is next changed (any set_*, append, delete or recall, save, revert, a structural operation,
    // close). For reading many rows in a loop.
    std::string_view text_view(RowId row, std::size_t f) const;
    std::string raw(RowId row, std::size_t f) const;  // the field's bytes as stored
    // N/F as an integer scaled by 10^scale (money: scale 2 gives satang). A blank field is 0.
    // A value with more decimals than `scale` is rounded half away from zero. Bytes that are no
    // number (for example asterisks) give ErrorKind::Corrupt naming table, row and field.
    std::int64_t scaled(RowId row, std::size_t f, int scale) const;
    std::int64_t money(RowId row, std::size_t f) const { return scaled(row, f, 2); }
    Date date(RowId row, std::size_t f) const;  // an empty date is !valid()
    // The values of field `f` for a loop over many rows (see table/field_reader.h), valid until
    // the table is next changed, exactly as a text_view() is.
    FieldReader reader(std::size_t f) const;
    bool logical(RowId row, std::size_t f) const;

    // By name, for code outside hot loops.
    std::string text(RowId row, std::string_view f) const { return text(row, field(f)); }
    std::int64_t money(RowId row, std::string_view f) const { return money(row, field(f)); }

    // Changes, pending until save(). set_text cuts the text to the field's width (as dBase
    // does); the caller checks widths where cutting would lose meaning. set_scaled refuses a
    // value that does not fit (ErrorKind::TooWide) and leaves the field unchanged.
    void set_text(RowId row, std::size_t f, std::string_view cp874);
    void set_scaled(RowId row, std::size_t f, std::int64_t value, int scale);
    void set_money(RowId row, std::size_t f, std::int64_t satang) { set_scaled(row, f, satang, 2); }
    void set_date(RowId row, std::size_t f, const Date& date);  // an invalid Date writes blanks
    void set_logical(RowId row, std::size_t f, bool value);
    void set_text(RowId row, std::string_view f, std::string_view v) { set_text(row, field(f), v); }
    void set_money(RowId row, std::string_view f, std::int64_t v) { set_money(row, field(f), v); }

    RowId append_blank();
    // Makes room for `more_rows` rows to be appended without the rows' buffer growing on the way
    // (which would hold up to twice their size at the end of a large append). Changes nothing.
    void reserve(std::size_t more_rows);
    void delete_row(RowId row);
    void recall_row(RowId row);

    // True when changes made through this handle are pending.
    bool has_pending() const;
    // Writes the pending changes (atomically). On failure the file and the pending changes are
    // as before the call.
    void save();
    // Discards the pending changes: the rows are read back from the file, which holds them as last
    // saved (ErrorKind::Io, Corrupt when that read fails). Nothing is read when none are pending.
    void revert();

    // Structural operations; each saves pending changes with it, atomically.
    // Rewrites the table in `layout`, keeping the value of every field whose name survives
    // (text cut or padded to the new width, numbers re-written exactly: ErrorKind::TooWide and
    // nothing changed when one no longer fits). New fields are blank.
    void restructure(const Layout& layout);
    // The same with the new structure and rows pending until save(), nothing written: for a
    // table that changes further before its next save, so that one write carries it all.
    void restructure_pending(const Layout& layout);
    // Removes deleted rows. A shared open is upgraded to exclusive for the pack when no other
    // process holds the table (ErrorKind::InUse otherwise).
    void pack();
    // Removes every row.
    void empty();
    // Removes every row in memory, pending until save() (empty() writes at once): for a table
    // that is refilled before its next save, so that the refill's save is its one write. Nothing
    // changes when the table holds no row.
    void clear_rows();

    // Copies into new tables and from other tables. The source's deleted rows never take part.
    // Writes the rows that satisfy `pred` (all when empty) sorted by `keys` (stable; text compared
    // byte by byte, numbers by value, dates by date) into a new table at `target`, same layout.
    void sort_into(const stdfs::path& target, const std::vector<SortKey>& keys,
                   const RowPredicate& pred = {}) const;
    // Writes the chosen fields (all when empty, in the order given) of the rows that satisfy pred
    // into a new table at `target`.
    void copy_to(const stdfs::path& target, const std::vector<std::string>& fields = {},
                 const RowPredicate& pred = {}) const;
    // Appends the rows of `source` that satisfy pred, field by field where names agree (text cut
    // to this table's width; a number that does not fit is ErrorKind::TooWide and nothing is
    // appended). Pending until save(). Returns the number of rows appended.
    std::size_t append_from(const Table& source, const RowPredicate& pred = {});
    // Appends one row per line of a fixed-width text file (code page 874): the fields in order,
    // each taking its width in bytes (a D field as yyyymmdd); a short line leaves the rest blank.
    // Pending until save(). Returns the number of rows appended.
    std::size_t append_from_text(const stdfs::path& text_file);

    // Sum of an N/F field over the rows that satisfy pred, scaled as scaled() does.
    std::int64_t sum(std::size_t f, int scale = 2, const RowPredicate& pred = {}) const;

  private:
    struct Impl;
    // What tells this handle (and its copies) from the table's other handles.
    struct Mark;
    friend class FieldReader;
    explicit Table(std::shared_ptr<Impl> impl);
    static Table make_new(const stdfs::path& path, const Layout& layout, bool write_now);
    void reshape(const Layout& layout, bool write_now);
    // The open table, for a change through this handle (refused while another's are pending).
    Impl& changing() const;
    // Declared before impl_, so that it goes after it: the mark's end finds the table still open
    // only when other handles hold it.
    std::shared_ptr<Mark> mark_;
    std::shared_ptr<Impl> impl_;
};

// A table's exclusive lock, taken without opening the table, for as long as the object lives. An
// operation that will change a table takes it before it reads the table, so that no other process
// can change the table between that read and the operation's own write. The table opened in this
// process meanwhile works under the same lock (see FileLock): holding it never keeps this
// process's own opens out. ErrorKind::InUse, with the table's usual message, when another process
// has the table open.
class TableHold {
  public:
    TableHold();
    explicit TableHold(const stdfs::path& table);
    ~TableHold();
    TableHold(TableHold&&) noexcept;
    TableHold& operator=(TableHold&&) noexcept;
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

  private:
    std::unique_ptr<detail::FileLock> lock_;
};

}  // namespace kelvara::table
