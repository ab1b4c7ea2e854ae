#include "package/package_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "base/le_bytes.h"
#include "base/utf8.h"
#include "package/image_end.h"

namespace zephra {

const PackageStringInfo kPackageStrings[8] = {
    {IDS_WINDOW_TITLE, "IDS_WINDOW_TITLE"}, {IDS_USER_KEY, "IDS_USER_KEY"},
    {IDS_MACHINE_KEY, "IDS_MACHINE_KEY"},   {IDS_DEFAULT_FOLDER, "IDS_DEFAULT_FOLDER"},
    {IDS_GAME_EXE, "IDS_GAME_EXE"},         {IDS_SHORTCUT_NAME, "IDS_SHORTCUT_NAME"},
    {IDS_WEBSITE_URL, "IDS_WEBSITE_URL"},   {IDS_FONT_PATCH_OFFSET, "IDS_FONT_PATCH_OFFSET"},
};

const PackageStringInfo kOptionalPackageStrings[5] = {
    {IDS_DISPLAY_VERSION, "IDS_DISPLAY_VERSION"},
    {IDS_PUBLISHER, "IDS_PUBLISHER"},
    {IDS_VOICE_FOLDER, "IDS_VOICE_FOLDER"},
    {IDS_WINDOW_TITLE_SIMPLIFIED, "IDS_WINDOW_TITLE_SIMPLIFIED"},
    {IDS_SHORTCUT_NAME_SIMPLIFIED, "IDS_SHORTCUT_NAME_SIMPLIFIED"},
};

const char* PackageStringName(unsigned id) {
    for (const PackageStringInfo& s : kPackageStrings) {
        if (s.id == id)
            return s.name;
    }
    for (const PackageStringInfo& s : kOptionalPackageStrings) {
        if (s.id == id)
            return s.name;
    }
    return nullptr;
}

unsigned PackageStringId(std::string_view name) {
    for (const PackageStringInfo& s : kPackageStrings) {
        if (name == s.name)
            return s.id;
    }
    for (const PackageStringInfo& s : kOptionalPackageStrings) {
        if (name == s.name)
            return s.id;
    }
    return 0;
}

void WriteTrailer(unsigned char* trailer, uint32_t archive_base_offset) {
    std::memset(trailer, 0, kTrailerSize);
    PutLe32(trailer + kTrailerBaseOffsetAt, archive_base_offset);
}

uint32_t ReadTrailerBaseOffset(const unsigned char* trailer) {
    return ReadLe32(trailer + kTrailerBaseOffsetAt);
}

bool ReadArchiveBaseOffset(uint64_t file_size, const PackageReadAt& read_at, uint32_t* base) {
    unsigned char head[kImageHeaderScan];
    const size_t scanned = static_cast<size_t>(std::min<uint64_t>(file_size, sizeof head));
    if (!read_at(0, head, scanned))
        return false;
    const uint64_t end = ImageEndOffset(head, scanned);
    unsigned char trailer[kTrailerSize];
    if (end == 0 || file_size < end + kTrailerSize || !read_at(end, trailer, sizeof trailer))
        return false;
    *base = ReadTrailerBaseOffset(trailer);
    return true;
}

// ---- Writing the resource module ----

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kRsrcRva = 0x1000;
constexpr uint32_t kPeHeaderAt = 0x80;
constexpr uint32_t kOptionalHeaderSize = 224;  // PE32 with 16 data directories
constexpr uint32_t kSectionHeaderAt = kPeHeaderAt + 4 + 20 + kOptionalHeaderSize;
constexpr uint32_t kRtString = 6;
constexpr uint32_t kSubdirectory = 0x80000000u;

// The customary real-mode stub: prints "This program cannot be run in DOS mode." and exits.
const unsigned char kDosStub[64] = {
    0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21, 'T', 'h',
    'i',  's',  ' ',  'p',  'r',  'o',  'g',  'r',  'a',  'm',  ' ',  'c',  'a',  'n',  'n', 'o',
    't',  ' ',  'b',  'e',  ' ',  'r',  'u',  'n',  ' ',  'i',  'n',  ' ',  'D',  'O',  'S', ' ',
    'm',  'o',  'd',  'e',  '.',  '\r', '\r', '\n', '$',  0,    0,    0,    0,    0,    0,   0,
};

uint32_t AlignUp(uint32_t v, uint32_t a) {
    return (v + a - 1) / a * a;
}

// The resource section's bytes: root (RT_STRING) -> one directory entry per block of 16 ids -> one language
// (neutral) -> data entry -> the block's 16 length-prefixed UTF-16 strings.
std::vector<unsigned char> BuildResourceSection(const StringTable& strings) {
    std::map<uint32_t, std::vector<unsigned char>> blocks;  // block number (id / 16 + 1) -> its bytes
    {
        std::map<uint32_t, std::array<const std::u16string*, 16>> slots;
        for (const auto& [id, text] : strings)
            slots[id / 16u + 1][id % 16u] = &text;  // value-initialised: the other slots stay null
        for (const auto& [number, texts] : slots) {
            std::vector<unsigned char>& block = blocks[number];
            for (const std::u16string* text : texts) {
                const size_t len = text ? text->size() : 0;
                block.resize(block.size() + 2 + 2 * len);
                unsigned char* p = &block[block.size() - 2 - 2 * len];
                PutLe16(p, static_cast<uint32_t>(len));
                for (size_t k = 0; k < len; ++k)
                    PutLe16(p + 2 + 2 * k, (*text)[k]);
            }
        }
    }

    const uint32_t n = static_cast<uint32_t>(blocks.size());
    const uint32_t type_dir = 16 + 8;
    const uint32_t lang_dirs = type_dir + 16 + 8 * n;
    const uint32_t data_entries = lang_dirs + 24 * n;
    uint32_t data_at = data_entries + 16 * n;
    std::vector<unsigned char> sec(data_at, 0);

    PutLe16(&sec[14], 1);  // root: one id entry
    PutLe32(&sec[16], kRtString);
    PutLe32(&sec[20], kSubdirectory | type_dir);
    PutLe16(&sec[type_dir + 14], n);

    uint32_t i = 0;
    for (const auto& [number, data] : blocks) {
        const uint32_t entry = type_dir + 16 + 8 * i;
        const uint32_t lang_dir = lang_dirs + 24 * i;
        const uint32_t data_entry = data_entries + 16 * i;
        PutLe32(&sec[entry], number);
        PutLe32(&sec[entry + 4], kSubdirectory | lang_dir);
        PutLe16(&sec[lang_dir + 14], 1);
        PutLe32(&sec[lang_dir + 16], 0);  // LANG_NEUTRAL: LoadStringA finds it whatever the user's language
        PutLe32(&sec[lang_dir + 20], data_entry);
        data_at = AlignUp(data_at, 4);
        PutLe32(&sec[data_entry], kRsrcRva + data_at);  // an RVA, unlike the directory offsets
        PutLe32(&sec[data_entry + 4], static_cast<uint32_t>(data.size()));
        sec.resize(data_at, 0);
        sec.insert(sec.end(), data.begin(), data.end());
        data_at = static_cast<uint32_t>(sec.size());
        ++i;
    }
    return sec;
}

// The checksum of the PE format: 16-bit one's-complement-style sum of the file, skipping the checksum field,
// plus the file's length.
uint32_t PeChecksum(const std::vector<unsigned char>& file, size_t checksum_at) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < file.size(); i += 2) {
        if (i == checksum_at || i == checksum_at + 2)
            continue;
        sum += ReadLe16(&file[i]);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + file.size());
}

}  // namespace

bool BuildResourceModule(const StringTable& strings, std::vector<unsigned char>* module, std::string* error) {
    for (const auto& [id, text] : strings) {
        if (text.size() > 0xFFFF) {
            *error = "string " + std::to_string(id) + " is longer than 65535 UTF-16 units";
            return false;
        }
    }
    const std::vector<unsigned char> rsrc = BuildResourceSection(strings);
    const uint32_t rsrc_size = static_cast<uint32_t>(rsrc.size());
    const uint32_t headers_size = AlignUp(kSectionHeaderAt + 40, kFileAlignment);
    const uint32_t raw_size = AlignUp(rsrc_size, kFileAlignment);
    const uint32_t image_size = AlignUp(kRsrcRva + rsrc_size, kSectionAlignment);

    std::vector<unsigned char>& f = *module;
    f.assign(headers_size + raw_size, 0);

    // DOS header: only e_magic and e_lfanew matter to the loader; the rest are the customary values.
    f[0] = 'M', f[1] = 'Z';
    PutLe16(&f[0x02], 0x90);
    PutLe16(&f[0x04], 3);
    PutLe16(&f[0x08], 4);
    PutLe16(&f[0x0C], 0xFFFF);
    PutLe16(&f[0x10], 0xB8);
    PutLe16(&f[0x18], 0x40);
    PutLe32(&f[0x3C], kPeHeaderAt);
    std::memcpy(&f[0x40], kDosStub, sizeof kDosStub);

    unsigned char* pe = &f[kPeHeaderAt];
    std::memcpy(pe, "PE\0\0", 4);
    unsigned char* coff = pe + 4;
    PutLe16(coff + 0, 0x14C);  // i386
    PutLe16(coff + 2, 1);      // one section
    PutLe16(coff + 16, kOptionalHeaderSize);
    // Executable image, line numbers and local symbols stripped, 32-bit, DLL. Relocations are not marked
    // stripped: with nothing to fix up the loader may place the module anywhere.
    PutLe16(coff + 18, 0x0002 | 0x0004 | 0x0008 | 0x0100 | 0x2000);

    unsigned char* opt = coff + 20;
    PutLe16(opt + 0, 0x10B);     // PE32
    opt[2] = 14;                 // linker version: informational only
    PutLe32(opt + 8, raw_size);  // SizeOfInitializedData
    PutLe32(opt + 16, 0);        // no entry point: the module holds only resources
    PutLe32(opt + 20, kRsrcRva);
    PutLe32(opt + 24, kRsrcRva);
    PutLe32(opt + 28, 0x10000000);  // ImageBase, the usual one for DLLs
    PutLe32(opt + 32, kSectionAlignment);
    PutLe32(opt + 36, kFileAlignment);
    PutLe16(opt + 40, 5);  // operating system 5.1 (XP), also the subsystem version
    PutLe16(opt + 42, 1);
    PutLe16(opt + 48, 5);
    PutLe16(opt + 50, 1);
    PutLe32(opt + 56, image_size);
    PutLe32(opt + 60, headers_size);
    PutLe16(opt + 68, 2);                // Windows GUI
    PutLe16(opt + 70, 0x0100 | 0x0400);  // NX compatible, no SEH (there is no code)
    PutLe32(opt + 72, 0x100000);
    PutLe32(opt + 76, 0x1000);
    PutLe32(opt + 80, 0x100000);
    PutLe32(opt + 84, 0x1000);
    PutLe32(opt + 92, 16);
    PutLe32(opt + 96 + 2 * 8, kRsrcRva);  // the resource directory
    PutLe32(opt + 96 + 2 * 8 + 4, rsrc_size);

    unsigned char* sh = &f[kSectionHeaderAt];
    std::memcpy(sh, ".rsrc\0\0\0", 8);
    PutLe32(sh + 8, rsrc_size);
    PutLe32(sh + 12, kRsrcRva);
    PutLe32(sh + 16, raw_size);
    PutLe32(sh + 20, headers_size);
    PutLe32(sh + 36, 0x40000040);  // initialised data, readable

    std::memcpy(&f[headers_size], rsrc.data(), rsrc.size());
    const size_t checksum_at = kPeHeaderAt + 4 + 20 + 64;
    PutLe32(&f[checksum_at], PeChecksum(f, checksum_at));
    return true;
}

// ---- Reading the string table ----

namespace {

struct Section {
    uint32_t va, virtual_size, raw_size, raw_ptr;
};

class PeView {
  public:
    PeView(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool Has(uint64_t at, uint64_t len) const { return at <= size_ && len <= size_ - at; }
    uint32_t U16(uint64_t at) const { return ReadLe16(data_ + at); }
    uint32_t U32(uint64_t at) const { return ReadLe32(data_ + at); }

    // The file offset of `len` bytes at `rva`, when they lie in one section's raw data within the file.
    bool MapRva(uint32_t rva, uint32_t len, uint64_t* at) const {
        for (const Section& s : sections) {
            if (rva < s.va || uint64_t(rva) - s.va + len > s.raw_size)
                continue;
            *at = uint64_t(s.raw_ptr) + (rva - s.va);
            return Has(*at, len);
        }
        return false;
    }

    std::vector<Section> sections;

  private:
    const unsigned char* data_;
    size_t size_;
};

struct ResourceDir {
    uint64_t at;       // file offset of the directory
    uint32_t entries;  // named + id entries
};

// The string table's three levels of directories (type, block, language), each read once. In a well-formed
// module no directory is reached twice and none overlaps another, so the directories read together fit in the
// section's bytes, and the blocks of text read together fit in the file. A module that breaks either bound is
// damaged; holding to both reads any module in time linear in its size, whatever its entries point at.
class ResourceWalk {
  public:
    enum Result { kOpened, kCutOff, kRepeated };

    ResourceWalk(const PeView& pe, uint64_t root, uint64_t root_size, uint64_t file_size)
        : pe_(pe), root_(root), root_size_(root_size), text_left_(file_size) {}

    // Resource directory offsets count from the start of the resource directory and must stay inside it.
    Result Open(uint32_t offset, ResourceDir* dir) {
        if (offset > root_size_ || root_size_ - offset < 16)
            return kCutOff;
        dir->at = root_ + offset;
        dir->entries = pe_.U16(dir->at + 12) + pe_.U16(dir->at + 14);
        const uint64_t bytes = 16 + uint64_t(dir->entries) * 8;
        if (bytes > root_size_ - offset)
            return kCutOff;
        if (!opened_.insert(offset).second || bytes > directory_left_)
            return kRepeated;
        directory_left_ -= bytes;
        return kOpened;
    }

    // Takes `size` bytes of string block text from what the file can hold; false once blocks overlap.
    bool TakeText(uint32_t size) {
        if (size > text_left_)
            return false;
        text_left_ -= size;
        return true;
    }

  private:
    const PeView& pe_;
    uint64_t root_, root_size_;
    uint64_t directory_left_ = root_size_;
    uint64_t text_left_;
    std::set<uint32_t> opened_;
};

const char kRepeatedDirectory[] = "damaged module: resource directories repeat or overlap";

bool ParseStringBlock(const unsigned char* p, uint32_t size, uint32_t block, StringTable* strings) {
    uint32_t at = 0;
    for (uint32_t slot = 0; slot < 16; ++slot) {
        if (size - at < 2)
            return false;
        uint32_t len = ReadLe16(p + at);
        at += 2;
        if ((size - at) / 2 < len)
            return false;
        if (len > 0) {
            std::u16string text(len, u'\0');
            for (uint32_t k = 0; k < len; ++k)
                text[k] = static_cast<char16_t>(ReadLe16(p + at + 2 * k));
            (*strings)[static_cast<uint16_t>((block - 1) * 16 + slot)] = std::move(text);
        }
        at += 2 * len;
    }
    return true;
}

}  // namespace

bool ReadStringTable(const unsigned char* data, size_t size, StringTable* strings, std::string* error) {
    strings->clear();
    PeView pe(data, size);
    if (!pe.Has(0, 0x40) || data[0] != 'M' || data[1] != 'Z') {
        *error = "not a Windows module (no MZ header)";
        return false;
    }
    const uint64_t nt = pe.U32(0x3C);
    if (!pe.Has(nt, 24) || std::memcmp(data + nt, "PE\0\0", 4) != 0) {
        *error = "not a Windows module (no PE header)";
        return false;
    }
    const uint32_t section_count = pe.U16(nt + 6);
    const uint32_t optional_size = pe.U16(nt + 20);
    const uint64_t opt = nt + 24;
    if (!pe.Has(opt, optional_size) || optional_size < 2) {
        *error = "damaged module: optional header cut off";
        return false;
    }
    const uint32_t magic = pe.U16(opt);
    const uint32_t dirs_at = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (dirs_at == 0 || optional_size < dirs_at) {
        *error = "damaged module: unknown optional header";
        return false;
    }
    const uint32_t dir_count = pe.U32(opt + dirs_at - 4);
    if (dir_count <= 2 || optional_size < dirs_at + 3 * 8) {
        *error = "the module has no resources";
        return false;
    }
    const uint32_t rsrc_rva = pe.U32(opt + dirs_at + 16);
    const uint32_t rsrc_size = pe.U32(opt + dirs_at + 20);

    const uint64_t table = opt + optional_size;
    if (!pe.Has(table, uint64_t(section_count) * 40)) {
        *error = "damaged module: section table cut off";
        return false;
    }
    for (uint32_t i = 0; i < section_count; ++i) {
        const uint64_t s = table + 40 * i;
        pe.sections.push_back({pe.U32(s + 12), pe.U32(s + 8), pe.U32(s + 16), pe.U32(s + 20)});
    }
    if (rsrc_rva == 0 || rsrc_size == 0) {
        *error = "the module has no resources";
        return false;
    }
    // Linkers may record a directory size smaller than the tree; the section's raw data bound it instead.
    uint64_t root = 0;
    uint64_t root_size = 0;
    for (const Section& s : pe.sections) {
        if (rsrc_rva >= s.va && rsrc_rva - s.va < s.raw_size) {
            root = uint64_t(s.raw_ptr) + (rsrc_rva - s.va);
            root_size = s.raw_size - (rsrc_rva - s.va);
            break;
        }
    }
    if (root_size == 0 || !pe.Has(root, 0)) {
        *error = "damaged module: resource directory outside the file";
        return false;
    }
    if (!pe.Has(root, root_size))
        root_size = size - root;

    ResourceWalk walk(pe, root, root_size, size);
    ResourceDir top;
    if (walk.Open(0, &top) != ResourceWalk::kOpened) {
        *error = "damaged module: resource directory cut off";
        return false;
    }
    for (uint32_t t = 0; t < top.entries; ++t) {
        const uint64_t entry = top.at + 16 + 8 * t;
        const uint32_t type = pe.U32(entry);
        const uint32_t target = pe.U32(entry + 4);
        if (type != kRtString || !(target & kSubdirectory))
            continue;
        ResourceDir blocks;
        if (ResourceWalk::Result r = walk.Open(target & ~kSubdirectory, &blocks); r != ResourceWalk::kOpened) {
            *error = r == ResourceWalk::kCutOff ? "damaged module: string directory cut off" : kRepeatedDirectory;
            return false;
        }
        for (uint32_t b = 0; b < blocks.entries; ++b) {
            const uint64_t block_entry = blocks.at + 16 + 8 * b;
            const uint32_t block = pe.U32(block_entry);
            const uint32_t block_target = pe.U32(block_entry + 4);
            // Named entries and ids beyond the 4096 blocks of 16-bit string ids are no string blocks.
            if ((block & kSubdirectory) || block == 0 || block > 4096 || !(block_target & kSubdirectory))
                continue;
            ResourceDir langs;
            if (ResourceWalk::Result r = walk.Open(block_target & ~kSubdirectory, &langs); r != ResourceWalk::kOpened) {
                *error =
                    r == ResourceWalk::kCutOff ? "damaged module: string block directory cut off" : kRepeatedDirectory;
                return false;
            }
            // The lowest language id; ties cannot occur in a well-formed directory.
            uint32_t best_lang = 0, best_data = 0;
            bool found = false;
            for (uint32_t l = 0; l < langs.entries; ++l) {
                const uint64_t lang_entry = langs.at + 16 + 8 * l;
                const uint32_t lang = pe.U32(lang_entry);
                const uint32_t data_off = pe.U32(lang_entry + 4);
                if ((lang & kSubdirectory) || (data_off & kSubdirectory))
                    continue;
                if (!found || lang < best_lang)
                    best_lang = lang, best_data = data_off, found = true;
            }
            if (!found)
                continue;
            if (best_data > root_size || root_size - best_data < 16) {
                *error = "damaged module: string data entry cut off";
                return false;
            }
            const uint32_t data_rva = pe.U32(root + best_data);
            const uint32_t data_size = pe.U32(root + best_data + 4);
            uint64_t at = 0;
            if (!walk.TakeText(data_size)) {
                *error = "damaged module: string blocks overlap";
                return false;
            }
            if (!pe.MapRva(data_rva, data_size, &at) || !ParseStringBlock(data + at, data_size, block, strings)) {
                *error = "damaged module: string block " + std::to_string(block) + " cut off";
                return false;
            }
        }
    }
    return true;
}

}  // namespace zephra
