#include "admin/office.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::admin {

using table::Field;
using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

void prepare_organize(Table& organize) {
    table::Layout layout = organize.layout();
    bool widen = false;
    if (std::optional<std::size_t> f = organize.find_field("budname")) {
        table::Field& field = layout[*f];
        if (field.type != 'C')
            throw Error(ErrorKind::Layout, "ช่อง budname ของแฟ้มสำนักงาน (organize) ไม่ใช่ตัวอักษร",
                        organize.path());
        if (field.width < kBudnameWidth) field.width = kBudnameWidth, widen = true;
    } else {
        layout.push_back(Field::C("budname", kBudnameWidth));
        widen = true;
    }
    if (widen) organize.restructure(layout);

    std::vector<RowId> rows = organize.rows();
    if (rows.empty()) {
        organize.append_blank();
        rows = organize.rows();
    }
    const RowId r = rows.front();
    const std::string budname = text::trim(organize.text(r, "budname"));
    if (budname.empty() || budname.rfind(cp874::tis("คลัง"), 0) == 0)
        organize.set_text(r, "budname", cp874::tis(kDefaultBudname));
    if (organize.has_pending()) organize.save();
}

std::string first_word(std::string_view name) {
    std::string n(name);
    n.erase(0, n.find_first_not_of(' '));
    std::size_t blank = n.find(' ');
    if (blank == std::string::npos) return n + " ";
    return n.substr(0, blank + 1);
}

std::string area_number(std::string_view name) {
    std::string n = text::trim(name);
    if (!n.empty() && n.back() >= '1' && n.back() <= '9') return std::string(1, n.back());
    return " ";
}

OfficeRowResult write_office_row(std::string_view name, const stdfs::path& system_folder) {
    if (system_folder.empty()) throw Error(ErrorKind::Io, "ระบบปฏิบัติการไม่แจ้งโฟลเดอร์ระบบ");
    OfficeRowResult result;
    const std::string word = first_word(name);
    const std::string area = area_number(name);

    store::FileScope scope;
    result.setsala = paths::child(system_folder, "setsala.dbf");
    scope.keep_table(result.setsala);
    Table setsala;
    std::error_code ec;
    if (stdfs::is_regular_file(result.setsala, ec))
        setsala = Table::open(result.setsala, table::OpenMode::Exclusive);
    else
        setsala = Table::create(result.setsala, store::setsala_layout());
    std::vector<RowId> rows = setsala.rows();
    const RowId s = rows.empty() ? setsala.append_blank() : rows.front();
    setsala.set_text(s, "scode", "001");
    setsala.set_text(s, "sname", text::trim(name));

    Table ketcode;
    std::optional<RowId> own;
    if (store::table_exists("ketcode")) {
        scope.keep_table(store::table_file("ketcode"));
        ketcode = store::open_table("ketcode", table::OpenMode::Exclusive);
        const std::size_t ketname = ketcode.field("ketname"), ket = ketcode.field("ket");
        // ketname is compared as stored, padded with blanks: the word's own blank must follow
        // the whole word in the field, so a longer name that begins with the word is no match.
        own = ketcode.locate([&](const Table& t, RowId r) {
            return t.raw(r, ketname).rfind(word, 0) == 0 &&
                   text::trim(t.raw(r, ket)) == text::trim(area);
        });
    }
    if (own) {
        result.found = true;
        const std::string amp = text::trim(ketcode.text(*own, "amp"));
        setsala.set_text(s, "cha", ketcode.text(*own, "cha"));
        setsala.set_text(s, "amp", amp);
        setsala.set_text(s, "area_id", ketcode.text(*own, "area_id"));
        setsala.set_text(s, "tam", amp + "01");
    }
    setsala.save();
    if (own && ketcode.rows().size() > 1) {
        for (RowId r : ketcode.rows())
            if (r != *own) ketcode.delete_row(r), ++result.removed;
        ketcode.pack();
    }
    setsala.close();
    ketcode.close();
    scope.commit();
    return result;
}

OfficeRowResult save_office_settings(Table& organize, const stdfs::path& system_folder) {
    const std::string name = organize.text(organize.rows().front(), "name");
    store::FileScope scope;
    scope.name("บันทึกข้อมูลสำนักงาน");
    OfficeRowResult result;
    try {
        if (system_folder.empty()) throw Error(ErrorKind::Io, "ระบบปฏิบัติการไม่แจ้งโฟลเดอร์ระบบ");
        const stdfs::path file = paths::child(system_folder, "setsala.dbf");
        // The journal names its files relative to the data folder: a system folder outside it
        // (Windows on another drive than the one the data folder stands for) cannot be kept.
        if (!paths::root_relative(file))
            throw Error(ErrorKind::Io,
                        "โฟลเดอร์ระบบอยู่นอกที่เก็บข้อมูล " + paths::utf8_of(paths::root()) +
                            " จึงบันทึกแฟ้มนี้พร้อมกับข้อมูลสำนักงานไม่ได้",
                        file);
        result = write_office_row(name, system_folder);
    } catch (const Error& e) {
        if (system_folder.empty() || e.file().empty() || e.file().parent_path() == system_folder)
            throw Error(e.kind(), system_folder_refused(system_folder, e.message()), e.file());
        throw Error(e.kind(),
                    "บันทึกข้อมูลสำนักงานไม่ได้ เพราะปรับแฟ้มเขต (ketcode) ไม่ได้ (" + e.message() +
                        ") ยังไม่มีแฟ้มใดถูกเปลี่ยน ข้อมูลที่แก้ไขยังอยู่ในหน้าจอ",
                    e.file());
    }
    organize.save();
    scope.commit();
    return result;
}

std::string system_folder_refused(const stdfs::path& folder, const std::string& reason) {
    return "บันทึกข้อมูลสำนักงานไม่ได้ เพราะเขียนแฟ้ม setsala.dbf ลงในโฟลเดอร์ระบบ " +
           paths::utf8_of(folder) + " ไม่ได้ (" + reason +
           ") ยังไม่มีแฟ้มใดถูกเปลี่ยน ข้อมูลที่แก้ไขยังอยู่ในหน้าจอ "
           "กรุณาเปิดโปรแกรมด้วยสิทธิ์ผู้ดูแลระบบ (Run as administrator) แล้วบันทึกอีกครั้ง";
}

void set_office_field(table::Table& organize, table::RowId row, std::string_view field,
                      std::string_view cp874) {
    organize.set_text(row, field, cp874);
}

void save_office(table::Table& organize) { organize.save(); }

}  // namespace kelvara::admin
