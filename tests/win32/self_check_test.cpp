// The self-check over real files: this test program is stamped by the build exactly as zephra.exe is.
#include "app/self_check_win.h"
#include "package/image_end_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::vector<char> ReadAll(const std::string& path) {
    std::vector<char> bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD read = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(h);
    return bytes;
}

bool CheckFile(const std::string& path) {
    // Opened as start-up opens the program's own file: read access, no sharing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    uint32_t end = zephra::ImageEndOffsetOfFile(h);
    bool passed = zephra::SelfCheckPasses(h, end);
    CloseHandle(h);
    return passed;
}

std::string WriteCopy(const std::vector<char>& bytes) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "zsc", 0, path);
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return path;
}

TEST(SelfCheck, PassesOnTheStampedProgram) {
    EXPECT_TRUE(CheckFile(OwnPath()));
}

TEST(SelfCheck, FailsOnAnyAlteredAddedOrRemovedByte) {
    const std::vector<char> original = ReadAll(OwnPath());
    ASSERT_GT(original.size(), 4096u);
    struct Change {
        const char* what;
        size_t at;  // byte to flip; SIZE_MAX for the other changes
        int grow;   // bytes added (+) or removed (-) at the end
    };
    const size_t n = original.size();
    const Change changes[] = {
        {"a header byte", 0x3c, 0},          {"a code byte", 0x600, 0},          {"the last image byte", n - 94, 0},
        {"a stamp length digit", n - 70, 0}, {"a stamp hash digit", n - 10, 0},  {"a byte appended", SIZE_MAX, 1},
        {"the stamp cut", SIZE_MAX, -1},     {"no stamp at all", SIZE_MAX, -93},
    };
    for (const Change& c : changes) {
        std::vector<char> copy = original;
        if (c.at != SIZE_MAX)
            copy[c.at] ^= 0x01;
        if (c.grow > 0)
            copy.push_back('\n');
        if (c.grow < 0)
            copy.resize(copy.size() + c.grow);
        std::string path = WriteCopy(copy);
        EXPECT_FALSE(CheckFile(path)) << c.what;
        DeleteFileA(path.c_str());
    }
    // An unaltered copy passes: the check depends on the bytes, not on the file's name or place.
    std::string same = WriteCopy(original);
    EXPECT_TRUE(CheckFile(same));
    DeleteFileA(same.c_str());
}

TEST(SelfCheck, FailsWhenTheFileCannotBeRead) {
    EXPECT_FALSE(zephra::SelfCheckPasses(INVALID_HANDLE_VALUE, 0x1000));
}

}  // namespace
