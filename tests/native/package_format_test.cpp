#include "base/le_bytes.h"
#include "base/utf8.h"
#include "package/package_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "package/image_end.h"

namespace zephra {
namespace {

uint32_t Le16(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

std::vector<unsigned char> Module(const StringTable& strings) {
    std::vector<unsigned char> module;
    std::string error;
    EXPECT_TRUE(BuildResourceModule(strings, &module, &error)) << error;
    return module;
}

const StringTable kStrings = {
    {IDS_WINDOW_TITLE, u"\u9e45\u6bdb\u7b14\u6eaa Quillbrook"},
    {IDS_GAME_EXE, u"\\game\\game.exe"},
    {IDS_FONT_PATCH_OFFSET, u"12345"},
    {1, u"block one"},
    {0xFFFF, u"last id"},
    {200, u"\U0001F600 beyond the BMP"},
};

TEST(PackageStrings, NamesAndIds) {
    EXPECT_STREQ("IDS_WINDOW_TITLE", PackageStringName(102));
    EXPECT_STREQ("IDS_FONT_PATCH_OFFSET", PackageStringName(109));
    EXPECT_EQ(nullptr, PackageStringName(101));
    EXPECT_STREQ("IDS_DISPLAY_VERSION", PackageStringName(110));  // optional
    EXPECT_STREQ("IDS_PUBLISHER", PackageStringName(111));
    EXPECT_STREQ("IDS_VOICE_FOLDER", PackageStringName(112));
    EXPECT_STREQ("IDS_WINDOW_TITLE_SIMPLIFIED", PackageStringName(113));
    EXPECT_STREQ("IDS_SHORTCUT_NAME_SIMPLIFIED", PackageStringName(114));
    EXPECT_EQ(nullptr, PackageStringName(115));
    EXPECT_EQ(114u, PackageStringId("IDS_SHORTCUT_NAME_SIMPLIFIED"));
    EXPECT_EQ(111u, PackageStringId("IDS_PUBLISHER"));
    EXPECT_EQ(106u, PackageStringId("IDS_GAME_EXE"));
    EXPECT_EQ(0u, PackageStringId("ids_game_exe"));
}

TEST(Trailer, BaseOffsetAtTwelveLittleEndian) {
    unsigned char t[kTrailerSize];
    std::memset(t, 0xCC, sizeof t);
    WriteTrailer(t, 0x12345678);
    const unsigned char expected[kTrailerSize] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(0, std::memcmp(expected, t, sizeof t));
    EXPECT_EQ(0x12345678u, ReadTrailerBaseOffset(t));
}

// The one reading of where a package's archive begins, which the installer and zpack share.
TEST(Trailer, ArchiveBaseOffsetOnlyFromAWholePackage) {
    const std::vector<unsigned char> module = Module(kStrings);
    struct Case {
        const char* what;
        size_t module_bytes;  // of the module, the rest cut off
        size_t trailer_bytes;
        bool found;
    };
    const Case cases[] = {
        {"module, trailer, archive", module.size(), kTrailerSize, true},
        {"trailer cut short", module.size(), kTrailerSize - 1, false},
        {"no trailer", module.size(), 0, false},
        {"no image at all", 0, kTrailerSize, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file(module.begin(), module.begin() + c.module_bytes);
        unsigned char trailer[kTrailerSize];
        WriteTrailer(trailer, 0xA0B0C0D0);
        file.insert(file.end(), trailer, trailer + c.trailer_bytes);
        const PackageReadAt read_at = [&file](uint64_t offset, unsigned char* buffer, size_t count) {
            if (offset > file.size() || file.size() - offset < count)
                return false;
            std::memcpy(buffer, file.data() + offset, count);
            return true;
        };
        uint32_t base = 7;
        EXPECT_EQ(c.found, ReadArchiveBaseOffset(file.size(), read_at, &base)) << c.what;
        EXPECT_EQ(c.found ? 0xA0B0C0D0u : 7u, base) << c.what;
    }
}

TEST(Utf8ToUtf16, ValidAndInvalid) {
    struct Case {
        const char* utf8;
        bool valid;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", true, u""},
        {"abc", true, u"abc"},
        {"\xC3\xA9", true, u"\u00e9"},
        {"\xE9\xB9\x85", true, u"\u9e45"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"\xC3", false, u""},              // cut off
        {"\xC0\xAF", false, u""},          // overlong
        {"\xE0\x80\xAF", false, u""},      // overlong
        {"\xED\xA0\x80", false, u""},      // a surrogate
        {"\xF4\x90\x80\x80", false, u""},  // beyond U+10FFFF
        {"\x80", false, u""},              // a lone continuation byte
        {"a\xE9z", false, u""},            // Latin-1, not UTF-8
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(c.valid, Utf8ToUtf16(c.utf8, &out)) << c.utf8;
        if (c.valid) {
            EXPECT_EQ(c.utf16, out) << c.utf8;
            EXPECT_EQ(c.utf8, Utf16ToUtf8(out));
        }
    }
    EXPECT_EQ(
        "\xEF\xBF\xBD"
        "x",
        Utf16ToUtf8(u"\xD800x"));  // an unpaired surrogate
}

TEST(ResourceModule, IsAMinimalValidDllEndingAtItsImageEnd) {
    const std::vector<unsigned char> m = Module(kStrings);
    ASSERT_GE(m.size(), 0x400u);
    EXPECT_EQ(0u, m.size() % 0x200);
    // The host finds the image end by the first ".rsrc\0" in the first 1024 bytes: it must be the section's.
    EXPECT_EQ(m.size(), ImageEndOffset(m.data(), m.size()));
    const char name[] = ".rsrc";  // with its terminating zero
    const auto first = std::search(m.begin(), m.begin() + 1024, name, name + sizeof name);
    const size_t nt = m[0x3C] | m[0x3D] << 8;
    const size_t opt = nt + 24;
    const size_t section = opt + Le16(m, nt + 20);
    EXPECT_EQ(section, static_cast<size_t>(first - m.begin()));

    EXPECT_EQ(0, std::memcmp(&m[nt], "PE\0\0", 4));
    EXPECT_EQ(0x14Cu, Le16(m, nt + 4));          // i386
    EXPECT_EQ(1u, Le16(m, nt + 6));              // one section
    EXPECT_NE(0u, Le16(m, nt + 22) & 0x2000);    // a DLL
    EXPECT_EQ(0u, Le16(m, nt + 22) & 0x0001);    // relocatable
    EXPECT_EQ(0x10Bu, Le16(m, opt));             // PE32
    EXPECT_EQ(0u, ReadLe32(&m[opt + 16]));       // no entry point
    EXPECT_EQ(0x1000u, ReadLe32(&m[opt + 32]));  // section alignment
    EXPECT_EQ(0x200u, ReadLe32(&m[opt + 36]));   // file alignment
    EXPECT_EQ(16u, ReadLe32(&m[opt + 92]));      // data directories
    const uint32_t rsrc_va = ReadLe32(&m[section + 12]);
    EXPECT_EQ(rsrc_va, ReadLe32(&m[opt + 96 + 16]));  // the resource directory is the section
    EXPECT_EQ(ReadLe32(&m[section + 8]), ReadLe32(&m[opt + 96 + 20]));
    EXPECT_EQ((rsrc_va + ReadLe32(&m[section + 8]) + 0xFFF) & ~0xFFFu, ReadLe32(&m[opt + 56]));  // SizeOfImage
    EXPECT_EQ(ReadLe32(&m[section + 20]), ReadLe32(&m[opt + 60]));  // headers end where the section begins

    // The checksum as the PE format defines it.
    uint64_t sum = 0;
    for (size_t i = 0; i < m.size(); i += 2) {
        if (i != opt + 64 && i != opt + 66)
            sum += Le16(m, i);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    EXPECT_EQ(uint32_t(sum + m.size()), ReadLe32(&m[opt + 64]));
}

TEST(ResourceModule, StringsReadBack) {
    const std::vector<unsigned char> m = Module(kStrings);
    StringTable read;
    std::string error;
    ASSERT_TRUE(ReadStringTable(m.data(), m.size(), &read, &error)) << error;
    EXPECT_EQ(kStrings, read);

    const std::vector<unsigned char> empty = Module({});
    ASSERT_TRUE(ReadStringTable(empty.data(), empty.size(), &read, &error)) << error;
    EXPECT_TRUE(read.empty());
}

TEST(ResourceModule, RefusesATextTooLongForItsSlot) {
    std::vector<unsigned char> m;
    std::string error;
    EXPECT_FALSE(BuildResourceModule({{102, std::u16string(0x10000, u'x')}}, &m, &error));
    EXPECT_TRUE(BuildResourceModule({{102, std::u16string(0xFFFF, u'x')}}, &m, &error));
}

// The reader takes outside input: no cut or damaged module may make it read outside the bytes given
// (the sanitizer build watches), and the damage that matters is reported.
TEST(ReadStringTable, DamagedModules) {
    const std::vector<unsigned char> good = Module(kStrings);
    StringTable read;
    std::string error;
    // A cut module is refused, except when only the section's padding is cut off.
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + size);  // exact size, so overreads show
        if (ReadStringTable(cut.data(), cut.size(), &read, &error)) {
            EXPECT_EQ(kStrings, read) << size;
        }
    }
    std::vector<unsigned char> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_FALSE(ReadStringTable(cut.data(), cut.size(), &read, &error));
    // Every single byte of the headers and the resource directory set to 0xFF.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<unsigned char> bad = good;
        bad[at] = 0xFF;
        ReadStringTable(bad.data(), bad.size(), &read, &error);
    }

    struct Case {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
    };
    const size_t nt = ReadLe32(&good[0x3C]);
    const size_t rsrc = 0x200;  // the section's raw data
    const Case cases[] = {
        {"PE header beyond the file", 0x3C, 4, 0x7FFFFFF0},
        {"not a PE header", nt, 1, 'X'},
        {"unknown optional header", nt + 24, 2, 0x10C},
        {"section table beyond the file", nt + 6, 2, 0xFFFF},
        {"no resource directory", nt + 24 + 96 + 16, 4, 0},
        {"resource directory outside every section", nt + 24 + 96 + 16, 4, 0x9000},
        {"root claims more entries than fit", rsrc + 14, 2, 0xFFFF},
        {"string directory offset outside", rsrc + 20, 4, 0x80000000u | 0xFFFFF0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        for (int i = 0; i < c.width; ++i)
            bad[c.at + i] = static_cast<unsigned char>(c.value >> (8 * i));
        EXPECT_FALSE(ReadStringTable(bad.data(), bad.size(), &read, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Directories crafted into the roomy resource section of a module of nine full string slots (about 1.2 MB of
// raw data at file offset 0x200); offsets count from the section's start.
class CraftedSection {
  public:
    CraftedSection() {
        StringTable full;
        for (uint16_t id = 0; id < 9; ++id)
            full[id] = std::u16string(0xFFFF, u'x');
        module_ = Module(full);
        std::fill(module_.begin() + kRsrc, module_.end(), 0);
    }
    size_t Room() const { return module_.size() - kRsrc; }
    void Dir(size_t at, uint16_t named, uint16_t ids) { Put(at + 12, named | uint32_t(ids) << 16); }
    void Entry(size_t at, uint32_t id, uint32_t target) {
        Put(at, id);
        Put(at + 4, target);
    }
    void Put(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            module_.at(kRsrc + at + i) = static_cast<unsigned char>(value >> (8 * i));
    }
    // Whether the module reads, with its error.
    bool Read(std::string* error) const {
        StringTable read;
        return ReadStringTable(module_.data(), module_.size(), &read, error);
    }

  private:
    static constexpr size_t kRsrc = 0x200;
    std::vector<unsigned char> module_;
};

constexpr uint32_t kSub = 0x80000000u;

// Entries that point back at their own directories or at overlapping ones made the walk cubic in the entry
// count (days for the largest root). Each directory is read once, and all of them within the section's
// bytes; every block's text within the file's: such modules are refused at once.
TEST(ReadStringTable, DirectoriesThatRepeatOrOverlapAreRefused) {
    std::string error;
    {
        // The largest root, 131,070 entries, each an RT_STRING type whose directory is the root itself.
        CraftedSection m;
        m.Dir(0, 0xFFFF, 0xFFFF);
        for (size_t k = 0; k < 131070; ++k)
            m.Entry(16 + 8 * k, 6, kSub | 0);
        EXPECT_FALSE(m.Read(&error));
        EXPECT_EQ("damaged module: resource directories repeat or overlap", error);
    }
    {
        // 2,000 blocks whose language directories overlap, 8 bytes apart, each claiming 65,534 entries.
        CraftedSection m;
        const size_t blocks = 2000, langs = 24 + 16 + 8 * blocks;
        m.Dir(0, 0, 1);
        m.Entry(16, 6, kSub | 24);
        m.Dir(24, 0, blocks);
        for (size_t k = 0; k < blocks; ++k)
            m.Entry(24 + 16 + 8 * k, 1, kSub | static_cast<uint32_t>(langs + 8 * k));
        for (size_t at = langs; at + 8 <= m.Room(); at += 8)
            m.Entry(at, kSub, 0x7FFF7FFF);  // read as a header: 2 x 32,767 entries; as an entry: a named language
        EXPECT_FALSE(m.Read(&error));
        EXPECT_EQ("damaged module: resource directories repeat or overlap", error);
    }
    {
        // 100 blocks, each with a language directory of its own, all pointing at one block of text whose first
        // slot is full (131,102 bytes).
        CraftedSection m;
        const size_t blocks = 100, langs = 24 + 16 + 8 * blocks, data = langs + 24 * blocks, text = data + 16;
        const uint32_t size = 2 + 2 * 0xFFFF + 15 * 2;
        m.Dir(0, 0, 1);
        m.Entry(16, 6, kSub | 24);
        m.Dir(24, 0, blocks);
        for (size_t k = 0; k < blocks; ++k) {
            m.Entry(24 + 16 + 8 * k, static_cast<uint32_t>(k + 1), kSub | static_cast<uint32_t>(langs + 24 * k));
            m.Dir(langs + 24 * k, 0, 1);
            m.Entry(langs + 24 * k + 16, 0, static_cast<uint32_t>(data));
        }
        m.Entry(data, 0x1000 + static_cast<uint32_t>(text), size);  // RVA and size of the text
        m.Put(text, 0xFFFF);  // slot 0's length; its text and the 15 empty slots behind it are zeros
        EXPECT_FALSE(m.Read(&error));
        EXPECT_EQ("damaged module: string blocks overlap", error);
    }
}

}  // namespace
}  // namespace zephra
