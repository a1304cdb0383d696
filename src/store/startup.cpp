#include "store/startup.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/pictures.h"
#include "store/report_layouts.h"
#include "store/store.h"

namespace kelvara::store {

using table::Field;
using table::Layout;
using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

bool file_exists(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::exists(p, ec);
}

using text::trim;

std::string two_digits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// The table's file in `dir` by the system's name ("school" -> school.dbf, any letter case).
stdfs::path dbf_in(const stdfs::path& dir, std::string_view name) {
    return paths::child(dir, std::string(name) + ".dbf");
}

// Copies a table file with the memo file beside it (if any) to `target`, recording in `scope`
// what the copy replaces.
void copy_table(const stdfs::path& source, const stdfs::path& target, FileScope& scope) {
    scope.keep_table(target);
    fs::write_atomic(target, fs::current().read_file(source));
    for (const char* ext : {".fpt", ".dbt"}) {
        stdfs::path memo = paths::child(source.parent_path(), source.stem().string() + ext);
        if (file_exists(memo))
            fs::write_atomic(paths::child(target.parent_path(), target.stem().string() + ext),
                             fs::current().read_file(memo));
    }
}

// The tables create_own_tables() will create.
std::vector<stdfs::path> own_tables_missing() {
    std::vector<stdfs::path> out;
    if (!table_exists("BDesc")) {
        out.push_back(table_file("BDesc"));
        for (const InitialItem& item : initial_items())
            if (!table_exists(item.dcode)) out.push_back(table_file(item.dcode));
    }
    for (const char* name : {"BSala", "SalaCode"})
        if (!table_exists(name)) out.push_back(table_file(name));
    return out;
}

// Steps 3 to 5: the system's own tables, when missing.
void create_own_tables(FileScope& scope) {
    scope.keep_tables(own_tables_missing());
    if (!table_exists("BDesc")) {
        scope.keep_table(table_file("BDesc"));
        Table desc = create_table("BDesc", bdesc_layout());
        for (const InitialItem& item : initial_items()) {
            RowId r = desc.append_blank();
            desc.set_text(r, "dcode", item.dcode);
            desc.set_text(r, "ddesc", cp874::tis(item.ddesc));
            desc.set_money(r, "money", 0);
            desc.set_text(r, "bank", "006");
            desc.set_text(r, "bankid", cp874::tis("เช็ค"));
            desc.set_money(r, "balance", 0);
            desc.set_text(r, "tax", "0");
            desc.set_money(r, "prate", 0);
            desc.set_text(r, "unit", cp874::tis("บาท"));
            desc.set_text(r, "tmp", item.side);
        }
        Date today = clock::today();
        Date month_end{today.year, today.month, 26};
        RowId r = desc.append_blank();
        desc.set_text(r, "dcode", kMonthEndCode);
        desc.set_text(r, "ddesc", thidate(month_end, 1));
        desc.set_text(r, "bankid",
                      "26/" + two_digits(month_end.month) + "/" + std::to_string(month_end.year));
        desc.save();
        desc.close();
        // Item tables come only with a new catalogue: an existing catalogue owns its tables.
        for (const InitialItem& item : initial_items()) {
            if (table_exists(item.dcode)) continue;
            scope.keep_table(table_file(item.dcode));
            create_table(item.dcode, item_table_layout()).close();
        }
    }
    if (!table_exists("BSala")) {
        scope.keep_table(table_file("BSala"));
        create_table("BSala", ledger_first_run_layout()).close();
    }
    if (!table_exists("SalaCode")) {
        scope.keep_table(table_file("SalaCode"));
        create_table("SalaCode", salacode_layout()).close();
    }
}

// A source table of \Salary\Dat, opened through a scratch copy in the install folder so that the
// sibling system's folder is only ever read (opening a table takes a lock beside it).
class ScratchCopy {
  public:
    ScratchCopy(const stdfs::path& source, FileScope& scope) : path_(working_file("Tsort.dbf")) {
        copy_table(source, path_, scope);
        table_ = Table::open(path_, OpenMode::Exclusive);
    }
    ~ScratchCopy() {
        table_.close();
        try {
            for (const char* ext : {".dbf", ".fpt", ".dbt"})
                fs::current().remove(paths::child(path_.parent_path(), "Tsort" + std::string(ext)));
        } catch (...) {
            // A scratch file left behind is harmless; the next use replaces it.
        }
    }
    Table& table() { return table_; }

  private:
    stdfs::path path_;
    Table table_;
};

// The reference tables the first run takes over from the sibling salary system.
constexpr std::string_view kTakenOver[] = {"amphur",  "bank",    "datecfg",  "district",
                                           "ketcode", "net_cfg", "organize", "province",
                                           "school",  "smonth",  "titles"};

// Every table the first run writes, locked and kept at once before it reads any.
void keep_first_run_tables(FileScope& scope) {
    std::vector<stdfs::path> tables;
    for (std::string_view name : kTakenOver) tables.push_back(dbf_in(data_folder(), name));
    tables.push_back(working_file("Tsort.dbf"));
    tables.push_back(table_file("banktype"));
    scope.keep_tables(tables);
}

// Step 6: the reference tables of the sibling salary system, each when it is there and not yet
// in the data folder.
void take_over(FileScope& scope) {
    const stdfs::path dat = velmira_folder();
    const stdfs::path bdat = data_folder();
    for (std::string_view name : kTakenOver) {
        stdfs::path source = dbf_in(dat, name);
        stdfs::path target = dbf_in(bdat, name);
        if (!file_exists(source) || file_exists(target)) continue;
        try {
            if (name == "school" || name == "titles") {
                ScratchCopy src(source, scope);
                scope.keep_table(target);
                if (name == "school") {
                    Table t = Table::create(target, school_layout());
                    t.append_from(src.table());
                    t.save();
                } else {
                    std::optional<std::size_t> tcode = src.table().find_field("tcode");
                    if (!tcode) throw Error(ErrorKind::Layout, "แฟ้ม titles ไม่มีช่อง tcode", source);
                    Table t = Table::create(target, titles_layout());
                    t.append_blank();
                    t.append_from(src.table(), [f = *tcode](const Table& s, RowId r) {
                        return !trim(s.text(r, f)).empty();
                    });
                    t.save();
                }
            } else {
                copy_table(source, target, scope);
                // Opening the copy checks that it is a table the engine can read.
                Table t = Table::open(target, OpenMode::Exclusive);
                if (name == "net_cfg" && !t.has_field("cset")) {
                    Layout layout = t.layout();
                    layout.push_back(Field::C("cset", 1));
                    t.restructure(layout);
                    std::vector<RowId> rows = t.rows();
                    if (!rows.empty()) {
                        t.set_text(rows.front(), "cset", "1");
                        t.save();
                    }
                }
            }
            Table::close_all();
        } catch (const Error& e) {
            throw Error(e.kind(),
                        "รับแฟ้ม " + std::string(name) +
                            " จากระบบเงินเดือน (\\Salary\\Dat) ไม่สำเร็จ: " + e.message(),
                        e.file().empty() ? source : e.file());
        }
    }
}

// Step 7: banktype with its seven rows, replacing whatever was there.
void rebuild_banktype(FileScope& scope) {
    scope.keep_table(table_file("banktype"));
    fs::current().remove(table_file("banktype"));
    Table t = create_table("banktype", banktype_layout());
    std::size_t bank = t.field("bank"), bname = t.field("bname"), min_id = t.field("min_id"),
                max_id = t.field("max_id"), btype = t.field("btype");
    for (const BankKind& k : bank_kinds()) {
        RowId r = t.append_blank();
        t.set_text(r, bank, k.bank);
        t.set_text(r, bname, cp874::tis(k.bname));
        t.set_scaled(r, min_id, k.min_id, 0);
        t.set_scaled(r, max_id, k.max_id, 0);
        t.set_text(r, btype, k.btype);
    }
    t.save();
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Field `name` of `layout` as a C field at least `width` wide (added at the end when missing).
// Returns whether the layout changed. A relied-on text field of another type is a layout the
// system cannot work with.
bool ensure_text_field(Layout& layout, std::string_view name, int width, const stdfs::path& file) {
    for (Field& f : layout) {
        if (!same_name(f.name, name)) continue;
        if (f.type != 'C')
            throw Error(ErrorKind::Layout,
                        "แฟ้มกำหนดเดือน (DateCfg) มีช่อง " + std::string(name) + " ที่ไม่ใช่ตัวอักษร", file);
        if (f.width >= width) return false;
        f.width = width;
        return true;
    }
    layout.push_back(Field::C(std::string(name), width));
    return true;
}

// Step 8: the first working month is today's month; n01..n06 become C 3 where their value is not
// three characters long.
std::string set_first_month(FileScope& scope) {
    scope.keep_table(table_file("DateCfg"));
    Table t = open_table("DateCfg", OpenMode::Exclusive);
    Layout layout = t.layout();
    bool changed = false;
    changed |= ensure_text_field(layout, "ntyear", 4, t.path());
    changed |= ensure_text_field(layout, "ntmonth", 2, t.path());
    changed |= ensure_text_field(layout, "datefirst", 4, t.path());
    changed |= ensure_text_field(layout, "datenow", 4, t.path());
    if (!t.has_field("datex")) {
        layout.push_back(Field::D("datex"));
        changed = true;
    }
    if (changed) t.restructure(layout);

    std::vector<RowId> rows = t.rows();
    RowId r = rows.empty() ? t.append_blank() : rows.front();
    Date today = clock::today();
    std::string year = std::to_string(buddhist_year(today.year));
    std::string yymm = month_of(today);
    t.set_text(r, "ntmonth", two_digits(today.month));
    t.set_text(r, "ntyear", year);
    std::size_t datex = t.field("datex");
    // No part of the system reads datex; a taken-over field of another type is left alone.
    if (t.layout()[datex].type == 'D') t.set_date(r, datex, today);
    t.set_text(r, "datefirst", yymm);
    t.set_text(r, "datenow", yymm);

    layout = t.layout();
    changed = false;
    for (int i = 1; i <= 6; ++i) {
        std::string name = "n0" + std::to_string(i);
        std::optional<std::size_t> f = t.find_field(name);
        if (!f) {
            layout.push_back(Field::C(name, 3));
            changed = true;
            continue;
        }
        Field& field = layout[*f];
        std::string value = trim(t.text(r, *f));
        // A longer value would be cut by making the field C 3; such a value is no item code
        // anyway and stays as it is.
        if (field.type == 'C' && value.size() != 3 && value.size() < 3 && field.width != 3) {
            field.width = 3;
            changed = true;
        }
    }
    if (changed)
        t.restructure(layout);
    else
        t.save();
    t.close();
    return yymm;
}

// Step 10: the first unit keeps its name when it is an area office's; otherwise it takes the
// office's name.
void apply_school_name_rule(FileScope& scope) {
    if (!table_exists("school") || !table_exists("organize")) return;
    Table school = open_table("school", OpenMode::Exclusive);
    Table org = open_table("organize", OpenMode::Shared);
    std::vector<RowId> units = school.rows();
    std::vector<RowId> offices = org.rows();
    std::optional<std::size_t> sname = school.find_field("sname");
    std::optional<std::size_t> name = org.find_field("name");
    if (units.empty() || offices.empty() || !sname || !name) return;
    std::string prefix = cp874::tis(kAreaOfficePrefix);
    if (school.raw(units.front(), *sname).substr(0, prefix.size()) == prefix) return;
    scope.keep_table(school.path());
    school.set_text(units.front(), *sname, trim(org.raw(offices.front(), *name)));
    school.save();
}

}  // namespace

// Steps 12 and 13: drop the rows that have neither a 13-character code nor a name, and pack.
// A table without one of the fields the rule reads is left alone rather than guessed at. The table
// is kept in `scope` before it is written, and only then.
void clean_person_rows(Table& t, FileScope& scope) {
    std::optional<std::size_t> pcode = t.find_field("pcode"), fname = t.find_field("fname"),
                               lname = t.find_field("lname");
    if (!pcode || !fname || !lname) return;
    // The rows to drop are found first, through views (a change ends a view), then dropped.
    auto trimmed_size = [&t](RowId r, std::size_t f) {
        const std::string_view v = t.text_view(r, f);
        const std::size_t b = v.find_first_not_of(' ');
        return b == std::string_view::npos ? 0 : v.find_last_not_of(' ') - b + 1;
    };
    std::vector<RowId> drop;
    for (RowId r : t.rows())
        if (trimmed_size(r, *pcode) != 13 && trimmed_size(r, *fname) == 0 &&
            trimmed_size(r, *lname) == 0)
            drop.push_back(r);
    for (RowId r : drop) t.delete_row(r);
    // Packing a table without deleted rows would only rewrite it unchanged.
    if (t.all_row_count() != t.rows().size()) {
        scope.keep_table(t.path());
        t.pack();
    }
}

void install_pictures() {
    stdfs::path dir = pic_folder();
    ensure_folder(dir);
    for (const Picture& p : pictures()) {
        stdfs::path file = paths::child(dir, p.name);
        if (!file_exists(file)) fs::write_atomic(file, p.bytes);
    }
}

StartupResult run_startup(LedgerRepair ledger) {
    Table::close_all();
    paths::ensure_root();

    StartupResult result;
    // Before anything reads a table: an operation a crash interrupted is undone.
    result.recovery = recover_interrupted();
    if (platform::open_to_others(paths::root())) result.open_root = paths::root();
    {
        FileScope scope;
        ensure_folder(data_folder());
        install_pictures();
        install_report_layouts();
        create_own_tables(scope);

        // The first run takes the reference tables over only once a datecfg is there to take:
        // without it the restore screen brings a backup in and the next start takes everything
        // over from the restored folder.
        bool first_run =
            !table_exists("DateCfg") && file_exists(dbf_in(velmira_folder(), "datecfg"));
        if (first_run) {
            keep_first_run_tables(scope);
            take_over(scope);
            rebuild_banktype(scope);
            std::string yymm = set_first_month(scope);
            ensure_month_backup_folder(yymm);
            apply_school_name_rule(scope);
            result.first_run = true;
        }
        Table::close_all();
        scope.commit();
    }

    result.has_datecfg = table_exists("DateCfg");
    if (result.has_datecfg) result.xmonth = read_xmonth().value_or(std::string());

    // The person tables' repairs are one operation under the journal too, so that the command
    // they start belongs to can be undone to the tables as they were before it. A table is kept
    // only when it is about to change: a start that changes nothing records nothing, and the undo
    // record of the last operation stays.
    {
        FileScope scope;
        if (table_exists("SalaCode")) {
            Table t = open_table("SalaCode", OpenMode::Exclusive);
            clean_person_rows(t, scope);
        }
        if (ledger == LedgerRepair::Now && table_exists("BSala")) {
            Table t = open_table("BSala", OpenMode::Exclusive);
            if (!t.has_field("m01")) {
                scope.keep_table(t.path());
                Layout layout = t.layout();
                layout.push_back(Field::C("m01", 1));
                t.restructure(layout);
            }
            clean_person_rows(t, scope);
        }
        Table::close_all();
        scope.commit();
    }
    return result;
}

std::string open_root_notice(const StartupResult& result) {
    if (result.open_root.empty()) return {};
    return "โฟลเดอร์ข้อมูล " + paths::utf8_of(result.open_root) +
           " เปิดให้ผู้ใช้อื่นในเครื่องนี้เข้าถึงได้ ข้อมูลในโฟลเดอร์นี้มีเลขประจำตัวประชาชนและเลขบัญชีธนาคาร "
           "ควรกำหนดสิทธิ์ให้เจ้าของเข้าถึงได้ผู้เดียว";
}

}  // namespace kelvara::store
