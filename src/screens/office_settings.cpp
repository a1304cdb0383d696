#include "screens/office_settings.h"

#include "admin/office.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "store/fields.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fo = store::fields::organize;

using table::Table;

const std::vector<OfficeSettings::Box>& OfficeSettings::boxes() {
    static const std::vector<Box> list = {
        {"รหัสหน่วยงาน", fo::org_id},
        {"ชื่อองค์กร", fo::name},
        {"ชื่อย่อ", fo::nickname},
        {"รหัสเขตท้องที่", fo::areacode},
        {"จังหวัด", fo::chaname},
        {"ที่อยู่", fo::address},
        {"ที่อยู่", fo::address2},
        {"โทรศัพท์", fo::phone},
        {"โทรสาร", fo::fax},
        {"ที่หนังสือส่ง(สพท)", fo::org_no},
        {"เลขประจำตัวผู้เสียภาษี", fo::tax_no},
        {"ชื่อกลุ่มงาน", fo::budname},
    };
    return list;
}

std::size_t OfficeSettings::box_of(std::string_view field) {
    for (std::size_t i = 0; i < boxes().size(); ++i)
        if (field == boxes()[i].field) return i;
    return boxes().size();
}

OfficeSettings::OfficeSettings(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

OfficeSettings::~OfficeSettings() { close(); }

void OfficeSettings::open() {
    if (is_open()) return;
    session_.ena(true);
    locked_ = true;
    try {
        Table::close_all();
        organize_ = store::open_table("organize", table::OpenMode::Exclusive);
        admin::prepare_organize(organize_);
        row_ = organize_.rows().front();
    } catch (...) {
        organize_.close();
        locked_ = false;
        session_.ena(false);
        throw;
    }
}

bool OfficeSettings::box_enabled(std::size_t box) const {
    return is_open() && box < boxes().size() && organize_.has_field(boxes()[box].field);
}

std::string OfficeSettings::box_disabled_reason(std::size_t box) const {
    if (!is_open() || box >= boxes().size() || box_enabled(box)) return {};
    return std::string("แฟ้มข้อมูลสำนักงาน (organize) ไม่มีช่อง ") + std::string(boxes()[box].field);
}

int OfficeSettings::width(std::size_t box) const {
    if (!box_enabled(box)) return 0;
    return organize_.layout()[organize_.field(boxes()[box].field)].width;
}

std::string OfficeSettings::value(std::size_t box) const {
    if (!box_enabled(box)) return {};
    return cp874::to_utf8(text::trim(organize_.text(row_, boxes()[box].field)));
}

bool OfficeSettings::set_value(std::size_t box, const std::string& utf8) {
    if (!box_enabled(box)) return false;
    std::string v;
    try {
        v = cp874::from_utf8(utf8);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }
    if (static_cast<int>(v.size()) > width(box)) {
        dialogs_.notice(std::string(boxes()[box].caption) + " ยาวได้ไม่เกิน " +
                        std::to_string(width(box)) + " ตัวอักษร");
        return false;
    }
    if (digits_only(box) && v.find_first_not_of("0123456789 ") != std::string::npos) {
        dialogs_.notice(std::string(boxes()[box].caption) + " ต้องเป็นตัวเลขเท่านั้น");
        return false;
    }
    admin::set_office_field(organize_, row_, boxes()[box].field, v);
    return true;
}

bool OfficeSettings::digits_only(std::size_t box) {
    if (box >= boxes().size()) return false;
    const std::string_view field = boxes()[box].field;
    return field == fo::org_id || field == fo::areacode || field == fo::tax_no;
}

std::optional<std::size_t> OfficeSettings::refusal_before_save() {
    const std::size_t name = box_of(store::fields::organize::name);
    if (box_enabled(name) &&
        text::trim(organize_.text(row_, store::fields::organize::name)).empty()) {
        dialogs_.notice("กรุณาพิมพ์ชื่อองค์กร ชื่อนี้เป็นหัวของรายงานทุกฉบับ ว่างไว้ไม่ได้");
        return name;
    }
    return std::nullopt;
}

void OfficeSettings::save() {
    if (!is_open()) return;
    if (refusal_before_save()) return;
    // A refusal throws with nothing written: the screen stays open with the changes typed.
    admin::save_office_settings(organize_, store::GetSysDir());
    close();
}

void OfficeSettings::close() {
    if (!locked_) return;
    if (is_open()) organize_.revert();
    organize_.close();
    Table::close_all();
    locked_ = false;
    session_.ena(false);
}

}  // namespace kelvara::screens
