// The block deflater: every length around the block size inflates back to the file
// with its CRC, and the bytes do not depend on the number of threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>

#include "deflate/deflate_blocks.h"

namespace kelvara::deflate {
namespace {

constexpr std::size_t kBlock = BlockDeflater::kBlock;

// Table-like bytes: repeated records with a varying number, and stretches of noise that deflate
// cannot shrink, so that both matches across block ends and stored blocks are exercised.
std::string file_bytes(std::size_t n) {
    std::string s;
    s.reserve(n);
    std::mt19937 rng(7);
    while (s.size() < n) {
        if (rng() % 8 == 0) {
            for (int i = 0; i < 3000 && s.size() < n; ++i) s.push_back(static_cast<char>(rng()));
        } else {
            s += " 0001234567สมชาย ใจดี      " + std::to_string(rng() % 100000) + "     1500.00";
        }
    }
    s.resize(n);
    return s;
}

std::string deflated(const std::string& bytes, unsigned threads, std::uint32_t& crc,
                     std::uint64_t& size) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    BlockDeflater d(BlockDeflater::file_input(f), 6, threads);
    std::string out;
    unsigned char buf[7777];
    for (std::size_t n; (n = d.read(buf, sizeof buf)) > 0;)
        out.append(reinterpret_cast<char*>(buf), n);
    crc = d.crc();
    size = d.size();
    std::fclose(f);
    return out;
}

std::string inflated(const std::string& raw) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    int rc = Z_OK;
    unsigned char buf[65536];
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "the stream must end with its last block";
    EXPECT_EQ(z.avail_in, 0u) << "nothing may follow the stream's end";
    inflateEnd(&z);
    return out;
}

TEST(BlockDeflater, EveryLengthAroundTheBlockSizeInflatesBackTheSameOnAnyNumberOfThreads) {
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17}) {
        SCOPED_TRACE(n);
        const std::string bytes = file_bytes(n);
        std::uint32_t crc1 = 0, crc4 = 0;
        std::uint64_t size1 = 0, size4 = 0;
        const std::string one = deflated(bytes, 1, crc1, size1);
        const std::string four = deflated(bytes, 4, crc4, size4);
        EXPECT_EQ(one, four);
        EXPECT_EQ(inflated(four), bytes);
        EXPECT_EQ(size4, n);
        EXPECT_EQ(crc4, static_cast<std::uint32_t>(crc32(
                            crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()))));
    }
}

}  // namespace
}  // namespace kelvara::deflate
