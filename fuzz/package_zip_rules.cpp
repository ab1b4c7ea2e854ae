#include "fuzz/package_zip_rules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/utf8.h"

namespace zipfuzz {

bool Signature(const uint8_t* p, uint8_t a, uint8_t b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

size_t FindEndRecord(const uint8_t* data, size_t size) {
    if (size < 22)
        return SIZE_MAX;
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    for (size_t p = size - 22 + 1; p-- > lowest;) {
        if (Signature(data + p, 5, 6) && p + 22 + zephra::ReadLe16(data + p + 20) <= size)
            return p;
    }
    return SIZE_MAX;
}

namespace {

struct Record {
    uint32_t flags, method, time, crc, packed, size, offset;
};

constexpr uint32_t kEncrypted = 0x1, kDescriptor = 0x8, kStrong = 0x40, kUtf8 = 0x800;

// A Zip64 extra field (0x0001) among the fields of an extra block, up to a field that runs past the block's end.
bool HasZip64Field(const uint8_t* extra, size_t length) {
    for (size_t at = 0; length - at >= 4;) {
        const size_t fieldSize = zephra::ReadLe16(extra + at + 2);
        if (fieldSize > length - at - 4)
            return false;
        if (zephra::ReadLe16(extra + at) == 0x0001)
            return true;
        at += 4 + fieldSize;
    }
    return false;
}

}  // namespace

// Valid UTF-8 without control characters: the names that the flag may stand on.
bool IsUtf8FileName(const uint8_t* name, size_t length) {
    std::u16string units;
    if (!zephra::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(name), length), &units))
        return false;
    return std::none_of(units.begin(), units.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

const char* BrokenPackageRule(const uint8_t* data, size_t size) {
    // The end record: searched backwards over the last 22 + 65,535 bytes; the nearest whose comment fits wins.
    // The archive's last record ends the file, so the comment must reach exactly to its end.
    const size_t end = FindEndRecord(data, size);
    if (end == SIZE_MAX)
        return "no end record";
    const uint8_t* e = data + end;
    if (end + 22 + zephra::ReadLe16(e + 20) != size)
        return "bytes behind the archive";
    const uint32_t count = zephra::ReadLe16(e + 10), centralSize = zephra::ReadLe32(e + 12),
                   centralOffset = zephra::ReadLe32(e + 16);
    if (count == 0xFFFF || zephra::ReadLe16(e + 8) == 0xFFFF || centralSize == 0xFFFFFFFF ||
        centralOffset == 0xFFFFFFFF)
        return "Zip64";
    if (end >= 20 && Signature(data + end - 20, 6, 7))
        return "Zip64";
    if (zephra::ReadLe16(e + 4) != 0 || zephra::ReadLe16(e + 6) != 0 || zephra::ReadLe16(e + 8) != count)
        return "several volumes";

    // The base is derived: the central directory ends where the end record begins.
    if (uint64_t(centralSize) + centralOffset > end)
        return "central directory before the archive";
    const size_t base = end - centralSize - centralOffset;
    const size_t central = base + centralOffset;

    // Exactly `count` records, filling the directory's size.
    std::vector<Record> records;
    size_t pos = central;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < 46 || !Signature(data + pos, 1, 2))
            return "central directory damaged";
        const uint8_t* r = data + pos;
        const size_t length = 46 + zephra::ReadLe16(r + 28) + zephra::ReadLe16(r + 30) + zephra::ReadLe16(r + 32);
        if (end - pos < length)
            return "central directory damaged";
        Record rec{zephra::ReadLe16(r + 8),  zephra::ReadLe16(r + 10), zephra::ReadLe16(r + 12),
                   zephra::ReadLe32(r + 16), zephra::ReadLe32(r + 20), zephra::ReadLe32(r + 24),
                   zephra::ReadLe32(r + 42)};
        if (rec.packed == 0xFFFFFFFF || rec.size == 0xFFFFFFFF || rec.offset == 0xFFFFFFFF ||
            zephra::ReadLe16(r + 34) == 0xFFFF ||
            HasZip64Field(r + 46 + zephra::ReadLe16(r + 28), zephra::ReadLe16(r + 30)))
            return "Zip64";
        if (zephra::ReadLe16(r + 34) != 0)
            return "several volumes";
        if (rec.method != 0 && rec.method != 8)
            return "compression method";
        if (rec.flags & kStrong)
            return "strong encryption";
        if ((rec.flags & kUtf8) && !IsUtf8FileName(r + 46, zephra::ReadLe16(r + 28)))
            return "a name flagged as UTF-8 that is no UTF-8 file name";
        records.push_back(rec);
        pos += length;
    }
    if (pos != end)
        return "central directory size";

    // Entries in the order of their data; no two share a local header, none reaches into the next.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& rec = records[i];
        if (i > 0 && records[i - 1].offset == rec.offset)
            return "shared local header";
        const uint64_t local = uint64_t(base) + rec.offset;
        const uint64_t next = i + 1 < records.size() ? uint64_t(base) + records[i + 1].offset : central;
        const uint64_t bound = std::min<uint64_t>(next, central);
        if (local + 30 > bound)
            return "local header";
        const uint8_t* l = data + local;
        if (!Signature(l, 3, 4) || zephra::ReadLe16(l + 8) != rec.method ||
            (zephra::ReadLe16(l + 6) & 0xF) != (rec.flags & 0xF))
            return "local header";
        const bool descriptor = (rec.flags & kDescriptor) != 0;
        if (!descriptor && (zephra::ReadLe32(l + 14) != rec.crc || zephra::ReadLe32(l + 18) != rec.packed ||
                            zephra::ReadLe32(l + 22) != rec.size))
            return "local header";
        uint64_t used = local + 30 + zephra::ReadLe16(l + 26) + zephra::ReadLe16(l + 28) + rec.packed;
        if (used > bound)
            return "overlapping entries";
        if (HasZip64Field(l + 30 + zephra::ReadLe16(l + 26), zephra::ReadLe16(l + 28)))
            return "Zip64";
        if (descriptor) {
            auto agrees = [&rec](const uint8_t* d) {
                return zephra::ReadLe32(d) == rec.crc && zephra::ReadLe32(d + 4) == rec.packed &&
                       zephra::ReadLe32(d + 8) == rec.size;
            };
            const uint8_t* d = data + used;
            if (bound - used >= 16 && Signature(d, 7, 8) && agrees(d + 4))
                used += 16;
            else if (bound - used >= 12 && agrees(d))
                used += 12;
            else
                return "data descriptor";
        }
        const uint32_t header = (rec.flags & kEncrypted) ? 12 : 0;
        if (rec.packed < header || (rec.method == 0 && rec.packed - header != rec.size))
            return "sizes";
        // The password's check byte of a streamed entry is the high byte of its time, which a reader may take
        // from either header: they must agree.
        if ((rec.flags & kEncrypted) && descriptor && (zephra::ReadLe16(l + 10) >> 8) != (rec.time >> 8))
            return "local time";
    }
    return nullptr;
}

}  // namespace zipfuzz
