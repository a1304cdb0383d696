#include "store/lookups.h"

#include <optional>
#include <system_error>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::store {

namespace {

using text::trim;

using text::trim_right;

bool begins_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

table::Table* Lookups::use(Slot& slot) {
    // The handle kept from the last call is still the open table unless every table was closed
    // since (close_all leaves it invalid); a grid column or a bulk update calls this once per row.
    if (slot.table.valid()) return &slot.table;
    stdfs::path file = table_file(slot.name);
    std::error_code ec;
    if (!stdfs::exists(file, ec)) {
        slot.table.close();
        return nullptr;
    }
    // An open table of the process is found again, not read anew.
    slot.table = table::Table::open(file, table::OpenMode::Shared);
    return &slot.table;
}

std::optional<table::RowId> Lookups::find(table::Table& t, std::string_view field,
                                          std::string_view code) {
    std::size_t f = t.field(field);
    std::string_view want = trim_right(code);
    return t.locate([&](const table::Table& tb, table::RowId r) { return tb.text(r, f) == want; });
}

std::string Lookups::dsptitle(std::string_view tcode) {
    table::Table* t = use(titles_);
    if (!t) return {};
    std::optional<table::RowId> r = find(*t, "tcode", tcode);
    return r ? trim(t->text(*r, "tname")) : std::string();
}

std::string Lookups::DispSchool(std::string_view scode) {
    if (trim(scode).empty()) return {};
    static const std::string school_word = cp874::tis("โรงเรียน");
    if (table::Table* t = use(school_)) {
        if (std::optional<table::RowId> r = find(*t, "scode", scode)) {
            std::string name = trim(t->text(*r, "sname"));
            if (scode[0] == '0' || scode[0] == '9' || begins_with(name, school_word)) return name;
            return school_word + name;
        }
    }
    if (scode[0] != '9' || scode.size() < 3) return {};
    table::Table* a = use(amphur_);
    if (!a) return {};
    std::optional<table::RowId> r = find(*a, "amp", scode.substr(2, 1));
    if (!r) return {};
    return cp874::tis("อำเภอ") + trim(a->text(*r, "ampname"));
}

std::string Lookups::person_field(std::string_view pcode, std::string_view field) {
    table::Table* t = use(persons_);
    if (!t) return {};
    std::optional<table::RowId> r = find(*t, "pcode", pcode);
    return r ? trim(t->text(*r, field)) : std::string();
}

std::string Lookups::DispName(std::string_view pcode) {
    table::Table* t = use(persons_);
    if (!t) return {};
    std::optional<table::RowId> r = find(*t, "pcode", pcode);
    if (!r) return {};
    std::string title = t->text(*r, "title");
    std::string fname = trim(t->text(*r, "fname"));
    std::string lname = trim(t->text(*r, "lname"));
    return dsptitle(title) + fname + "  " + lname;
}

std::string Lookups::DispTID(std::string_view pcode) { return person_field(pcode, "title"); }
std::string Lookups::DispFname(std::string_view pcode) { return person_field(pcode, "fname"); }
std::string Lookups::DispLname(std::string_view pcode) { return person_field(pcode, "lname"); }
std::string Lookups::DispPersonID(std::string_view pcode) {
    return person_field(pcode, "person_id");
}

void Lookups::release() {
    for (Slot* s : {&titles_, &school_, &amphur_, &persons_}) s->table.close();
}

Lookups& lookups() {
    static Lookups instance;
    return instance;
}

MonthItems month_items() {
    constexpr std::size_t kNameWidth = 35;
    MonthItems out;
    table::Table bdesc = open_table("BDesc", table::OpenMode::Shared);
    const std::size_t dcode = bdesc.field(fields::bdesc::dcode),
                      ddesc = bdesc.field(fields::bdesc::ddesc),
                      money = bdesc.field(fields::bdesc::money);
    for (table::RowId r : bdesc.rows()) {
        std::string code = trim(bdesc.text(r, dcode));
        if (code == kMonthEndCode) {
            out.month_text = trim(bdesc.text(r, ddesc));
            continue;
        }
        if (code.empty() || (code[0] != 'D' && code[0] != 'P')) continue;
        std::string name = trim(bdesc.text(r, ddesc));
        if (name.size() > kNameWidth) name.resize(kNameWidth);
        out.items.push_back({std::move(code), std::move(name), bdesc.money(r, money)});
    }
    return out;
}

std::filesystem::path GetSysDir() {
    stdfs::path dir;
    if (std::optional<stdfs::path> reported = platform::system_folder()) {
        if (reported->empty()) return {};
        // The system's folder on drive C: is where the root stands for drive C:, as every path
        // on C: is: the folder itself with the root at C:\ (the default), the same folder under
        // any other root. On another drive it stays as it is.
        dir = paths::map_user_path(paths::utf8_of(*reported));
    } else {
        // No system folder of its own: the one under the root.
        dir = paths::map("C:\\Windows\\System32");
    }
    ensure_folder(dir);  // made on first use
    return dir;
}

void shutdown_cleanup() {
    lookups().release();
    table::Table::close_all();
    for (const char* name : {"C:\\Tsort.dbf", "C:\\Tsort.fpt", "C:\\Tsort.dbt", "C:\\Tsort.txt"}) {
        stdfs::path file = paths::map(name);
        std::error_code ec;
        if (stdfs::exists(file, ec)) fs::current().remove(file);
    }
}

}  // namespace kelvara::store
