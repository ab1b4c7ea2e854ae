// Helpers of the native packer and zpack tests: running a command, generated contents, and a small
// independent archive reader that checks every byte of what the packer wrote (decrypting, inflating, CRC-32).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "package/image_end.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_crypto.h"

namespace zephra {
namespace test {

using ziptest::ReadFile;
using ziptest::TempDir;

// Writes a file, making its folders first.
inline void WriteTreeFile(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    ziptest::WriteFile(path, data);
}

// Runs a shell command; returns its exit status, with stdout and stderr in `output`.
inline int Shell(const std::string& command, std::string* output = nullptr) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        text.append(buf, n);
    const int status = pclose(p);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// Text that compresses like game data does: words from a small vocabulary in a deterministic order.
inline std::string GameLikeText(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"sword ", "shield ", "dragon ", "quest ", "potion ", "\n", "level ", "42 "};
    std::string s;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        s += kWords[(seed >> 16) % 8];
    }
    s.resize(size);
    return s;
}

struct ReadEntry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t made_by = 0;
    uint32_t dos_time = 0;
    uint32_t attributes = 0;
    uint32_t local_offset = 0;
    size_t data_end = 0;  // where the entry's stored data end in the archive's bytes
    std::string data;
};

inline uint32_t Le16(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
inline uint32_t Le32(const std::string& s, size_t at) {
    return ReadLe32(reinterpret_cast<const unsigned char*>(s.data()) + at);
}

inline std::string Inflate(const std::string& in, size_t size) {
    std::string out(size, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(Z_STREAM_END, rc) << "not one complete Deflate stream";
    EXPECT_EQ(0u, z.avail_in) << "data behind the end of the Deflate stream";
    inflateEnd(&z);
    return out;
}

// Reads every entry of an archive that ends `bytes` and whose offsets count from `base`, checking the local
// headers, the encryption check byte, data descriptors and CRC-32s on the way (test failures, not exceptions).
inline std::vector<ReadEntry> ReadArchive(const std::string& bytes, size_t base, const std::string& password) {
    std::vector<ReadEntry> entries;
    const size_t eocd = bytes.rfind(std::string("PK\5\6", 4));
    if (eocd == std::string::npos || eocd + 22 > bytes.size()) {
        ADD_FAILURE() << "no end record";
        return entries;
    }
    const uint32_t count = Le16(bytes, eocd + 10);
    const uint32_t cd_size = Le32(bytes, eocd + 12);
    size_t at = base + Le32(bytes, eocd + 16);
    EXPECT_EQ(eocd, at + cd_size) << "the central directory must end where the end record begins";
    for (uint32_t i = 0; i < count; ++i) {
        if (Le32(bytes, at) != 0x02014b50) {
            ADD_FAILURE() << "central record " << i;
            return entries;
        }
        ReadEntry e;
        e.made_by = Le16(bytes, at + 4);
        e.flags = Le16(bytes, at + 8);
        e.method = Le16(bytes, at + 10);
        e.dos_time = Le32(bytes, at + 12);
        const uint32_t crc = Le32(bytes, at + 16);
        const uint32_t csize = Le32(bytes, at + 20);
        const uint32_t size = Le32(bytes, at + 24);
        const uint32_t name_len = Le16(bytes, at + 28);
        e.attributes = Le32(bytes, at + 38);
        e.local_offset = Le32(bytes, at + 42);
        e.name = bytes.substr(at + 46, name_len);
        at += 46 + name_len + Le16(bytes, at + 30) + Le16(bytes, at + 32);

        const size_t local = base + e.local_offset;
        EXPECT_EQ(0x04034b50u, Le32(bytes, local)) << e.name;
        EXPECT_EQ(e.flags, Le16(bytes, local + 6)) << e.name;
        EXPECT_EQ(e.method, Le16(bytes, local + 8)) << e.name;
        EXPECT_EQ(e.name, bytes.substr(local + 30, Le16(bytes, local + 26)));
        const bool descriptor = e.flags & 8;
        EXPECT_EQ(descriptor ? 0 : crc, Le32(bytes, local + 14)) << e.name;
        EXPECT_EQ(descriptor ? 0 : csize, Le32(bytes, local + 18)) << e.name;
        EXPECT_EQ(descriptor ? 0 : size, Le32(bytes, local + 22)) << e.name;
        const size_t data_at = local + 30 + Le16(bytes, local + 26) + Le16(bytes, local + 28);
        std::string data = bytes.substr(data_at, csize);
        e.data_end = data_at + csize;
        if (descriptor) {
            size_t d = data_at + csize;
            if (Le32(bytes, d) == 0x08074b50)
                d += 4;
            EXPECT_EQ(crc, Le32(bytes, d)) << e.name;
            EXPECT_EQ(csize, Le32(bytes, d + 4)) << e.name;
            EXPECT_EQ(size, Le32(bytes, d + 8)) << e.name;
        }
        if (e.flags & 1) {
            ZipCryptoKeys keys(password.data(), password.size());
            keys.Decrypt(reinterpret_cast<uint8_t*>(data.data()), data.size());
            const uint8_t check = static_cast<uint8_t>(data[kZipCryptoHeaderSize - 1]);
            EXPECT_EQ(descriptor ? (e.dos_time >> 8 & 0xFF) : crc >> 24, check) << e.name << ": check byte";
            data.erase(0, kZipCryptoHeaderSize);
        }
        e.data = e.method == 8 ? Inflate(data, size) : data;
        EXPECT_EQ(size, e.data.size()) << e.name;
        EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())))
            << e.name;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace test
}  // namespace zephra
