// Reading a stream out of a compound file (Microsoft's "structured storage", the container of
// legacy workbooks): the header, the FAT with its DIFAT chain, the directory, the mini stream and
// its mini FAT. Versions 3 (512-byte sectors) and 4 (4096-byte sectors).
//
// Everything the file claims is checked against what it holds before it is used: sector numbers
// against the sectors there are, sizes against the file's size, chains walked with a mark per
// sector so that a loop is found. Nothing is allocated by a count the file claims before that
// count is checked; everything held is bounded by the file's size.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara::sheet {

// The content of the first of `names` (compared without regard to ASCII letter case; tried in
// the order given) that is a stream of the root storage, or std::nullopt when none of them is.
// `file` is the file's content; `path` names it in messages. A damaged container is
// ErrorKind::Corrupt with a Thai message naming the file and what is wrong.
std::optional<std::string> read_root_stream(std::string_view file,
                                            std::initializer_list<std::u16string_view> names,
                                            const std::filesystem::path& path);

}  // namespace kelvara::sheet
