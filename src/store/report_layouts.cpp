#include "store/report_layouts.h"

#include <cstdint>
#include <string>

#include "base/fs.h"
#include "base/paths.h"
#include "store/store.h"

namespace kelvara::store {

std::filesystem::path report_folder() { return paths::map("\\Salary\\rpt"); }

namespace {

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Layouts as earlier versions of the program wrote them, by file name and the FNV-1a hash of
// their bytes: a file still exactly so was never edited by the office and is brought up to date.
struct Superseded {
    std::string_view name;
    std::uint64_t hash;
    std::size_t size;
};
constexpr Superseded kSuperseded[] = {
    // The summary's amount captions were the column code over its name ("DEBIT" over "รายรับ").
    {"pbabb1.json", 0x9faf813ee7cfbed9ull, 2699},
    {"pbabb1s.json", 0xd7e2e6f704214979ull, 2880},
    // The detail listing's status column was too narrow for the marks said in words.
    {"babbp1.json", 0x5688dc107139c6adull, 1080},
};

bool superseded(const ReportLayoutFile& f, const std::filesystem::path& file) {
    for (const Superseded& s : kSuperseded) {
        if (s.name != f.name) continue;
        std::error_code ec;
        if (std::filesystem::file_size(file, ec) != s.size || ec) continue;
        const std::string bytes = fs::current().read_file(file);
        if (bytes.size() == s.size && fnv1a(bytes) == s.hash) return true;
    }
    return false;
}

}  // namespace

void install_report_layouts() {
    const std::filesystem::path dir = report_folder();
    ensure_folder(dir);
    for (const ReportLayoutFile& f : report_layouts()) {
        const std::filesystem::path file = paths::child(dir, f.name);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) || superseded(f, file))
            fs::write_atomic(file, f.bytes);
    }
}

}  // namespace kelvara::store
