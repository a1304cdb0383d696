#include "backup/archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "deflate/zip_entry.h"

#ifdef KELVARA_THREADS
#include <mutex>
#include <thread>
#endif

namespace kelvara::backup {

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// zlib's default level: on the system's tables it is about five times faster than level 9 for
// archives some 2% larger (bench/backup_bench.cpp).
constexpr int kLevel = 6;

std::string shown(const stdfs::path& p) { return p.string(); }

// A path for libzip, which takes UTF-8 names on every platform.
std::string zip_path(const stdfs::path& p) { return paths::utf8_of(p); }

// libzip's error codes in the words the office reads.
std::string zip_error_text(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return "ไม่ใช่แฟ้ม ZIP หรือแฟ้มถูกตัดท้าย";
        case ZIP_ER_INCONS:
            return "โครงสร้างภายในแฟ้มไม่สอดคล้องกัน";
        case ZIP_ER_CRC:
            return "ค่าตรวจสอบ CRC ไม่ตรงกับข้อมูล";
        case ZIP_ER_READ:
        case ZIP_ER_EOF:
        case ZIP_ER_SEEK:
            return "อ่านข้อมูลในแฟ้มได้ไม่ครบ";
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return "ข้อมูลที่บีบอัดไว้เสียหาย";
        case ZIP_ER_WRITE:
        case ZIP_ER_CLOSE:
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_RENAME:
            return "เขียนแฟ้มไม่สำเร็จ (พื้นที่บนดิสก์อาจไม่พอ)";
        case ZIP_ER_MEMORY:
            return "หน่วยความจำไม่พอ";
        case ZIP_ER_OPEN:
            return "เปิดแฟ้มไม่ได้";
        case ZIP_ER_NOENT:
            return "ไม่พบแฟ้ม";
        default:
            return "รหัสข้อผิดพลาดของ ZIP " + std::to_string(code);
    }
}

std::string zip_error_text(zip_error_t* e) {
    std::string text = zip_error_text(zip_error_code_zip(e));
    if (zip_error_code_system(e) != 0 && zip_error_code_zip(e) != ZIP_ER_ZLIB)
        text += ": " + std::string(zip_error_strerror(e));
    return text;
}

void flush_file(const stdfs::path& file) {
    if (!platform::sync_file(file))
        throw Error(ErrorKind::Io, "บันทึกแฟ้ม " + shown(file) + " ลงดิสก์ไม่สำเร็จ", file);
}

// What the backup has read of its files, for the progress shown to the user.
struct ProgressState {
    const Progress* progress = nullptr;
    std::uint64_t total = 0;
    std::uint64_t files_done = 0;  // the bytes of the files already in the archive
    std::uint64_t last_shown = 0;
    void show(std::uint64_t done) {
        if (!progress || !*progress) return;
        if (done != total && done - last_shown < total / 100) return;
        last_shown = done;
        (*progress)(done, total);
    }
};

// Reads one entry of an archive whole and returns its length and CRC-32; "" in `why` when it read.
std::pair<std::uint64_t, std::uint32_t> read_back(zip_t* za, zip_uint64_t index,
                                                  std::vector<unsigned char>& buf,
                                                  std::string& why) {
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) {
        why = zip_error_text(zip_get_error(za));
        return {};
    }
    std::uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    zip_int64_t n;
    while ((n = zip_fread(zf, buf.data(), buf.size())) > 0) {
        total += static_cast<std::uint64_t>(n);
        crc = crc32(crc, buf.data(), static_cast<uInt>(n));
    }
    if (n < 0) why = zip_error_text(zip_file_get_error(zf));
    zip_fclose(zf);
    return {total, static_cast<std::uint32_t>(crc)};
}

// Reads every entry of a just written archive back and compares it with what was meant to go in.
// The entries are inflated on several threads, each with a handle of its own on the archive.
void verify(const stdfs::path& part, const std::vector<Source>& sources,
            const std::vector<std::pair<std::uint64_t, std::uint32_t>>& expected) {
    int code = 0;
    zip_t* za = zip_open(zip_path(part).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        throw Error(ErrorKind::Io, "อ่านแฟ้มข้อมูลสำรองที่เพิ่งเขียนกลับไม่ได้ (" + zip_error_text(code) + ")",
                    part);
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, &zip_discard);
    auto fail = [&](const std::string& what) {
        throw Error(ErrorKind::Io, "ตรวจแฟ้มข้อมูลสำรองที่เพิ่งเขียนแล้วไม่ถูกต้อง: " + what, part);
    };
    if (zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(sources.size()))
        fail("จำนวนแฟ้มไม่ครบ");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            sources[i].stored != st.name)
            fail("ไม่พบ " + sources[i].stored);
        if (st.size != expected[i].first || st.crc != expected[i].second)
            fail(sources[i].stored + " ขนาดหรือค่า CRC ไม่ตรงกับแฟ้มต้นฉบับ");
    }

    // The first entry that did not read back, and why.
    std::size_t failed = sources.size();
    std::string failure;
    auto check = [&](zip_t* handle, std::size_t i, std::vector<unsigned char>& buf,
                     std::string& what) {
        std::string why;
        auto got = read_back(handle, i, buf, why);
        if (!why.empty())
            what = sources[i].stored + " (" + why + ")";
        else if (got != expected[i])
            what = sources[i].stored + " ขนาดหรือค่า CRC ไม่ตรงกับแฟ้มต้นฉบับ";
    };
#ifdef KELVARA_THREADS
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(deflate::worker_threads(), sources.size()));
    if (threads > 1) {
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                int c = 0;
                zip_t* own = zip_open(zip_path(part).c_str(), ZIP_RDONLY, &c);
                std::vector<unsigned char> buf(kChunk);
                for (std::size_t i; (i = next++) < sources.size();) {
                    std::string what;
                    if (own)
                        check(own, i, buf, what);
                    else
                        what = sources[i].stored + " (" + zip_error_text(c) + ")";
                    if (!what.empty()) {
                        std::lock_guard<std::mutex> lock(mutex);
                        if (i < failed) {
                            failed = i;
                            failure = what;
                        }
                    }
                }
                if (own) zip_discard(own);
            });
        }
        for (auto& w : workers) w.join();
        if (failed < sources.size()) fail(failure);
        return;
    }
#endif
    std::vector<unsigned char> buf(kChunk);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        check(za, i, buf, failure);
        if (!failure.empty()) fail(failure);
    }
}

}  // namespace

std::string damaged_message(const stdfs::path& zip, const std::string& detail) {
    return "แฟ้มข้อมูลสำรอง " + shown(zip) + " เสียหายหรือไม่สมบูรณ์ (" + detail + ") ไม่ได้นำข้อมูลใดกลับมาใช้";
}

void write_zip(const stdfs::path& zip, const std::vector<Source>& sources,
               const Progress& progress) {
    if (sources.empty()) throw Error(ErrorKind::Invalid, "ไม่มีแฟ้มที่จะสำรองไว้ใน " + shown(zip), zip);
    stdfs::path part = zip;
    part += ".part";
    std::error_code ec;
    stdfs::remove(part, ec);
    auto drop_part = [&] {
        std::error_code ignored;
        stdfs::remove(part, ignored);
    };

    // The size and CRC of each file as it went into the archive (filled as libzip reads them).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> expected(sources.size());
    ProgressState state;
    state.progress = &progress;
    std::vector<std::uint64_t> planned(sources.size());
    std::vector<std::time_t> mtimes(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::error_code size_ec, time_ec;
        planned[i] = stdfs::file_size(sources[i].file, size_ec);
        if (size_ec)
            throw Error(ErrorKind::Io, "อ่านแฟ้ม " + shown(sources[i].file) + " ไม่ได้",
                        sources[i].file);
        auto written = stdfs::last_write_time(sources[i].file, time_ec);
        mtimes[i] =
            time_ec
                ? std::time(nullptr)
                : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        state.total += planned[i];
    }

    int code = 0;
    zip_t* za = zip_open(zip_path(part).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        throw Error(ErrorKind::Io,
                    "สร้างแฟ้มข้อมูลสำรอง " + shown(zip) + " ไม่ได้ (" + zip_error_text(code) + ")", zip);
    try {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            deflate::EntryData entry;
            auto file = std::make_shared<std::unique_ptr<std::FILE, int (*)(std::FILE*)>>(
                nullptr, &std::fclose);
            entry.open = [file, path = s.file] {
                file->reset(platform::open_for_reading(path));
                if (!*file) throw Error(ErrorKind::Io, "อ่านแฟ้ม " + shown(path) + " ไม่ได้", path);
                return deflate::BlockDeflater::file_input(file->get());
            };
            entry.close = [file] { file->reset(); };
            entry.size = planned[i];
            entry.mtime = mtimes[i];
            entry.level = kLevel;
            entry.done = [&, i](std::uint64_t size, std::uint32_t crc) {
                expected[i] = {size, crc};
                state.files_done += size;
                state.show(state.files_done);
            };
            entry.progress = [&](std::uint64_t deflated) {
                state.show(state.files_done + deflated);
            };
            zip_source_t* src = deflate::deflated_source(za, std::move(entry));
            if (!src) throw Error(ErrorKind::Io, "อ่านแฟ้ม " + shown(s.file) + " ไม่ได้", s.file);
            zip_int64_t idx = zip_file_add(za, s.stored.c_str(), src, ZIP_FL_ENC_GUESS);
            if (idx < 0) {
                zip_source_free(src);
                throw Error(ErrorKind::Io,
                            "เพิ่ม " + s.stored + " ลงแฟ้มข้อมูลสำรองไม่ได้ (" +
                                zip_error_text(zip_get_error(za)) + ")",
                            zip);
            }
        }
    } catch (...) {
        zip_discard(za);
        drop_part();
        throw;
    }
    if (zip_close(za) != 0) {
        std::string why = zip_error_text(zip_get_error(za));
        zip_discard(za);
        drop_part();
        throw Error(ErrorKind::Io, "เขียนแฟ้มข้อมูลสำรอง " + shown(zip) + " ไม่สำเร็จ (" + why + ")",
                    zip);
    }
    try {
        // A backup holds identification numbers and bank accounts: its owner's only, whatever
        // libzip gave the file it wrote.
        std::error_code mode;
        stdfs::permissions(part, stdfs::perms::owner_read | stdfs::perms::owner_write,
                           stdfs::perm_options::replace, mode);
        verify(part, sources, expected);
        flush_file(part);
        fs::current().rename(part, zip);
        fs::current().sync_dir(zip.parent_path());
    } catch (...) {
        drop_part();
        throw;
    }
}

ZipReader::ZipReader(const stdfs::path& zip) : path_(zip) {
    int code = 0;
    za_ = zip_open(zip_path(zip).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za_) {
        if (code == ZIP_ER_NOENT)
            throw Error(ErrorKind::NotFound, "ไม่พบแฟ้มข้อมูลสำรอง " + shown(zip), zip);
        if (code == ZIP_ER_OPEN)
            throw Error(ErrorKind::Io, "เปิดแฟ้มข้อมูลสำรอง " + shown(zip) + " ไม่ได้", zip);
        throw Error(ErrorKind::Corrupt, damaged_message(zip, zip_error_text(code)), zip);
    }
    try {
        auto refuse = [&](const std::string& name, const std::string& why) {
            throw Error(ErrorKind::Invalid,
                        "แฟ้มข้อมูลสำรอง " + shown(zip) + " มีแฟ้ม \"" + name + "\" " + why +
                            " ไม่ได้นำข้อมูลใดกลับมาใช้",
                        zip);
        };
        zip_int64_t n = zip_get_num_entries(za_, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const auto idx = static_cast<zip_uint64_t>(i);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za_, idx, ZIP_FL_ENC_RAW, &st) != 0)
                throw Error(ErrorKind::Corrupt,
                            damaged_message(zip, zip_error_text(zip_get_error(za_))), zip);
            const char* raw_p = zip_get_name(za_, idx, ZIP_FL_ENC_RAW);
            std::string raw = raw_p ? raw_p : "";

            Entry e;
            e.index = idx;
            bool ascii = true;
            for (unsigned char c : raw) ascii = ascii && c < 0x80;
            // The format's UTF-8 mark decides: libzip's strict reading gives the raw bytes of a
            // marked name, and a CP437 reading of an unmarked one, which differs from the raw
            // bytes as soon as one is not ASCII. A name marked UTF-8 that is not is refused by
            // zip_open already. An unmarked name is code page 874, even where its bytes happen
            // to be valid UTF-8 too (Thai letters often are).
            const char* strict = zip_get_name(za_, idx, ZIP_FL_ENC_STRICT);
            const bool marked = !ascii && strict && raw == strict;
            if (ascii || marked) {
                e.name = raw;
            } else {
                e.name = cp874::to_utf8(raw);
                if (e.name.find("\xEF\xBF\xBD") != std::string::npos)
                    refuse(cp874::to_utf8(raw), "ที่ชื่อไม่ใช่อักษรไทย (รหัส 874) หรือ UTF-8 ที่ถูกต้อง");
            }
            for (char& c : e.name)
                if (c == '\\') c = '/';
            if (e.name.empty()) refuse(e.name, "ที่ไม่มีชื่อ");
            for (unsigned char c : e.name)
                if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                    c == '>' || c == '|' || c == 0x7F)
                    refuse(e.name, "ที่ชื่อมีอักขระที่ใช้เป็นชื่อแฟ้มไม่ได้ (เช่น ชื่อไดรฟ์)");
            if (e.name.front() == '/') refuse(e.name, "ที่ระบุตำแหน่งจากรากของดิสก์");
            e.directory = e.name.back() == '/';
            std::size_t from = 0;
            while (from <= e.name.size()) {
                std::size_t to = e.name.find('/', from);
                if (to == std::string::npos) to = e.name.size();
                std::string part = e.name.substr(from, to - from);
                if (part == "..") refuse(e.name, "ที่จะถูกเขียนไว้นอกโฟลเดอร์ของระบบ");
                if (!part.empty() && part != ".") e.parts.push_back(part);
                from = to + 1;
            }
            if (e.parts.empty()) refuse(e.name, "ที่ไม่มีชื่อ");

            zip_uint8_t opsys = 0;
            zip_uint32_t attr = 0;
            if (zip_file_get_external_attributes(za_, idx, 0, &opsys, &attr) == 0 &&
                opsys == ZIP_OPSYS_UNIX) {
                const zip_uint32_t type = (attr >> 16) & 0170000;
                if (type == 0120000) refuse(e.name, "ที่เป็นลิงก์ไปยังแฟ้มอื่น");
                if (type == 0040000)
                    e.directory = true;
                else if (type != 0 && type != 0100000)
                    refuse(e.name, "ที่ไม่ใช่แฟ้มข้อมูลธรรมดา");
            }
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
                refuse(e.name, "ที่ตั้งรหัสผ่านไว้");
            if ((st.valid & ZIP_STAT_COMP_METHOD) &&
                !zip_compression_method_supported(st.comp_method, 0))
                refuse(e.name, "ที่บีบอัดด้วยวิธีที่โปรแกรมอ่านไม่ได้");
            e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
            e.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
            if (e.directory && e.size != 0) refuse(e.name, "ที่เป็นทั้งโฟลเดอร์และแฟ้ม");
            entries_.push_back(std::move(e));
        }
    } catch (...) {
        zip_discard(za_);
        za_ = nullptr;
        throw;
    }
}

ZipReader::~ZipReader() {
    if (za_) zip_discard(za_);
}

template <typename Sink>
void ZipReader::read_entry(const Entry& entry, Sink&& sink) {
    auto corrupt = [&](const std::string& why) {
        throw Error(ErrorKind::Corrupt, damaged_message(path_, entry.name + ": " + why), path_);
    };
    zip_file_t* zf = zip_fopen_index(za_, entry.index, 0);
    if (!zf) corrupt(zip_error_text(zip_get_error(za_)));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(zf, &zip_fclose);
    std::vector<unsigned char> buf(kChunk);
    std::uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) corrupt(zip_error_text(zip_file_get_error(zf)));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > entry.size) corrupt(zip_error_text(ZIP_ER_INCONS));
        crc = crc32(crc, buf.data(), static_cast<uInt>(n));
        sink(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
    }
    if (total != entry.size) corrupt(zip_error_text(ZIP_ER_EOF));
    if (static_cast<std::uint32_t>(crc) != entry.crc) corrupt(zip_error_text(ZIP_ER_CRC));
}

void ZipReader::extract(const Entry& entry, const stdfs::path& dest,
                        const std::function<void(std::uint64_t)>& progress) {
    fs::FileSystem& fsys = fs::current();
    try {
        auto out = fsys.create(dest);
        read_entry(entry, [&](const char* p, std::size_t n) {
            out->append(std::string_view(p, n));
            if (progress) progress(n);
        });
        out->sync();
        out->close();
    } catch (...) {
        try {
            fsys.remove(dest);
        } catch (...) {
        }
        throw;
    }
    if (entry.mtime > 0) {
        // The file keeps the date it had when it was backed up, as unzip does.
        std::error_code ec;
        auto when =
            std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(entry.mtime));
        stdfs::last_write_time(dest, when, ec);
    }
}

std::string ZipReader::read(const Entry& entry, std::size_t limit) {
    if (entry.size > limit)
        throw Error(ErrorKind::Invalid, "แฟ้ม " + entry.name + " ในแฟ้มข้อมูลสำรองใหญ่เกินไป", path_);
    std::string out;
    read_entry(entry, [&](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}

}  // namespace kelvara::backup
