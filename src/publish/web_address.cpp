#include "publish/web_address.h"

#include <algorithm>
#include <system_error>

#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"

namespace kelvara::publish {

std::filesystem::path web_address_file() { return paths::map("\\Salary\\config.txt"); }

std::optional<std::vector<std::string>> read_address_lines() {
    const std::filesystem::path file = web_address_file();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::string bytes = fs::current().read_file(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(text::trim(line.substr(0, kAddressWidth)));
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> read_address() {
    std::optional<std::vector<std::string>> lines = read_address_lines();
    if (!lines) return std::nullopt;
    return lines->empty() ? std::string() : lines->front();
}

void write_address(std::string_view address, std::size_t lines) {
    if (address.size() > kAddressWidth)
        throw Error(ErrorKind::TooWide, "ชื่อเว็บยาวเกิน 100 ตัวอักษร", web_address_file());
    std::string line(address);
    line.resize(kAddressWidth, ' ');
    line += "\r\n";
    std::string bytes;
    for (std::size_t i = 0; i < std::max<std::size_t>(lines, 1); ++i) bytes += line;
    paths::ensure_root();
    std::filesystem::path file = web_address_file();
    fs::current().create_dirs(file.parent_path());
    fs::write_atomic(file, bytes);
}

void remove_address_file() {
    const std::filesystem::path file = web_address_file();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) fs::current().remove(file);
}

bool is_canceled(std::string_view address) {
    return address.substr(0, kCanceled.size()) == kCanceled;
}

}  // namespace kelvara::publish
