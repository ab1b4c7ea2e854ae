// The ZIP reader's Win32 back-end extracting for real: the package file's sharing, parents, attributes,
// time stamps, a read-only target, and MS-DOS names converted from the OEM to the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

namespace {

using zephra::test::ReadFileText;
using zephra::test::TempFolder;
using ziptest::Archive;

std::string WriteArchive(const TempFolder& tmp, const Archive& a) {
    std::string path = tmp / "package.zip";
    zephra::test::WriteFileText(path, a.Build());
    return path;
}

// The file's last-write time as an MS-DOS local date and time.
bool DosTimeOf(const std::string& path, WORD* date, WORD* time) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written, local;
    bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
              FileTimeToDosDateTime(&local, date, time);
    CloseHandle(file);
    return ok;
}

TEST(ZipWin, ExtractsWithParentsAttributesAndTime) {
    Archive a;
    a.entries = {
        {"data/sub/level.bin", ziptest::GameLikeData(300000, 9)}, {"readonly.txt", "locked"}, {"hidden.txt", "hidden"}};
    a.entries[0].encrypt = true;
    a.entries[0].time = 0x8C2A;  // 17:33:20
    a.entries[0].date = 0x5953;  // 2024-10-19
    a.entries[1].external = FILE_ATTRIBUTE_READONLY;
    a.entries[2].external = FILE_ATTRIBUTE_HIDDEN;
    TempFolder tmp;
    const std::string package = WriteArchive(tmp, a);
    const std::string install = tmp / "Games\\Quill";

    CZipArchive archive;
    archive.Open(package.c_str(), CZipArchive::zipOpenReadOnly);
    archive.SetPassword("quillbrook");
    // Others may read the package meanwhile, not write it.
    HANDLE reader = CreateFileA(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);
    HANDLE writer = CreateFileA(package.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);

    for (uint16_t i = 0; i < archive.GetCount(); ++i)
        EXPECT_TRUE(archive.ExtractFile(i, install.c_str(), true, nullptr, 65536)) << i;
    EXPECT_EQ(a.entries[0].data, ReadFileText(install + "\\data\\sub\\level.bin"));
    WORD date = 0, time = 0;
    ASSERT_TRUE(DosTimeOf(install + "\\data\\sub\\level.bin", &date, &time));
    EXPECT_EQ(a.entries[0].date, date);
    EXPECT_EQ(a.entries[0].time, time);
    EXPECT_TRUE(GetFileAttributesA((install + "\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesA((install + "\\hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // Again into the same directory: the hidden file is overwritten, the read-only one refuses.
    EXPECT_TRUE(archive.ExtractFile(2, install.c_str()));
    try {
        archive.ExtractFile(1, install.c_str());
        ADD_FAILURE() << "read-only file overwritten";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::fileError, e.m_iCause);
        EXPECT_EQ(install + "\\readonly.txt", e.m_szFileName);
    }
    archive.Close();
}

TEST(ZipWin, OemNameIsConvertedToAnsi) {
    std::string oem;
    std::wstring wide;
    std::string ansi;
    if (GetOEMCP() == 936 && GetACP() == 936) {
        oem = "\xD6\xD0\xCE\xC4.txt";  // 中文 in GBK, OEM and ANSI alike
        ansi = oem;
        wide = L"\x4E2D\x6587.txt";
    } else if (GetOEMCP() == 437 && GetACP() == 1252) {
        oem = "caf\x82.txt";  // é is 0x82 in code page 437, 0xE9 in 1252
        ansi = "caf\xE9.txt";
        wide = L"caf\x00E9.txt";
    } else {
        GTEST_SKIP() << "code pages " << GetOEMCP() << "/" << GetACP();
    }
    Archive a;
    a.entries = {{"dir/" + oem, "named"}};  // host 0: MS-DOS
    TempFolder tmp;
    const std::string package = WriteArchive(tmp, a);
    CZipArchive archive;
    archive.Open(package.c_str());
    CZipFileHeader h;
    ASSERT_TRUE(archive.GetFileInfo(h, 0));
    EXPECT_EQ("dir\\" + ansi, h.GetFileName());
    EXPECT_TRUE(archive.ExtractFile(0, tmp.Path().c_str()));
    archive.Close();
    std::wstring folder(tmp.Path().begin(), tmp.Path().end());  // ASCII: the temporary folder's own name
    std::wstring path = folder + L"\\dir\\" + wide;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

}  // namespace
