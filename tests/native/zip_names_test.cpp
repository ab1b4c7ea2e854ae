// Entry names in UTF-8 (general-purpose bit 11 or the Unicode Path extra field) and in a code page: what the
// reader hands out in each of its modes, what it refuses, and where it writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

namespace {

using ziptest::Archive;
using ziptest::Entry;
namespace fs = std::filesystem;

constexpr uint16_t kUtf8Flag = 0x0800;
constexpr unsigned kUtf8 = zephra::zipfs::kUtf8CodePage;

// UTF-8 spellings of the names; the code page spellings are their bytes in Big5 (950) and GBK (936).
const std::string kZiliaoT = "\xE8\xB3\x87\xE6\x96\x99";    // 資料 (traditional only)
const std::string kDitu = "\xE5\x9C\xB0\xE5\x9C\x96";       // 地圖
const std::string kMen = "\xE4\xBB\xAC";                    // 们 (simplified only)
const std::string kZiliaoS = "\xE8\xB5\x84\xE6\x96\x99";    // 资料
const std::string kZhongwen = "\xE4\xB8\xAD\xE6\x96\x87";   // 中文 (both)
const std::string kGong = "\xE5\x8A\x9F";                   // 功: A5 5C in Big5
const std::string kGongBig5 = "\xA5\x5C";                   //
const std::string kChengGongBig5 = "\xA6\xA8\xA5\x5C";      // 成功
const std::string kChengGong = "\xE6\x88\x90\xE5\x8A\x9F";  //
const std::string kZhongwenGbk = "\xD6\xD0\xCE\xC4";        // 中文 in GBK
const std::string kKaoGbk = "\x81\x5C";                     // 乗 in GBK: a second byte 0x5C
const std::string kKao = "\xE4\xB9\x97";                    //

Entry Named(const std::string& name, uint16_t flags = 0, const std::string& extra = std::string()) {
    Entry e{name, "data of " + name};
    e.host = 10;  // NTFS: names as they are, no OEM conversion
    e.method = 0;
    e.extraFlags = flags;
    e.extra = extra;
    return e;
}

// The names that an archive of `entries` hands out, or the exception's message when opening fails.
std::vector<std::string> NamesOf(const std::vector<Entry>& entries, unsigned codepage, bool utf8, std::string* error) {
    Archive a;
    a.entries = entries;
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.SetNameCodePage(codepage);
    archive.SetUtf8Names(utf8);
    std::vector<std::string> names;
    try {
        archive.OpenFromMemory(bytes.data(), bytes.size());
    } catch (const CZipException& e) {
        *error = e.what();
        return names;
    }
    CZipFileHeader h;
    for (uint16_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        names.push_back(h.GetFileName());
    }
    return names;
}

TEST(ZipNames, EachNameReadsAsItsWriterMeantIt) {
    struct Case {
        const char* what;
        Entry entry;
        unsigned codepage;
        bool utf8;
        std::string name;
    } cases[] = {
        {"flagged traditional, UTF-8 mode", Named(kZiliaoT + "/" + kDitu + ".bin", kUtf8Flag), 936, true,
         kZiliaoT + "\\" + kDitu + ".bin"},
        {"flagged simplified, UTF-8 mode on a 950 system", Named(kZiliaoS + "/" + kMen + ".txt", kUtf8Flag), 950, true,
         kZiliaoS + "\\" + kMen + ".txt"},
        {"flagged shared name, UTF-8 mode", Named(kZhongwen + ".txt", kUtf8Flag), 1252, true, kZhongwen + ".txt"},
        {"flagged 功, UTF-8 mode: its 0x5C is no byte of UTF-8", Named(kGong + "/" + kGong, kUtf8Flag), 950, true,
         kGong + "\\" + kGong},
        {"unflagged Big5 with a second byte 0x5C, UTF-8 mode", Named(kGongBig5 + "\\" + kChengGongBig5), 950, true,
         kGong + "\\" + kChengGong},
        {"unflagged GBK with a second byte 0x5C, UTF-8 mode", Named(kKaoGbk + "\\" + kZhongwenGbk), 936, true,
         kKao + "\\" + kZhongwen},
        {"unflagged Big5, default mode: its bytes as before", Named(kGongBig5 + "\\" + kChengGongBig5), 950, false,
         kGongBig5 + "\\" + kChengGongBig5},
        {"flagged, default mode: converted to the name code page", Named(kZhongwen + ".txt", kUtf8Flag), 936, false,
         kZhongwenGbk + ".txt"},
        {"flagged, default mode: a character the code page lacks", Named(kMen + ".txt", kUtf8Flag), 950, false,
         "?.txt"},
        {"Unicode Path field matching the stored name",
         Named(kZhongwenGbk + ".txt", 0, Archive::UnicodePath(kZhongwenGbk + ".txt", kMen + ".txt")), 950, true,
         kMen + ".txt"},
        {"Unicode Path field left stale by a rename",
         Named(kZhongwenGbk + ".txt", 0, Archive::UnicodePath("old.txt", kMen + ".txt")), 936, true,
         kZhongwen + ".txt"},
        {"Unicode Path field of another version",
         [] {
             Entry e = Named("a.txt", 0, Archive::UnicodePath("a.txt", kMen));
             e.extra[4] = '\x02';
             return e;
         }(),
         936, true, "a.txt"},
        {"Unicode Path field that is no UTF-8", Named("a.txt", 0, Archive::UnicodePath("a.txt", "\xFF")), 936, true,
         "a.txt"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(std::vector<std::string>{c.name}, NamesOf({c.entry}, c.codepage, c.utf8, &error))
            << c.what << " " << error;
    }
}

TEST(ZipNames, AFlaggedNameThatIsNoUtf8TextMakesTheArchiveDamaged) {
    struct Case {
        std::string name;
        std::string shown;  // the bytes as the message names them
    } cases[] = {
        {kZhongwenGbk + ".txt", "\\xD6\\xD0\\xCE\\xC4.txt"},  // GBK bytes under the flag
        {"a\xE4\xB8.txt", "a\\xE4\\xB8.txt"},                 // a character cut short
        {"\xC0\xAF.txt", "\\xC0\\xAF.txt"},                   // an overlong '/'
        {"\xED\xA0\x80.txt", "\\xED\\xA0\\x80.txt"},          // a surrogate
        {std::string("a\0b", 3), "a\\x00b"},                  // U+0000
        {"a\x01"
         "b",
         "a\\x01b"},  // a control character
        {"a\xC2\x85"
         "b",
         "a\\xC2\\x85b"},  // C1 NEXT LINE
    };
    for (bool utf8 : {false, true}) {
        for (const Case& c : cases) {
            std::string error;
            EXPECT_TRUE(NamesOf({Named("ok.txt", kUtf8Flag), Named(c.name, kUtf8Flag)}, 950, utf8, &error).empty())
                << c.shown;
            EXPECT_NE(std::string::npos, error.find("damaged")) << error;
            EXPECT_NE(std::string::npos, error.find("\"" + c.shown + "\" is marked as UTF-8")) << error;
        }
    }
    // The same bytes without the flag are names of the code page, as they always were.
    std::string error;
    EXPECT_EQ(1u, NamesOf({Named(kZhongwenGbk + ".txt")}, 936, true, &error).size()) << error;
}

TEST(ZipNames, UnicodeNamesAreWrittenWhereTheySayAndJudgedAsDecoded) {
    Archive a;
    a.entries = {Named(kZiliaoT + "/" + kDitu + ".bin", kUtf8Flag), Named(kMen + ".txt", kUtf8Flag),
                 Named(kGongBig5 + "\\" + kChengGongBig5), Named(kGong + "/" + kZhongwen, kUtf8Flag)};
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.SetNameCodePage(950);
    archive.SetUtf8Names(true);
    archive.OpenFromMemory(bytes.data(), bytes.size());
    ziptest::TempDir tmp;
    for (uint16_t i = 0; i < archive.GetCount(); ++i)
        EXPECT_TRUE(archive.ExtractFile(i, tmp.str().c_str())) << i;
    EXPECT_EQ(a.entries[0].data, ziptest::ReadFile(tmp.path() / kZiliaoT / (kDitu + ".bin")));
    EXPECT_EQ(a.entries[1].data, ziptest::ReadFile(tmp.path() / (kMen + ".txt")));
    EXPECT_EQ(a.entries[2].data, ziptest::ReadFile(tmp.path() / kGong / kChengGong));
    EXPECT_EQ(a.entries[3].data, ziptest::ReadFile(tmp.path() / kGong / kZhongwen));
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(tmp.path()); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    EXPECT_EQ(6u, count);  // 資料, 資料/地圖.bin, 们.txt, 功, 功/成功, 功/中文: nothing beside them
    archive.Close();

    // The safety rules see the decoded name: a flagged traversal, device or stream is refused before anything is
    // written, however its characters are spelled.
    for (const std::string& hostile :
         {kZhongwen + "/../../x", std::string("../") + kMen, kMen + "/con.txt", "aux." + kMen, kMen + ":stream",
          kZhongwen + "/.../x", "C:" + kMen + "/../../x", kMen + "/com\xC2\xB9.txt", std::string("LPT\xC2\xB3")}) {
        Archive h;
        h.entries = {Named(hostile, kUtf8Flag)};
        const std::string hb = h.Build();
        CZipArchive reader;
        reader.SetUtf8Names(true);
        reader.OpenFromMemory(hb.data(), hb.size());
        ziptest::TempDir target;
        try {
            reader.ExtractFile(0, target.str().c_str());
            ADD_FAILURE() << hostile << " was extracted";
        } catch (const CZipException& e) {
            EXPECT_EQ(CZipException::unsafePath, e.m_iCause) << hostile;
        }
        EXPECT_TRUE(fs::is_empty(target.path())) << hostile;
    }
}

}  // namespace
