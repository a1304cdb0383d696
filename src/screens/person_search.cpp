#include "screens/person_search.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"

namespace kelvara::screens {

using ledger::PersonField;

std::optional<std::string> typed_text(Dialogs& dialogs, const std::string& utf8, int width,
                                      const std::string& caption) {
    std::string out;
    try {
        out = cp874::from_utf8(utf8);
    } catch (const Error& e) {
        dialogs.notice(e.message());
        return std::nullopt;
    }
    if (out.size() > static_cast<std::size_t>(width)) {
        dialogs.notice(caption + "ยาวได้ไม่เกิน " + std::to_string(width) + " ตัวอักษร (ที่พิมพ์มี " +
                       std::to_string(out.size()) + " ตัวอักษร)");
        return std::nullopt;
    }
    return out;
}

SearchBoxes::SearchBoxes(int code_width, int given_width, int surname_width)
    : widths_{code_width, given_width, surname_width} {}

const char* SearchBoxes::field_caption(Field field) {
    switch (field) {
        case Field::Code:
            return "รหัสบุคคล";
        case Field::GivenName:
            return "ชื่อตัว";
        case Field::Surname:
            return "นามสกุล";
    }
    return "";
}

std::string SearchBoxes::caption() const {
    return std::string("ค้นตาม  ") + field_caption(field_) + "  =  " + cp874::to_utf8(search_);
}

void SearchBoxes::enter(Field) {}

bool SearchBoxes::type(Dialogs& dialogs, Field field, const std::string& utf8) {
    std::optional<std::string> bytes =
        typed_text(dialogs, utf8, width(field), std::string("ช่องค้นหา") + field_caption(field));
    if (!bytes) return false;
    for (Field other : {Field::Code, Field::GivenName, Field::Surname}) {
        if (other == field) continue;
        shown_[index(other)].clear();
        bytes_[index(other)].clear();
    }
    active_ = field;
    shown_[index(field)] = utf8;
    bytes_[index(field)] = *bytes;
    return true;
}

void SearchBoxes::leave(Field field) {
    if (field != active_) return;
    field_ = field;
    search_ = text::trim(bytes_[index(field)]);
}

bool SearchBoxes::fill(Dialogs& dialogs, Field field, const std::string& utf8) {
    enter(field);
    if (!type(dialogs, field, utf8)) return false;
    leave(field);
    return true;
}

bool SearchBoxes::search_enabled() const { return text::trim(bytes_[index(active_)]).size() > 1; }

std::string field_key(PersonField field) { return ledger::person_field_name(field); }

std::optional<PersonField> field_of_key(const std::string& key) {
    for (PersonField f : {PersonField::Code, PersonField::GivenName, PersonField::Surname})
        if (key == ledger::person_field_name(f)) return f;
    return std::nullopt;
}

}  // namespace kelvara::screens
