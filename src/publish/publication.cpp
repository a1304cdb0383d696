#include "publish/publication.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/field_reader.h"
#include "table/table.h"

namespace kelvara::publish {

namespace stdfs = std::filesystem;
using table::FieldReader;
using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

constexpr std::string_view kEnd = "\r\n";

// The widths of the web tables' text columns. The web database refuses (strict servers) or cuts
// (older ones) a longer value; cutting here keeps every statement loadable.
constexpr std::size_t kTitleTextWidth = 20;
// Equal to the char(20) of fname and lname in create_base_table; change the two together.
constexpr std::size_t kNameWidth = 20;
// Equal to the char(3) of scode and title in create_base_table. In the title updates a cut code is
// also the key of the WHERE clause.
constexpr std::size_t kCodeWidth = 3;

using text::upper;

// The width counts CP874 bytes, one per character, so the cut comes before the conversion to the
// file's encoding, where a Thai character may take several bytes. The result is a view and lives
// no longer than its argument.
std::string_view cut(std::string_view s, std::size_t width) { return s.substr(0, width); }

// A view: the loops over every ledger row copy nothing.
constexpr auto strip = text::trim_view;

// An entry of the month's column list, or of the item-name list.
struct Column {
    std::string name;  // "d01", "debit"
    std::string text;  // ddesc, CP874, trimmed
};

struct Catalogue {
    std::string month_end;                     // ddesc of ZAB, trimmed
    std::vector<Column> columns;               // the month's column list
    std::vector<std::string> deduction_items;  // "P05", balance above 0
    std::size_t priced_items = 0;              // rows with money above 0, ZAB left out (progress)
};

// One pass over the catalogue sorts the items into income and deductions, then joins them with the
// sum columns between. Items D01, P05 and D03, each with a balance above 0, give d01, d03, debit,
// p05, credit, balance.
Catalogue read_catalogue(const stdfs::path& file) {
    Table besc = Table::open(file, OpenMode::Shared);
    const std::size_t dcode = besc.field("dcode"), ddesc = besc.field("ddesc");
    const std::size_t money = besc.field("money"), balance = besc.field("balance");
    Catalogue out;
    std::vector<Column> income, deduction;
    for (RowId r : besc.rows()) {
        const std::string code = upper(text::trim(besc.text(r, dcode)));
        if (code == store::kMonthEndCode) {
            // The first month-end row with a text wins; later ones are skipped, and none of them
            // becomes an item column.
            if (out.month_end.empty()) out.month_end = text::trim(besc.text(r, ddesc));
            continue;
        }
        // Counted by money, while the columns below are chosen by balance, so this number can
        // differ from the number of item columns. It feeds the progress shares and nothing in the
        // SQL.
        if (besc.money(r, money) > 0) ++out.priced_items;
        // Only item codes become columns: a code is written into the statements as a name.
        if (!store::is_item_code(code) || besc.money(r, balance) <= 0) continue;
        Column c{store::item_column(code), text::trim(besc.text(r, ddesc))};
        if (code[0] == 'D') {
            income.push_back(std::move(c));
        } else {
            deduction.push_back(std::move(c));
            // Kept in upper case as the name of the item table that outstanding_list opens; the
            // column name comes from store::item_column.
            out.deduction_items.push_back(code);
        }
    }
    out.columns = std::move(income);
    // The sum columns are added without a look at the catalogue, so the ledger backup must have
    // debit, credit and balance as fields; write_ledger throws if one is missing.
    out.columns.push_back({"debit", cp874::tis("รายรับ")});
    out.columns.insert(out.columns.end(), deduction.begin(), deduction.end());
    out.columns.push_back({"credit", cp874::tis("รายจ่าย")});
    out.columns.push_back({"balance", cp874::tis("คงเหลือ")});
    return out;
}

struct TitleRow {
    std::string code, text;
};

// A missing titles table is no error: the list stays empty and no title updates are written. Rows
// with a blank code are left out.
std::vector<TitleRow> read_titles() {
    std::vector<TitleRow> out;
    if (!store::table_exists("titles")) return out;
    Table t = store::open_table("titles", OpenMode::Shared);
    const std::size_t code = t.field("tcode"), name = t.field("tname");
    for (RowId r : t.rows()) {
        std::string c = text::trim(t.text(r, code));
        if (!c.empty()) out.push_back({std::move(c), text::trim(t.text(r, name))});
    }
    return out;
}

// The bytes of the texts that the tables' character set cannot hold, each with the first value
// that has it (CP874).
using Unheld = std::map<unsigned char, std::string>;

// One .sql file, written statement by statement as it is made: SET NAMES first, CR LF after
// each. The text goes through a buffer of bounded size (a month of a large office makes files of
// tens of megabytes) into a file beside the target (fs::temp_beside); finish() flushes it, and
// put_in_place() renames it over the target. Until then the target is untouched, and a file
// that is not put in place is removed.
class Sql {
  public:
    Sql(Charset cs, stdfs::path path, Unheld& unheld)
        : cs_(cs), unheld_(unheld), path_(std::move(path)), temp_(fs::temp_beside(path_)) {
        out_.reserve(kBuffer + kBuffer / 4);
        file_ = fs::current().create(temp_);
        out_ += set_names(cs);
        out_ += kEnd;
    }
    ~Sql() {
        if (placed_) return;
        try {
            if (file_) file_->close();
        } catch (...) {
        }
        try {
            fs::current().remove(temp_);
        } catch (...) {
        }
    }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    Sql& raw(std::string_view s) {
        out_ += s;
        return *this;
    }
    // CP874 text as a literal in the file's encoding.
    Sql& text(std::string_view cp874, char quote) {
        for (char c : cp874)
            if (!holds(cs_, static_cast<unsigned char>(c)))
                unheld_.emplace(static_cast<unsigned char>(c), std::string(cp874));
        append_text(out_, cp874, cs_, quote);
        return *this;
    }
    Sql& amount(money::Satang v) {
        append_amount(out_, v);
        return *this;
    }
    // Room for `n` bytes at the end of the text, to be written at the pointer returned and
    // ended by written(); for a statement's run of amounts, made without a call per piece.
    char* room(std::size_t n) {
        const std::size_t at = out_.size();
        out_.resize(at + n);
        return out_.data() + at;
    }
    void written(const char* end) { out_.resize(static_cast<std::size_t>(end - out_.data())); }
    // Ends a create statement with the character-set clause.
    void create_end() {
        out_ += ')';
        out_ += table_clause(cs_);
        out_ += kEnd;
        statement_written();
    }
    void end() {
        out_ += ';';
        out_ += kEnd;
        statement_written();
    }
    // Everything on the disk.
    void finish() {
        drain();
        file_->sync();
        file_->close();
        file_.reset();
    }
    void put_in_place() {
        fs::current().rename(temp_, path_);
        placed_ = true;
    }
    const stdfs::path& path() const { return path_; }

  private:
    static constexpr std::size_t kBuffer = std::size_t{1} << 20;

    void statement_written() {
        if (out_.size() >= kBuffer) drain();
    }
    void drain() {
        file_->append(out_);
        out_.clear();  // the buffer's capacity stays
    }

    Charset cs_;
    Unheld& unheld_;
    stdfs::path path_, temp_;
    std::unique_ptr<fs::WritableFile> file_;
    std::string out_;
    bool placed_ = false;
};

// The notice of the texts that went out with characters the tables cannot hold: each character
// (or undefined byte) with its code and the first value that has it.
std::string unheld_notice(const Unheld& unheld, Charset cs) {
    std::string out = "ชุดอักขระ " + std::string(server_charset(cs)) +
                      " ของตารางบนเว็บเก็บอักขระต่อไปนี้ไม่ได้ ข้อความที่มีอักขระเหล่านี้จะแสดงผิดบนเว็บ:";
    for (const auto& [byte, value] : unheld) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(byte));
        const std::string ch = cp874::to_utf8(std::string(1, static_cast<char>(byte)));
        out += "\n  ";
        out += ch == "\uFFFD" ? "รหัส " + std::string(code) + " (ไม่ใช่อักขระในรหัสหน้า 874)"
                              : "\"" + ch + "\" (รหัส " + code + ")";
        out += " ใน \"" + cp874::to_utf8(value) + "\"";
    }
    return out;
}

// IF NOT EXISTS leaves a table that is already there, and its rows, as they are. The last branch
// takes every name not listed above it, so a new base table needs a branch of its own.
void create_base_table(Sql& sql, std::string_view name) {
    sql.raw("CREATE TABLE IF NOT EXISTS ").raw(name).raw(" (");
    if (name == "amphur") {
        sql.raw(
            "amp char(1) NOT NULL default '0', ampname char(10) NOT NULL default '0', "
            "PRIMARY KEY (amp)");
    } else if (name == "moncfg") {
        sql.raw(
            "monname char(4) NOT NULL default '0', status char(1) default 'A', "
            "pstatus char(1) default 'A', bstatus char(1) default 'A', PRIMARY KEY (monname)");
    } else if (name == "school") {
        sql.raw(
            "scode char(3) NOT NULL default '0', sname char(50) NOT NULL default '0', "
            "amp char(1) NOT NULL default '0', booknum char(15) default NULL, "
            "PRIMARY KEY (scode)");
    } else if (name == "titles") {
        sql.raw(
            "title char(3) NOT NULL default '0', tname char(20) NOT NULL default '0', "
            "PRIMARY KEY (title)");
    } else {  // bpuser
        sql.raw(
            "pcode char(13) NOT NULL default '0', scode char(3) NOT NULL default '0', "
            "title char(3) NOT NULL default '0', fname char(20) NOT NULL default '0', "
            "lname char(20) NOT NULL default '0', password char(8) NOT NULL default '0', "
            "personid char(13) NOT NULL default '0', tmp char(1) default '0', "
            "emon char(5) default '0', eoff char(5) default '0', permiss char(1) default '0', "
            "PRIMARY KEY (pcode)");
    }
    sql.create_end();
}

// The position reports of one part: `base` rows before it, held below `limit`.
struct Counter {
    const ProgressFn& fn;
    std::size_t base, limit, total;
    // Without a progress function nothing is reported. The cap holds the reported position at the
    // limit even when a part writes more rows than its share.
    void operator()(std::size_t position) const {
        if (fn) fn(std::min(base + position, limit), total);
    }
};

}  // namespace

stdfs::path desc_file(const std::string& yymm) {
    return paths::child(store::month_folder(yymm, store::MonthPart::NET), "Desc" + yymm + ".sql");
}
stdfs::path user_file(const std::string& yymm) {
    return paths::child(store::month_folder(yymm, store::MonthPart::NET), "User" + yymm + ".sql");
}
stdfs::path sala_file(const std::string& yymm) {
    return paths::child(store::month_folder(yymm, store::MonthPart::NET), "Sala" + yymm + ".sql");
}

namespace {

// The outstanding amounts of the deduction items of `cat`.
std::vector<Outstanding> outstanding_of(const Catalogue& cat) {
    std::vector<Outstanding> out;
    for (const std::string& code : cat.deduction_items) {
        if (!store::table_exists(code)) continue;
        Table t = store::open_table(code, OpenMode::Shared);
        const std::size_t pcode = t.field("pcode"), money = t.field("money"),
                          full = t.field("mon_full");
        for (RowId r : t.rows()) {
            const money::Satang taken = t.money(r, money), due = t.money(r, full);
            if (taken < due) out.push_back({t.raw(r, pcode), code, due - taken});
        }
    }
    return out;
}

}  // namespace

std::vector<Outstanding> outstanding_list(const std::string& yymm) {
    return outstanding_of(read_catalogue(store::catalogue_backup_file(yymm)));
}

namespace {

// What the month's files are written from: the month's backups read once, and the shares of the
// progress display (item names, titles, persons, ledger rows, outstanding amounts).
struct MonthSource {
    // The request and the progress function are held by reference and must outlive this object.
    const Request& request;
    const ProgressFn& progress;
    Catalogue cat;
    std::vector<TitleRow> titles;
    std::vector<Outstanding> owed;
    Table bala;
    std::vector<RowId> rows;
    FieldReader pcode;
    // The shares of the progress total, in order: a1 items, a2 always 0, a3 titles, a4 persons, a5
    // ledger rows, a6 outstanding amounts. Each part starts counting at the sum of the shares
    // before it.
    std::size_t a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, total = 0;

    Counter counter(std::size_t base, std::size_t limit) const {
        return Counter{progress, base, limit, total};
    }
};

// Refused when the balances add up to nothing or one of them is negative; the persons with a
// negative balance go into `negatives`, so that the refusal can name them.
Refusal check_balances(const MonthSource& m, std::vector<NegativeBalance>& negatives) {
    const FieldReader balance = m.bala.reader(m.bala.field("balance"));
    const bool named = m.bala.has_field("name");
    money::Satang sum = 0;
    for (RowId r : m.rows) {
        const money::Satang b = balance.money(r);
        sum += b;
        if (b < 0)
            negatives.push_back({text::trim(m.bala.text(r, "pcode")),
                                 named ? text::trim(m.bala.text(r, "name")) : std::string(), b});
    }
    if (sum == 0) return Refusal::ZeroSum;
    if (!negatives.empty()) return Refusal::Negative;
    return Refusal::None;
}

// Desc<yymm>.sql: the base tables, the month's item names, the titles.
void write_desc(Sql& desc, const MonthSource& m) {
    const std::string bdesc_name = "bdesc" + m.request.yymm;
    for (std::string_view name : {"amphur", "moncfg", "school", "titles", "bpuser"})
        create_base_table(desc, name);
    if (m.request.parts.item_names) {
        // The month's table is dropped and made again, so loading the file a second time replaces
        // the item names instead of colliding with the primary key.
        desc.raw("DROP TABLE IF EXISTS ").raw(bdesc_name).end();
        desc.raw("CREATE TABLE ")
            .raw(bdesc_name)
            .raw(" (dcode char(7) NOT NULL, ddesc char(40) default NULL, PRIMARY KEY (dcode)");
        desc.create_end();
        const Counter count = m.counter(0, m.total);
        std::size_t position = 0;
        auto insert = [&](std::string_view code, std::string_view text) {
            desc.raw("INSERT INTO ")
                .raw(bdesc_name)
                .raw(" (dcode,ddesc) VALUES (")
                .text(code, '"')
                .raw(",")
                .text(text, '"')
                .raw(")")
                .end();
            count(++position);
        };
        insert("zab", m.cat.month_end);
        for (const Column& c : m.cat.columns) insert(c.name, c.text);
    }
    if (m.request.parts.titles) {
        const Counter count = m.counter(m.a1 + m.a2, m.total);
        std::size_t position = 0;
        for (const TitleRow& t : m.titles) {
            // An UPDATE changes titles the web table already has; a code it lacks is not added.
            desc.raw("UPDATE titles SET tname=")
                .text(cut(t.text, kTitleTextWidth), '\'')
                .raw(" WHERE title=")
                .text(cut(t.code, kCodeWidth), '\'')
                .end();
            count(++position);
        }
    }
}

// User<yymm>.sql: every person's school, title and name.
void write_users(Sql& user, const MonthSource& m) {
    const Table& bala = m.bala;
    create_base_table(user, "bpuser");
    const FieldReader title = bala.reader(bala.field("title"));
    const FieldReader fname = bala.reader(bala.field("fname"));
    const FieldReader lname = bala.reader(bala.field("lname"));
    // What every statement begins with, the school the same for all.
    std::string head = "UPDATE bpuser SET scode=";
    append_text(head, cut(m.request.xscode, kCodeWidth), m.request.charset, '\'');
    head += ", title=";
    const Counter count = m.counter(m.a1 + m.a2 + m.a3, m.total);
    std::size_t position = 0;
    for (RowId r : m.rows) {
        user.raw(head)
            .text(cut(strip(title.text(r)), kCodeWidth), '\'')
            .raw(", fname=")
            .text(cut(strip(fname.text(r)), kNameWidth), '\'')
            .raw(", lname=")
            .text(cut(strip(lname.text(r)), kNameWidth), '\'')
            .raw(", permiss='0', tmp='B' WHERE pcode=")
            .text(bala.raw(r, m.pcode.field()), '\'')
            .end();
        count(++position);
    }
}

// The ledger's field of every column of the month's list; ErrorKind::Layout when one is missing.
std::vector<FieldReader> ledger_columns(const MonthSource& m, const stdfs::path& bala_path) {
    std::vector<FieldReader> amounts;
    for (const Column& c : m.cat.columns) {
        std::optional<std::size_t> f = m.bala.find_field(c.name);
        if (!f)
            throw Error(
                ErrorKind::Layout,
                "แฟ้ม " + bala_path.filename().string() + " ไม่มีช่อง " + c.name + " โปรดคำนวณใหม่",
                bala_path);
        amounts.push_back(m.bala.reader(*f));
    }
    return amounts;
}

// Sala<yymm>.sql: the month's ledger, one amount column per priced item (`amounts`, from
// ledger_columns()).
void write_ledger(Sql& sala, const MonthSource& m, const std::vector<FieldReader>& amounts) {
    const Table& bala = m.bala;
    const std::string sala_name = "bsala" + m.request.yymm;
    sala.raw("DROP TABLE IF EXISTS ").raw(sala_name).end();
    sala.raw("CREATE TABLE ").raw(sala_name).raw(" (pcode char(13), scode char(3)");
    for (const Column& c : m.cat.columns)
        sala.raw(", ").raw(c.name).raw(" double NOT NULL default '0'");
    sala.create_end();
    // The pieces every statement shares: its head, and the school after the person's code.
    const std::string head = "INSERT INTO " + sala_name + " VALUES (";
    std::string school = ",";
    append_text(school, cut(m.request.xscode, kCodeWidth), m.request.charset, '\'');
    const Counter count = m.counter(m.a1 + m.a2 + m.a3 + m.a4, m.total - 1);
    std::size_t position = 0;
    for (RowId r : m.rows) {
        sala.raw(head).text(bala.raw(r, m.pcode.field()), '\'').raw(school);
        char* p = sala.room(amounts.size() * (kAmountText + 1) + 1);
        for (const FieldReader& a : amounts) {
            *p++ = ',';
            p = put_amount(p, a.money(r));
        }
        *p++ = ')';
        sala.written(p);
        sala.end();
        count(++position);
    }
}

// The month's status and the outstanding amounts, which close the last file.
void write_status(Sql& last, const MonthSource& m) {
    const std::string& yymm = m.request.yymm;
    const std::string bbal_name = "bbal" + yymm;
    last.raw("UPDATE moncfg SET bstatus=")
        .text("D", '"')
        .raw(" WHERE monname=")
        .text(yymm, '"')
        .end();
    // The status update above is written in either case; the request decides about the outstanding
    // table alone.
    if (!m.request.outstanding) return;
    last.raw("DROP TABLE IF EXISTS ").raw(bbal_name).end();
    // The drop is already written, so a month with nothing outstanding removes the table of an
    // earlier publication and makes no empty one.
    if (m.owed.empty()) return;
    last.raw("CREATE TABLE ")
        .raw(bbal_name)
        .raw(
            " (pcode char(13) default NULL, fitem char(4) default NULL, "
            "money double NOT NULL default 0");
    last.create_end();
    const Counter count = m.counter(m.a1 + m.a2 + m.a3 + m.a4 + m.a5, m.total - 1);
    std::size_t position = 0;
    for (const Outstanding& o : m.owed) {
        last.raw("INSERT INTO ")
            .raw(bbal_name)
            .raw(" (pcode,fitem,money) VALUES (")
            .text(o.pcode, '"')
            .raw(",")
            .text(o.item, '"')
            .raw(",")
            .amount(o.amount)
            .raw(")")
            .end();
        count(++position);
    }
}

}  // namespace

Result publish_month(const Request& request, const ProgressFn& progress) {
    const std::string& yymm = request.yymm;
    if (!store::is_month(yymm)) throw Error(ErrorKind::Invalid, "เดือน " + yymm + " ไม่ถูกต้อง");
    const Charset cs = request.charset;
    Result result;

    const stdfs::path bala_path = store::ledger_backup_file(yymm);
    const stdfs::path besc_path = store::catalogue_backup_file(yymm);
    std::error_code ec;
    if (!stdfs::is_regular_file(bala_path, ec) || !stdfs::is_regular_file(besc_path, ec)) {
        result.refusal = Refusal::NoBackups;
        return result;
    }
    store::ensure_month_folder(yymm, {store::MonthPart::NET});

    // The catalogue backup is read once, for the columns and the outstanding amounts.
    MonthSource m{request, progress, read_catalogue(besc_path), read_titles(), {}, {}};
    if (request.outstanding) m.owed = outstanding_of(m.cat);
    m.bala = Table::open(bala_path, OpenMode::Shared);
    m.rows = m.bala.rows();
    m.a1 = m.cat.priced_items, m.a2 = 0, m.a3 = m.titles.size(), m.a4 = m.rows.size(), m.a5 = m.a4,
    m.a6 = m.owed.size();
    m.total = m.a1 + m.a2 + m.a3 + m.a4 + m.a5 + m.a6;

    result.refusal = check_balances(m, result.negatives);
    if (result.refusal != Refusal::None) return result;
    m.pcode = m.bala.reader(m.bala.field("pcode"));

    std::vector<FieldReader> amounts;
    if (request.parts.ledger) amounts = ledger_columns(m, bala_path);
    Unheld unheld;

    // Every file is written beside its place first, and flushed; then all are put in place in
    // one durable scope.
    store::FileScope scope;
    std::vector<std::unique_ptr<Sql>> files;
    auto open = [&](const stdfs::path& path) -> Sql& {
        scope.keep(path);
        files.push_back(std::make_unique<Sql>(cs, path, unheld));
        return *files.back();
    };
    write_desc(open(desc_file(yymm)), m);
    if (request.parts.persons) write_users(open(user_file(yymm)), m);
    if (request.parts.ledger) write_ledger(open(sala_file(yymm)), m, amounts);
    write_status(*files.back(), m);
    m.bala.close();
    for (auto& sql : files) sql->finish();
    for (auto& sql : files) {
        sql->put_in_place();
        result.files.push_back(sql->path());
    }
    fs::current().sync_dir(desc_file(yymm).parent_path());
    scope.commit();
    if (!unheld.empty()) result.notice = unheld_notice(unheld, cs);
    return result;
}

void choose_charset(table::Table& net_cfg, std::string_view code) {
    const std::vector<table::RowId> rows = net_cfg.rows();
    const table::RowId row = rows.empty() ? net_cfg.append_blank() : rows.front();
    net_cfg.set_text(row, net_cfg.field(store::fields::net_cfg::cset), code);
}

void save_charset(table::Table& net_cfg) {
    if (net_cfg.has_pending()) net_cfg.save();
}

}  // namespace kelvara::publish
