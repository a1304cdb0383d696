// The one error type for expected failures: an unreadable or damaged file, a wrong layout, a table
// in use, a number too wide for its field, text that code page 874 cannot hold. It carries the Thai
// message for the user (UTF-8) and, where there is one, the file concerned. Programming faults are
// not reported through it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvara {

enum class ErrorKind {
    Io,        // the operating system refused a read, write, rename or folder operation
    Corrupt,   // a file's bytes do not form what they claim to be
    Layout,    // a file or table is readable but not of the layout the operation needs
    InUse,     // another program (or another open of this program) holds the table
    TooWide,   // a value does not fit its field
    Encoding,  // text that code page 874 cannot hold, or bytes that are not valid UTF-8
    NotFound,  // a file, table or field that the operation needs does not exist
    Invalid,   // an argument or input value outside what the operation accepts
};

class Error : public std::runtime_error {
  public:
    // `message` is the Thai text shown to the user, UTF-8. `file` may be empty.
    Error(ErrorKind kind, std::string message, std::filesystem::path file = {});

    ErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    ErrorKind kind_;
    std::string message_;
    std::filesystem::path file_;
};

}  // namespace kelvara
