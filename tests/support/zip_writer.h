// A small ZIP writer for tests: archives with exactly the features and faults a test needs.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zip/zip_crypto.h"
#include "zip/zip_source.h"

namespace ziptest {

struct Entry {
    std::string name;
    std::string data;
    int method = 8;           // 0 stored, 8 Deflate (any other value is written as stored data)
    bool encrypt = false;     // traditional PKWARE encryption under Archive::password
    bool descriptor = false;  // bit 3: sizes and CRC in a data descriptor behind the data
    bool descriptorSignature = true;
    uint8_t host = 0;         // high byte of "version made by": 0 MS-DOS, 3 Unix...
    uint32_t external = 0;    // external attributes
    uint16_t time = 0x6000;   // 12:00:00
    uint16_t date = 0x5A21;   // 2025-01-01
    uint16_t extraFlags = 0;  // ORed into the general purpose flags
    std::string extra = {};   // the extra field, in the local header and the central record alike
    // Zip64: both sizes in a Zip64 field of the local header, the sizes and the offset in one of the central record,
    // each header's fields holding the marker 0xFFFFFFFF; a data descriptor's sizes of 8 bytes.
    bool zip64 = false;
    // Data too large to hold. `size` > 0: `data` is their Deflate stream already (method 8), of `size` bytes whose
    // CRC-32 is `crc`. `zeros` > 0: the entry is stored and its data are that many zero bytes, left out of the built
    // bytes as a hole (Layout::holes) that HoledSource reads as zeros.
    uint64_t size = 0;
    uint32_t crc = 0;
    uint64_t zeros = 0;
};

// A run of zero bytes that the built bytes leave out: at `at` in them, `length` bytes long.
struct Hole {
    size_t at;
    uint64_t length;
};

struct Layout {
    std::vector<size_t> localOffsets;  // file positions of the local headers
    size_t centralOffset = 0;          // file position of the central directory
    size_t endOffset = 0;              // file position of the end record
    size_t zip64EndOffset = 0;         // file position of the Zip64 end record and its locator (Archive::zip64)
    size_t locatorOffset = 0;
    std::vector<Hole> holes;  // in order; the positions above are in the built bytes, without the holes
};

struct Archive {
    std::vector<Entry> entries;
    std::string password = "quillbrook";
    std::string prefix;                 // bytes before the archive (a package's module and trailer)
    bool offsetsFromFileStart = false;  // stored offsets count from the file's start, not the archive's
    std::vector<size_t> centralOrder;   // order of the central records (default: as written)
    std::string comment;
    uint64_t prefixZeros = 0;  // a hole of zeros behind the prefix, before the archive (Layout::holes)
    // A Zip64 end record and locator before the end record, whose counts, directory size and offset hold the
    // markers (all of them, or only the offset as Info-ZIP writes it for small archives).
    bool zip64 = false;
    bool zip64OffsetOnly = false;

    std::string Build(Layout* layout = nullptr) const {
        std::string out = prefix;
        Layout l;
        uint64_t skipped = 0;  // bytes of the holes so far
        if (prefixZeros) {
            l.holes.push_back({out.size(), prefixZeros});
            skipped = prefixZeros;
        }
        const uint64_t base = offsetsFromFileStart ? 0 : prefix.size() + prefixZeros;
        std::vector<std::string> central(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const uint64_t usize = e.zeros ? e.zeros : e.size ? e.size : e.data.size();
            const uint32_t crc = e.zeros ? ZerosCrc(e.zeros)
                                 : e.size
                                     ? e.crc
                                     : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                                   static_cast<uInt>(e.data.size())));
            const int method = e.zeros ? 0 : e.size ? 8 : e.method;
            std::string payload = e.zeros || e.size ? e.data : method == 8 ? Deflate(e.data) : e.data;
            uint16_t flags = static_cast<uint16_t>((e.encrypt ? 1 : 0) | (e.descriptor ? 8 : 0) | e.extraFlags);
            if (e.encrypt) {
                zephra::ZipCryptoKeys keys(password.data(), password.size());
                std::string header(12, '\x5A');
                header[11] = static_cast<char>(e.descriptor ? e.time >> 8 : crc >> 24);
                payload = header + payload;
                keys.Encrypt(reinterpret_cast<uint8_t*>(&payload[0]), payload.size());
            }
            const uint64_t csize = payload.size() + e.zeros;
            l.localOffsets.push_back(out.size());
            const uint64_t stored = out.size() + skipped - base;
            out += "PK\x03\x04";
            Put16(out, 20);
            Put16(out, flags);
            Put16(out, static_cast<uint16_t>(method));
            Put16(out, e.time);
            Put16(out, e.date);
            Put32(out, e.descriptor ? 0 : crc);
            Put32(out, e.descriptor ? 0 : e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(csize));
            Put32(out, e.descriptor ? 0 : e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(usize));
            Put16(out, static_cast<uint16_t>(e.name.size()));
            Put16(out, static_cast<uint16_t>(e.extra.size() + Zip64Field(e, 0, 0, 0, true).size()));
            out += e.name;
            out += e.descriptor ? Zip64Field(e, 0, 0, 0, true) : Zip64Field(e, usize, csize, 0, true);
            out += e.extra;
            out += payload;
            if (e.zeros) {
                l.holes.push_back({out.size(), e.zeros});
                skipped += e.zeros;
            }
            if (e.descriptor) {
                if (e.descriptorSignature)
                    out += "PK\x07\x08";
                Put32(out, crc);
                PutSize(out, csize, e.zip64);
                PutSize(out, usize, e.zip64);
            }
            std::string& c = central[i];
            c += "PK\x01\x02";
            Put16(c, static_cast<uint16_t>(e.host << 8 | 20));
            Put16(c, 20);
            Put16(c, flags);
            Put16(c, static_cast<uint16_t>(method));
            Put16(c, e.time);
            Put16(c, e.date);
            Put32(c, crc);
            Put32(c, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(csize));
            Put32(c, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(usize));
            Put16(c, static_cast<uint16_t>(e.name.size()));
            Put16(c, static_cast<uint16_t>(e.extra.size() + Zip64Field(e, 0, 0, 0, false).size()));
            Put16(c, 0);
            Put16(c, 0);
            Put16(c, 0);
            Put32(c, e.external);
            Put32(c, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(stored));
            c += e.name;
            c += Zip64Field(e, usize, csize, stored, false);
            c += e.extra;
        }
        l.centralOffset = out.size();
        std::vector<size_t> order = centralOrder;
        if (order.empty()) {
            for (size_t i = 0; i < entries.size(); ++i)
                order.push_back(i);
        }
        for (size_t i : order)
            out += central[i];
        const size_t centralSize = out.size() - l.centralOffset;
        if (zip64) {
            l.zip64EndOffset = out.size();
            out += "PK\x06\x06";
            Put64(out, 44);
            Put16(out, 45);
            Put16(out, 45);
            Put32(out, 0);
            Put32(out, 0);
            Put64(out, entries.size());
            Put64(out, entries.size());
            Put64(out, centralSize);
            Put64(out, l.centralOffset + skipped - base);
            l.locatorOffset = out.size();
            out += "PK\x06\x07";
            Put32(out, 0);
            Put64(out, l.zip64EndOffset + skipped - base);
            Put32(out, 1);
        }
        const bool marked = zip64 && !zip64OffsetOnly;
        l.endOffset = out.size();
        out += "PK\x05\x06";
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, marked ? 0xFFFF : static_cast<uint16_t>(entries.size()));
        Put16(out, marked ? 0xFFFF : static_cast<uint16_t>(entries.size()));
        Put32(out, marked ? 0xFFFFFFFF : static_cast<uint32_t>(centralSize));
        Put32(out, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(l.centralOffset + skipped - base));
        Put16(out, static_cast<uint16_t>(comment.size()));
        out += comment;
        if (layout)
            *layout = l;
        return out;
    }

    // An Info-ZIP Unicode Path extra field naming `utf8`, for an entry whose name field holds `stored`.
    static std::string UnicodePath(const std::string& stored, const std::string& utf8) {
        std::string field;
        Put16(field, 0x7075);
        Put16(field, static_cast<uint16_t>(5 + utf8.size()));
        field += '\x01';
        Put32(field, static_cast<uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()))));
        return field + utf8;
    }

    // The Zip64 field of an entry marked zip64 (empty otherwise): a local header's holds both sizes (0 before a
    // data descriptor), a central record's the sizes and the offset.
    static std::string Zip64Field(const Entry& e, uint64_t usize, uint64_t csize, uint64_t offset, bool local) {
        std::string field;
        if (!e.zip64)
            return field;
        Put16(field, 0x0001);
        Put16(field, local ? 16 : 24);
        Put64(field, usize);
        Put64(field, csize);
        if (!local)
            Put64(field, offset);
        return field;
    }

    static std::string Deflate(const std::string& data) {
        z_stream zs = {};
        deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        deflateEnd(&zs);
        return out;
    }
    static void Put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void Put32(std::string& s, uint32_t v) {
        Put16(s, static_cast<uint16_t>(v & 0xFFFF));
        Put16(s, static_cast<uint16_t>(v >> 16));
    }
    static void Put64(std::string& s, uint64_t v) {
        Put32(s, static_cast<uint32_t>(v));
        Put32(s, static_cast<uint32_t>(v >> 32));
    }
    static void PutSize(std::string& s, uint64_t v, bool wide) {
        if (wide)
            Put64(s, v);
        else
            Put32(s, static_cast<uint32_t>(v));
    }
    // The CRC-32 of `length` zero bytes, from the CRC-32s of runs of twice the length before, each of at most 2^30
    // bytes so that zlib's offset type holds it on 32-bit systems too.
    static uint32_t ZerosCrc(uint64_t length) {
        const Bytef zero = 0;
        const z_off_t kLongest = z_off_t(1) << 30;
        uLong crc = crc32(0, nullptr, 0), run = crc32(0, &zero, 1);
        for (z_off_t runLength = 1; runLength < kLongest; runLength <<= 1) {
            if (length & static_cast<uint64_t>(runLength))
                crc = crc32_combine(crc, run, runLength);
            run = crc32_combine(run, run, runLength);
        }
        for (uint64_t i = 0; i < length / kLongest; ++i)
            crc = crc32_combine(crc, run, kLongest);
        return static_cast<uint32_t>(crc);
    }
};

// The bytes of an archive built with holes: the built bytes with each hole read as zeros, never held.
class HoledSource : public zephra::ZipSource {
  public:
    HoledSource(const std::string& bytes, std::vector<Hole> holes) : bytes_(bytes), holes_(std::move(holes)) {}
    uint64_t Size() const override {
        uint64_t size = bytes_.size();
        for (const Hole& h : holes_)
            size += h.length;
        return size;
    }
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) override {
        *systemError = 0;
        if (offset > Size() || size > Size() - offset)
            return false;
        char* out = static_cast<char*>(buffer);
        // Walks the file's pieces: built bytes up to each hole, the hole, and the bytes behind the last one.
        uint64_t file = 0;
        size_t built = 0;
        auto piece = [&](uint64_t length, const char* from) {
            const uint64_t end = file + length;
            if (size > 0 && offset < end) {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(end - offset, size));
                if (from)
                    std::memcpy(out, from + (offset - file), take);
                else
                    std::memset(out, 0, take);
                out += take;
                offset += take;
                size -= take;
            }
            file = end;
        };
        for (const Hole& h : holes_) {
            piece(h.at - built, bytes_.data() + built);
            piece(h.length, nullptr);
            built = h.at;
        }
        piece(bytes_.size() - built, bytes_.data() + built);
        return size == 0;
    }

  private:
    const std::string& bytes_;
    std::vector<Hole> holes_;
};

// Incompressible bytes: a large entry of many chunks in the Deflate format too.
inline std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Bytes that compress somewhat, like game data: runs of words with a pseudo-random mix.
inline std::string GameLikeData(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"sprite", "level", "00", "\x01\x02", "texture", "zz", "map", "\xff"};
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += kWords[(seed >> 16) & 7];
        out += static_cast<char>(seed >> 24);
    }
    out.resize(size);
    return out;
}

}  // namespace ziptest
