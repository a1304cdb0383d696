#include "reports/row_workbooks.h"

#include "base/cp874.h"
#include "base/error.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::reports {

std::filesystem::path write_rows_sheet(const std::filesystem::path& xls,
                                       const std::string& sheet_name, const Rows& rows,
                                       const std::vector<std::string>& columns) {
    if (rows.rows.size() > sheet::xlsx_max_row)
        throw Error(ErrorKind::Invalid,
                    "ข้อมูลมี " + std::to_string(rows.rows.size()) +
                        " แถว เกินกว่าที่แฟ้ม Excel หนึ่งแผ่นงานรับได้ (1,048,575 แถว)",
                    xls);
    std::vector<std::size_t> idx;
    sheet::Workbook w(cp874::from_utf8(sheet_name));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::optional<std::size_t> f = rows.find(columns[c]);
        if (!f) throw Error(ErrorKind::NotFound, "ไม่มีคอลัมน์ " + columns[c] + " ในข้อมูล", xls);
        idx.push_back(*f);
        w.set_text(0, static_cast<std::uint32_t>(c), columns[c]);
    }
    std::size_t text_bytes = 0;
    for (const std::vector<Value>& row : rows.rows)
        for (std::size_t i : idx)
            if (const std::string* s = std::get_if<std::string>(&row[i])) text_bytes += s->size();
    w.reserve(rows.rows.size() * idx.size(), text_bytes);
    std::uint32_t out = 1;
    for (const std::vector<Value>& row : rows.rows) {
        for (std::size_t c = 0; c < idx.size(); ++c) {
            const Value& v = row[idx[c]];
            const auto col = static_cast<std::uint32_t>(c);
            if (const money::Satang* a = std::get_if<money::Satang>(&v))
                w.set_scaled(out, col, *a, 2);
            else if (const std::string* s = std::get_if<std::string>(&v))
                w.set_text(out, col, cp874::from_utf8(*s));
        }
        ++out;
    }
    return w.save(xls);
}

std::vector<std::filesystem::path> export_rows(const std::vector<RowsWorkbook>& books,
                                               const std::vector<std::string>& columns) {
    store::FileScope scope;
    for (const RowsWorkbook& b : books)
        for (const std::filesystem::path& p : sheet::workbook_names(b.xls)) scope.keep(p);
    std::vector<std::filesystem::path> written;
    for (const RowsWorkbook& b : books)
        written.push_back(write_rows_sheet(b.xls, b.sheet_name, b.rows, columns));
    scope.commit();
    return written;
}

void export_item_list(const std::filesystem::path& xls, const std::string& sheet_name,
                      const std::vector<ListedItem>& items) {
    store::FileScope scope;
    scope.keep(xls);
    sheet::XlsWriter w(sheet_name);
    const char* heads[] = {"CHK", "DCODE", "DDESC", "MONEY", "TMP"};
    for (std::uint32_t c = 0; c < 5; ++c) w.set_text(0, c, heads[c]);
    std::uint32_t out = 1;
    for (const ListedItem& c : items) {
        w.set_number(out, 0, c.chk ? 1 : 0, 0);
        w.set_text(out, 1, c.dcode);
        w.set_text(out, 2, cp874::from_utf8(c.ddesc));
        w.set_scaled(out, 3, c.money, 2);
        w.set_text(out, 4, std::string(1, c.cls));
        ++out;
    }
    w.save(xls);
    scope.commit();
}

}  // namespace kelvara::reports
