// The office settings screen boffice ("กำหนดสำนักงาน"): the office's own record in organize (name,
// codes, address, work group). organize is held exclusively while the screen is open and its
// changes wait in the table's buffer until "บันทึก"; "ปิด" discards them. Opening widens budname to 50
// characters and gives a blank work group, or one beginning with "คลัง", the default name at once.
//
// "บันทึก" writes setsala.dbf into the system folder (GetSysDir), cuts ketcode down to the
// office's row and writes the record, all in one durable scope, and closes the screen. When the
// system folder refuses the file nothing is written: the Error names the folder, and the screen
// stays open with its changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class OfficeSettings {
  public:
    static constexpr const char* kCaption = "กำหนดค่าเริ่มต้นสำนักงาน";
    // The second address line has no caption of its own; its box is named by the first line's
    // caption and this.
    static constexpr const char* kSecondLine = " บรรทัดที่ 2";

    struct Box {
        const char* caption;     // UTF-8
        std::string_view field;  // organize field
    };
    // The boxes in screen order: "รหัสหน่วยงาน" org_id ... "ชื่อกลุ่มงาน" budname.
    static const std::vector<Box>& boxes();
    // The box of a field, or boxes().size().
    static std::size_t box_of(std::string_view field);

    OfficeSettings(Dialogs& dialogs, Session& session);
    ~OfficeSettings();
    OfficeSettings(const OfficeSettings&) = delete;
    OfficeSettings& operator=(const OfficeSettings&) = delete;

    // Takes the menu lock, closes every table, opens organize exclusively and prepares budname.
    // A table that cannot be opened throws kelvara::Error with the lock released.
    void open();
    bool is_open() const { return organize_.valid(); }

    // A box is usable when organize has its field.
    bool box_enabled(std::size_t box) const;
    // Why a box is disabled (empty when it is not).
    std::string box_disabled_reason(std::size_t box) const;
    // The field's width in CP874 characters (0 without the field).
    int width(std::size_t box) const;
    // The value shown, UTF-8, blanks trimmed; pending changes included.
    std::string value(std::size_t box) const;
    // Sets the value (pending). Text longer than the field or that CP874 cannot hold, and
    // anything but digits in a code box (digits_only()), is refused with a notice and nothing
    // changed.
    bool set_value(std::size_t box, const std::string& utf8);
    // The boxes that hold digits only: the office code, the area code, the tax number.
    static bool digits_only(std::size_t box);
    // What "บันทึก" refuses, told through the dialogs: a blank office name (it heads every
    // report). The box to go back to, or std::nullopt when nothing is refused.
    std::optional<std::size_t> refusal_before_save();

    // "บันทึก": refuses as refusal_before_save() says (the screen stays open, nothing written);
    // else writes everything and closes the screen. A failure to write any of it (the system
    // folder refusing setsala.dbf too) throws kelvara::Error with nothing written, the screen
    // still open and the changes pending.
    void save();
    // "ปิด": discards the changes and closes.
    void close();

  private:
    Dialogs& dialogs_;
    Session& session_;
    table::Table organize_;
    table::RowId row_ = 0;
    bool locked_ = false;
};

}  // namespace kelvara::screens
