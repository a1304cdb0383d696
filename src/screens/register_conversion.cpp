#include "screens/register_conversion.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "register/distribution.h"
#include "register/reading.h"
#include "register/register_month.h"
#include "screens/import_preview.h"
#include "screens/shell.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

std::string incomplete_count_label(std::size_t n) {
    return "ข้อมูลที่แปลงมีผลไม่สมบูรณ์ จำนวน " + std::to_string(n) + " ราย";
}

RegisterConversion::RegisterConversion(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

RegisterConversion::~RegisterConversion() {
    try {
        close();
    } catch (...) {
        // Nobody to report to; working tables left behind are made anew by the next Receive.
    }
}

const char* RegisterConversion::extension(Format format) {
    return format == Format::Text ? "txt" : "xls";
}

const std::vector<RegisterConversion::Choice>& RegisterConversion::format_list() {
    static const std::vector<Choice> list = {{"ไฟล์เท็กซ์ (txt)", extension(Format::Text)},
                                             {"ไฟล์เอ็กเซล (xls)", extension(Format::Workbook)}};
    return list;
}

const std::vector<RegisterConversion::Choice>& RegisterConversion::kind_list() {
    static const std::vector<Choice> list = {
        {"บำนาญ", std::string(registers::payment_kind_code(registers::PaymentKind::Pension))},
        {"บำเหน็จ", std::string(registers::payment_kind_code(registers::PaymentKind::Gratuity))}};
    return list;
}

void RegisterConversion::open() {
    if (open_) return;
    session_.ena(true);
    Table::close_all();
    tmpexcel_ = Table();
    tmpfox_ = Table();
    format_ = Format::Workbook;
    kind_ = registers::PaymentKind::Pension;
    azfile_.clear();
    file_box_.clear();
    replace_ = true;
    browse_ = true;
    receive_ = check_ = show_all_ = import_ = export_ = false;
    show_every_row_ = grid_attached_ = checked_ = false;
    count_label_.clear();
    incomplete_ = 0;
    open_ = true;
}

bool RegisterConversion::choose_format(std::size_t index) {
    if (!open_ || index >= format_list().size()) return false;
    format_ = static_cast<Format>(index);
    return true;
}

bool RegisterConversion::choose_kind(std::size_t index) {
    if (!open_ || index >= kind_list().size()) return false;
    kind_ = static_cast<registers::PaymentKind>(index);
    return true;
}

bool RegisterConversion::set_replace(bool ticked) {
    if (!open_) return false;
    replace_ = ticked;
    return true;
}

std::vector<RegisterConversion::PersonRow> RegisterConversion::persons() const {
    std::vector<PersonRow> out;
    if (!open_ || !grid_attached_ || !tmpfox_.valid()) return out;
    const std::size_t f_pcode = tmpfox_.field(store::fields::tmpfox::pcode),
                      f_name = tmpfox_.field(store::fields::tmpfox::name),
                      f_bankid = tmpfox_.field(store::fields::tmpfox::bankid);
    for (RowId r : tmpfox_.rows()) {
        if (!show_every_row_ && !registers::is_incomplete(tmpfox_, r)) continue;
        out.push_back({cp874::to_utf8(tmpfox_.text(r, f_pcode)),
                       cp874::to_utf8(tmpfox_.text(r, f_name)),
                       cp874::to_utf8(tmpfox_.text(r, f_bankid))});
    }
    return out;
}

std::optional<std::size_t> RegisterConversion::selected() const {
    if (persons().empty()) return std::nullopt;
    return 0;
}

bool RegisterConversion::browse() {
    if (!browse_enabled()) return false;
    std::optional<stdfs::path> chosen =
        dialogs_.choose_file(kFileCaption, {azfiletype()}, store::download_folder());
    if (chosen && !chosen->empty()) {
        azfile_ = *chosen;
        file_box_ = azfile_.string();
        receive_ = true;
    } else {
        azfile_.clear();
        file_box_.clear();
        receive_ = false;
    }
    return true;
}

void RegisterConversion::run_check() {
    check_ = false;
    grid_attached_ = false;
    show_every_row_ = false;
    checked_ = false;
    tmpfox_.close();
    registers::CheckResult result = registers::check(
        tmpexcel_, import_follows_ ? registers::FoxSave::WithImport : registers::FoxSave::Now);
    tmpfox_ = std::move(result.tmpfox);
    incomplete_ = result.incomplete;
    if (result.text_reading && result.incomplete > 0)
        count_label_ = incomplete_count_label(result.incomplete);
    grid_attached_ = true;
    show_all_ = true;
    checked_ = true;
}

bool RegisterConversion::unchanged_since_check() const {
    // Show all and Export only read the working tables; anything else that may have written them
    // (an import, a failure that closed every table) clears checked_ or leaves a handle closed.
    // TmpFox's rows stay pending when the check left them to the import.
    // A job whose import follows keeps both in memory only: their rows stay pending.
    return checked_ && tmpexcel_.valid() && tmpfox_.valid() &&
           (import_follows_ || (!tmpexcel_.has_pending() && !tmpfox_.has_pending()));
}

bool RegisterConversion::receive() {
    if (!receive_enabled()) return false;
    browse_ = receive_ = false;
    checked_ = false;
    register_month_.reset();
    try {
        // A workbook's month is read first: the sheet is then not held beside the working
        // tables. A text register's is found in the text the receive reads anyway.
        std::optional<std::string> month;
        if (format_ == Format::Workbook) month = registers::register_month(azfile_, true);
        tmpfox_.close();
        tmpexcel_.close();
        // The check follows at once: the rows are stored as it keeps them.
        tmpexcel_ = format_ == Format::Text
                        ? registers::receive_text(azfile_, registers::TextRows::AsChecked, &month)
                        : registers::receive_workbook(azfile_, !import_follows_);
        run_check();
        check_ = true;
        register_month_ = std::move(month);
        return true;
    } catch (const Error& e) {
        // Nothing was received: the screen goes back to the chosen file.
        tmpexcel_.close();
        tmpfox_.close();
        try {
            registers::delete_working_tables();
        } catch (const Error&) {
            // The reason the file was refused is the message to give.
        }
        grid_attached_ = show_all_ = false;
        count_label_.clear();
        incomplete_ = 0;
        browse_ = receive_ = true;
        file_box_ = azfile_.string();
        dialogs_.notice(e.message());
        return false;
    }
}

void RegisterConversion::reopen_after_failure() {
    // A failed operation closed every table while it put the files back. Tables held in memory
    // only are gone with it; a file left by an earlier screen is not theirs.
    if (import_follows_) return;
    if (!tmpexcel_.valid() && stdfs::exists(registers::tmpexcel_file()))
        tmpexcel_ = Table::open(registers::tmpexcel_file());
    if (!tmpfox_.valid() && stdfs::exists(registers::tmpfox_file()))
        tmpfox_ = Table::open(registers::tmpfox_file());
}

bool RegisterConversion::check() {
    if (!check_enabled()) return false;
    if (unchanged_since_check()) {
        // The check is a function of TmpExcel alone (and of the titles table, which the menu lock
        // keeps every other screen from changing), and it leaves TmpExcel in the form it reads
        // again without change: a rebuild would write the same TmpFox. The grid and the label go
        // back to what the check shows; the count and the label are still the last check's.
        check_ = false;
        show_every_row_ = false;
        grid_attached_ = true;
        show_all_ = true;
        return true;
    }
    try {
        run_check();
        return true;
    } catch (const Error& e) {
        reopen_after_failure();
        grid_attached_ = tmpfox_.valid();
        check_ = true;
        dialogs_.notice(e.message());
        return false;
    }
}

bool RegisterConversion::show_all() {
    if (!show_all_enabled()) return false;
    show_all_ = false;
    import_ = export_ = true;
    show_every_row_ = true;
    grid_attached_ = tmpfox_.valid();
    return true;
}

std::string RegisterConversion::month() {
    if (!store::is_month(session_.xmonth)) session_.xmonth = store::read_xmonth().value_or("");
    return session_.xmonth;
}

std::string RegisterConversion::register_month_text() const {
    return register_month_ ? month_text(*register_month_) : std::string();
}

std::string RegisterConversion::month_question() {
    if (!register_month_ || *register_month_ == month()) return {};
    return "ทะเบียนที่รับมาเป็นของ" + month_text(*register_month_) + " แต่เดือนที่ทำงานอยู่คือ" +
           month_text(month()) + " ต้องการนำทะเบียนนี้เข้าสู่" + month_text(month()) + "หรือไม่";
}

std::string RegisterConversion::preview_what() {
    std::string what = kPreviewWhat;
    if (register_month_) what += " ประจำ" + month_text(*register_month_);
    return what + " เข้าสู่" + month_text(month());
}

std::optional<preview::Preview> RegisterConversion::import_preview(int share_tenths) {
    if (!import_enabled()) return std::nullopt;
    return preview::of_register(tmpfox_, month(), share_tenths);
}

bool RegisterConversion::import() {
    if (!import_enabled()) return false;
    if (const std::string question = month_question();
        !question.empty() && !dialogs_.confirm(question))
        return false;
    if (!preview_before_import(
            dialogs_, [&] { return *import_preview(preview_share()); }, preview_what()))
        return false;
    import_ = false;
    checked_ = false;  // the import writes TmpFox's marks and removes TmpExcel
    // The import reads TmpFox alone and removes TmpExcel's file; its rows need not stay in
    // memory meanwhile (a failed import opens it again).
    tmpexcel_.close();
    // Working tables held in memory only have no file for the import to write or remove.
    registers::ImportResult result = registers::import_register(
        tmpfox_, registers::payment_kind_code(kind_), replace_, month(),
        import_follows_ ? stdfs::path() : registers::tmpexcel_file(), !import_follows_);
    if (!result.ok) {
        reopen_after_failure();
        import_ = true;
        dialogs_.notice(result.message);
        return false;
    }
    receive_ = check_ = show_all_ = false;
    tmpexcel_.close();  // its file went with the import
    dialogs_.notice(result.message + "  (นำเข้าสู่" + month_text(month()) + " จำนวน " +
                    std::to_string(result.persons) + " ราย)");
    return true;
}

bool RegisterConversion::export_workbooks() {
    if (!export_enabled()) return false;
    registers::ExportResult result = registers::export_register(tmpfox_, month());
    dialogs_.notice(result.message);
    return result.ok;
}

void RegisterConversion::close() {
    if (!open_) return;
    open_ = false;
    checked_ = false;
    session_.ena(false);
    tmpexcel_.close();
    tmpfox_.close();
    Table::close_all();
    registers::delete_working_tables();
}

}  // namespace kelvara::screens
