// The install worker with the ZIP reader decoding entries ahead of their turn: the movie hears exactly what it hears
// without the read-ahead, a damaged entry ahead fails only at its turn, and a cancel stops at the entry under way.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/zip_writer.h"
#include "tests/win32/install_fixture.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// Many small entries of many sizes, a large one of many chunks, an empty one, both language variants and a
// directory entry.
std::vector<PackEntry> GameLikeEntries() {
    std::vector<PackEntry> entries = {DataEntry("game/game.exe", std::string(1000, 'g')), DirectoryEntry("docs/"),
                                      DataEntry("a.txt.cht", std::string(250, 'T')),
                                      DataEntry("a.txt.chs", std::string(250, 'S')), DataEntry("empty.txt", "")};
    for (int i = 0; i < 300; ++i) {
        std::string data = ziptest::Noise(static_cast<size_t>(i) * 37 % 5000, static_cast<uint32_t>(i));
        data += std::string(static_cast<size_t>(i) * 11, 'z');
        entries.push_back(DataEntry("data/" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".dat", data));
    }
    entries.push_back(DataEntry("movies/intro.bin", ziptest::Noise(3u << 20, 7)));
    entries.push_back(DataEntry("last.txt", "last"));
    return entries;
}

class InstallReadAhead : public InstallWorker {
  protected:
    void TearDown() override {
        g_install_read_ahead = true;
        InstallWorker::TearDown();
    }
    Requests InstallWith(bool read_ahead, const std::string& directory, const std::string& language) {
        g_install_read_ahead = read_ahead;
        return Install(directory, "SimSun", language);
    }
};

// The whole request sequence and every installed byte, with the read-ahead and without it, for either choice.
TEST_F(InstallReadAhead, TheMovieHearsTheSameRequestsWithOrWithoutIt) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), GameLikeEntries())));
    for (const char* language : {"zh-tw", "zh-cn"}) {
        SCOPED_TRACE(language);
        const std::string plain_dir = folder_ / (std::string("plain ") + language);
        const std::string ahead_dir = folder_ / (std::string("ahead ") + language);
        const Requests plain = InstallWith(false, plain_dir, language);
        const Requests ahead = InstallWith(true, ahead_dir, language);
        ASSERT_GE(plain.size(), 2u);
        EXPECT_EQ(requests::kInstallComplete, plain[plain.size() - 2]);
        EXPECT_GT(plain.size(), 600u);  // every file announced and reported
        EXPECT_EQ(plain, ahead);
        for (const char* name : {"a.txt", "empty.txt", "movies\\intro.bin", "data\\5\\f299.dat", "last.txt"})
            EXPECT_EQ(ReadFileText(plain_dir + "\\" + name), ReadFileText(ahead_dir + "\\" + name)) << name;
    }
}

// The damage lies three entries ahead of the first: the reader meets it while the worker waits in the movie, and
// the movie hears of it only after the three entries before it are installed and reported.
TEST_F(InstallReadAhead, ADamagedEntryAheadFailsAtItsTurn) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(DataEntry("e" + std::to_string(i) + ".dat", ziptest::Noise(20000, 100u + i)));
    PackOptions options;
    options.random = [](unsigned char* bytes, size_t size) { std::memset(bytes, 0x5A, size); };
    std::string package = WritePackageFile(Strings(), entries, options);
    // The local header of e3.dat: 30 bytes, its name, 12 bytes of encryption header, then its data.
    std::string bytes = ReadFileText(package);
    const size_t header = bytes.find("e3.dat", bytes.find("PK\x03\x04"));
    ASSERT_NE(std::string::npos, header);
    for (size_t i = 0; i < 64; ++i)
        bytes[header + 6 + 12 + 1000 + i] ^= static_cast<char>(0xA5);
    ASSERT_TRUE(WriteFileText(package, bytes));
    ASSERT_NO_FATAL_FAILURE(StartHost(package));

    const Requests seen = Install(folder_ / "Game");
    Requests expected = {requests::kShowInstallDialog};
    for (int i = 0; i < 3; ++i) {
        Append(expected, NewFile("e" + std::to_string(i) + ".dat"));
        const int total = (i + 1) * 100 / 6;
        Append(expected, {requests::SetInstallSinglePb(100), requests::SetInstallTotalPb(total)});
    }
    Append(expected, NewFile("e3.dat"));
    ASSERT_GE(seen.size(), expected.size() + 1);
    EXPECT_EQ(expected, Requests(seen.begin(), seen.begin() + static_cast<long>(expected.size())));
    EXPECT_EQ(requests::kInstallFailBad, seen.back());
    EXPECT_EQ(0, std::count(seen.begin(), seen.end(), requests::SetInstallFile("e4.dat")));
    ExpectNoShortcutNorRecord();
}

// terminstall while the worker waits in the announcement of one small entry among many, with the entries behind it
// decoded and waiting: the run stops at that entry's first report, and nothing of the later entries is announced.
TEST_F(InstallReadAhead, ACancelStopsAtTheEntryUnderWay) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(DataEntry("f" + std::to_string(i) + ".dat", ziptest::Noise(3000, 200u + i)));
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries)));
    movie_->RaiseOnRequest(requests::SetInstallFile("f10.dat"), "terminstall", "");
    const std::string dir = folder_ / "Game";
    const Requests seen = Install(dir);
    Requests tail = NewFile("f10.dat");
    tail.push_back(requests::kInstallFailCancel);  // the flag is read before anything of f10.dat is reported
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_EQ(tail, Requests(seen.end() - static_cast<long>(tail.size()), seen.end()));
    EXPECT_EQ(0, std::count(seen.begin(), seen.end(), requests::SetInstallFile("f11.dat")));
    EXPECT_FALSE(PathExists(dir));  // what the run wrote is taken back, and nothing came after f10.dat
    ExpectNoShortcutNorRecord();
}

}  // namespace
