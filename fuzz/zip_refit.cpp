/*
 * Rewrites CRC-32s and uncompressed sizes in a ZIP image in place by walking the central directory
 * that the end record describes, following each record to its local header and data. Inflated
 * measures Deflate data, while stored data are summed directly. Encrypted data are decrypted under
 * the archive password, optionally mutated, measured, encrypted again and copied back, so the
 * packed sizes and the layout stay unchanged.
 */
#include "fuzz/zip_refit.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "build_config.h"
#include "fuzz/package_zip_rules.h"
#include "zip/zip_crypto.h"

namespace zipfuzz {

namespace {

// The CRC-32 and size of a raw Deflate stream's output, when the stream ends within `limit` bytes of it.
bool Inflated(const uint8_t* data, size_t size, uint32_t* crc, uint32_t* produced) {
    // Output is capped at 4 MiB; a stream still running at the cap counts as not ending.
    constexpr size_t kLimit = 4u << 20;
    z_stream zs = {};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uint8_t> out(64 * 1024);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    uLong sum = crc32(0, nullptr, 0);
    int result = Z_OK;
    while (result == Z_OK && zs.total_out < kLimit) {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        result = inflate(&zs, Z_NO_FLUSH);
        sum = crc32(sum, out.data(), static_cast<uInt>(out.size() - zs.avail_out));
    }
    *crc = static_cast<uint32_t>(sum);
    *produced = static_cast<uint32_t>(zs.total_out);
    inflateEnd(&zs);
    return result == Z_STREAM_END;
}

}  // namespace

void RefitChecksums(uint8_t* data, size_t size, unsigned int mutation) {
    const size_t end = FindEndRecord(data, size);
    if (end == SIZE_MAX)
        return;
    const uint32_t count = zephra::ReadLe16(data + end + 10), centralSize = zephra::ReadLe32(data + end + 12);
    const uint32_t centralOffset = zephra::ReadLe32(data + end + 16);
    // Rejects a directory that would reach past the end record, which also keeps the base
    // subtraction from wrapping.
    if (uint64_t(centralSize) + centralOffset > end)
        return;
    // Bytes before the archive: with the end record at 1000 and a 200-byte directory stored at
    // offset 700, base is 100 and the directory starts at 800.
    const size_t base = end - centralSize - centralOffset;
    size_t pos = base + centralOffset;
    const uint32_t mutated = count ? mutation % count : 0;
    // The walk stops at the stored count, at a record whose 46 fixed bytes would cross the end
    // record, or at a missing signature.
    for (uint32_t i = 0; i < count && end - pos >= 46 && Signature(data + pos, 1, 2); ++i) {
        uint8_t* r = data + pos;
        pos += 46 + zephra::ReadLe16(r + 28) + zephra::ReadLe16(r + 30) + zephra::ReadLe16(r + 32);
        if (pos > end)
            return;
        const uint32_t flags = zephra::ReadLe16(r + 8), method = zephra::ReadLe16(r + 10),
                       packed = zephra::ReadLe32(r + 20);
        const uint64_t local = uint64_t(base) + zephra::ReadLe32(r + 42);
        // Skips flag 0x40, methods other than stored (0) and Deflate (8), and local headers that
        // are out of range or unsigned.
        if ((flags & 0x40) || (method != 0 && method != 8) || local + 30 > size || !Signature(data + local, 3, 4))
            continue;
        uint8_t* l = data + local;
        const uint64_t start = local + 30 + zephra::ReadLe16(l + 26) + zephra::ReadLe16(l + 28);
        const bool encrypted = (flags & 0x1) != 0;
        const size_t header = encrypted ? zephra::kZipCryptoHeaderSize : 0;
        if (start + packed > size || packed < header)
            continue;
        // An encrypted entry is refitted in the clear under the archive password, then encrypted again.
        std::vector<uint8_t> plain(data + start, data + start + packed);
        if (encrypted)
            zephra::ZipCryptoKeys(ZEPHRA_ARCHIVE_PASSWORD, sizeof ZEPHRA_ARCHIVE_PASSWORD - 1)
                .Decrypt(plain.data(), plain.size());
        const bool changed = mutation != 0 && i == mutated && packed > header;
        if (changed) {
            // One to four bytes of the data changed in place: the archive's structure stays as it was.
            uint32_t random = mutation;
            // Runs one to four times, and each XOR value is 1 to 255, so a chosen byte always
            // changes.
            for (unsigned k = 0; k <= (mutation >> 8) % 4; ++k) {
                random = random * 1103515245u + 12345u;
                plain[header + (random >> 8) % (packed - header)] ^= static_cast<uint8_t>(1 + (random >> 24) % 255);
            }
        }
        uint32_t crc, length = static_cast<uint32_t>(packed - header);
        if (method == 0)
            crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), plain.data() + header, length));
        else if (!Inflated(plain.data() + header, packed - header, &crc, &length) && !changed)
            continue;
        if (encrypted && !(flags & 0x8))
            plain[header - 1] = static_cast<uint8_t>(crc >> 24);  // the password's check byte
        if (encrypted)
            zephra::ZipCryptoKeys(ZEPHRA_ARCHIVE_PASSWORD, sizeof ZEPHRA_ARCHIVE_PASSWORD - 1)
                .Encrypt(plain.data(), plain.size());
        if (!plain.empty())
            std::memcpy(data + start, plain.data(), plain.size());
        zephra::PutLe32(r + 16, crc);
        zephra::PutLe32(r + 24, length);
        // Without descriptor flag 0x8 the local header holds the values.
        if (!(flags & 0x8)) {
            zephra::PutLe32(l + 14, crc);
            zephra::PutLe32(l + 22, length);
            continue;
        }
        // The descriptor behind the data, with or without its signature.
        const uint64_t d = start + packed;
        // Signed descriptor: the CRC follows the signature; the unsigned form shifts both fields
        // back by four.
        if (d + 16 <= size && Signature(data + d, 7, 8)) {
            zephra::PutLe32(data + d + 4, crc);
            zephra::PutLe32(data + d + 12, length);
        } else if (d + 12 <= size) {
            zephra::PutLe32(data + d, crc);
            zephra::PutLe32(data + d + 8, length);
        }
    }
}

}  // namespace zipfuzz
