// The backup screen ("สำรองข้อมูล"), the restore screen ("นำข้อมูลเดิมมาใช้") and the first-run
// restore screen ("นำข้อมูลจากระบบ Velmira มาใช้เริ่มต้นระบบ"), which start-up opens instead of the
// login on a machine without working-month settings. The archives themselves are made and read by
// backup/backup.h; these models hold what the screens show and enable.
//
// Every screen takes the menu lock while open. A failure is told through Dialogs::notice with the
// reason and never shown as success.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::screens {

// A path as the office reads it: below the root in the system's own form ("C:\Salary\Bdat"),
// any other path as it stands.
std::string shown_path(const std::filesystem::path& p);

class BackupScreen {
  public:
    static constexpr const char* kCaption = "สำรองข้อมูล";
    static constexpr const char* kFolderCaption = "เก็บข้อมูลไว้ที่";
    static constexpr const char* kChooseCaption = "เลือกโฟลเดอร์ที่จะเก็บข้อมูลสำรอง";
    static constexpr const char* kDoneLine = "สำรองข้อมูลไว้ที่";
    static constexpr const char* kNeedFolder = "เลือกโฟลเดอร์ที่จะเก็บข้อมูลก่อน (ปุ่ม ...)";
    // The list of the archives already there: its caption before the folder, its columns (the
    // date and the size are the restore screen's too), the line shown in place of none.
    static constexpr const char* kArchivesIn = "แฟ้มข้อมูลสำรองใน ";
    static constexpr const char* kNameColumn = "ชื่อแฟ้ม";
    static constexpr const char* kDateColumn = "วันที่";
    static constexpr const char* kSizeColumn = "ขนาด (ไบต์)";
    static constexpr const char* kNoArchives = "(ยังไม่มีแฟ้มข้อมูลสำรอง)";

    struct ArchiveRow {
        std::string name;
        std::string when;  // dd/mm/yyyy hh:mm, Buddhist era
        std::string size;  // bytes, with thousands separators
    };

    BackupScreen(Dialogs& dialogs, Session& session);
    ~BackupScreen();  // closes the screen when still open
    BackupScreen(const BackupScreen&) = delete;
    BackupScreen& operator=(const BackupScreen&) = delete;

    // Takes the menu lock; the folder box holds C:\ (the root) and its archives are listed.
    void open();
    void close();  // "ปิด"
    bool is_open() const { return open_; }

    const std::string& folder_text() const { return folder_text_; }
    const std::filesystem::path& folder() const { return folder_; }
    // "...": a folder chosen in the folder dialog replaces the box's content and enables "ตกลง".
    bool choose_folder();
    void set_folder(const std::filesystem::path& folder);

    bool ok_enabled() const { return open_ && !folder_.empty(); }
    // Why "ตกลง" is disabled, for its tooltip; empty when it is enabled.
    std::string ok_disabled_reason() const { return ok_enabled() ? std::string() : kNeedFolder; }
    // "ตกลง": makes both archives, shows "สำรองข้อมูลไว้ที่" and the two archive paths in the result
    // lines, disables "ตกลง" and empties the box. A failure is told and changes nothing on the
    // screen. True when the backup was made.
    bool ok();

    const std::array<std::string, 3>& result_lines() const { return lines_; }
    // The archives already in the folder last chosen (or written to), newest first.
    const std::vector<ArchiveRow>& archives() const { return archives_; }
    const std::string& listed_folder_text() const { return listed_text_; }

    // Called during "ตกลง" with the bytes done and the whole, for a progress bar.
    backup::Progress progress;

  private:
    void list(const std::filesystem::path& folder);

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    std::filesystem::path folder_;
    std::string folder_text_;
    std::array<std::string, 3> lines_;
    std::vector<ArchiveRow> archives_;
    std::string listed_text_;
};

class RestoreScreen {
  public:
    enum class Kind { Menu, FirstRun };
    enum class Outcome { Stay, Closed, EndProgram };

    static constexpr const char* kMenuCaption = "นำข้อมูลเดิมมาใช้";
    static constexpr const char* kFirstRunCaption = "นำข้อมูลจากระบบ Velmira มาใช้เริ่มต้นระบบ";
    static constexpr const char* kNeedLine = "ระบบต้องการไฟล์     SDxxxxxx   จากระบบ Velmira";
    static constexpr const char* kBoxCaption = "ข้อมูลอยู่ที่";
    static constexpr const char* kChooseCaption = "เลือกแฟ้มข้อมูลสำรอง";
    static constexpr const char* kNeedArchive = "เลือกแฟ้มข้อมูลสำรองก่อน (ปุ่ม ...)";
    static constexpr const char* kChooseTip = "เลือกแฟ้มข้อมูลสำรอง (.ZIP)";
    // The list of what the archive holds: its caption, its first column, and the longest month
    // name that its month column is made wide enough for at opening.
    static constexpr const char* kContentsCaption = "แฟ้มที่อยู่ในข้อมูลสำรอง";
    static constexpr const char* kFileColumn = "แฟ้ม";
    static constexpr const char* kWidestMonth = "พฤศจิกายน 2570";

    struct ContentRow {
        std::string name;   // "Salary\Bdat\BSala.dbf"
        std::string month;  // "มกราคม 2569" for a month backup, else empty
        std::string when;
        std::string size;
    };

    RestoreScreen(Dialogs& dialogs, Session& session, Kind kind);
    ~RestoreScreen();
    RestoreScreen(const RestoreScreen&) = delete;
    RestoreScreen& operator=(const RestoreScreen&) = delete;

    Kind kind() const { return kind_; }
    std::string caption() const { return kind_ == Kind::Menu ? kMenuCaption : kFirstRunCaption; }
    // The first-run screen's line naming the archive it needs; empty on the menu's screen.
    std::string need_line() const { return kind_ == Kind::FirstRun ? kNeedLine : ""; }

    void open();  // takes the menu lock; the box is empty
    // "ปิด": the first-run screen ends the program (EndProgram), the menu's just closes.
    Outcome close();
    bool is_open() const { return open_; }

    const std::string& archive_text() const { return archive_text_; }
    // "...": a ZIP file chosen in the file dialog goes into the box, enables "ตกลง" and is read for
    // the list of what it holds.
    bool choose_archive();
    void set_archive(const std::filesystem::path& zip);

    // What the chosen archive holds, and a line about it: the working month of the data it
    // holds, or why it cannot be read.
    const std::vector<ContentRow>& contents() const { return contents_; }
    const std::string& contents_note() const { return note_; }

    bool ok_enabled() const { return open_ && !archive_.empty(); }
    std::string ok_disabled_reason() const { return ok_enabled() ? std::string() : kNeedArchive; }
    // "ตกลง": asks first, naming the archive's month and date against the data's month and what
    // is replaced (No, the default, restores nothing and keeps the box); a wrongly named archive
    // is refused with "ไฟล์ที่เลือกไม่ถูกต้อง", an accepted one is restored whole or not at all; the
    // outcome is told. In both cases "ตกลง" is disabled and the box emptied. True when the archive
    // was restored.
    bool ok();
    // An archive was restored since the screen opened (the first start goes on from there).
    bool restored() const { return restored_; }

    backup::Progress progress;

  private:
    Dialogs& dialogs_;
    Session& session_;
    Kind kind_;
    bool open_ = false;
    std::filesystem::path archive_;
    std::string archive_text_;
    std::vector<ContentRow> contents_;
    std::string note_;
    std::string question_;  // asked before the restore; empty when the archive cannot be read
    std::size_t listed_files_ = 0;
    bool restored_ = false;
};

}  // namespace kelvara::screens
