#include "sheet/compound_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_cursor.h"
#include "base/error.h"
#include "sheet/biff.h"

namespace kelvara::sheet {

namespace {

using namespace biff;
namespace stdfs = std::filesystem;

struct DirEntry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

class CompoundFile {
  public:
    CompoundFile(std::string_view file, const stdfs::path& path) : file_(file), path_(path) {
        read_header();
        read_fat();
        read_directory();
    }

    std::optional<std::string> stream(std::initializer_list<std::u16string_view> names) {
        for (std::u16string_view name : names) {
            const DirEntry* e = find_in_root(name);
            if (!e) continue;
            if (e->size < cutoff_) return read_mini(e->start, e->size);
            return read_chain(e->start, e->size, "สายโยงของ stream " + ascii(e->name));
        }
        return std::nullopt;
    }

  private:
    [[noreturn]] void damaged(const std::string& what) const {
        throw Error(ErrorKind::Corrupt,
                    "แฟ้ม " + path_.string() + " เสียหาย อ่านเป็นแฟ้ม Excel ไม่ได้: " + what, path_);
    }

    static std::string ascii(std::u16string_view s) {
        std::string out;
        for (char16_t c : s) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        return out;
    }

    // The bytes of sector `n` that the file holds (the last sector may be cut short).
    std::string_view sector(std::uint32_t n, const char* of) const {
        if (n >= sectors_)
            damaged(std::string(of) + " อ้างถึง sector ที่ " + std::to_string(n) + " ซึ่งไม่มีอยู่ในแฟ้ม (มี " +
                    std::to_string(sectors_) + " sector)");
        const std::size_t at = (static_cast<std::size_t>(n) + 1) * sector_size_;
        return file_.substr(at, sector_size_);
    }

    void read_header() {
        const std::string what = "ส่วนหัวของแฟ้ม";
        if (file_.size() < kHeaderSize || std::memcmp(file_.data(), kCfbSignature, 8) != 0)
            damaged("ส่วนหัวของแฟ้มไม่ครบ");
        ByteCursor c(file_.substr(0, kHeaderSize), path_, what);
        c.seek(0x1E);
        const std::uint16_t shift = c.u16();
        const std::uint16_t mini_shift = c.u16();
        if (shift != 9 && shift != 12) damaged("ขนาด sector ไม่ถูกต้อง");
        if (mini_shift != 6) damaged("ขนาด mini sector ไม่ถูกต้อง");
        sector_size_ = std::size_t{1} << shift;
        // Sector n starts at (n + 1) * sector size: the header takes the place of sector -1.
        sectors_ = file_.size() <= sector_size_ ? 0
                                                : static_cast<std::uint32_t>(std::min<std::size_t>(
                                                      (file_.size() - 1) / sector_size_, kDifSect));
        c.seek(0x2C);
        fat_sectors_ = c.u32();
        dir_start_ = c.u32();
        c.skip(4);  // transaction signature
        cutoff_ = c.u32();
        minifat_start_ = c.u32();
        c.skip(4);  // number of mini FAT sectors: the chain says it
        difat_start_ = c.u32();
        c.skip(4);  // number of DIFAT sectors: likewise
        if (fat_sectors_ > sectors_)
            damaged("ส่วนหัวระบุจำนวน sector ของ FAT (" + std::to_string(fat_sectors_) +
                    ") มากกว่าที่แฟ้มมี");
        for (std::uint32_t i = 0; i < kHeaderDifat; ++i) header_difat_[i] = c.u32();
    }

    // The FAT: its sectors are listed in the header and then in the DIFAT chain.
    void read_fat() {
        std::vector<std::uint32_t> fat_list;
        for (std::uint32_t i = 0; i < kHeaderDifat && fat_list.size() < fat_sectors_; ++i)
            fat_list.push_back(header_difat_[i]);
        std::vector<bool> seen(sectors_);
        const std::string what = "DIFAT";
        for (std::uint32_t s = difat_start_; fat_list.size() < fat_sectors_;) {
            if (s == kEndOfChain || s == kFreeSect) damaged("รายการ sector ของ FAT (DIFAT) ขาด");
            std::string_view bytes = sector(s, "DIFAT");
            if (seen[s]) damaged("รายการ sector ของ FAT (DIFAT) วนซ้ำที่ sector " + std::to_string(s));
            seen[s] = true;
            if (bytes.size() < sector_size_) damaged("sector ของ DIFAT ไม่ครบ");
            ByteCursor c(bytes, path_, what);
            const std::size_t entries = sector_size_ / 4 - 1;
            for (std::size_t i = 0; i < entries && fat_list.size() < fat_sectors_; ++i)
                fat_list.push_back(c.u32());
            c.seek(sector_size_ - 4);
            s = c.u32();
        }
        std::vector<bool> in_fat(sectors_);
        fat_.reserve(fat_list.size() * (sector_size_ / 4));
        const std::string what_fat = "FAT";
        for (std::uint32_t s : fat_list) {
            std::string_view bytes = sector(s, "FAT");
            if (in_fat[s]) damaged("sector " + std::to_string(s) + " ถูกระบุเป็น FAT ซ้ำ");
            in_fat[s] = true;
            ByteCursor c(bytes, path_, what_fat);
            while (c.left() >= 4) fat_.push_back(c.u32());
        }
    }

    // The sector numbers of the chain from `start`, at most enough for `limit` bytes.
    std::vector<std::uint32_t> chain(std::uint32_t start, std::uint64_t limit,
                                     const std::string& what) const {
        std::vector<std::uint32_t> out;
        std::vector<bool> seen(fat_.size());
        const std::uint64_t wanted = (limit + sector_size_ - 1) / sector_size_;
        for (std::uint32_t s = start; s != kEndOfChain && out.size() < wanted;) {
            if (s >= fat_.size() || s >= sectors_)
                damaged(what + " อ้างถึง sector ที่ " + std::to_string(s) + " ซึ่งไม่มีอยู่ในแฟ้ม");
            if (seen[s]) damaged(what + " วนกลับมาที่ sector " + std::to_string(s) + " ซ้ำ");
            seen[s] = true;
            out.push_back(s);
            s = fat_[s];
        }
        return out;
    }

    // `size` bytes of the chain from `start` (the whole chain when size is unknown, ~0).
    std::string read_chain(std::uint32_t start, std::uint64_t size, const std::string& what) const {
        const bool whole = size == UINT64_MAX;
        if (!whole && size > file_.size())
            damaged(what + ": ขนาดที่ระบุ (" + std::to_string(size) + " ไบต์) ใหญ่กว่าแฟ้ม");
        std::string out;
        for (std::uint32_t s : chain(start, whole ? file_.size() : size, what)) {
            std::string_view bytes = sector(s, what.c_str());
            if (!whole) bytes = bytes.substr(0, size - out.size());
            out.append(bytes);
        }
        if (!whole && out.size() < size)
            damaged(what + " สั้นกว่าขนาดที่ระบุ (" + std::to_string(out.size()) + " จาก " +
                    std::to_string(size) + " ไบต์)");
        return out;
    }

    void read_directory() {
        const std::string dir = read_chain(dir_start_, UINT64_MAX, "สายโยงของไดเรกทอรี");
        const std::string what = "รายการในไดเรกทอรี";
        ByteCursor c(dir, path_, what);
        while (c.left() >= kDirEntrySize) {
            ByteCursor e(c.bytes(kDirEntrySize), path_, what, c.offset() - kDirEntrySize);
            DirEntry d;
            char16_t name[32];
            for (char16_t& ch : name) ch = e.u16();
            const std::uint16_t name_bytes = e.u16();
            const std::size_t chars = name_bytes >= 2 && name_bytes <= 64 ? name_bytes / 2 - 1 : 0;
            d.name.assign(name, chars);
            d.type = e.u8();
            e.skip(1);  // colour
            d.left = e.u32();
            d.right = e.u32();
            d.child = e.u32();
            e.seek(0x74);
            d.start = e.u32();
            d.size = e.u32();
            const std::uint32_t high = e.u32();
            // Version 3 files keep only 32 bits of size; some writers leave the rest uninitialised.
            if (sector_size_ == 4096) d.size |= static_cast<std::uint64_t>(high) << 32;
            entries_.push_back(std::move(d));
        }
        if (entries_.empty() || entries_[0].type != kRoot)
            damaged("ไม่พบรายการหลัก (Root Entry) ในไดเรกทอรี");
    }

    static bool same_name(std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char16_t>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z') y = static_cast<char16_t>(y - 'a' + 'A');
            if (x != y) return false;
        }
        return true;
    }

    // The root storage's children form a tree through left and right; walked with a mark per
    // entry so that a loop ends the walk with a refusal.
    const DirEntry* find_in_root(std::u16string_view name) const {
        std::vector<bool> seen(entries_.size());
        std::vector<std::uint32_t> todo = {entries_[0].child};
        while (!todo.empty()) {
            const std::uint32_t id = todo.back();
            todo.pop_back();
            if (id == kNoStream) continue;
            if (id >= entries_.size())
                damaged("ไดเรกทอรีอ้างถึงรายการที่ " + std::to_string(id) + " ซึ่งไม่มีอยู่");
            if (seen[id]) damaged("ไดเรกทอรีวนกลับมาที่รายการที่ " + std::to_string(id) + " ซ้ำ");
            seen[id] = true;
            const DirEntry& e = entries_[id];
            if (e.type == kStream && same_name(e.name, name)) return &e;
            todo.push_back(e.left);
            todo.push_back(e.right);
        }
        return nullptr;
    }

    // A small stream: 64-byte mini sectors of the mini stream (the root entry's own stream),
    // chained by the mini FAT.
    std::string read_mini(std::uint32_t start, std::uint64_t size) {
        if (!mini_loaded_) {
            const DirEntry& root = entries_[0];
            mini_stream_ = read_chain(root.start, root.size, "สายโยงของ mini stream");
            const std::string fat = read_chain(minifat_start_, UINT64_MAX, "สายโยงของ mini FAT");
            const std::string what = "mini FAT";
            ByteCursor c(fat, path_, what);
            while (c.left() >= 4) minifat_.push_back(c.u32());
            mini_loaded_ = true;
        }
        std::string out;
        std::vector<bool> seen(minifat_.size());
        for (std::uint32_t s = start; out.size() < size;) {
            if (s == kEndOfChain)
                damaged("stream ใน mini stream สั้นกว่าขนาดที่ระบุ (" + std::to_string(out.size()) +
                        " จาก " + std::to_string(size) + " ไบต์)");
            if (s >= minifat_.size() ||
                static_cast<std::uint64_t>(s) * kMiniSector >= mini_stream_.size())
                damaged("mini FAT อ้างถึง mini sector ที่ " + std::to_string(s) + " ซึ่งไม่มีอยู่");
            if (seen[s])
                damaged("สายโยงของ mini FAT วนกลับมาที่ mini sector " + std::to_string(s) + " ซ้ำ");
            seen[s] = true;
            const std::size_t take = std::min<std::uint64_t>(kMiniSector, size - out.size());
            std::string_view bytes =
                std::string_view(mini_stream_).substr(std::size_t{s} * kMiniSector, take);
            if (bytes.size() < take) damaged("mini stream สั้นกว่า stream ที่อยู่ในนั้น");
            out.append(bytes);
            s = minifat_[s];
        }
        return out;
    }

    std::string_view file_;
    const stdfs::path& path_;
    std::size_t sector_size_ = 512;
    std::uint32_t sectors_ = 0;
    std::uint32_t fat_sectors_ = 0, dir_start_ = 0, cutoff_ = kMiniStreamCutoff;
    std::uint32_t minifat_start_ = kEndOfChain, difat_start_ = kEndOfChain;
    std::uint32_t header_difat_[kHeaderDifat] = {};
    std::vector<std::uint32_t> fat_;
    std::vector<DirEntry> entries_;
    bool mini_loaded_ = false;
    std::string mini_stream_;
    std::vector<std::uint32_t> minifat_;
};

}  // namespace

std::optional<std::string> read_root_stream(std::string_view file,
                                            std::initializer_list<std::u16string_view> names,
                                            const stdfs::path& path) {
    return CompoundFile(file, path).stream(names);
}

}  // namespace kelvara::sheet
