// kelvara-cli dump: a table as CSV in UTF-8.
#include <iostream>
#include <string>

#include "base/cp874.h"
#include "base/csv.h"
#include "base/error.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "table/table.h"

namespace kelvara::cli {

namespace {

bool ends_with_dbf(const std::string& s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dbf";
}

// A name of the data folder, a system path ("C:\Salary\...") or a real path.
std::filesystem::path table_path(const std::string& arg) {
    bool has_sep = arg.find_first_of("/\\") != std::string::npos;
    if (!has_sep && !ends_with_dbf(arg)) return paths::map("\\Salary\\Bdat\\" + arg + ".dbf");
    if ((arg.size() >= 2 && arg[1] == ':') || arg[0] == '\\') return paths::map(arg);
    return paths::path_of_utf8(arg);
}

std::string trim_both(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string trim_right(const std::string& s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

int run_dump(const Args& args) {
    const Command& self = find_command("dump");
    std::string name;
    bool deleted = false;
    for (const std::string& a : args) {
        if (a == "--deleted")
            deleted = true;
        else if (a.rfind("--", 0) == 0)
            return usage_error(self, "unknown option " + a);
        else if (name.empty())
            name = a;
        else
            return usage_error(self, "one table only");
    }
    if (name.empty()) return usage_error(self, "which table?");

    table::Table t = table::Table::open(table_path(name), table::OpenMode::Shared);
    const table::Layout& layout = t.layout();

    std::string out;
    std::string line = deleted ? "_deleted" : "";
    for (size_t f = 0; f < layout.size(); ++f) {
        if (f > 0 || deleted) line += ',';
        line += csv_field(layout[f].name);
    }
    out += line + "\n";

    for (table::RowId r = 0; r < t.all_row_count(); ++r) {
        bool is_del = t.is_deleted(r);
        if (is_del && !deleted) continue;
        line.clear();
        if (deleted && is_del) line += '*';
        for (size_t f = 0; f < layout.size(); ++f) {
            if (f > 0 || deleted) line += ',';
            std::string raw = t.raw(r, f);
            char type = layout[f].type;
            std::string value = (type == 'N' || type == 'F') ? trim_both(raw) : trim_right(raw);
            if (type == 'C') value = cp874::to_utf8(value);
            line += csv_field(value);
        }
        out += line + "\n";
    }
    std::cout << out;
    return 0;
}

}  // namespace kelvara::cli
