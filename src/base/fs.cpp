#include "base/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/error.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvara::fs {

namespace {

[[noreturn]] void io_error(const char* what, const stdfs::path& path, int err) {
    std::string msg = std::string(what);
    if (err != 0) msg += " (" + std::string(std::strerror(err)) + ")";
    throw Error(ErrorKind::Io, msg, path);
}

#ifndef _WIN32
class PosixFile : public WritableFile {
  public:
    PosixFile(int fd, stdfs::path path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void append(std::string_view data) override {
        const char* p = data.data();
        size_t left = data.size();
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                io_error("เขียนแฟ้มไม่สำเร็จ", path_, errno);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    void sync() override {
        if (::fdatasync(fd_) != 0) io_error("บันทึกแฟ้มลงดิสก์ไม่สำเร็จ", path_, errno);
    }
    void close() override {
        if (fd_ < 0) return;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) io_error("ปิดแฟ้มไม่สำเร็จ", path_, errno);
    }

  private:
    int fd_;
    stdfs::path path_;
};
#else
class WinFile : public WritableFile {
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
#endif

class RealFileSystem : public FileSystem {
  public:
    std::unique_ptr<WritableFile> create(const stdfs::path& path) override {
#ifndef _WIN32
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) io_error("สร้างแฟ้มไม่สำเร็จ", path, errno);
        return std::make_unique<PosixFile>(fd, path);
#else
        std::FILE* f = _wfopen(path.c_str(), L"wb");
        if (!f) io_error("สร้างแฟ้มไม่สำเร็จ", path, errno);
        return std::make_unique<WinFile>(f, path);
#endif
    }

    std::string read_file(const stdfs::path& path) override {
        std::string data;
        read_whole(path, data, [&data](std::size_t n) { data.resize(n); });
        return data;
    }

    Bytes read_bytes(const stdfs::path& path) override {
        Bytes data;
        read_whole(path, data, [&data](std::size_t n) { data.resize_for_overwrite(n); });
        return data;
    }

  private:
    // Reads the whole file into `data` (a std::string or a Bytes), sized through `resize`.
    template <typename Buffer, typename Resize>
    static void read_whole(const stdfs::path& path, Buffer& data, Resize resize) {
#ifndef _WIN32
        // One read into the final buffer: tables are read whole on every open, and a stream
        // would add a buffer and a pass of its own.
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
#else
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::error_code ec;
            if (!stdfs::exists(path, ec)) throw Error(ErrorKind::NotFound, "ไม่พบแฟ้ม", path);
            io_error("อ่านแฟ้มไม่สำเร็จ", path, errno);
        }
        in.seekg(0, std::ios::end);
        auto size = in.tellg();
        resize(0);
        if (size > 0) {
            resize(static_cast<size_t>(size));
            in.seekg(0);
            in.read(data.data(), size);
        }
        if (!in) io_error("อ่านแฟ้มไม่สำเร็จ", path, errno);
#endif
    }

  public:
    void rename(const stdfs::path& from, const stdfs::path& to) override {
#ifndef _WIN32
        if (::rename(from.c_str(), to.c_str()) != 0) io_error("เปลี่ยนชื่อแฟ้มไม่สำเร็จ", to, errno);
#else
        // Replacing a file that another handle of ours keeps open (the lock handle) needs the
        // call made for that; a plain rename refuses an existing target.
        if (!MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            io_error("เปลี่ยนชื่อแฟ้มไม่สำเร็จ", to, 0);
#endif
    }

    void remove(const stdfs::path& path) override {
        std::error_code ec;
        stdfs::remove(path, ec);
        if (ec) io_error("ลบแฟ้มไม่สำเร็จ", path, ec.value());
    }

    void sync_dir(const stdfs::path& dir) override {
#ifndef _WIN32
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) io_error("เปิดโฟลเดอร์ไม่สำเร็จ", dir, errno);
        int rc = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (rc != 0) io_error("บันทึกโฟลเดอร์ลงดิสก์ไม่สำเร็จ", dir, err);
#else
        (void)dir;  // NTFS commits the rename with MOVEFILE_WRITE_THROUGH
#endif
    }

    void create_dirs(const stdfs::path& dir) override {
        std::error_code ec;
        stdfs::create_directories(dir, ec);
        if (ec) io_error("สร้างโฟลเดอร์ไม่สำเร็จ", dir, ec.value());
    }

    bool link(const stdfs::path& from, const stdfs::path& to) override {
#ifndef _WIN32
        if (::link(from.c_str(), to.c_str()) == 0) return true;
        const int err = errno;
        // Refused by this file system or across volumes: the caller copies instead.
        if (err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == EMLINK) return false;
        io_error("สร้างลิงก์ของแฟ้มไม่สำเร็จ", to, err);
#else
        if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
        return false;
#endif
    }
};

FileSystem* installed = nullptr;

}  // namespace

FileSystem& real() {
    static RealFileSystem fs;
    return fs;
}

FileSystem& current() { return installed ? *installed : real(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(installed) { installed = &fs; }
ScopedFileSystem::~ScopedFileSystem() { installed = previous_; }

stdfs::path temp_beside(const stdfs::path& path) {
    stdfs::path t = path;
    t += ".~new";
    return t;
}

void write_atomic(const stdfs::path& path, std::string_view bytes) {
    FileSystem& fs = current();
    stdfs::path tmp = temp_beside(path);
    try {
        auto file = fs.create(tmp);
        file->append(bytes);
        file->sync();
        file->close();
        fs.rename(tmp, path);
    } catch (...) {
        try {
            fs.remove(tmp);
        } catch (...) {
        }
        throw;
    }
    // The new content is in place; a failure to flush the folder entry is still reported, since
    // a crash now could bring the old file back.
    fs.sync_dir(path.parent_path());
}

}  // namespace kelvara::fs
