// The package file: a resource-only Windows module whose string table configures the installation,
// then a 16-byte trailer, then the ZIP archive. Shared by the host (reading) and zpack (writing). Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zephra {

// The package strings' ids in the package module's string table; 102 to 111 lie in the table's block of ids 96 to
// 111, 112 to 114 in the next. 110 to 114 are optional: the uninstall entry shows 110 and 111 where the package has
// them; 112 names the archive's folder of voice files, which the install form then offers to leave out; 113 and 114
// are the title and the game's name in Simplified characters beside 102 and 107 in Traditional ones, of which the
// installer shows the form of the player's system (ShowsSimplifiedForm, install_rules.h).
constexpr unsigned IDS_WINDOW_TITLE = 102;
constexpr unsigned IDS_USER_KEY = 103;
constexpr unsigned IDS_MACHINE_KEY = 104;
constexpr unsigned IDS_DEFAULT_FOLDER = 105;
constexpr unsigned IDS_GAME_EXE = 106;
constexpr unsigned IDS_SHORTCUT_NAME = 107;
constexpr unsigned IDS_WEBSITE_URL = 108;
constexpr unsigned IDS_FONT_PATCH_OFFSET = 109;
constexpr unsigned IDS_DISPLAY_VERSION = 110;
constexpr unsigned IDS_PUBLISHER = 111;
constexpr unsigned IDS_VOICE_FOLDER = 112;
constexpr unsigned IDS_WINDOW_TITLE_SIMPLIFIED = 113;
constexpr unsigned IDS_SHORTCUT_NAME_SIMPLIFIED = 114;

// The eight package strings that every package has, by id, in id order; and the optional ones.
struct PackageStringInfo {
    unsigned id;
    const char* name;  // "IDS_WINDOW_TITLE"
};
extern const PackageStringInfo kPackageStrings[8];
extern const PackageStringInfo kOptionalPackageStrings[5];

// The name of a package string's id, optional ones included, or nullptr for an id that is not one of them.
const char* PackageStringName(unsigned id);
// The id of a package string named `name` ("IDS_GAME_EXE"), or 0.
unsigned PackageStringId(std::string_view name);

// The trailer: 16 bytes at the image end offset E. Bytes E to E+11 carry nothing for the host; E+12 to E+15
// hold the archive base offset (unsigned 32-bit, little-endian).
constexpr size_t kTrailerSize = 16;
constexpr size_t kTrailerBaseOffsetAt = 12;

void WriteTrailer(unsigned char* trailer, uint32_t archive_base_offset);
uint32_t ReadTrailerBaseOffset(const unsigned char* trailer);

// Reads `size` bytes at `offset` of a package file into `buffer`; false when they cannot all be read.
using PackageReadAt = std::function<bool(uint64_t offset, unsigned char* buffer, size_t size)>;

// Where a package's archive begins: the image end E from the file's first bytes, then the base offset at E + 12.
// False when the file is no package: it has no image end (no ".rsrc" header in its first 1024 bytes), or it ends
// before its 16-byte trailer. The installer and zpack both find the archive with this one reading.
bool ReadArchiveBaseOffset(uint64_t file_size, const PackageReadAt& read_at, uint32_t* base);

// A string table: id -> text in UTF-16, as the module stores it.
using StringTable = std::map<uint16_t, std::u16string>;

// Builds a minimal, loadable 32-bit resource-only DLL whose only section, ".rsrc", holds `strings` as
// RT_STRING resources (language neutral). The ".rsrc" section header lies within the first 1024 bytes with no
// earlier ".rsrc\0" bytes, and its raw data end the returned bytes: the image end offset is their size.
// Each text must be at most 65535 UTF-16 units (a string slot's length is 16 bits); false otherwise.
bool BuildResourceModule(const StringTable& strings, std::vector<unsigned char>* module, std::string* error);

// Reads every RT_STRING resource of a PE module (32- or 64-bit) from its bytes. The bytes are outside input:
// every header, directory and offset is bounds-checked. Where a string block exists in several languages,
// the lowest language id is read. Empty slots are not reported. False with `error` set on a damaged module.
bool ReadStringTable(const unsigned char* data, size_t size, StringTable* strings, std::string* error);

}  // namespace zephra
