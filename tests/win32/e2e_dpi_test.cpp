// The installer on a display of 144 DPI (150 %), through setup.exe in a fresh Wine prefix. The programs declare
// themselves per-monitor DPI aware (Wine treats every program so), so the system does not stretch them: the host's
// client area is the movie's 800 x 600 logical units in pixels at that DPI, and the face lays its controls and
// fonts out at the same scale.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra::test;

// The display's DPI as Wine reads it when a program starts: the user's setting and the machine's.
bool SetDisplayDpi(DWORD dpi) {
    const struct {
        HKEY root;
        const char* key;
    } places[] = {
        {HKEY_CURRENT_USER, "Control Panel\\Desktop"},
        {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"},
    };
    for (const auto& place : places) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(place.root, place.key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const LONG set =
            RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
        RegCloseKey(key);
        if (set != ERROR_SUCCESS)
            return false;
    }
    return true;
}

// This thread measures the host's windows in physical pixels, as a per-monitor aware program sees them; a thread
// that is not DPI aware would be given them scaled back to 96 DPI. (Per-monitor version 1: Wine 8 knows no other.)
bool MeasureInPixels() {
    using SetContextFn = HANDLE(WINAPI*)(HANDLE);
    const auto set_context = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
    return set_context && set_context(kPerMonitorAware) != nullptr;
}

// A control's rectangle in its parent's client area.
RECT PlaceInParent(HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST(Dpi, At144TheClientAreaIs1200By900AndTheFaceIsScaled) {
    ASSERT_TRUE(SetDisplayDpi(144));
    ASSERT_TRUE(MeasureInPixels());
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    TempFolder temp;
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", temp / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);

    RECT client;
    GetClientRect(host, &client);
    EXPECT_EQ(1200, client.right);
    EXPECT_EQ(900, client.bottom);
    HWND panel = FaceControl(host, IDC_FACE_PANEL);
    ASSERT_NE(nullptr, panel);
    RECT area;
    GetClientRect(panel, &area);
    EXPECT_EQ(1200, area.right) << "the face does not fill the client area";
    EXPECT_EQ(900, area.bottom);

    // Controls of each screen in their logical places (x, y, width, height), scaled by 1.5.
    const struct {
        int id;
        RECT logical;
    } controls[] = {
        {IDC_FACE_TITLE, {40, 18, 760, 58}},        {IDC_FACE_INSTALL, {48, 220, 268, 264}},
        {IDC_FACE_EXIT, {632, 534, 752, 570}},      {IDC_FACE_DIR_EDIT, {170, 220, 558, 246}},
        {IDC_FACE_TOTAL_BAR, {170, 322, 670, 344}}, {IDC_FACE_RESULT_BACK, {592, 534, 752, 570}},
    };
    for (const auto& c : controls) {
        const RECT got = PlaceInParent(FaceControl(host, c.id));
        EXPECT_EQ(c.logical.left * 3 / 2, got.left) << c.id;
        EXPECT_EQ(c.logical.top * 3 / 2, got.top) << c.id;
        EXPECT_EQ(c.logical.right * 3 / 2, got.right) << c.id;
        EXPECT_EQ(c.logical.bottom * 3 / 2, got.bottom) << c.id;
    }
    // The fonts too: the language list's field is as high as its font's text, 16 logical pixels, at least 24 here.
    const LRESULT field = SendMessageW(FaceControl(host, IDC_FACE_LANG_LIST), CB_GETITEMHEIGHT, -1, 0);
    EXPECT_GE(field, 24) << "the face's font is not scaled";

    // The face works at this scale: the form opens with its directory. Both screens are saved for people to look
    // at (artifacts/dpi-144-*.png); no test looks at the pixels.
    const std::string artifacts = ProgramFolder() + "..\\artifacts";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    EXPECT_TRUE(SaveScreenshot(host, FromUtf8(artifacts + "\\dpi-144-start.png")));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_INSTALL));
    EXPECT_TRUE(WaitUntil([&] { return !FaceText(host, IDC_FACE_DIR_EDIT).empty(); }, kWindowTimeoutMs));
    EXPECT_TRUE(SaveScreenshot(host, FromUtf8(artifacts + "\\dpi-144-form.png")));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_FORM_BACK, &status));
    EXPECT_EQ(0u, status);
}

}  // namespace
