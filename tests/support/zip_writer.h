// A small ZIP writer for tests: archives with exactly the features and faults a test needs.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip_crypto.h"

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
};

struct Layout {
    std::vector<size_t> localOffsets;  // file positions of the local headers
    size_t centralOffset = 0;          // file position of the central directory
    size_t endOffset = 0;              // file position of the end record
};

struct Archive {
    std::vector<Entry> entries;
    std::string password = "quillbrook";
    std::string prefix;                 // bytes before the archive (a package's module and trailer)
    bool offsetsFromFileStart = false;  // stored offsets count from the file's start, not the archive's
    std::vector<size_t> centralOrder;   // order of the central records (default: as written)
    std::string comment;

    std::string Build(Layout* layout = nullptr) const {
        std::string out = prefix;
        const size_t base = offsetsFromFileStart ? 0 : prefix.size();
        Layout l;
        std::vector<std::string> central(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
            std::string payload = e.method == 8 ? Deflate(e.data) : e.data;
            uint16_t flags = static_cast<uint16_t>((e.encrypt ? 1 : 0) | (e.descriptor ? 8 : 0) | e.extraFlags);
            if (e.encrypt) {
                zephra::ZipCryptoKeys keys(password.data(), password.size());
                std::string header(12, '\x5A');
                header[11] = static_cast<char>(e.descriptor ? e.time >> 8 : crc >> 24);
                payload = header + payload;
                keys.Encrypt(reinterpret_cast<uint8_t*>(&payload[0]), payload.size());
            }
            uint32_t csize = static_cast<uint32_t>(payload.size()), usize = static_cast<uint32_t>(e.data.size());
            l.localOffsets.push_back(out.size());
            uint32_t stored = static_cast<uint32_t>(out.size() - base);
            out += "PK\x03\x04";
            Put16(out, 20);
            Put16(out, flags);
            Put16(out, static_cast<uint16_t>(e.method));
            Put16(out, e.time);
            Put16(out, e.date);
            Put32(out, e.descriptor ? 0 : crc);
            Put32(out, e.descriptor ? 0 : csize);
            Put32(out, e.descriptor ? 0 : usize);
            Put16(out, static_cast<uint16_t>(e.name.size()));
            Put16(out, static_cast<uint16_t>(e.extra.size()));
            out += e.name;
            out += e.extra;
            out += payload;
            if (e.descriptor) {
                if (e.descriptorSignature)
                    out += "PK\x07\x08";
                Put32(out, crc);
                Put32(out, csize);
                Put32(out, usize);
            }
            std::string& c = central[i];
            c += "PK\x01\x02";
            Put16(c, static_cast<uint16_t>(e.host << 8 | 20));
            Put16(c, 20);
            Put16(c, flags);
            Put16(c, static_cast<uint16_t>(e.method));
            Put16(c, e.time);
            Put16(c, e.date);
            Put32(c, crc);
            Put32(c, csize);
            Put32(c, usize);
            Put16(c, static_cast<uint16_t>(e.name.size()));
            Put16(c, static_cast<uint16_t>(e.extra.size()));
            Put16(c, 0);
            Put16(c, 0);
            Put16(c, 0);
            Put32(c, e.external);
            Put32(c, stored);
            c += e.name;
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
        l.endOffset = out.size();
        out += "PK\x05\x06";
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<uint16_t>(entries.size()));
        Put16(out, static_cast<uint16_t>(entries.size()));
        Put32(out, static_cast<uint32_t>(l.endOffset - l.centralOffset));
        Put32(out, static_cast<uint32_t>(l.centralOffset - base));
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
