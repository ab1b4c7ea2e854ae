// The programs as a publisher ships them: stamped by the build, then signed with Authenticode (the build signs
// copies, bin/signed/zephra.exe and setup.exe, with a throwaway certificate through tools/sign-release.sh). Signing
// rewrites the checksum and the certificate table's entry and appends the certificate table; the self-check leaves
// exactly these out, so the signed program starts as the unsigned one does, and any other changed byte still stops it.
// Each scenario runs in a fresh Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/ansi_text_win.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

std::string SignedHost() {
    return ReadFileText(ProgramFolder() + "signed\\zephra.exe");
}

// A signed copy really is signed: its certificate table's entry is set and the table ends the file.
bool LooksSigned(const std::string& file) {
    if (file.size() < 0x200)
        return false;
    const auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
               uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
    };
    const size_t entry = le32(0x3C) + 24 + 96 + 32;
    return entry + 8 <= file.size() && le32(entry) != 0 && uint64_t(le32(entry)) + le32(entry + 4) == file.size();
}

TEST(Signed, StartsAndShowsTheNotice) {
    const std::string host_file = SignedHost();
    ASSERT_TRUE(LooksSigned(host_file));
    TempFolder folder;
    const std::string host = folder / "zephra.exe";
    ASSERT_TRUE(WriteFileText(host, host_file));
    const std::string media = "C:\\media";
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "game.pkg", host));
    // The launcher that raises the administrator's prompt is signed too.
    const std::string launcher_file = ReadFileText(ProgramFolder() + "signed\\setup.exe");
    ASSERT_TRUE(LooksSigned(launcher_file));
    ASSERT_TRUE(WriteFileText(media + "\\setup.exe", launcher_file));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND window = run.PassNotice();
    ASSERT_NE(nullptr, window) << "the notice box, then the face's start screen";
    EXPECT_TRUE(FaceControlShown(window, IDC_FACE_INSTALL));
    ASSERT_TRUE(ClickFace(window, IDC_FACE_EXIT));
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(0u, status);
}

TEST(Signed, OneMoreChangedByteStopsAtTheSelfCheck) {
    std::string host_file = SignedHost();
    ASSERT_TRUE(LooksSigned(host_file));
    host_file[0x50] ^= 0x01;  // in the DOS stub's message: the program still loads and runs
    TempFolder folder;
    const std::string host = folder / "zephra.exe";
    ASSERT_TRUE(WriteFileText(host, host_file));
    const std::string media = "C:\\media";
    ASSERT_TRUE(LayOutMedia(media, ProgramFolder() + "game.pkg", host));

    SetupRun run;
    ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
    HWND box = run.WaitForBox(L"zephra");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(AnsiToWide(WideToAnsi(L"安裝程式自檢失敗，請重新取得此安裝文件。")), MessageBoxText(box));
    HWND window = FindHostWindow(run.HostProcessId(), false);
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window));
    PostCommand(box, IDOK);
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(1u, status);
}

}  // namespace
