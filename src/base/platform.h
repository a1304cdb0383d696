// What the program asks of the operating system, answered in one file per system:
// platform_posix.cpp and platform_windows.cpp, of which the build compiles the one for its target.
// Nothing else in the program calls the operating system for these (file handles, locks, flushes,
// process ids, local time, the user's folders and name), so a port is one file and the rest of
// the code reads the same on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::platform {

namespace stdfs = std::filesystem;

// The id of this process (it changes in a child made by fork()).
int process_id();

// True when `stream` is a terminal (progress is drawn there, not written into a file or a pipe).
bool is_terminal(std::FILE* stream);

// The calendar time `t` in the machine's time zone.
std::tm local_time(std::time_t t);

// The folder that stands for drive C: when neither --root nor a test sets one: C:\ on Windows;
// elsewhere KELVARA_ROOT when set and not empty, else $XDG_DATA_HOME/kelvara, else
// ~/.local/share/kelvara.
stdfs::path default_root();

// Makes a folder the program just created readable and writable by its owner only, where the
// system has such permissions (the data folder holds identification numbers and bank accounts).
// Failure is not reported: the folder stays as the system made it.
void restrict_to_owner(const stdfs::path& dir);

// Files a program creates: `owner_only` gives them to their owner alone (0600), else as the
// user's settings say (the umask). Where the platform has no such permissions, nothing.
int new_file_mode(bool owner_only);

// Gives `fresh` the permissions of `old` (a file that `fresh` is about to replace), so that a
// rewritten file keeps the mode the office gave it. Nothing when `old` does not exist.
void carry_permissions(const stdfs::path& old, const stdfs::path& fresh);

// True when users other than the owner may list or enter the folder `dir`.
bool open_to_others(const stdfs::path& dir);

// The system's own folder (GetSystemDirectory on Windows; empty when Windows does not say), or
// std::nullopt on a system that has none.
std::optional<stdfs::path> system_folder();

// The name of the user logged on to the machine (USER, USERNAME, then the account database);
// empty when nothing says.
std::string machine_user();

// True when the process runs with the superuser's rights (root on POSIX; never on Windows).
bool running_as_superuser();

// Makes a console show the program's UTF-8 output as text (the console's code page on Windows;
// nothing elsewhere, nor where the output is a file or a pipe, which get the bytes as they are).
void use_utf8_console();

// The program's arguments after its own name, in UTF-8. On POSIX they are argv as given. On
// Windows argv holds the command line in the ANSI code page, which turns a Thai file name into
// question marks wherever that page lacks its letters: the arguments are taken again from
// Windows as UTF-16 (GetCommandLineW, CommandLineToArgvW) and converted.
std::vector<std::string> arguments(int argc, char** argv);

#ifdef _WIN32
// UTF-16 from Windows as UTF-8 (an unpaired surrogate becomes U+FFFD), and back (bytes that are
// not UTF-8 become U+FFFD).
std::string utf8_of_utf16(std::wstring_view text);
std::wstring utf16_of_utf8(std::string_view text);
#endif

// For a window program that prints (--help, --version): on Windows, where such a program starts
// with no console, its output goes to the console of the command prompt that started it, unless
// the output is redirected to a file or a pipe already. Nothing elsewhere.
void use_parent_console();

// Qt breaks Thai text into words (report lines, wrapped labels) through libthai and its
// dictionary. On Windows both are installed beside the program (thai.dll, thbrk.tri): this
// points libthai at that folder (LIBTHAI_DICTDIR) unless the setting says otherwise. Nothing
// elsewhere, where the system's libthai finds its own dictionary. Called before Qt starts.
void use_thai_dictionary();

// Sets the environment variable `name` to `value` unless it is set already.
void set_env_default(const char* name, const char* value);

// Opens an existing file for reading bytes (fopen "rb", with the wide name on Windows);
// nullptr when it cannot be opened.
std::FILE* open_for_reading(const stdfs::path& file);

// Flushes the content of an existing file to the disk (fsync; FlushFileBuffers on Windows).
// False when it cannot be opened or flushed.
bool sync_file(const stdfs::path& file);

// The absolute, normal form of a path, links resolved as far as the path exists (the parts
// that do not exist yet kept as written); Windows' own separators on Windows.
stdfs::path canonical_path(const stdfs::path& p);
// A text equal for every spelling of one file's path, for telling whether two opens are of the
// same file: canonical_path, and on Windows, where names differ in letter case only for the
// eye, folded to one case.
std::string path_key(const stdfs::path& p);

namespace detail {
// canonical_path before the system's own touches (shared by the platform files).
stdfs::path canonical_form(const stdfs::path& p);
}  // namespace detail

// An operating-system lock on a lock file, held through an open handle of it: the lock lasts
// while the handle is open and no longer. kNoLock stands for no handle.
using LockHandle = std::intptr_t;
inline constexpr LockHandle kNoLock = -1;

// Opens (creating when missing) `lock_file`; kelvara::Error (Io) when it cannot.
LockHandle open_lock_file(const stdfs::path& lock_file);
// Takes a shared or exclusive lock on the whole file without waiting: false when another
// process holds one that conflicts; kelvara::Error (Io, naming `lock_file`) on any other failure.
bool try_lock(LockHandle h, bool exclusive, const stdfs::path& lock_file);
// Changes a shared lock to exclusive; false (the shared lock kept) when another process holds a
// shared one.
bool raise_lock(LockHandle h);
// Changes an exclusive lock back to shared.
void lower_lock(LockHandle h);
// Closes the handle, which releases its lock.
void close_lock(LockHandle h);

}  // namespace kelvara::platform
