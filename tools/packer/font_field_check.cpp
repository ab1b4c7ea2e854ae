/*
 * Checks that the bytes of an executable at a given offset form a font field, and finds such a
 * field by searching the whole file for its marker. Both read the entry through ReadEntry, which
 * feeds bytes from the file or from memory to a callback in chunks of up to 1 MiB. When the check
 * fails, PlaceInImage reads the first 64 KiB as a PE image's headers and names what lies at the
 * offset, so the message can say whether code or data is there. Each failure returns false with a
 * one-line message in `error`.
 */
#include "tools/packer/font_field_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "base/le_bytes.h"
#include "rules/font_field.h"
#include "tools/packer/output_file.h"

namespace zephra {

namespace {

constexpr size_t kChunk = 1 << 20;
// What the messages show of the bytes found: enough to tell code from text.
constexpr size_t kShownBytes = 16;
const char kSeeReadme[] = "see README 'Font field'";

const std::string& ShownName(const PackEntry& e) {
    return e.source_name.empty() ? e.name : e.source_name;
}

using Sink = std::function<void(const unsigned char* data, size_t size, uint64_t at)>;

// Hands `size` bytes of the entry from `offset` on (fewer at its end) to `sink` in chunks, from its file or memory.
bool ReadEntry(const PackEntry& e, uint64_t offset, uint64_t size, const Sink& sink, std::string* error) {
    // For an entry held in memory, an offset at or past its end gives no bytes and no error, and
    // the sink is called at most once.
    if (e.path.empty()) {
        if (offset < e.data.size()) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(size, e.data.size() - offset));
            sink(reinterpret_cast<const unsigned char*>(e.data.data()) + offset, count, offset);
        }
        return true;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(e.path), std::fclose);
    if (!f || !SeekFile(f.get(), offset)) {
        *error = "cannot read " + PathError(e.path);
        return false;
    }
    // The buffer is sized to the request when that is under 1 MiB, so a 32-byte read does not
    // allocate a megabyte.
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(size, kChunk)));
    for (uint64_t at = offset, left = size; left > 0;) {
        const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(std::min<uint64_t>(left, kChunk)), f.get());
        // A zero-length read ends the loop, at end of file or on an error. Asking for more than
        // the file holds, as the search does with UINT64_MAX, simply stops at its end.
        if (got == 0)
            break;
        sink(buffer.data(), got, at);
        at += got;
        left -= got;
    }
    // Only a read error fails here. A file that ends early leaves the caller with fewer bytes,
    // which callers detect by checking the size.
    if (std::ferror(f.get())) {
        *error = "cannot read " + PathError(e.path);
        return false;
    }
    return true;
}

// The result is shorter than `size` when the entry ends first.
bool ReadBytes(const PackEntry& e, uint64_t offset, size_t size, std::string* bytes, std::string* error) {
    bytes->clear();
    return ReadEntry(
        e, offset, size,
        [bytes](const unsigned char* data, size_t count, uint64_t) {
            bytes->append(reinterpret_cast<const char*>(data), count);
        },
        error);
}

// A section's name as the messages show it: its printable ASCII characters.
std::string SectionName(const unsigned char* name) {
    std::string shown;
    // A section name takes up to 8 bytes and has no terminating zero when all 8 are used, hence
    // the bound.
    for (size_t i = 0; i < 8 && name[i] != 0; ++i)
        shown += name[i] >= 0x20 && name[i] < 0x7F ? static_cast<char>(name[i]) : '?';
    return shown;
}

// Where `offset` lies in the executable, when it is a PE image: "code of section .text", "data of section .rdata",
// "the image's headers", "no section of the image"; empty for any other file.
std::string PlaceInImage(const PackEntry& e, uint64_t offset) {
    std::string head, unused;
    // Only the first 64 KiB are read, so a section table that lies beyond them is left unread or
    // only partly read. A read error just gives an empty place, because the place only adds detail
    // to a message.
    if (!ReadBytes(e, 0, 64 * 1024, &head, &unused) || head.size() < 0x40 || head.compare(0, 2, "MZ") != 0)
        return "";
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    // e_lfanew at 0x3C holds the offset of the PE signature. The COFF header follows the
    // signature, with the section count at +6 and the optional header's size at +20, so the
    // section table starts 24 bytes plus that size past the signature.
    const uint64_t pe = ReadLe32(p + 0x3C);
    if (pe + 24 > head.size() || std::memcmp(p + pe, "PE\0\0", 4) != 0)
        return "";
    const unsigned sections = ReadLe16(p + pe + 6);
    const uint64_t table = pe + 24 + ReadLe16(p + pe + 20);
    uint64_t first_data = UINT64_MAX;
    // Each section header is 40 bytes: SizeOfRawData at +16, PointerToRawData at +20 and
    // Characteristics at +36, so offsets are compared with each section's range in the file.
    // Headers past the bytes read are skipped.
    for (unsigned i = 0; i < sections && table + 40 * (i + 1) <= head.size(); ++i) {
        const unsigned char* h = p + table + 40 * i;
        const uint64_t size = ReadLe32(h + 16), start = ReadLe32(h + 20);
        const uint32_t characteristics = ReadLe32(h + 36);
        // A section with no raw data occupies no bytes of the file and does not count toward
        // first_data.
        if (size == 0)
            continue;
        first_data = std::min(first_data, start);
        if (offset >= start && offset < start + size) {
            // IMAGE_SCN_CNT_CODE or IMAGE_SCN_MEM_EXECUTE
            const bool code = (characteristics & 0x00000020u) || (characteristics & 0x20000000u);
            return std::string(code ? "code" : "data") + " of section " + SectionName(h);
        }
    }
    // An offset before the lowest raw data start lies in the headers. Any other unmatched offset
    // falls in a gap or after every section.
    return offset < first_data ? "the image's headers" : "no section of the image";
}

}  // namespace

bool CheckFontField(const PackEntry& executable, uint32_t offset, std::string* error) {
    std::string field;
    if (!ReadBytes(executable, offset, kFontFieldSize, &field, error))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(field.data());
    // A read cut short by the end of the file is never taken as a field. KindOfFontField is only
    // given a full field's bytes.
    if (field.size() == kFontFieldSize && KindOfFontField(bytes) != FontFieldKind::kNone)
        return true;
    const std::string place = PlaceInImage(executable, offset);
    *error = ShownName(executable) + ": the " + std::to_string(kFontFieldSize) + " bytes at " + std::to_string(offset) +
             " are not a font field (found " + (place.empty() ? "" : place + ": ") +
             HexBytes(bytes, std::min(field.size(), kShownBytes)) + " ...); a font field holds the marker " +
             kFontFieldMarker + " or a font's name, then zero bytes: " + kSeeReadme +
             ", or let --font-field auto find it";
    return false;
}

bool FindMarkedFontField(const PackEntry& executable, uint32_t* offset, std::string* error) {
    // The marker with its zero byte, searched across the chunks' seams.
    const std::string marker(kFontFieldMarker, kFontFieldMarkerSize);
    std::vector<uint64_t> found;
    std::string window;
    uint64_t window_at = 0;
    const bool read = ReadEntry(
        executable, 0, UINT64_MAX,
        [&](const unsigned char* data, size_t size, uint64_t at) {
            if (window.empty())
                window_at = at;
            window.append(reinterpret_cast<const char*>(data), size);
            // Searching again from hit + 1 also finds occurrences that overlap.
            for (size_t hit = window.find(marker); hit != std::string::npos; hit = window.find(marker, hit + 1))
                found.push_back(window_at + hit);
            // Keeping the last n-1 bytes of an n-byte marker lets a marker split across two chunks
            // be found. Those bytes are too few to hold a whole marker, so no hit is counted
            // twice, and window_at moves to the offset of the first kept byte.
            const size_t keep = std::min(window.size(), marker.size() - 1);
            window_at += window.size() - keep;
            window.erase(0, window.size() - keep);
        },
        error);
    if (!read)
        return false;
    const std::string name = ShownName(executable);
    if (found.empty()) {
        *error = name + " holds no font field marker (" + kFontFieldMarker + "): " + kSeeReadme +
                 " for how a game's build leaves one";
        return false;
    }
    // Several markers are an error rather than a choice, and the message lists the first three
    // offsets.
    if (found.size() > 1) {
        std::string where;
        for (size_t i = 0; i < found.size() && i < 3; ++i)
            where += (i ? ", " : "") + std::to_string(found[i]);
        *error = name + " holds the font field marker " + std::to_string(found.size()) + " times (at " + where +
                 (found.size() > 3 ? ", ..." : "") + "): the font patch writes one field, so a game leaves one";
        return false;
    }
    std::string field;
    if (!ReadBytes(executable, found[0], kFontFieldSize, &field, error))
        return false;
    // The offset must fit in 32 bits to be returned. A field cut short by the end of the file
    // fails the same way as one with other bytes behind the marker, and the message shows up to 16
    // of the bytes after the marker.
    if (found[0] > UINT32_MAX || field.size() < kFontFieldSize ||
        KindOfFontField(reinterpret_cast<const unsigned char*>(field.data())) != FontFieldKind::kMarker) {
        *error = name + ": the font field marker at " + std::to_string(found[0]) +
                 " is not followed by zero bytes to the field's " + std::to_string(kFontFieldSize) + " (found " +
                 HexBytes(reinterpret_cast<const unsigned char*>(field.data()) + std::min(field.size(), marker.size()),
                          std::min(field.size() - std::min(field.size(), marker.size()), kShownBytes)) +
                 "): " + kSeeReadme;
        return false;
    }
    *offset = static_cast<uint32_t>(found[0]);
    return true;
}

}  // namespace zephra
