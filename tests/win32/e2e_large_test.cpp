// A package past 4 GiB, as a dual-layer DVD game's: one file larger than 4 GiB and files whose data lie past 4 GiB
// in the package, made by the packer at test time and installed by setup.exe /S. Every file comes out whole, the
// record's size counts them all, and the uninstaller's copy takes every one away. The data are made on C: and
// removed at the end; a disk without room for them skips the test (exit 77).
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kGiB = 1ull << 30;
constexpr size_t kPiece = 1 << 20;

// Noise from a seed, which no compressor shrinks: the package is as large as the game.
class Noise {
  public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    void Fill(std::vector<uint64_t>& words) {
        for (uint64_t& word : words) {
            state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
            word = state_;
        }
    }

  private:
    uint64_t state_;
};

// Writes `size` bytes of noise (the process is 32-bit: in pieces); gives their CRC-32.
bool WriteNoise(const std::wstring& path, uint64_t size, uint64_t seed, uint32_t* crc) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file)
        return false;
    Noise noise(seed);
    std::vector<uint64_t> piece(kPiece / sizeof(uint64_t));
    uLong sum = crc32(0, nullptr, 0);
    for (uint64_t done = 0; done < size;) {
        noise.Fill(piece);
        const DWORD n = static_cast<DWORD>(std::min<uint64_t>(kPiece, size - done));
        DWORD written = 0;
        if (!WriteFile(file.Get(), piece.data(), n, &written, nullptr) || written != n)
            return false;
        sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.data()), n);
        done += n;
    }
    *crc = static_cast<uint32_t>(sum);
    return true;
}

// The size and CRC-32 of a file as it lies on the disk.
bool ReadBack(const std::wstring& path, uint64_t* size, uint32_t* crc) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    std::vector<unsigned char> piece(kPiece);
    uLong sum = crc32(0, nullptr, 0);
    *size = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr))
            return false;
        if (got == 0)
            break;
        sum = crc32(sum, piece.data(), got);
        *size += got;
    }
    *crc = static_cast<uint32_t>(sum);
    return true;
}

uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

TEST(Large, APackagePast4GiBInstallsWholeAndIsRemoved) {
    struct GameFile {
        const char* name;  // UTF-8
        uint64_t size;
        uint32_t crc;
    };
    // The game's executable first: its font field (32 bytes at 16) gets the default font, the rest stays.
    const std::string exe(4096, 'x');
    std::vector<GameFile> files = {
        {"data/world.pak", 4 * kGiB + 96 * kMiB, 0},                                   // its own sizes pass 4 GiB
        {"data/\xE5\x8A\x9F\xE8\x83\xBD/\xE5\x9B\x9B\xE5\xAD\xA3.bin", 48 * kMiB, 0},  // 功能/四季: past 4 GiB
        {"data/tail.txt", 1000, 0},                                                    // the last, furthest
    };
    uint64_t game_bytes = exe.size();
    for (const GameFile& f : files)
        game_bytes += f.size;
    // The sources and the package, then the package and the installed game, with room to spare.
    ULARGE_INTEGER free_bytes{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free_bytes, nullptr, nullptr));
    if (free_bytes.QuadPart < 2 * game_bytes + kGiB) {
        std::fprintf(stderr, "skipped: C: has %llu MiB free, the test needs %llu MiB\n",
                     static_cast<unsigned long long>(free_bytes.QuadPart / kMiB),
                     static_cast<unsigned long long>((2 * game_bytes + kGiB) / kMiB));
        std::exit(77);
    }

    TempFolder folder;
    std::vector<PackEntry> entries = {DataEntry("game.exe", exe)};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string source = folder / ("source" + std::to_string(i));
        ASSERT_TRUE(WriteNoise(AnsiToWide(source), files[i].size, 0x9E3779B97F4A7C15ull + i, &files[i].crc));
        entries.push_back(FileEntry(files[i].name, source));
        entries.back().utf8_name = true;
    }
    // The media as a disc holds them; the package written over the placeholder that the layout copied.
    const std::string media = "C:\\media";
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "zephra.movie"));
    PackOptions options;
    options.level = 1;
    std::string error;
    ASSERT_TRUE(WritePackage(media + "\\game.pkg", FixtureStrings(), entries, options, &error)) << error;
    for (size_t i = 0; i < files.size(); ++i)
        DeleteFileA((folder / ("source" + std::to_string(i))).c_str());
    ASSERT_GT(FileSize(media + "\\game.pkg"), 4 * kGiB + 128 * kMiB);

    // 遊戲\功能 (Big5: a second byte '\') with a space, under the system's code page.
    const std::wstring directory = L"C:\\\u904a\u6232\\\u529f\u80fd Large";
    const std::string log = folder / "install.log";
    {
        SetupRun run;
        ASSERT_TRUE(run.StartCommand(media + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + WideToAnsi(directory),
                                     folder / "t1.txt"));
        DWORD status = ~0u;
        ASSERT_TRUE(run.WaitForExit(&status, 30 * 60 * 1000));
        EXPECT_EQ(0u, status);
    }
    const std::vector<std::string> lines = FileLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("result installed", lines.back());

    const std::string installed_exe = ReadFileText(WideToAnsi(directory) + "\\game.exe");
    ASSERT_EQ(exe.size(), installed_exe.size());
    EXPECT_EQ(exe.substr(0, 16), installed_exe.substr(0, 16));
    EXPECT_EQ(exe.substr(48), installed_exe.substr(48));
    for (const GameFile& f : files) {
        uint64_t size = 0;
        uint32_t crc = 0;
        ASSERT_TRUE(ReadBack(directory + L"\\" + Utf8ToWide(f.name), &size, &crc)) << f.name;
        EXPECT_EQ(f.size, size) << f.name;
        EXPECT_EQ(f.crc, crc) << f.name;
    }
    // The record's size: the game and the uninstaller's copy, in KB.
    uint64_t uninstaller_bytes = 0;
    const std::string ansi_directory = WideToAnsi(directory);
    for (const std::string& name : ListFiles(ansi_directory + "\\uninstall"))
        uninstaller_bytes += FileSize(ansi_directory + "\\uninstall\\" + name);
    DWORD kb = 0, kb_size = sizeof kb;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, kFixtureMachineKey, "EstimatedSize", RRF_RT_REG_DWORD,
                                          nullptr, &kb, &kb_size));
    EXPECT_EQ((game_bytes + uninstaller_bytes + 1023) / 1024, kb);

    // The uninstaller's copy takes every file of the game away, and its record.
    {
        SetupRun run;
        ASSERT_TRUE(
            run.StartCommand("\"" + ansi_directory + "\\uninstall\\setup.exe\" --remove /S", folder / "t2.txt"));
        DWORD status = ~0u;
        ASSERT_TRUE(run.WaitForExit(&status, kInstallTimeoutMs));
        EXPECT_EQ(0u, status);
    }
    EXPECT_EQ(std::vector<std::string>(), ListFiles(ansi_directory));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kFixtureMachineKey));
    std::string why;
    EXPECT_TRUE(RemoveMedia(media, &why)) << why;
}

}  // namespace
