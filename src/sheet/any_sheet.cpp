#include "sheet/any_sheet.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "sheet/cell_rules.h"
#include "sheet/xlsx_reader.h"
#include "table/table.h"

namespace kelvara::sheet {

namespace {

[[noreturn]] void refuse(FileKind kind, const stdfs::path& file) {
    throw Error(ErrorKind::Layout, not_a_workbook_message(kind, file), file);
}

}  // namespace

bool is_readable_workbook(FileKind kind) {
    return kind == FileKind::Workbook || kind == FileKind::Xlsx;
}

std::vector<Row> read_any_first_sheet(const stdfs::path& file) {
    const FileKind kind = sniff(file);
    if (kind == FileKind::Workbook) return read_first_sheet(file);
    if (kind == FileKind::Xlsx) return read_xlsx_first_sheet(file);
    refuse(kind, file);
}

std::size_t read_any_into_table(const stdfs::path& file, table::Table& t) {
    const FileKind kind = sniff(file);
    if (kind == FileKind::Workbook) return read_into_table(file, t);
    if (kind == FileKind::Xlsx) return read_xlsx_into_table(file, t);
    refuse(kind, file);
}

std::size_t rows_into_table(const std::vector<Row>& rows, const stdfs::path& file,
                            table::Table& t) {
    const table::Layout& layout = t.layout();
    // Every value is converted and checked before the first row is appended.
    std::vector<std::vector<detail::Prepared>> prepared(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t columns = std::min(rows[r].size(), layout.size());
        prepared[r].reserve(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell& cell = rows[r][c];
            prepared[r].push_back(detail::prepare_cell(
                layout[c], cell.kind, cell.number, cell.text, detail::TextCode::Cp874,
                [&]() -> const std::string& { return cell.text; }, detail::CellPlace{file, r, c}));
        }
    }
    return detail::append_prepared(t, prepared);
}

}  // namespace kelvara::sheet
