// The installer driven by the keyboard alone, through setup.exe with the shipped face, in a fresh Wine prefix. The
// keys go through the host's message loop, the host dialog's keyboard handling and the face's controls, as a
// player's keys do; nothing is clicked by control id.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// The control that has the keyboard focus in the host's thread.
HWND FocusOf(HWND host) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(host, nullptr), &info);
    return info.hwndFocus;
}

// The keys go where the system sends a key: to the control that has the focus in the host's thread, through
// that thread's message loop, so the host dialog's keyboard handling sees each one as it sees a typed key.
// (Input injected with SendInput does not reach Wine's windows on a display without a window manager.)
HWND g_host = nullptr;

// Each key is handled before the next is posted and before the focus is read again, as a player's keys are taken one
// after another. A message sent to the host is handled the next time its thread looks at its queue, which on a
// loaded machine may come before the thread has taken the posted key: the second one is handled after the key's
// turn. (With one alone, a Tab's character now and then went to the control the Tab had just left.)
void PostToFocus(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND focus = FocusOf(g_host);
    PostMessageW(focus ? focus : g_host, message, wparam, lparam);
    SyncWithHost(g_host);
    SyncWithHost(g_host);
}

LPARAM KeyData(WORD vk, bool up) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    return up ? (scan | 1 | (1 << 30) | (1u << 31)) : (scan | 1);
}

void Press(WORD vk) {
    PostToFocus(WM_KEYDOWN, vk, KeyData(vk, false));
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE || vk == VK_TAB || (vk >= 'A' && vk <= 'Z'))
        PostToFocus(WM_CHAR,
                    vk == VK_RETURN   ? L'\r'
                    : vk == VK_ESCAPE ? 0x1B
                    : vk == VK_TAB    ? L'\t'
                    : vk == VK_SPACE  ? L' '
                                      : vk + 32,
                    KeyData(vk, false));
    PostToFocus(WM_KEYUP, vk, KeyData(vk, true));
}

void SetShift(bool down) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

// Shift+Tab. A posted key changes no key state, so Shift is set in the keyboard state that this thread shares with
// the host's once attached to its input, and held until the Tab is up. Under Wine, while this thread waits in a
// message sent to the host, the host's thread now and then reads that state as it was before Shift went down, and
// goes on doing so until the send ends (a reader spinning in the key's handler saw it stale for the whole 5 s of a
// send's timeout). Under load about one Tab in 100 to 500 was read so when waited on with a send, none in 4500
// when it was not: so the key-down is never waited on with a send. The focus leaving the control is the key-down's
// own effect, seen without sending anything; where the focus went is the caller's to check.
void PressShiftTab() {
    const DWORD host_thread = GetWindowThreadProcessId(g_host, nullptr);
    AttachThreadInput(GetCurrentThreadId(), host_thread, TRUE);
    SetShift(true);
    HWND from = FocusOf(g_host);
    PostMessageW(from ? from : g_host, WM_KEYDOWN, VK_TAB, KeyData(VK_TAB, false));
    WaitUntil([&] { return FocusOf(g_host) != from; }, kWindowTimeoutMs);
    PostToFocus(WM_CHAR, L'\t', KeyData(VK_TAB, false));
    PostToFocus(WM_KEYUP, VK_TAB, KeyData(VK_TAB, true));
    SetShift(false);
    AttachThreadInput(GetCurrentThreadId(), host_thread, FALSE);
}

// Alt+`letter` as the system delivers it: the key with the Alt bit (29) of its key data set. The host's message loop
// translates it into the WM_SYSCHAR that the dialog's keyboard handling takes for a mnemonic, as it does a typed
// key; posting that character too would press the button twice. Alt alone is not sent: its release on its own
// would open the window menu.
void PressAlt(wchar_t letter) {
    const LPARAM alt = 1 << 29;
    PostToFocus(WM_SYSKEYDOWN, letter, KeyData(letter, false) | alt);
    PostToFocus(WM_SYSKEYUP, letter, KeyData(letter, true) | alt);
}

bool WaitForFocus(HWND host, int id) {
    return WaitUntil([&] { return FocusOf(host) && GetDlgCtrlID(FocusOf(host)) == id; }, kWindowTimeoutMs);
}

// A package with a readme, a stand-in game and, when `large_mb` is not 0, a large file of noise that takes long
// enough to install that a key can arrive in the middle of it.
std::string FixturePackage(const std::string& folder, uint32_t large_mb) {
    std::vector<PackEntry> entries = {DataEntry("readme.txt", "Read me first.\r\n"),
                                      FileEntry("game.exe", ProgramFolder() + "marker_game.exe")};
    if (large_mb) {
        std::string noise(static_cast<size_t>(large_mb) << 20, '\0');
        uint64_t state = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            std::memcpy(&noise[i], &state, 8);
        }
        PackEntry large = DataEntry("data/large.bin", noise);
        large.method = 0;
        entries.push_back(large);
    }
    const std::string package = folder + "\\keys.pkg";
    std::string error;
    EXPECT_TRUE(WritePackage(package, FixtureStrings(), entries, PackOptions(), &error)) << error;
    return package;
}

// Starts the installer on the fixture package and brings its window to the front, with the focus where the
// start screen puts it.
HWND StartAtTheStartScreen(SetupRun& run, TempFolder& temp, uint32_t large_mb) {
    if (!LayOutMedia("C:\\media", FixturePackage(temp.Path(), large_mb)) || !run.Start("C:\\media", temp / "t.txt"))
        return nullptr;
    HWND host = run.PassNotice();
    if (!host || !WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs))
        return nullptr;
    SetForegroundWindow(host);
    g_host = host;
    return host;
}

// From the start screen to a running installation into `directory`: Enter on Install, the directory typed over
// the default, Enter in the field presses Start.
void StartInstallByKeyboard(HWND host, const std::wstring& directory) {
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_INSTALL))
        << "the start screen's first control has no focus; it is on " << FocusOf(host) << " ("
        << (FocusOf(host) ? GetDlgCtrlID(FocusOf(host)) : 0) << "), the foreground is " << GetForegroundWindow()
        << ", the host " << host;
    Press(VK_RETURN);
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_DIR_EDIT, kWindowTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { return !FaceText(host, IDC_FACE_DIR_EDIT).empty(); }, kWindowTimeoutMs));
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_DIR_EDIT))
        << "focus on " << FocusOf(host) << " (" << (FocusOf(host) ? GetDlgCtrlID(FocusOf(host)) : 0) << ")";
    // Tab and Shift+Tab walk the form in reading order.
    const auto focus_id = [&] { return FocusOf(host) ? GetDlgCtrlID(FocusOf(host)) : 0; };
    Press(VK_TAB);
    EXPECT_TRUE(WaitForFocus(host, IDC_FACE_BROWSE)) << "focus on " << focus_id();
    Press(VK_TAB);
    EXPECT_TRUE(WaitForFocus(host, IDC_FACE_DEFAULT_DIR)) << "focus on " << focus_id();
    PressShiftTab();
    EXPECT_TRUE(WaitForFocus(host, IDC_FACE_BROWSE)) << "focus on " << focus_id();
    PressShiftTab();
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_DIR_EDIT)) << "focus on " << focus_id();
    // The field's own editing is the system's; the directory is put in as typed text, the focus staying there.
    ASSERT_TRUE(TypeIntoFace(host, IDC_FACE_DIR_EDIT, directory));
    ASSERT_TRUE(WaitForFaceText(host, IDC_FACE_DIR_EDIT, directory, kWindowTimeoutMs));
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_DIR_EDIT));
    Press(VK_RETURN);
}

TEST(Keyboard, AWholeInstallationByKeyboardAlone) {
    TempFolder temp;
    SetupRun run;
    HWND host = StartAtTheStartScreen(run, temp, 0);
    ASSERT_NE(nullptr, host);
    StartInstallByKeyboard(host, L"C:\\Games\\Keys");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_EQ("Read me first.\r\n", ReadFileText("C:\\Games\\Keys\\readme.txt"));
    EXPECT_TRUE(PathExists("C:\\Games\\Keys\\game.exe"));

    // Space presses the focused button: back to the start screen, where Enter now means Play.
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_RESULT_BACK));
    Press(VK_SPACE);
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_PLAY, kWindowTimeoutMs));
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_PLAY));
    Press(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return PathExists("C:\\Games\\Keys\\game.exe.ran"); }, kWindowTimeoutMs))
        << "Enter on Play did not start the game";
    DWORD status = ~0u;
    EXPECT_TRUE(run.WaitForExit(&status));
}

// Alt+letter presses the button that underlines the letter on the shown screen, wherever the focus is: Install
// opens the form (and only once: its Start shares the letter), a label's letter moves to its field, Back returns,
// About opens its box, Exit ends the installer having attempted nothing.
TEST(Keyboard, AltAndAMnemonicPressItsButton) {
    TempFolder temp;
    SetupRun run;
    HWND host = StartAtTheStartScreen(run, temp, 0);
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_INSTALL));
    Press(VK_TAB);  // the focus away from the button that is pressed
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_WEBSITE));

    PressAlt(L'I');
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_DIR_EDIT, kWindowTimeoutMs)) << "Alt+I did not open the form";
    ASSERT_TRUE(WaitUntil([&] { return !FaceText(host, IDC_FACE_DIR_EDIT).empty(); }, kWindowTimeoutMs));
    EXPECT_EQ(FaceScreenShown::kForm, CurrentFaceScreen(host)) << "Alt+I pressed Start on the form as well";
    PressAlt(L'F');
    EXPECT_TRUE(WaitForFocus(host, IDC_FACE_FONT_LIST))
        << "Alt+F did not move to the font list; the focus is on " << (FocusOf(host) ? GetDlgCtrlID(FocusOf(host)) : 0)
        << " screen " << FaceScreenName(CurrentFaceScreen(host));
    PressAlt(L'B');
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs)) << "Alt+B did not go back";

    PressAlt(L'A');
    HWND box = run.WaitForBox(L"關於 Zephra E2E");  // the game by its title (string 102)
    ASSERT_NE(nullptr, box) << "Alt+A opened no About box";
    PostCommand(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, kWindowTimeoutMs));

    PressAlt(L'X');
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status)) << "Alt+X did not end the installer";
    EXPECT_EQ(0u, status);
}

// A dialog of the host's process other than the host window itself (a dialog too): a question of the face, say.
HWND OtherBoxOf(const SetupRun& run, HWND host) {
    WindowMatch box;
    box.class_name = L"#32770";
    box.process_id = run.HostProcessId();
    for (HWND window : FindWindows(box)) {
        if (window != host)
            return window;
    }
    return nullptr;
}

// Esc while the files are being installed asks first: No goes on, Yes cancels; the window stays open either way.
TEST(Keyboard, EscDuringTheInstallationAsksBeforeCancelling) {
    TempFolder temp;
    SetupRun run;
    HWND host = StartAtTheStartScreen(run, temp, 96);
    ASSERT_NE(nullptr, host);
    StartInstallByKeyboard(host, L"C:\\Games\\Esc");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForFaceText(host, IDC_FACE_FILE_NAME, L"data\\large.bin", kInstallTimeoutMs));

    const std::wstring question = ShippedFaceText(SystemFaceLanguage(), TextId::kCancelQuestion);
    for (bool yes : {false, true}) {
        Press(VK_ESCAPE);
        HWND asked = nullptr;
        WaitUntil([&] { return (asked = OtherBoxOf(run, host)) != nullptr; }, kWindowTimeoutMs);
        ASSERT_NE(nullptr, asked) << "Esc asked nothing";
        EXPECT_EQ(question, MessageBoxText(asked));
        EXPECT_TRUE(IsWindow(host)) << "Esc closed the window under the installation";
        Press(yes ? 'Y' : 'N');
        ASSERT_TRUE(WaitForWindowGone(asked, kWindowTimeoutMs));
        if (!yes) {
            EXPECT_EQ(FaceScreenShown::kProgress, CurrentFaceScreen(host)) << "No stopped the installation";
        }
    }
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kFailCancelHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_TRUE(IsWindow(host));

    // Away from the progress screen Esc is the host's again: it closes the installer, which says it was cancelled.
    Press(VK_ESCAPE);
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status));
    EXPECT_EQ(1602u, status);
}

// Esc on the install form asks before the installer closes: No keeps the form and what was typed, Yes leaves,
// having attempted nothing.
TEST(Keyboard, EscOnTheFormAsksBeforeLeaving) {
    TempFolder temp;
    SetupRun run;
    HWND host = StartAtTheStartScreen(run, temp, 0);
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_INSTALL));
    Press(VK_RETURN);
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_DIR_EDIT, kWindowTimeoutMs));
    ASSERT_TRUE(WaitForFocus(host, IDC_FACE_DIR_EDIT));
    const std::wstring question = ShippedFaceText(SystemFaceLanguage(), TextId::kLeaveQuestion);
    for (bool yes : {false, true}) {
        Press(VK_ESCAPE);
        HWND asked = nullptr;
        WaitUntil([&] { return (asked = OtherBoxOf(run, host)) != nullptr; }, kWindowTimeoutMs);
        ASSERT_NE(nullptr, asked) << "Esc on the form asked nothing";
        EXPECT_EQ(question, MessageBoxText(asked));
        Press(yes ? 'Y' : 'N');
        ASSERT_TRUE(WaitForWindowGone(asked, kWindowTimeoutMs));
        if (!yes) {
            EXPECT_EQ(FaceScreenShown::kForm, CurrentFaceScreen(host));
            ASSERT_TRUE(WaitForFocus(host, IDC_FACE_DIR_EDIT));
        }
    }
    DWORD status = ~0u;
    ASSERT_TRUE(run.WaitForExit(&status)) << "Yes did not close the installer";
    EXPECT_EQ(0u, status);
}

// A cancel question left open while the installation ends closes itself: its answer would come too late to mean
// anything, and the result is shown.
TEST(Keyboard, TheCancelQuestionClosesWhenTheInstallationEnds) {
    TempFolder temp;
    SetupRun run;
    HWND host = StartAtTheStartScreen(run, temp, 96);
    ASSERT_NE(nullptr, host);
    StartInstallByKeyboard(host, L"C:\\Games\\Unanswered");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForFaceText(host, IDC_FACE_FILE_NAME, L"data\\large.bin", kInstallTimeoutMs));
    Press(VK_ESCAPE);
    HWND asked = nullptr;
    WaitUntil([&] { return (asked = OtherBoxOf(run, host)) != nullptr; }, kWindowTimeoutMs);
    ASSERT_NE(nullptr, asked) << "Esc asked nothing";
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));
    EXPECT_TRUE(WaitForWindowGone(asked, kWindowTimeoutMs)) << "the question stayed open after the installation";
    DWORD status = ~0u;
    ASSERT_TRUE(run.LeaveThrough(IDC_FACE_RESULT_BACK, &status));
    EXPECT_EQ(0u, status);
}

}  // namespace
