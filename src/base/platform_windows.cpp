// The platform on Windows: the real file system behind fs::real() and the calls of
// base/platform.h.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <system_error>

#include "base/error.h"
#include "base/fs.h"
#include "base/fs_os.h"
#include "base/platform.h"

namespace kelvara {

namespace stdfs = std::filesystem;

namespace {

using fs::detail::io_error;

// Every handle the program opens shares reading, writing and deletion, as POSIX descriptors do:
// a table being read can still be replaced by another program's save or removed by a rollback.
// (The C library's fopen shares no deletion, so a file merely read could not be renamed over.)
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE open_shared(const stdfs::path& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A C stream over a handle (for the writers that append through stdio); nullptr on failure,
// the handle closed.
std::FILE* stream_of(HANDLE h, int flags, const char* mode) {
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

bool not_found(DWORD err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }

// Another process holds the file open without sharing deletion (a spreadsheet program, a virus
// scanner): the rename cannot replace it.
bool held_by_another(DWORD err) {
    return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
           err == ERROR_LOCK_VIOLATION;
}

// An Io error with Windows' own error number, for the cases no Thai text describes.
[[noreturn]] void win_error(const char* what, const stdfs::path& path, DWORD err) {
    throw Error(ErrorKind::Io, std::string(what) + " (Windows " + std::to_string(err) + ")", path);
}

class WinFile : public fs::WritableFile {
  public:
    WinFile(std::FILE* f, stdfs::path path) : f_(f), path_(std::move(path)) {}
    ~WinFile() override {
        if (f_) std::fclose(f_);
    }
    void append(std::string_view data) override {
        if (std::fwrite(data.data(), 1, data.size(), f_) != data.size())
            io_error("เขียนแฟ้มไม่สำเร็จ", path_, errno);
    }
    void sync() override {
        // _commit is FlushFileBuffers on the stream's handle.
        if (std::fflush(f_) != 0 || _commit(_fileno(f_)) != 0)
            io_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path_, errno);
    }
    void close() override {
        if (!f_) return;
        std::FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) io_error("ปิดแฟ้มไม่สำเร็จ", path_, errno);
    }

  private:
    std::FILE* f_;
    stdfs::path path_;
};

// A file written in place through its handle: positioned writes, SetEndOfFile for the length,
// FlushFileBuffers for the flush. The handle shares reading, writing and deletion, as the C
// library's handles do, so that the table's readers and the atomic saves of others are not
// refused while it is open.
class WinEditableFile : public fs::EditableFile {
  public:
    WinEditableFile(HANDLE h, stdfs::path path) : h_(h), path_(std::move(path)) {}
    ~WinEditableFile() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    void write_at(std::uint64_t offset, std::string_view data) override {
        const char* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            OVERLAPPED ov{};
            ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
            ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
            DWORD written = 0;
            if (!WriteFile(h_, p, chunk, &written, &ov) || written == 0)
                io_error("เขียนแฟ้มไม่สำเร็จ", path_, 0);
            p += written;
            offset += written;
            left -= written;
        }
    }
    void truncate(std::uint64_t length) override {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(length);
        if (!SetFilePointerEx(h_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h_))
            io_error("ตัดความยาวแฟ้มไม่สำเร็จ", path_, 0);
    }
    void sync() override {
        if (!FlushFileBuffers(h_)) io_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path_, 0);
    }
    void close() override {
        if (h_ == INVALID_HANDLE_VALUE) return;
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) io_error("ปิดแฟ้มไม่สำเร็จ", path_, 0);
    }

  private:
    HANDLE h_;
    stdfs::path path_;
};

class WinFileSystem : public fs::detail::OsFileSystem<WinFileSystem> {
  public:
    std::unique_ptr<fs::EditableFile> open_in_place(const stdfs::path& path) override {
        HANDLE h = open_shared(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (not_found(err)) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            win_error("เปิดแฟ้มเพื่อเขียนไม่สำเร็จ", path, err);
        }
        return std::make_unique<WinEditableFile>(h, path);
    }

    std::unique_ptr<fs::WritableFile> create(const stdfs::path& path) override {
        HANDLE h = open_shared(path, GENERIC_WRITE, CREATE_ALWAYS);
        const DWORD err = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        std::FILE* f = stream_of(h, _O_WRONLY, "wb");
        if (!f) win_error("สร้างแฟ้มไม่สำเร็จ", path, err);
        return std::make_unique<WinFile>(f, path);
    }

    void rename(const stdfs::path& from, const stdfs::path& to) override {
        // A plain rename refuses an existing target; MoveFileEx replaces it. A target that
        // another process keeps open without sharing deletion cannot be replaced: a virus
        // scanner lets go within moments, so the rename is tried again for about two seconds
        // before the file is reported in use, the new content left beside it for the caller to
        // remove.
        DWORD err = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (MoveFileExW(from.c_str(), to.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return;
            err = GetLastError();
            if (!held_by_another(err)) break;
            Sleep(100);
        }
        if (held_by_another(err))
            throw Error(ErrorKind::InUse,
                        "แฟ้ม " + to.filename().string() +
                            " เปิดค้างอยู่ในโปรแกรมอื่น จึงบันทึกทับไม่ได้ ปิดโปรแกรมนั้นแล้วลองอีกครั้ง",
                        to);
        win_error("เปลี่ยนชื่อแฟ้มไม่สำเร็จ", to, err);
    }

    // A folder's entries (files created, linked or removed in it; renames are written through
    // already) reach the disk through a handle of the folder itself: FILE_FLAG_BACKUP_SEMANTICS
    // opens a folder, and FlushFileBuffers wants write access. A file system that has no flush
    // for folders (FAT, some network shares) answers that the function is not supported: there
    // is nothing more to ask of it. Anything else is reported.
    void sync_dir(const stdfs::path& dir) override {
        const stdfs::path folder = dir.empty() ? stdfs::path(".") : dir;
        HANDLE h = CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) win_error("เปิดโฟลเดอร์ไม่สำเร็จ", folder, GetLastError());
        const bool ok = FlushFileBuffers(h) != 0;
        const DWORD err = ok ? 0 : GetLastError();
        CloseHandle(h);
        if (!ok && err != ERROR_INVALID_FUNCTION && err != ERROR_NOT_SUPPORTED)
            win_error("บันทึกโฟลเดอร์ลงดิสก์ไม่สำเร็จ", folder, err);
    }

    // FlushFileBuffers through a handle with write access, with Windows' own error number when
    // the file cannot be opened so or the flush fails.
    void sync_file(const stdfs::path& path) override {
        HANDLE h = open_shared(path, GENERIC_WRITE, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (not_found(err)) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            win_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path, err);
        }
        const bool ok = FlushFileBuffers(h) != 0;
        const DWORD err = ok ? 0 : GetLastError();
        CloseHandle(h);
        if (!ok) win_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path, err);
    }

    bool link(const stdfs::path& from, const stdfs::path& to) override {
        return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != 0;
    }

    // Reads the whole file into `data` (a std::string or a Bytes), sized through `resize`.
    template <typename Buffer, typename Resize>
    static void read_whole(const stdfs::path& path, Buffer& data, Resize resize) {
        HANDLE h = open_shared(path, GENERIC_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (not_found(err)) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            win_error("อ่านแฟ้มไม่สำเร็จ", path, err);
        }
        LARGE_INTEGER size{};
        bool ok = GetFileSizeEx(h, &size) != 0;
        resize(0);
        std::size_t got = 0;
        if (ok && size.QuadPart > 0) {
            resize(static_cast<std::size_t>(size.QuadPart));
            while (got < static_cast<std::size_t>(size.QuadPart)) {
                const std::size_t left = static_cast<std::size_t>(size.QuadPart) - got;
                DWORD n = 0;
                const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
                if (!ReadFile(h, data.data() + got, chunk, &n, nullptr)) {
                    ok = false;
                    break;
                }
                if (n == 0) break;  // the file got shorter meanwhile
                got += n;
            }
            resize(got);
        }
        const DWORD err = ok ? 0 : GetLastError();
        CloseHandle(h);
        if (!ok) win_error("อ่านแฟ้มไม่สำเร็จ", path, err);
    }
};

HANDLE handle_of(platform::LockHandle h) { return reinterpret_cast<HANDLE>(h); }

bool lock_range(HANDLE h, bool exclusive) {
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, 1, 0, &ov) != 0;
}

void unlock_range(HANDLE h) {
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, 1, 0, &ov);
}

}  // namespace

fs::FileSystem& fs::real() {
    static WinFileSystem files;
    return files;
}

namespace platform {

int process_id() { return static_cast<int>(_getpid()); }

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

stdfs::path default_root() { return stdfs::path("C:\\"); }

void restrict_to_owner(const stdfs::path& dir) {
    (void)dir;  // the folder keeps the permissions Windows gives it
}

std::optional<stdfs::path> system_folder() {
    wchar_t buf[256];
    UINT n = GetSystemDirectoryW(buf, 255);
    if (n == 0 || n > 255) return stdfs::path();
    return stdfs::path(std::wstring(buf, n));
}

// The wide environment: the narrow one is in the ANSI code page, not UTF-8.
std::string machine_user() {
    const wchar_t* user = _wgetenv(L"USER");
    if (!user || !*user) user = _wgetenv(L"USERNAME");
    return user ? utf8_of_utf16(user) : "";
}

bool running_as_superuser() { return false; }

int new_file_mode(bool) { return 0; }

void carry_permissions(const stdfs::path&, const stdfs::path&) {}

bool open_to_others(const stdfs::path&) { return false; }

void use_utf8_console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

std::string utf8_of_utf16(std::wstring_view text) {
    if (text.empty()) return {};
    const int wide = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring utf16_of_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int bytes = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, out.data(), n);
    return out;
}

std::vector<std::string> arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                        : std::vector<std::string>();
    std::vector<std::string> out;
    for (int i = 1; i < n; ++i) out.push_back(utf8_of_utf16(wide[i]));
    LocalFree(wide);
    return out;
}

void use_parent_console() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) return;  // redirected: the output goes there
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!std::freopen("CONOUT$", "w", stdout) || !std::freopen("CONOUT$", "w", stderr)) return;
    use_utf8_console();
}

void use_thai_dictionary() {
    if (const wchar_t* set = _wgetenv(L"LIBTHAI_DICTDIR"); set && *set) return;
    std::wstring exe(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()))) ==
           exe.size())
        exe.resize(exe.size() * 2);
    if (n == 0) return;
    exe.resize(n);
    const stdfs::path folder = stdfs::path(exe).parent_path();
    std::error_code ec;
    if (stdfs::exists(folder / L"thbrk.tri", ec)) _wputenv_s(L"LIBTHAI_DICTDIR", folder.c_str());
}

void set_env_default(const char* name, const char* value) {
    if (const char* v = std::getenv(name); v && *v) return;
    _putenv_s(name, value);
}

std::FILE* open_for_reading(const stdfs::path& file) {
    return stream_of(open_shared(file, GENERIC_READ, OPEN_EXISTING), _O_RDONLY, "rb");
}

// Closing a handle does not put its data on the disk: FlushFileBuffers does, through a handle
// with write access.
bool sync_file(const stdfs::path& file) {
    HANDLE h = open_shared(file, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

stdfs::path canonical_path(const stdfs::path& p) {
    return detail::canonical_form(p).make_preferred();
}

// NTFS names are the same in any letter case: the key folds them to upper case (as the file
// system's own comparison does, letter by letter), and is UTF-8.
std::string path_key(const stdfs::path& p) {
    std::wstring w = canonical_path(p).native();
    for (wchar_t& c : w) c = static_cast<wchar_t>(std::towupper(c));
    const std::u8string u = stdfs::path(w).u8string();
    return std::string(u.begin(), u.end());
}

LockHandle open_lock_file(const stdfs::path& lock_file) {
    HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw Error(ErrorKind::Io, "เปิดแฟ้มล็อกของตารางไม่สำเร็จ", lock_file);
    return reinterpret_cast<LockHandle>(h);
}

bool try_lock(LockHandle h, bool exclusive, const stdfs::path&) {
    return lock_range(handle_of(h), exclusive);
}

// Windows cannot convert a lock in place: it is released and taken anew. When the exclusive lock
// is refused, the shared one is taken again; only another process upgrading at the same instant
// could slip in between.
bool raise_lock(LockHandle h) {
    HANDLE w = handle_of(h);
    unlock_range(w);
    if (lock_range(w, true)) return true;
    lock_range(w, false);
    return false;
}

void lower_lock(LockHandle h) {
    HANDLE w = handle_of(h);
    unlock_range(w);
    lock_range(w, false);
}

void close_lock(LockHandle h) { CloseHandle(handle_of(h)); }

}  // namespace platform

}  // namespace kelvara
