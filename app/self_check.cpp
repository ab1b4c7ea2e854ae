/*
 * Checks the self-check stamp of a PE file against its own bytes. LocateStamp reads the headers
 * once and fills a StampLayout with the positions of the two header fields that signing rewrites
 * and the stamp's own offset. HashCoveredBytes then takes the covered bytes chunk by chunk, in
 * file order, and leaves those two fields out of the hash. ParseSelfCheckStamp reads the stamp
 * text that MakeSelfCheckStamp writes, so the two must agree on the fixed 93-byte format.
 */
#include "app/self_check.h"

#include <cstdio>
#include <cstring>

#include "app/sha256.h"
#include "base/le_bytes.h"
#include "package/image_end.h"

namespace zephra {

namespace {

const char kMagic[] = "ZEPHRA-SELFCHECK ";  // 17 bytes

// A zero byte fails the check explicitly because strchr also finds the alphabet's terminator.
bool IsDigits(const char* p, size_t n, const char* alphabet) {
    for (size_t i = 0; i < n; ++i) {
        if (!p[i] || !std::strchr(alphabet, p[i]))
            return false;
    }
    return true;
}

}  // namespace

bool LocateStamp(const unsigned char* head, size_t head_size, uint64_t file_size, StampLayout* layout) {
    const size_t size = head_size < kSelfCheckHeaderScan ? head_size : kSelfCheckHeaderScan;
    // The 0x40 bytes cover the DOS header, whose last field at 0x3C holds the PE header's offset.
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z')
        return false;
    const uint64_t pe = ReadLe32(head + 0x3C);
    const uint64_t optional = pe + 24;  // behind "PE\0\0" and the 20-byte file header
    if (optional + 2 > size || std::memcmp(head + pe, "PE\0\0", 4) != 0)
        return false;
    // PE32 and PE32+ differ in where the number of directory entries and the directory begin.
    const uint16_t magic = ReadLe16(head + optional);
    if (magic != 0x10B && magic != 0x20B)
        return false;
    // NumberOfRvaAndSizes lies 92 bytes into a PE32 optional header and 108 into a PE32+ one, and
    // the directory follows it. With the PE header at 0x80 and PE32, optional is 0x98, count_at is
    // 0xF4, directory is 0xF8 and cert_entry is 0x118.
    const uint64_t count_at = optional + (magic == 0x10B ? 92 : 108);
    const uint64_t directory = count_at + 4;
    const uint64_t cert_entry = directory + 4 * 8;  // entry 4: the certificate table
    // The certificate entry is the fifth directory entry, so fewer than five entries means the
    // file has none.
    if (cert_entry + kCertEntrySize > size || ReadLe32(head + count_at) < 5)
        return false;

    const uint32_t cert_offset = ReadLe32(head + cert_entry);
    const uint32_t cert_size = ReadLe32(head + cert_entry + 4);
    uint64_t stamp_end = file_size;
    if (cert_offset != 0 || cert_size != 0) {
        // Signed: the certificate table (its entry holds a file offset) ends the file, the stamp ends where it
        // begins.
        if (cert_offset == 0 || cert_size == 0 || uint64_t(cert_offset) + cert_size != file_size)
            return false;
        stamp_end = cert_offset;
    }
    // The stamp must start behind both skipped fields, so HashCoveredBytes only ever removes bytes
    // in front of it.
    if (stamp_end < cert_entry + kCertEntrySize + kSelfCheckStampSize)
        return false;
    // CheckSum lies 64 bytes into the optional header for both formats. It therefore always comes
    // before cert_entry_at, and HashCoveredBytes relies on that order.
    layout->checksum_at = optional + 64;
    layout->cert_entry_at = cert_entry;
    layout->stamp_at = stamp_end - kSelfCheckStampSize;
    return true;
}

void HashCoveredBytes(Sha256& hash,
                      const unsigned char* data,
                      size_t size,
                      uint64_t offset,
                      const StampLayout& layout) {
    struct Gap {
        uint64_t begin, end;
    };
    const Gap gaps[] = {{layout.checksum_at, layout.checksum_at + kChecksumFieldSize},
                        {layout.cert_entry_at, layout.cert_entry_at + kCertEntrySize}};
    uint64_t at = offset;
    const uint64_t end = offset + size;
    // The gaps are visited in ascending order, and at only moves forward. For a chunk at 0 with
    // the checksum at 0xD8 and the entry at 0x118, the loop hashes 0 to 0xD8, then 0xDC to 0x118,
    // and the tail from 0x120 on.
    for (const Gap& gap : gaps) {
        if (gap.end <= at || gap.begin >= end)
            continue;
        if (gap.begin > at)
            hash.Update(data + (at - offset), static_cast<size_t>(gap.begin - at));
        // A gap that runs past this chunk clamps at to the chunk's end, so the next chunk skips
        // the rest of the gap.
        at = gap.end < end ? gap.end : end;
    }
    if (at < end)
        hash.Update(data + (at - offset), static_cast<size_t>(end - at));
}

bool ParseSelfCheckStamp(const char* stamp, uint64_t* covered_length, std::string* sha256_hex) {
    const size_t magic = sizeof kMagic - 1;
    if (std::memcmp(stamp, kMagic, magic) != 0)
        return false;
    const char* length = stamp + magic;
    // The layout is 17 magic bytes, then 10 digits at 17, a space at 27, 64 hex digits at 28 and a
    // line feed at 92: 93 bytes in all.
    const char* hash = length + 11;
    if (!IsDigits(length, 10, "0123456789") || length[10] != ' ' || !IsDigits(hash, 64, "0123456789abcdef") ||
        hash[64] != '\n')
        return false;
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i)
        value = value * 10 + uint64_t(length[i] - '0');
    *covered_length = value;
    sha256_hex->assign(hash, 64);
    return true;
}

std::string MakeSelfCheckStamp(uint64_t length, const std::string& sha256_hex) {
    char digits[16];
    // The length is zero-padded to ten digits, the width ParseSelfCheckStamp expects.
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(length));
    return kMagic + std::string(digits) + " " + sha256_hex + "\n";
}

}  // namespace zephra
