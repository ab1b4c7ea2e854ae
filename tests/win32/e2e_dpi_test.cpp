// The installer on a display of 144 DPI (150 %), through setup.exe in a fresh Wine prefix. The programs declare
// themselves per-monitor DPI aware (Wine treats every program so), so the system does not stretch them: the host's
// client area is the movie's 800 x 600 logical units in pixels at that DPI, and the face lays its controls and
// fonts out at the same scale. On a screen too small for that (1024 x 768), the window takes the largest scale that
// fits the work area, and the face follows it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/image_file.h"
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
        {IDC_FACE_EXIT, {632, 534, 752, 570}},      {IDC_FACE_DIR_EDIT, {170, 220, 508, 246}},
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

// The screen's pixel at `at` (screen coordinates).
COLORREF PixelAt(POINT at) {
    Image image;
    const RECT area = {at.x, at.y, at.x + 1, at.y + 1};
    if (!CaptureScreen(area, &image) || image.rgb.size() < 3)
        return CLR_INVALID;
    return RGB(image.rgb[0], image.rgb[1], image.rgb[2]);
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// 150 % of 800 x 600 is 1200 x 900, more than a 1024 x 768 screen: the window and every button of the form lie
// within the work area, the face is drawn at the window's smaller scale, and a click where the Start button is
// drawn starts the installation. Runs on a display of its own of that size (ZEPHRA_SCREEN).
TEST(Dpi, OnA1024By768ScreenAt144TheWholeWindowFitsTheWorkArea) {
    ASSERT_EQ(1024, GetSystemMetrics(SM_CXSCREEN)) << "this test needs a 1024 x 768 display";
    ASSERT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_TRUE(SetDisplayDpi(144));
    ASSERT_TRUE(MeasureInPixels());
    ASSERT_TRUE(LayOutMedia("C:\\media", ProgramFolder() + "game.pkg"));
    TempFolder temp;
    SetupRun run;
    ASSERT_TRUE(run.Start("C:\\media", temp / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    RECT window;
    GetWindowRect(host, &window);
    EXPECT_TRUE(Inside(work, window)) << "window " << window.left << "," << window.top << " " << window.right << ","
                                      << window.bottom << " outside the work area " << work.right << "x" << work.bottom;
    RECT client;
    GetClientRect(host, &client);
    EXPECT_LT(client.right, 1200);
    EXPECT_GT(client.right, 800) << "the window shrank more than the screen asks";
    EXPECT_NEAR(client.right * 3, client.bottom * 4, 4) << "the proportions are not 800:600";
    HWND panel = FaceControl(host, IDC_FACE_PANEL);
    ASSERT_NE(nullptr, panel);
    RECT area;
    GetClientRect(panel, &area);
    EXPECT_EQ(client.right, area.right) << "the face does not fill the client area";
    EXPECT_EQ(client.bottom, area.bottom);

    ASSERT_TRUE(ClickFace(host, IDC_FACE_INSTALL));
    ASSERT_TRUE(WaitUntil([&] { return !FaceText(host, IDC_FACE_DIR_EDIT).empty(); }, kWindowTimeoutMs));
    const std::string artifacts = ProgramFolder() + "..\\artifacts";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    EXPECT_TRUE(SaveScreenshot(host, FromUtf8(artifacts + "\\dpi-144-small-screen-form.png")));

    // The face's drawing at the window's scale: the controls in their logical places scaled by client / 800, and
    // the title band with its strip as high as they are at that scale (at 150 % the band would reach lower).
    const struct {
        int id;
        RECT logical;
    } controls[] = {
        {IDC_FACE_DIR_EDIT, {170, 220, 508, 246}},
        {IDC_FACE_FORM_BACK, {48, 534, 168, 570}},
        {IDC_FACE_START_INSTALL, {592, 534, 752, 570}},
    };
    for (const auto& c : controls) {
        HWND control = FaceControl(host, c.id);
        const RECT got = PlaceInParent(control);
        EXPECT_NEAR(c.logical.left * client.right / 800.0, got.left, 1.0) << c.id;
        EXPECT_NEAR(c.logical.top * client.right / 800.0, got.top, 1.0) << c.id;
        EXPECT_NEAR(c.logical.right * client.right / 800.0, got.right, 1.0) << c.id;
        EXPECT_NEAR(c.logical.bottom * client.right / 800.0, got.bottom, 1.0) << c.id;
        RECT on_screen;
        GetWindowRect(control, &on_screen);
        EXPECT_TRUE(Inside(work, on_screen)) << c.id << " lies outside the work area";
    }
    POINT below_band = {client.right / 2, (76 + 4) * client.right / 800 + 3};
    ClientToScreen(panel, &below_band);
    EXPECT_EQ(RGB(255, 255, 255), PixelAt(below_band)) << "the title band is drawn larger than the face";

    // A click where Start is drawn lands on Start, and the installation runs.
    HWND start = FaceControl(host, IDC_FACE_START_INSTALL);
    RECT drawn;
    GetWindowRect(start, &drawn);
    POINT centre = {(drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2};
    ASSERT_EQ(start, WindowFromPoint(centre)) << "the point where Start is drawn belongs to another window";
    POINT in_button = centre;
    ScreenToClient(start, &in_button);
    PostMessageW(start, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in_button.x, in_button.y));
    PostMessageW(start, WM_LBUTTONUP, 0, MAKELPARAM(in_button.x, in_button.y));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_RESULT_BACK, kInstallTimeoutMs)) << "the click did not install";
    EXPECT_TRUE(FaceControlShown(host, IDC_FACE_RESULT_BACK));
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

}  // namespace
