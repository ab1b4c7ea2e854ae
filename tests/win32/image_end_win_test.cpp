/*
 * Checks that zephra::ImageEndOffsetOfFile, given a handle to a temporary file holding a single
 * ".rsrc" section header, returns the end of that section's raw data.
 */
#include "package/image_end_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ImageEndOffsetOfFile, ReadsTheHeaderFromAnOpenFile) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "zie", 0, path);

    // 3000 bytes, more than 1024, so the file pointer check below can tell a 1024-byte read from
    // reading the whole file.
    std::vector<unsigned char> bytes(3000, 0);
    std::memcpy(&bytes[0x1a0], ".rsrc", 6);
    bytes[0x1a0 + 16] = 0x00;  // SizeOfRawData 0x200
    bytes[0x1a0 + 17] = 0x02;
    bytes[0x1a0 + 21] = 0x08;  // PointerToRawData 0x800
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);

    h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // PointerToRawData 0x800 plus SizeOfRawData 0x200 gives 0xA00.
    EXPECT_EQ(0xA00u, zephra::ImageEndOffsetOfFile(h));
    // Only the first 1024 bytes are read.
    EXPECT_EQ(1024u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
    CloseHandle(h);
    DeleteFileA(path);
}

}  // namespace
