// The real program as it is started in the field: setup.exe starts zephra.exe with "package|movie|number".
// The trace shows what the movie was told, and a screenshot of the host window is kept under
// build/win32/artifacts/ (host_window.png).
#include <windows.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include "bridge/requests.h"
#include "res/resource.h"
#include "tests/support/driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

uint32_t Be32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// The pixel rows of a PNG as EncodePng writes it (one IDAT, RGB, filter 0); empty when it is not one.
std::string PngRows(const std::string& png, uint32_t* width, uint32_t* height) {
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return std::string();
    *width = Be32(png, 16);
    *height = Be32(png, 20);
    size_t idat = png.find("IDAT");
    if (idat == std::string::npos)
        return std::string();
    std::string rows(size_t(*height) * (size_t(*width) * 3 + 1), '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(reinterpret_cast<Bytef*>(&rows[0]), &size, reinterpret_cast<const Bytef*>(&png[idat + 4]),
                   Be32(png, idat - 4)) != Z_OK ||
        size != rows.size())
        return std::string();
    return rows;
}

TEST(EndToEnd, LauncherStartsTheHostWhichTellsTheMovieAndShows) {
    TempFolder folder;
    const std::string trace = folder / "trace.txt";
    SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", trace.c_str());  // inherited by setup.exe and the host

    // The host and the movie that ship lie beside setup.exe, where it looks for them.
    std::string line =
        "\"" + ProgramFolder() + "setup.exe\" --package \"" + ProgramFolder() + "minimal.pkg\" --number 5";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION setup = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &setup));
    CloseHandle(setup.hThread);

    const DWORD kWait = 60000;  // generous: the wait ends as soon as the window is there
    HWND notice = WaitForWindow({L"Notice", L"#32770"}, kWait);
    ASSERT_NE(nullptr, notice);
    DWORD host_process = 0;
    GetWindowThreadProcessId(notice, &host_process);
    HWND host = GetWindow(notice, GW_OWNER);
    ASSERT_NE(nullptr, GetDlgItem(host, IDC_MOVIE));
    PostCommand(notice, IDOK);
    for (DWORD start = GetTickCount(); !IsWindowVisible(host) && GetTickCount() - start < kWait;)
        Sleep(20);
    ASSERT_TRUE(IsWindowVisible(host));  // SaveScreenshot lets it paint first

    const std::string artifacts = ProgramFolder() + "..\\artifacts";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    const std::string shot = artifacts + "\\host_window.png";
    ASSERT_TRUE(SaveScreenshot(host, FromUtf8(shot)));
    RECT window;
    GetWindowRect(host, &window);
    uint32_t width = 0, height = 0;
    std::string rows = PngRows(ReadFileText(shot), &width, &height);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(uint32_t(window.right - window.left), width);
    EXPECT_EQ(uint32_t(window.bottom - window.top), height);
    // A window on the screen has a frame and a caption around the movie: not one colour all over.
    bool varies = false;
    for (size_t i = 1 + 3; i < rows.size() && !varies; ++i)
        varies = i % (width * 3 + 1) != 0 && rows[i] != rows[1 + (i - 1) % 3];
    EXPECT_TRUE(varies);

    PostSysCommand(host, SC_CLOSE);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(setup.hProcess, kWait));
    DWORD status = ~0u;
    GetExitCodeProcess(setup.hProcess, &status);
    CloseHandle(setup.hProcess);
    EXPECT_EQ(0u, status);  // the host's exit code, handed back by setup.exe

    EXPECT_EQ("call " + requests::SetLanguage(GetACP()) + "\ncall " + requests::SetInstalled(false) + "\n",
              ReadFileText(trace));
}

}  // namespace
