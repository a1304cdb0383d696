// Reading bytes from outside (workbooks, registers, archives, tables of other programs): a cursor
// over a span of bytes that refuses to read past its end. Every read is checked first; a read that
// would run past the end throws kelvara::Error (ErrorKind::Corrupt) with the caller's Thai message
// for the part being read and the offset where it failed, never a read outside the bytes. The
// cursor owns nothing: the bytes must outlive it.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kelvara {

class ByteCursor {
  public:
    // `bytes` is the span read; `base` the offset of its first byte in the file or stream (for
    // messages); `file` names the file and `damaged` says, in Thai, what is being read ("แฟ้ม X
    // เสียหาย: ..." is built from them). Both must outlive the cursor.
    ByteCursor(std::string_view bytes, const std::filesystem::path& file,
               const std::string& damaged, std::size_t base = 0)
        : bytes_(bytes), file_(&file), damaged_(&damaged), base_(base) {}

    std::size_t offset() const { return pos_; }  // within the span
    std::size_t size() const { return bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }

    // Refuses unless `n` more bytes are there.
    void need(std::size_t n) const {
        if (n > left()) fail();
    }
    void seek(std::size_t offset) {
        if (offset > bytes_.size()) fail();
        pos_ = offset;
    }
    void skip(std::size_t n) {
        need(n);
        pos_ += n;
    }
    std::string_view bytes(std::size_t n) {
        need(n);
        std::string_view v = bytes_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    std::uint8_t u8() {
        need(1);
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint16_t u16() {
        need(2);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
        pos_ += 2;
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t u32() {
        need(4);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
        pos_ += 4;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    double f64() {
        const std::uint64_t low = u32();
        const std::uint64_t bits = low | static_cast<std::uint64_t>(u32()) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // The refusal this cursor gives, for checks of the caller's own (a count that cannot be).
    [[noreturn]] void fail() const {
        throw Error(ErrorKind::Corrupt,
                    "แฟ้ม " + file_->string() + " เสียหาย อ่านไม่ได้: " + *damaged_ + " (ตำแหน่ง " +
                        std::to_string(base_ + pos_) + ")",
                    *file_);
    }

  private:
    std::string_view bytes_;
    const std::filesystem::path* file_;
    const std::string* damaged_;
    std::size_t base_;
    std::size_t pos_ = 0;
};

}  // namespace kelvara
