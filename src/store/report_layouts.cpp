#include "store/report_layouts.h"

#include "base/fs.h"
#include "base/paths.h"
#include "store/store.h"

namespace kelvara::store {

std::filesystem::path report_folder() { return paths::map("\\Salary\\rpt"); }

void install_report_layouts() {
    const std::filesystem::path dir = report_folder();
    ensure_folder(dir);
    for (const ReportLayoutFile& f : report_layouts()) {
        const std::filesystem::path file = paths::child(dir, f.name);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) fs::write_atomic(file, f.bytes);
    }
}

}  // namespace kelvara::store
