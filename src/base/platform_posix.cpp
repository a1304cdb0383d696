// The platform on Linux and the other POSIX systems: the real file system behind fs::real() and
// the calls of base/platform.h.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "base/error.h"
#include "base/fs.h"
#include "base/fs_os.h"
#include "base/paths.h"
#include "base/platform.h"

namespace kelvara {

namespace stdfs = std::filesystem;

namespace {

using fs::detail::io_error;

// The descriptor of a file the program writes, closed with it, and its flush.
class Descriptor {
  public:
    Descriptor(int fd, stdfs::path path) : fd_(fd), path_(std::move(path)) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }
    const stdfs::path& path() const { return path_; }
    // fdatasync also flushes a changed length, which a read of the file needs.
    void sync() {
        if (::fdatasync(fd_) != 0) io_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path_, errno);
    }
    void close() {
        if (fd_ < 0) return;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) io_error("ปิดแฟ้มไม่สำเร็จ", path_, errno);
    }

  private:
    int fd_;
    stdfs::path path_;
};

// Writes `size` bytes from `p` through `write_some` (write or pwrite), which may write fewer.
template <class WriteSome>
void write_all(const char* p, size_t size, const stdfs::path& path, WriteSome write_some) {
    while (size > 0) {
        ssize_t n = write_some(p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            io_error("เขียนแฟ้มไม่สำเร็จ", path, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

class PosixFile : public fs::WritableFile {
  public:
    PosixFile(int fd, stdfs::path path) : d_(fd, std::move(path)) {}
    void append(std::string_view data) override {
        write_all(data.data(), data.size(), d_.path(),
                  [this](const char* p, size_t n) { return ::write(d_.fd(), p, n); });
    }
    void sync() override { d_.sync(); }
    void close() override { d_.close(); }

  private:
    Descriptor d_;
};

class PosixEditableFile : public fs::EditableFile {
  public:
    PosixEditableFile(int fd, stdfs::path path) : d_(fd, std::move(path)) {}
    void write_at(std::uint64_t offset, std::string_view data) override {
        const char* start = data.data();
        write_all(data.data(), data.size(), d_.path(), [&](const char* p, size_t n) {
            return ::pwrite(d_.fd(), p, n, static_cast<off_t>(offset + (p - start)));
        });
    }
    void truncate(std::uint64_t length) override {
        while (::ftruncate(d_.fd(), static_cast<off_t>(length)) != 0)
            if (errno != EINTR) io_error("ตัดความยาวแฟ้มไม่สำเร็จ", d_.path(), errno);
    }
    void sync() override { d_.sync(); }
    void close() override { d_.close(); }

  private:
    Descriptor d_;
};

class PosixFileSystem : public fs::detail::OsFileSystem<PosixFileSystem> {
  public:
    std::unique_ptr<fs::EditableFile> open_in_place(const stdfs::path& path) override {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            io_error("เปิดแฟ้มเพื่อเขียนไม่สำเร็จ", path, err);
        }
        return std::make_unique<PosixEditableFile>(fd, path);
    }

    std::unique_ptr<fs::WritableFile> create(const stdfs::path& path) override {
        // What the program makes under the root holds identification numbers and accounts.
        const mode_t mode =
            static_cast<mode_t>(platform::new_file_mode(paths::root_relative(path).has_value()));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) io_error("สร้างแฟ้มไม่สำเร็จ", path, errno);
        return std::make_unique<PosixFile>(fd, path);
    }

    void rename(const stdfs::path& from, const stdfs::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) io_error("เปลี่ยนชื่อแฟ้มไม่สำเร็จ", to, errno);
    }

    void sync_dir(const stdfs::path& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) io_error("เปิดโฟลเดอร์ไม่สำเร็จ", dir, errno);
        int rc = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (rc != 0) io_error("บันทึกโฟลเดอร์ลงดิสก์ไม่สำเร็จ", dir, err);
    }

    bool link(const stdfs::path& from, const stdfs::path& to) override {
        if (::link(from.c_str(), to.c_str()) == 0) return true;
        const int err = errno;
        // Refused by this file system or across volumes: the caller copies instead.
        if (err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == EMLINK) return false;
        io_error("สร้างลิงก์ของแฟ้มไม่สำเร็จ", to, err);
    }

    // Reads the whole file into `data` (a std::string or a Bytes), sized through `resize`. One
    // read into the final buffer: tables are read whole on every open, and a stream would add a
    // buffer and a pass of its own.
    template <typename Buffer, typename Resize>
    static void read_whole(const stdfs::path& path, Buffer& data, Resize resize) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            io_error("อ่านแฟ้มไม่สำเร็จ", path, err);
        }
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0) io_error("อ่านแฟ้มไม่สำเร็จ", path, errno);
        resize(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0));
        size_t got = 0;
        auto read_some = [&](char* to, size_t n) {
            for (;;) {
                ssize_t r = ::read(fd, to, n);
                if (r >= 0) return static_cast<size_t>(r);
                if (errno != EINTR) io_error("อ่านแฟ้มไม่สำเร็จ", path, errno);
            }
        };
        for (;;) {
            if (got == data.size()) {
                // As much as fstat said is in: one byte more tells the end from a file that grew.
                char probe;
                if (read_some(&probe, 1) == 0) break;
                resize(std::max<size_t>(4096, got * 2));
                data[got++] = probe;
                continue;
            }
            size_t n = read_some(data.data() + got, data.size() - got);
            if (n == 0) break;
            got += n;
        }
        resize(got);
    }
};

// Open-file-description locks: owned by the descriptor rather than by the process, so they are
// not dropped when some other descriptor of the same file is closed (as classic fcntl locks
// are), and a shared lock converts to exclusive atomically (flock may drop it on the way).
bool set_lock(int fd, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        return false;
    }
}

int fd_of(platform::LockHandle h) { return static_cast<int>(h); }

}  // namespace

fs::FileSystem& fs::real() {
    static PosixFileSystem files;
    return files;
}

namespace platform {

int process_id() { return static_cast<int>(::getpid()); }

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

stdfs::path default_root() {
    if (const char* r = std::getenv("KELVARA_ROOT"); r && *r) return stdfs::path(r);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return stdfs::path(x) / "kelvara";
    if (const char* h = std::getenv("HOME"); h && *h)
        return stdfs::path(h) / ".local" / "share" / "kelvara";
    return stdfs::current_path() / "kelvara";
}

void restrict_to_owner(const stdfs::path& dir) {
    std::error_code ec;
    stdfs::permissions(dir, stdfs::perms::owner_all, stdfs::perm_options::replace, ec);
}

int new_file_mode(bool owner_only) { return owner_only ? 0600 : 0666; }

void carry_permissions(const stdfs::path& old, const stdfs::path& fresh) {
    struct stat st {};
    if (::stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    (void)::chmod(fresh.c_str(), st.st_mode & 07777);
}

bool open_to_others(const stdfs::path& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0055) != 0;
}

std::optional<stdfs::path> system_folder() { return std::nullopt; }

std::string machine_user() {
    const char* user = std::getenv("USER");
    if (!user || !*user) user = std::getenv("USERNAME");
    if (!user || !*user)
        if (const passwd* pw = ::getpwuid(::getuid())) user = pw->pw_name;
    return user ? user : "";
}

bool running_as_superuser() { return ::geteuid() == 0; }

void use_utf8_console() {}

void use_parent_console() {}

void use_thai_dictionary() {}

std::vector<std::string> arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void set_env_default(const char* name, const char* value) { ::setenv(name, value, 0); }

std::FILE* open_for_reading(const stdfs::path& file) { return std::fopen(file.c_str(), "rb"); }

bool sync_file(const stdfs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

stdfs::path canonical_path(const stdfs::path& p) { return detail::canonical_form(p); }

std::string path_key(const stdfs::path& p) { return canonical_path(p).string(); }

LockHandle open_lock_file(const stdfs::path& lock_file) {
    const mode_t mode =
        static_cast<mode_t>(new_file_mode(paths::root_relative(lock_file).has_value()));
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        int err = errno;
        throw Error(ErrorKind::Io,
                    "เปิดแฟ้มล็อกของตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                    lock_file);
    }
    return fd;
}

bool try_lock(LockHandle h, bool exclusive, const stdfs::path& lock_file) {
    if (set_lock(fd_of(h), exclusive ? F_WRLCK : F_RDLCK)) return true;
    int err = errno;
    if (err == EAGAIN || err == EACCES) return false;
    throw Error(ErrorKind::Io, "ล็อกตารางไม่สำเร็จ (" + std::string(std::strerror(err)) + ")",
                lock_file);
}

bool raise_lock(LockHandle h) { return set_lock(fd_of(h), F_WRLCK); }
void lower_lock(LockHandle h) { set_lock(fd_of(h), F_RDLCK); }
void close_lock(LockHandle h) { ::close(fd_of(h)); }

}  // namespace platform

}  // namespace kelvara
