// The one mapping from the system's fixed Windows paths to real paths.
//
// The system names its files as on drive C: ("C:\Salary\Bdat\BSala.dbf", "\Salary\Dat",
// "C:\b6901"). On Windows the root that stands for C: is C:\ itself; elsewhere it is the folder of
// the --root option or the KELVARA_ROOT setting, else the per-user folder $XDG_DATA_HOME/kelvara
// (~/.local/share/kelvara), created owner-only since the tables hold identification numbers and
// bank accounts.
//
// Every component of a mapped path is matched without regard to letter case: when a spelling that
// differs only in case exists, the exact one wins, else the first in byte order; a component that
// does not exist keeps the spelling the system uses. A path that would lead outside the root
// ("..", a drive other than C:) is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvara::paths {

namespace stdfs = std::filesystem;

// The folder that stands for drive C:, as set by set_root() or the default.
stdfs::path root();

// Sets the root for this process (the --root option, tests). An empty path returns to the default.
void set_root(const stdfs::path& dir);

// The default root: KELVARA_ROOT when set and not empty, else the per-user data folder.
stdfs::path default_root();

// Creates the root when missing (owner-only where the platform has permissions).
void ensure_root();

// Maps a system path to a real one. Accepts "C:\Salary\Bdat", "\Salary\Bdat", "Salary/Bdat" and the
// same with either slash; letter case is free. ErrorKind::Invalid for ".." components or another
// drive.
stdfs::path map(std::string_view system_path);

// A path that a user chose or that a table stores (an account's picture): a Windows path on drive
// C: is mapped like map(); any other path is the user's and stays as it is.
stdfs::path map_user_path(std::string_view path);

// `name` inside the real folder `dir`, matched without regard to letter case as map() does. `name`
// must be one component (no separators, not "." or ".."): ErrorKind::Invalid otherwise, so that a
// name taken from a table or a file can never lead outside `dir`.
stdfs::path child(const stdfs::path& dir, std::string_view name);

// A file's name relative to the root, components joined by '/' in UTF-8 ("Salary/Bdat/BSala.dbf"):
// what the journal and the undo record store, so that a copied or moved root is a root of its
// own. std::nullopt when `file` (made absolute) does not lie inside the root.
std::optional<std::string> root_relative(const stdfs::path& file);

// The real path of a name that a journal or an undo record of this root stores, or std::nullopt
// when the name is refused: not relative (an absolute name is accepted only when it lies inside
// this root, as records made before names were relative hold them), a component that is empty,
// ".", "..", or holds a backslash, a drive or a NUL, or a path that leads out of the root through
// a symbolic link. Never follows anything to find out more than the name says.
std::optional<stdfs::path> resolve_root_relative(std::string_view stored);

// True when `p`, with every symbolic link along it followed, lies inside the root.
bool leads_inside_root(const stdfs::path& p);

// True when `p` exists; a path that cannot be looked at (no right to its folder) counts as missing.
inline bool present(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::exists(p, ec);
}

// A path as UTF-8 bytes (what the journal's lists store and libzip takes, on every system), and
// back.
inline std::string utf8_of(const stdfs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}
inline stdfs::path path_of_utf8(std::string_view s) {
    return stdfs::path(std::u8string(s.begin(), s.end()));
}

}  // namespace kelvara::paths
