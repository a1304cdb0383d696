// The report layouts that come with the program (JSON, read by src/reports), built into it so that
// the start-up can put them into \Salary\rpt when they are missing. An office may edit the files
// there; a file that exists is never overwritten, unless it is still exactly as an earlier
// version of the program wrote it.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace kelvara::store {

struct ReportLayoutFile {
    std::string_view name;   // file name in \Salary\rpt ("babbp1.json")
    std::string_view bytes;  // the file's content
};

const std::vector<ReportLayoutFile>& report_layouts();

// \Salary\rpt.
std::filesystem::path report_folder();

// Writes every layout that \Salary\rpt lacks or holds in an unedited earlier version (each file
// whole, atomically).
void install_report_layouts();

}  // namespace kelvara::store
