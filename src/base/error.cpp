#include "base/error.h"

namespace kelvara {

namespace {
std::string full_text(const std::string& message, const std::filesystem::path& file) {
    if (file.empty()) return message;
    return message + " (" + file.string() + ")";
}
}  // namespace

Error::Error(ErrorKind kind, std::string message, std::filesystem::path file)
    : std::runtime_error(full_text(message, file)),
      kind_(kind),
      message_(std::move(message)),
      file_(std::move(file)) {}

}  // namespace kelvara
