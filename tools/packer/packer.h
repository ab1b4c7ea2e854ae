// The packer: writes a whole package (resource module, trailer, encrypted ZIP archive) or a bare ZIP archive.
// Used by `zpack build` and by tests that need fixture packages, natively and under Wine.
//
//   std::vector<zephra::PackEntry> entries = {
//       zephra::DataEntry("game/game.exe", "MZ..."),
//       zephra::FileEntry("data/big.pak", "/path/to/big.pak"),
//   };
//   std::map<unsigned, std::string> strings = {{IDS_WINDOW_TITLE, "Quillbrook"}, {IDS_GAME_EXE, "\\game\\game.exe"}};
//   std::string error;
//   if (!zephra::WritePackage("out.pkg", strings, entries, zephra::PackOptions(), &error)) ...
//
// Entries are written in the order given; offsets in the archive count from the archive's own first byte.
// Zip64 is written only where a value does not fit the classic records: an entry's sizes or offset (its Zip64
// extra field), the number of entries or the central directory's size or offset (the Zip64 end record and its
// locator). An archive that fits them has no Zip64 record or field.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zephra {

// MS-DOS file attributes, as stored in the low byte of an entry's external attributes.
constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosArchive = 0x20;

// A DOS date and time (date in the high 16 bits, time in the low 16 bits, 2-second steps), clamped to the
// range DOS can hold (1980 to 2107).
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);
// The DOS date and time of `t` in the local time zone, as Windows tools store it.
uint32_t DosDateTimeOf(std::time_t t);

enum class DataDescriptor {
    kNone,              // CRC-32 and sizes in the local header
    kWithSignature,     // general purpose bit 3: zeros in the local header, a descriptor behind the data
    kWithoutSignature,  // the same, with the descriptor's optional signature left out
};

struct PackEntry {
    std::string name;         // archive name, '/' separators; a directory's name should end with '/'
    std::string source_name;  // the name in UTF-8 when `name` holds it in another code page (zpack --codepage)
    bool utf8_name = false;   // `name` is UTF-8, and says so (general-purpose bit 11) whatever the reader's code page
    std::filesystem::path path;  // the file to read; when empty, `data` holds the contents
    std::string data;            // in-memory contents (any bytes)
    uint32_t dos_time = DosDateTime(2024, 1, 1, 12, 0, 0);
    uint32_t attributes = kDosArchive;  // external attributes as stored (MS-DOS attributes in the low byte)
    bool directory = false;             // no data (`data` and `path` are not read); stored, never encrypted
    uint8_t host = 0;  // version-made-by host: 0 MS-DOS (the installer reads the name in the OEM code page),
                       // 10 Windows NTFS (in the ANSI code page), 3 Unix (attributes: mode << 16), ...

    // Per-entry overrides for unusual fixtures. -1 takes PackOptions' choice.
    int method = -1;   // 0 stored, 8 Deflate
    int encrypt = -1;  // 0 in the clear, 1 ZipCrypto under the password
    DataDescriptor descriptor = DataDescriptor::kNone;
};

PackEntry FileEntry(std::string name,
                    std::filesystem::path path,
                    uint32_t dos_time = DosDateTime(2024, 1, 1, 12, 0, 0));
PackEntry DataEntry(std::string name, std::string_view data);
PackEntry DirectoryEntry(std::string name);  // adds the trailing '/' when missing

struct PackOptions {
    std::string password;  // empty: the build's archive password
    int level = 6;         // Deflate level 1-9; 0 stores every entry
    bool encrypt = true;
    unsigned threads = 0;  // compressing threads; 0: one per core
    std::string comment;   // the archive comment (at most 65535 bytes)

    // Where the package's archive starts, for fixtures of unusual layouts. By default the trailer holds the
    // archive's exact start P and the archive's offsets count from its own first byte.
    bool trailer_zero = false;             // the trailer holds 0 instead of P
    bool offsets_from_file_start = false;  // the archive's offsets count from the package file's first byte

    // Fills the encryption headers' random bytes; empty: the system's random source. Tests inject a
    // fixed generator to compare archives byte for byte.
    std::function<void(unsigned char* bytes, size_t size)> random;
    // Called on the calling thread as entries are written: uncompressed bytes done and in all.
    std::function<void(uint64_t done, uint64_t total)> progress;

    // The largest values that the classic records hold; a value above takes Zip64. Tests lower them so that a
    // small archive takes each Zip64 path.
    struct ClassicLimits {
        uint64_t size = 0xFFFFFFFE;    // an entry's sizes (0xFFFFFFFF is the marker of a Zip64 value)
        uint64_t offset = 0xFFFFFFFE;  // a local header's offset; the central directory's offset and size
        uint64_t entries = 0xFFFE;     // the number of entries
    } classic;
};

// Package strings: id -> UTF-8 text.
using PackageStrings = std::map<unsigned, std::string>;

// Writes a package to `path`, replacing it only once everything is written; on failure `error` holds one
// line and no file is left behind (an existing file at `path` stays as it was).
bool WritePackage(const std::filesystem::path& path,
                  const PackageStrings& strings,
                  const std::vector<PackEntry>& entries,
                  const PackOptions& options,
                  std::string* error);
// A bare ZIP archive: no module, no trailer.
bool WriteZip(const std::filesystem::path& path,
              const std::vector<PackEntry>& entries,
              const PackOptions& options,
              std::string* error);

// The same into memory, for fixtures that want to alter bytes afterwards.
bool WritePackageToMemory(const PackageStrings& strings,
                          const std::vector<PackEntry>& entries,
                          const PackOptions& options,
                          std::string* out,
                          std::string* error);
bool WriteZipToMemory(const std::vector<PackEntry>& entries,
                      const PackOptions& options,
                      std::string* out,
                      std::string* error);

}  // namespace zephra
