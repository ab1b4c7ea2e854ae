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
    uint32_t flags, method, time, crc;
    uint64_t packed, size, offset;
};

constexpr uint32_t kEncrypted = 0x1, kDescriptor = 0x8, kStrong = 0x40, kUtf8 = 0x800;
constexpr uint64_t kMarker = 0xFFFFFFFF, kMarker16 = 0xFFFF;

uint64_t ReadLe64(const uint8_t* p) {
    return zephra::ReadLe32(p) | uint64_t(zephra::ReadLe32(p + 4)) << 32;
}

// The Zip64 extra fields (0x0001) among the fields of an extra block, up to a field that runs past the block's end:
// how many there are, and the data and size of the first.
int Zip64Fields(const uint8_t* extra, size_t length, const uint8_t** first, size_t* firstSize) {
    int count = 0;
    for (size_t at = 0; length - at >= 4;) {
        const size_t fieldSize = zephra::ReadLe16(extra + at + 2);
        if (fieldSize > length - at - 4)
            break;
        if (zephra::ReadLe16(extra + at) == 0x0001 && count++ == 0) {
            *first = extra + at + 4;
            *firstSize = fieldSize;
        }
        at += 4 + fieldSize;
    }
    return count;
}

}  // namespace

// Valid UTF-8 without control characters: the names that the flag may stand on.
bool IsUtf8FileName(const uint8_t* name, size_t length) {
    std::u16string units;
    if (!zephra::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(name), length), &units))
        return false;
    return std::none_of(units.begin(), units.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

const char* FindDirectory(const uint8_t* data, size_t end, Directory* directory) {
    const uint8_t* e = data + end;
    // Disk, disk of the directory, entries on this disk, entries, directory size, directory offset.
    const uint64_t classic[6] = {zephra::ReadLe16(e + 4),  zephra::ReadLe16(e + 6),  zephra::ReadLe16(e + 8),
                                 zephra::ReadLe16(e + 10), zephra::ReadLe32(e + 12), zephra::ReadLe32(e + 16)};
    const uint64_t markers[6] = {kMarker16, kMarker16, kMarker16, kMarker16, kMarker, kMarker};
    uint64_t values[6];
    std::copy(classic, classic + 6, values);
    bool marked = false;
    for (size_t i = 0; i < 6; ++i)
        marked = marked || classic[i] == markers[i];
    // Zip64: a locator right before the end record, the Zip64 end record of 56 bytes right before the locator, and
    // the locator pointing at it (counted from the base, as every offset is). The end record's values are the
    // Zip64 record's, or the marker where they do not fit.
    directory->zip64 = end >= 20 && Signature(data + end - 20, 6, 7);
    directory->end = end;
    if (marked && !directory->zip64)
        return "Zip64 values without a Zip64 locator";
    if (directory->zip64) {
        const uint8_t* locator = data + end - 20;
        if (zephra::ReadLe32(locator + 4) != 0 || zephra::ReadLe32(locator + 16) > 1)
            return "several volumes";
        if (end < 20 + 56)
            return "Zip64 end record";
        const size_t record = end - 20 - 56;
        const uint8_t* r = data + record;
        if (!Signature(r, 6, 6) || ReadLe64(r + 4) != 44)
            return "Zip64 end record";
        const uint64_t wide[6] = {zephra::ReadLe32(r + 16), zephra::ReadLe32(r + 20), ReadLe64(r + 24),
                                  ReadLe64(r + 32),         ReadLe64(r + 40),         ReadLe64(r + 48)};
        for (size_t i = 0; i < 6; ++i) {
            if (classic[i] != markers[i] && classic[i] != wide[i])
                return "Zip64 end record disagreeing with the end record";
            values[i] = wide[i];
        }
        if (ReadLe64(locator + 8) != values[5] + values[4])
            return "Zip64 locator";
        directory->directoryEnd = record;
    } else {
        directory->directoryEnd = end;
    }
    if (values[0] != 0 || values[1] != 0 || values[2] != values[3])
        return "several volumes";
    directory->entries = values[3];
    directory->centralSize = values[4];
    directory->centralOffset = values[5];
    // The base is derived: the central directory ends where the (Zip64) end record begins.
    if (values[4] > directory->directoryEnd || values[5] > directory->directoryEnd - values[4])
        return "central directory before the archive";
    return nullptr;
}

const char* BrokenPackageRule(const uint8_t* data, size_t size) {
    // The end record: searched backwards over the last 22 + 65,535 bytes; the nearest whose comment fits wins.
    // The archive's last record ends the file, so the comment must reach exactly to its end.
    const size_t end = FindEndRecord(data, size);
    if (end == SIZE_MAX)
        return "no end record";
    if (end + 22 + zephra::ReadLe16(data + end + 20) != size)
        return "bytes behind the archive";
    Directory d;
    if (const char* broken = FindDirectory(data, end, &d))
        return broken;
    const uint64_t central = d.directoryEnd - d.centralSize;
    const uint64_t base = central - d.centralOffset;

    // Exactly `entries` records, filling the directory's size. Each takes 46 bytes at least, so a count past the
    // directory ends at its end.
    std::vector<Record> records;
    uint64_t pos = central;
    for (uint64_t i = 0; i < d.entries; ++i) {
        if (d.directoryEnd - pos < 46 || !Signature(data + pos, 1, 2))
            return "central directory damaged";
        const uint8_t* r = data + pos;
        const size_t nameLength = zephra::ReadLe16(r + 28), extraLength = zephra::ReadLe16(r + 30);
        const size_t length = 46 + nameLength + extraLength + zephra::ReadLe16(r + 32);
        if (d.directoryEnd - pos < length)
            return "central directory damaged";
        Record rec{zephra::ReadLe16(r + 8),  zephra::ReadLe16(r + 10), zephra::ReadLe16(r + 12),
                   zephra::ReadLe32(r + 16), zephra::ReadLe32(r + 20), zephra::ReadLe32(r + 24),
                   zephra::ReadLe32(r + 42)};
        // The values that hold the marker come from the Zip64 field, which holds exactly those, once.
        uint64_t* values[4] = {&rec.size, &rec.packed, &rec.offset, nullptr};
        uint64_t disk = zephra::ReadLe16(r + 34);
        values[3] = &disk;
        const uint64_t markers[4] = {kMarker, kMarker, kMarker, kMarker16};
        const size_t widths[4] = {8, 8, 8, 4};
        size_t needed = 0;
        for (size_t v = 0; v < 4; ++v)
            needed += *values[v] == markers[v] ? widths[v] : 0;
        const uint8_t* field = nullptr;
        size_t fieldSize = 0;
        const int fields = Zip64Fields(r + 46 + nameLength, extraLength, &field, &fieldSize);
        if (needed != 0 || fields != 0) {
            if (fields != 1 || fieldSize != needed)
                return "central Zip64 field";
            for (size_t v = 0; v < 4; ++v) {
                if (*values[v] != markers[v])
                    continue;
                *values[v] = widths[v] == 8 ? ReadLe64(field) : zephra::ReadLe32(field);
                field += widths[v];
            }
        }
        if (disk != 0)
            return "several volumes";
        if (rec.method != 0 && rec.method != 8)
            return "compression method";
        if (rec.flags & kStrong)
            return "strong encryption";
        if ((rec.flags & kUtf8) && !IsUtf8FileName(r + 46, nameLength))
            return "a name flagged as UTF-8 that is no UTF-8 file name";
        records.push_back(rec);
        pos += length;
    }
    if (pos != d.directoryEnd)
        return "central directory size";

    // Entries in the order of their data; no two share a local header, none reaches into the next or the directory.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& rec = records[i];
        if (i > 0 && records[i - 1].offset == rec.offset)
            return "shared local header";
        if (rec.offset > d.centralOffset)
            return "local header";
        const uint64_t local = base + rec.offset;
        const uint64_t bound =
            base + (i + 1 < records.size() ? std::min(records[i + 1].offset, d.centralOffset) : d.centralOffset);
        if (local + 30 > bound)
            return "local header";
        const uint8_t* l = data + local;
        if (!Signature(l, 3, 4) || zephra::ReadLe16(l + 8) != rec.method ||
            (zephra::ReadLe16(l + 6) & 0xF) != (rec.flags & 0xF))
            return "local header";
        const uint64_t dataAt = local + 30 + zephra::ReadLe16(l + 26) + zephra::ReadLe16(l + 28);
        if (dataAt > bound)
            return "overlapping entries";
        // A local Zip64 field holds both sizes, and is there exactly when a size holds the marker; with a data
        // descriptor, it makes the descriptor's sizes 64-bit.
        const uint8_t* field = nullptr;
        size_t fieldSize = 0;
        const int fields = Zip64Fields(l + 30 + zephra::ReadLe16(l + 26), zephra::ReadLe16(l + 28), &field, &fieldSize);
        if (fields > 1)
            return "local Zip64 field";
        const bool descriptor = (rec.flags & kDescriptor) != 0;
        if (!descriptor) {
            const uint64_t packed = zephra::ReadLe32(l + 18), size = zephra::ReadLe32(l + 22);
            const bool marked = packed == kMarker || size == kMarker;
            if (marked != (fields == 1) || (marked && fieldSize != 16))
                return "local Zip64 field";
            const uint64_t widePacked = marked ? ReadLe64(field + 8) : packed;
            const uint64_t wideSize = marked ? ReadLe64(field) : size;
            if ((packed != kMarker && packed != widePacked) || (size != kMarker && size != wideSize))
                return "local Zip64 field";
            if (zephra::ReadLe32(l + 14) != rec.crc || widePacked != rec.packed || wideSize != rec.size)
                return "local header";
        }
        if (rec.packed > bound - dataAt)
            return "overlapping entries";
        uint64_t used = dataAt + rec.packed;
        if (descriptor) {
            const size_t width = fields == 1 ? 8 : 4, plain = 4 + 2 * width;
            auto sized = [width](const uint8_t* p) { return width == 8 ? ReadLe64(p) : zephra::ReadLe32(p); };
            auto agrees = [&rec, &sized, width](const uint8_t* p) {
                return zephra::ReadLe32(p) == rec.crc && sized(p + 4) == rec.packed && sized(p + 4 + width) == rec.size;
            };
            const uint8_t* d = data + used;
            if (bound - used >= plain + 4 && Signature(d, 7, 8) && agrees(d + 4))
                used += plain + 4;
            else if (bound - used >= plain && agrees(d))
                used += plain;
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
