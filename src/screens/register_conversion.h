// The register conversion screen bconvert ("แปลงข้อมูลที่โหลดจากเว็บบำนาญ"): the user picks the payment
// register downloaded from the pension website (a text file or a workbook), receives it into the
// working table TmpExcel, checks it into TmpFox (one row per person, names split), sees the persons
// whose amounts do not add up, then shows every person and imports the register into the month or
// exports it as workbooks.
//
// Five numbered steps, each enabling the next: a file is chosen (Receive enabled); Receive reads it
// and runs Check (Browse and Receive disabled for good, Check enabled); Check may be pressed once
// more, rebuilding TmpFox; Show all enables Import and Export; Import disables Receive, Check, Show
// all and Import, leaving Export and Close. One file is received per opening.
//
// The controls are plain state for the caller to bind: getters for what is shown and enabled,
// actions that refuse (return false, nothing done) while their control is disabled. A file that
// cannot be read, is no register or has another layout is explained through Dialogs::notice, and
// the screen stays as it was before Receive (the file still chosen, nothing received). All texts
// are UTF-8; the tables hold CP874.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "register/payment_kind.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class RegisterConversion {
  public:
    static constexpr const char* kCaption = "แปลงข้อมูลที่โหลดจากเว็บบำนาญ";
    static constexpr const char* kFormatCaption = "รูปแบบของไฟล์นำเข้า";
    static constexpr const char* kKindCaption = "ประเภท";
    static constexpr const char* kFileCaption = "ที่เก็บข้อมูลไฟล์นำเข้า";
    static constexpr const char* kBrowseCaption = "...";
    static constexpr const char* kReceiveCaption = "รับข้อมูล";
    static constexpr const char* kCheckCaption = "ตรวจสอบรหัส";
    static constexpr const char* kShowAllCaption = "ดูข้อมูลทั้งหมด";
    static constexpr const char* kImportCaption = "นำเข้าสู่ระบบ";
    static constexpr const char* kExportCaption = "ส่งออกไฟล์ Excel";
    static constexpr const char* kReplaceCaption = "ลบข้อมูลเดิมก่อนนำเข้า";
    static constexpr const char* kCloseCaption = "ปิด";
    // Why a step is disabled (each is enabled by the one before it), and the busy texts.
    static constexpr const char* kBrowseWhyNot = "รับข้อมูลแล้ว: ปิดหน้าจอแล้วเปิดใหม่เพื่อเลือกไฟล์อื่น";
    static constexpr const char* kReceiveNeedsFile = "เลือกไฟล์นำเข้าด้วยปุ่ม ... ก่อน (ขั้นที่ 2)";
    static constexpr const char* kReceived = "รับข้อมูลแล้ว";
    static constexpr const char* kCheckWhyNot = "กด รับข้อมูล ก่อน (ขั้นที่ 2)";
    static constexpr const char* kShowAllWhyNot = "กด ตรวจสอบรหัส ก่อน (ขั้นที่ 3)";
    static constexpr const char* kImportWhyNot = "กด ดูข้อมูลทั้งหมด ก่อน (ขั้นที่ 4)";
    static constexpr const char* kImportBusy = "กำลังนำข้อมูลเข้าสู่ระบบ...";
    static constexpr const char* kExportBusy = "กำลังส่งออกไฟล์...";
    // What the import preview names.
    static constexpr const char* kPreviewWhat = "ทะเบียนจ่ายตรง";
    // The person grid's column captions.
    static constexpr const char* kPcodeColumn = "เลขประจำตัวประชาชน";
    static constexpr const char* kNameColumn = "ชื่อ - นามสกุล";
    static constexpr const char* kBankColumn = "เลขบัญชีธนาคาร";

    struct Choice {
        std::string text;   // shown
        std::string value;  // stored
    };
    struct PersonRow {
        std::string pcode, name, bankid;
    };
    // The form of the register file (the format option).
    enum class Format { Text, Workbook };
    // The extension of the files of a format: "txt", "xls".
    static const char* extension(Format format);

    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    RegisterConversion(Dialogs& dialogs, Session& session);
    ~RegisterConversion();  // closes the screen (deleting the working tables) when still open
    RegisterConversion(const RegisterConversion&) = delete;
    RegisterConversion& operator=(const RegisterConversion&) = delete;

    // Takes the menu lock, closes every table, sets the screen state (format "xls", kind "1", no
    // file, replace ticked) with an empty grid and count label.
    void open();
    bool is_open() const { return open_; }

    // --- Format, kind, file, replace ---
    // "ไฟล์เท็กซ์ (txt)" / "txt", "ไฟล์เอ็กเซล (xls)" / "xls": the formats in the order of Format.
    static const std::vector<Choice>& format_list();
    Format format() const { return format_; }
    std::string azfiletype() const { return extension(format_); }
    std::size_t format_index() const { return static_cast<std::size_t>(format_); }
    bool choose_format(std::size_t index);
    bool choose_format(Format format) { return choose_format(static_cast<std::size_t>(format)); }
    // TmpType: "บำนาญ" / "1", "บำเหน็จ" / "2": the kinds in the order of PaymentKind.
    static const std::vector<Choice>& kind_list();
    registers::PaymentKind kind() const { return kind_; }
    std::string xztype() const { return std::string(registers::payment_kind_code(kind_)); }
    std::size_t kind_index() const { return static_cast<std::size_t>(kind_); }
    bool choose_kind(std::size_t index);
    bool choose_kind(registers::PaymentKind kind) {
        return choose_kind(static_cast<std::size_t>(kind));
    }
    // The file box shows the chosen path (kept after Receive, so that the user sees what was
    // received).
    const std::string& file_box() const { return file_box_; }
    const std::filesystem::path& azfile() const { return azfile_; }
    bool replace() const { return replace_; }
    bool set_replace(bool ticked);

    // --- Enabling ---
    bool browse_enabled() const { return open_ && browse_; }
    bool receive_enabled() const { return open_ && receive_; }
    bool check_enabled() const { return open_ && check_; }
    bool show_all_enabled() const { return open_ && show_all_; }
    bool import_enabled() const { return open_ && import_; }
    bool export_enabled() const { return open_ && export_; }

    // --- The grid and the count label ---
    // The rows shown: none before Check, the incomplete records after Check, every row after Show
    // all; in register order.
    std::vector<PersonRow> persons() const;
    std::optional<std::size_t> selected() const;  // the first row when there is one
    // "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน n ราย", set by a text reading that finds incomplete records.
    const std::string& count_label() const { return count_label_; }
    // Incomplete records found by the last Check (whatever the form of the file).
    std::size_t incomplete() const { return incomplete_; }

    // --- Buttons ---
    // "...": the file dialog for files with the extension azfiletype; a chosen path enables
    // Receive, a cancelled dialog disables it.
    bool browse();
    // "รับข้อมูล": reads azfile as the format option says, then Check. False with the reason shown
    // when the file could not be read or checked; the screen is then as it was before.
    bool receive();
    // "ตรวจสอบรหัส": rebuilds TmpFox from TmpExcel and lists the incomplete records. When neither
    // working table changed since the check that Receive ran, TmpFox already is what the rebuild
    // would write: it is kept, and the grid lists its incomplete records again.
    bool check();
    // "ดูข้อมูลทั้งหมด": lists every row; enables Import and Export.
    bool show_all();
    // The import preview of the register received (against the month and the last closed
    // month, with the share in tenths of a percent); std::nullopt while Import is disabled. Only
    // reads.
    std::optional<preview::Preview> import_preview(int share_tenths);
    // The month the received register says it is for (yymm), when its heading names one, and
    // as month name ("เดือนธันวาคม 2569"; empty when none).
    const std::optional<std::string>& register_month() const { return register_month_; }
    std::string register_month_text() const;
    // "นำเข้าสู่ระบบ": a register of another month than the working month is asked about first
    // (both months by name; No, the default, imports nothing). Then the import preview
    // (Dialogs::preview_import); cancelled there, nothing
    // is imported and Import stays enabled. Then carries TmpFox into the month with the kind and
    // the replace flag and shows the import's message. On success Receive, Check, Show all and
    // Import stay disabled and TmpExcel is deleted; the message says how many persons went into
    // which month. A refused import leaves Import enabled.
    bool import();
    // "ส่งออกไฟล์ Excel": writes the register's workbooks into the month's Convert folder and shows
    // the export's message. May be pressed any number of times.
    bool export_workbooks();
    // "ปิด" and every other way out: releases the menu lock, closes every table and deletes
    // TmpExcel and TmpFox.
    void close();

    // For a job that goes from Receive to Import without a stop and then closes (the command
    // line): TmpExcel and TmpFox are held in memory only and never written - nothing outside the
    // job could read them before the closing deletes them. A screen whose user may stop after
    // any step writes each working table at the step that makes it (the default). Set before
    // receive().
    void set_import_follows(bool follows) { import_follows_ = follows; }

    // The working tables while the screen holds them (tests and the command line read them).
    const table::Table& tmpfox() const { return tmpfox_; }

  private:
    void run_check();
    // True while both working tables are as the last successful check left them, in memory and
    // in their files.
    bool unchanged_since_check() const;
    void reopen_after_failure();
    std::string month();
    // The question about a register of another month; empty when the months agree or the
    // register names none.
    std::string month_question();
    // What the import preview names: the register, its month and the month it goes into.
    std::string preview_what();

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    Format format_ = Format::Workbook;
    registers::PaymentKind kind_ = registers::PaymentKind::Pension;
    std::filesystem::path azfile_;
    std::string file_box_;
    bool replace_ = true;
    bool browse_ = true, receive_ = false, check_ = false, show_all_ = false, import_ = false,
         export_ = false;
    bool show_every_row_ = false;
    bool grid_attached_ = false;
    bool checked_ = false;
    bool import_follows_ = false;
    std::string count_label_;
    std::size_t incomplete_ = 0;
    std::optional<std::string> register_month_;
    table::Table tmpexcel_;
    table::Table tmpfox_;
};

// "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน " + n + " ราย".
std::string incomplete_count_label(std::size_t n);

}  // namespace kelvara::screens
