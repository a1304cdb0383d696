// A first-run data folder with the helpers the administration tests share: DateCfg and the
// month-end record set to a month, the office, ketcode, bank and ledger rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/text.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara::testing {

class AdminRoot : public FirstRunFolder {
  protected:
    // DateCfg at `datenow` (ntyear and ntmonth too) with `datefirst`, and the month-end record's
    // date dd/mm/yyyy (Christian year).
    static void set_month(const std::string& datefirst, const std::string& datenow,
                          const std::string& month_end) {
        table::Table cfg = store::open_table("DateCfg");
        const table::RowId r = cfg.rows().front();
        cfg.set_text(r, "datefirst", datefirst);
        cfg.set_text(r, "datenow", datenow);
        cfg.set_text(r, "ntyear", "25" + datenow.substr(0, 2));
        cfg.set_text(r, "ntmonth", datenow.substr(2, 2));
        cfg.save();
        table::Table bdesc = store::open_table("BDesc");
        for (table::RowId z : bdesc.rows())
            if (bdesc.text(z, "dcode") == "ZAB") bdesc.set_text(z, "bankid", month_end);
        bdesc.save();
        table::Table::close_all();
    }
    // A field of the first row of a table, UTF-8, trimmed.
    static std::string first(const std::string& name, const std::string& field) {
        table::Table t = store::open_table(name, table::OpenMode::Shared);
        std::string v = cp874::to_utf8(text::trim(t.text(t.rows().front(), field)));
        t.close();
        return v;
    }
    static std::string zab(const std::string& field) {
        table::Table t = store::open_table("BDesc", table::OpenMode::Shared);
        for (table::RowId r : t.rows())
            if (t.text(r, "dcode") == "ZAB") return cp874::to_utf8(text::trim(t.text(r, field)));
        return "<none>";
    }
    // Every row of a table: the fields given, joined by "|".
    static std::vector<std::string> rows_of(const std::string& name,
                                            const std::vector<std::string>& fields,
                                            const std::filesystem::path& file = {}) {
        table::Table t = file.empty() ? store::open_table(name, table::OpenMode::Shared)
                                      : table::Table::open(file, table::OpenMode::Shared);
        std::vector<std::string> out;
        for (table::RowId r : t.rows()) {
            std::string line;
            for (const std::string& f : fields) {
                if (!line.empty()) line += "|";
                const table::Field& field = t.layout()[t.field(f)];
                line += field.type == 'N' ? money::format_plain(t.money(r, f))
                                          : cp874::to_utf8(text::trim(t.text(r, f)));
            }
            out.push_back(line);
        }
        t.close();
        return out;
    }
    // Replaces every row of a table of the data folder.
    static void fill(const std::string& name, const std::vector<Values>& rows) {
        table::Table t = store::open_table(name);
        for (table::RowId r : t.rows()) t.delete_row(r);
        for (const Values& v : rows) add_row(t, v);
        t.save();
        t.pack();
        t.close();
    }
};

}  // namespace kelvara::testing
