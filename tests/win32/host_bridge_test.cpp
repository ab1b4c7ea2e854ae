// The movie bridge inside the running host: the dispatch of movie commands, the worker notifications and
// variable reads from another thread, with the recording movie in the host's control.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/dpi_win.h"
#include "bridge/dispatch.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "app/about_dlg.h"
#include "install/package_strings_win.h"
#include "install/worker_notify.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "res/resource.h"
#include "tests/support/driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;
using Requests = std::vector<std::string>;

const char kSync[] = "zz-sync";  // an unknown command whose box marks that everything before it was handled

// The About box's caption for the minimal package under this system's code page.
std::wstring AboutCaption() {
    return std::wstring(GetACP() == 950   ? L"\u95DC\u65BC "
                        : GetACP() == 936 ? L"\u5173\u4E8E "
                                          : L"About ") +
           L"Zephra \u5B89\u88DD\u6E2C\u8A66";  // 關於 / 关于, Zephra 安裝測試
}

// The About box names the game (as the title bar does) and its publisher (as the list of programs does), then the
// installer, in the player's language; a package without a publisher gets no publisher's line.
TEST(About, NamesTheGameAndItsPublisherInThePlayersLanguage) {
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WritePackage(temp / "about.pkg",
                             {{IDS_WINDOW_TITLE, "\xE6\x98\x9F\xE6\xB5\xB7"},  // 星海
                              {IDS_PUBLISHER, "Ondrel Games"}},
                             {}, PackOptions(), &error))
        << error;
    PackageFile package;
    package.Open(temp / "about.pkg");
    ASSERT_TRUE(package.Mapped());
    const struct {
        unsigned code_page;
        const wchar_t *caption, *publisher, *installer, *ok;
    } cases[] = {
        {950, L"\u95DC\u65BC \u661F\u6D77", L"\u767C\u884C\u5546\uFF1AOndrel Games",
         L"\u5B89\u88DD\u7A0B\u5F0F\uFF1AFlash-based Setup Application 1.0", L"\u78BA\u5B9A"},
        {936, L"\u5173\u4E8E \u661F\u6D77", L"\u53D1\u884C\u5546\uFF1AOndrel Games",
         L"\u5B89\u88C5\u7A0B\u5E8F\uFF1AFlash-based Setup Application 1.0", L"\u786E\u5B9A"},
        {1252, L"About \u661F\u6D77", L"Publisher: Ondrel Games", L"Installer: Flash-based Setup Application 1.0",
         L"OK"},
    };
    for (const auto& c : cases) {
        const AboutTexts texts = AboutTextsFor(package, c.code_page);
        EXPECT_EQ(c.caption, texts.caption) << c.code_page;
        EXPECT_EQ(L"\u661F\u6D77", texts.game) << c.code_page;
        EXPECT_EQ(c.publisher, texts.publisher) << c.code_page;
        EXPECT_EQ(c.installer, texts.installer) << c.code_page;
        EXPECT_EQ(c.ok, texts.ok) << c.code_page;
    }
    PackageFile without;
    without.Open(ProgramFolder() + "minimal.pkg");
    EXPECT_EQ(L"", AboutTextsFor(without, 950).publisher);
}

class HostBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host_.Start());
        movie_ = host_.Movie();
        ASSERT_NE(nullptr, movie_);
        movie_->ClearRequests();
    }

    // Raises `command` and waits for the fallback box that follows it; returns it (or null).
    HWND RaiseAndWaitForBox(const std::string& command, const std::string& args) {
        movie_->PostCommand(command, args);
        return WaitForOwnDialog(AnsiToWide(command));
    }

    void CloseBox(HWND box) {
        PostCommand(box, IDOK);
        EXPECT_TRUE(WaitForWindowGone(box, 5000));
    }

    // Raises the sync command behind what was raised before and waits for its box: the commands before it
    // have been handled, and any box they opened is open now. Closes the sync box.
    void Sync() {
        HWND box = RaiseAndWaitForBox(kSync, "");
        ASSERT_NE(nullptr, box);
        CloseBox(box);
    }

    HostHarness host_;
    RecordingMovie* movie_ = nullptr;
};

TEST_F(HostBridge, NamesMatchOnlyExactlyOthersGetTheFallbackBox) {
    struct Case {
        const char* command;
        const char* args;
    };
    const Case cases[] = {
        {"About", "letter case"},
        {"ABOUT", ""},
        {"about ", "a trailing blank"},
        {" about", "a leading blank"},
        {"aboutx", "one more"},
        {"terminstalll", "x"},
        {"Exit", "1"},
        {"startgam", "one less"},
        {"hello", "安裝 & <text>"},
    };
    host_.State().cancel_install = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        HWND box = RaiseAndWaitForBox(c.command, c.args);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(AnsiToWide(c.args), MessageBoxText(box));
        // One OK button and no icon.
        std::vector<std::wstring> buttons;
        for (HWND child : ChildWindows(box)) {
            if (ClassName(child) == L"Button" && IsWindowVisible(child))
                buttons.push_back(WindowText(child));
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                EXPECT_EQ(0, SendMessageW(child, STM_GETICON, 0, 0));
            }
        }
        EXPECT_EQ(std::vector<std::wstring>{L"OK"}, buttons);
        EXPECT_TRUE(FindWindows({AboutCaption(), L"#32770", GetCurrentProcessId()}).empty());
        CloseBox(box);
    }
    EXPECT_FALSE(host_.State().cancel_install);
    EXPECT_EQ(Requests{}, movie_->Requests());
}

TEST_F(HostBridge, EveryNameOfTheTableReachesItsHandlerWithoutABox) {
    for (size_t i = 0; i < kMovieCommandCount; ++i) {
        const std::string name = kMovieCommands[i].name;
        if (name == "about" || name == "exit" || name == "startgame" || name == "browsefolder" || name == "website")
            continue;  // these open a box or a window of the system, or end the window; tested on their own
        SCOPED_TRACE(name);
        movie_->PostCommand(name, "1");
        Sync();
        EXPECT_TRUE(FindWindows({AnsiToWide(name), L"#32770", GetCurrentProcessId()}).empty());
    }
}

TEST_F(HostBridge, TermInstallOnlySetsTheCancelFlag) {
    host_.State().cancel_install = false;
    movie_->PostCommand("terminstall", "");
    Sync();
    EXPECT_TRUE(host_.State().cancel_install);
    EXPECT_EQ(Requests{}, movie_->Requests());
    host_.State().cancel_install = false;
}

TEST_F(HostBridge, AboutOpensTheAboutBoxModallyEachTime) {
    const AboutTexts texts = AboutTextsFor(host_.State().package, GetACP());
    for (int round = 0; round < 2; ++round) {
        movie_->PostCommand("about", "");
        HWND about = WaitForOwnDialog(AboutCaption());
        ASSERT_NE(nullptr, about);
        EXPECT_EQ(host_.Window(), GetWindow(about, GW_OWNER));
        EXPECT_FALSE(IsWindowEnabled(host_.Window()));
        RECT box, host;
        GetWindowRect(about, &box);
        GetWindowRect(host_.Window(), &host);
        EXPECT_NEAR((host.left + host.right) / 2, (box.left + box.right) / 2, 1);  // centred over the host
        EXPECT_NEAR((host.top + host.bottom) / 2, (box.top + box.bottom) / 2, 1);
        // The package's game by its title, in the player's language.
        EXPECT_EQ(L"Zephra \u5B89\u88DD\u6E2C\u8A66", WindowText(GetDlgItem(about, IDC_ABOUT_GAME)));  // 安裝測試
        EXPECT_EQ(texts.installer, WindowText(GetDlgItem(about, IDC_ABOUT_INSTALLER)));
        ASSERT_TRUE(ClickButton(about, texts.ok));
        EXPECT_TRUE(WaitForWindowGone(about, 5000));
        // The host is usable again.
        Sync();
        EXPECT_TRUE(IsWindowEnabled(host_.Window()));
    }
}

// The system menu ends with a separator and the About item (own string 101).
TEST_F(HostBridge, SystemMenuEndsWithTheAboutItem) {
    HMENU menu = GetSystemMenu(host_.Window(), FALSE);
    int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(16u, GetMenuItemID(menu, count - 1));
    EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);
    wchar_t item[64] = L"";
    GetMenuStringW(menu, count - 1, item, 64, MF_BYPOSITION);
    EXPECT_EQ(AnsiToWide(WideToAnsi(L"關於安裝程式(&A)...")), item);  // loaded as ANSI text
}

// Icon 128 on the title bar, the task bar and as the drag icon.
TEST_F(HostBridge, WindowUsesTheApplicationIcon) {
    HWND host = host_.Window();
    HICON icon = reinterpret_cast<HICON>(SendMessageW(host, WM_QUERYDRAGICON, 0, 0));
    EXPECT_NE(nullptr, icon);
    EXPECT_EQ(icon, reinterpret_cast<HICON>(SendMessageW(host, WM_GETICON, ICON_BIG, 0)));
    EXPECT_EQ(icon, reinterpret_cast<HICON>(SendMessageW(host, WM_GETICON, ICON_SMALL, 0)));
}

// Moved to a monitor of another DPI, the window goes where the system suggests, and its client area stays the
// movie's logical size at the window's DPI exactly, however far the suggested size is off (it is the old size
// scaled, rounded). The movie control fills it.
TEST_F(HostBridge, DpiChangeKeepsTheMovieAreaExactAtTheSuggestedPlace) {
    HWND host = host_.Window();
    RECT before;
    GetWindowRect(host, &before);
    RECT suggested = {120, 70, 120 + (before.right - before.left) + 3, 70 + (before.bottom - before.top) - 2};
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    RECT window, client, movie;
    GetWindowRect(host, &window);
    GetClientRect(host, &client);
    EXPECT_EQ(120, window.left);
    EXPECT_EQ(70, window.top);
    EXPECT_EQ(800, client.right);
    EXPECT_EQ(600, client.bottom);
    HWND control = GetDlgItem(host, IDC_MOVIE);
    GetWindowRect(control, &movie);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&movie), 2);
    EXPECT_EQ(0, movie.left);
    EXPECT_EQ(0, movie.top);
    EXPECT_EQ(800, movie.right);
    EXPECT_EQ(600, movie.bottom);
}

// What a player's window heard of the messages that only top-level windows are sent.
std::vector<UINT> g_heard;

LRESULT CALLBACK HearingPlayerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SYSCOLORCHANGE || message == WM_SETTINGCHANGE)
        g_heard.push_back(message);
    return DefWindowProcW(window, message, wparam, lparam);
}

// New system colours and a high-contrast scheme turned on or off are told to top-level windows only: the host
// passes them on through the movie control to the player's window, where the face redraws in the new colours.
TEST_F(HostBridge, ColourAndSchemeChangesReachThePlayersWindow) {
    WNDCLASSW player_class = {};
    player_class.lpfnWndProc = HearingPlayerProc;
    player_class.hInstance = GetModuleHandleW(nullptr);
    player_class.lpszClassName = L"ZephraHearingPlayer";
    RegisterClassW(&player_class);
    HWND host = host_.Window();
    // Made on this thread: the host's sends to it are taken while this thread waits in its own send to the host.
    HWND player = CreateWindowExW(0, L"ZephraHearingPlayer", L"", WS_CHILD, 0, 0, 1, 1, GetDlgItem(host, IDC_MOVIE),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, player);
    g_heard.clear();
    SendMessageW(host, WM_SYSCOLORCHANGE, 0, 0);
    SendMessageW(host, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    DestroyWindow(player);
    EXPECT_EQ((std::vector<UINT>{WM_SYSCOLORCHANGE, WM_SETTINGCHANGE}), g_heard);
}

TEST(Dispatch, FlagIsTheFirstCharacterBeingOneForCommandsThatTakeOne) {
    struct Case {
        const char* args;
        bool flag;
    };
    const Case cases[] = {{"1", true},    {"10", true},    {"1 and more", true}, {"", false},  {"0", false},
                          {"yes", false}, {"true", false}, {" 1", false},        {"01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        MovieCommand which;
        bool flag = !c.flag;
        ASSERT_TRUE(ResolveMovieCommand(nullptr, "removegame", c.args, &which, &flag));
        EXPECT_EQ(MovieCommand::removegame, which);
        EXPECT_EQ(c.flag, flag);
        ASSERT_TRUE(ResolveMovieCommand(nullptr, "website", c.args, &which, &flag));
        EXPECT_EQ(MovieCommand::website, which);
        EXPECT_FALSE(flag);  // a command without a flag never sees one
        EXPECT_EQ(c.flag, FlagArgument(c.args));
    }
}

TEST(Dispatch, TheCommandTableInItsOrder) {
    const std::vector<std::pair<std::string, bool>> expected = {
        {"startgame", false},    {"removegame", true},       {"website", false},       {"exit", false},
        {"browsefolder", false}, {"startinstall", false},    {"setdefaultdir", false}, {"terminstall", false},
        {"enumfonts", true},     {"resetdefaultfont", true}, {"about", false},
    };
    std::vector<std::pair<std::string, bool>> actual;
    for (size_t i = 0; i < kMovieCommandCount; ++i)
        actual.push_back({kMovieCommands[i].name, kMovieCommands[i].takes_flag});
    EXPECT_EQ(expected, actual);
}

TEST_F(HostBridge, NotificationsTurnIntoRequestsInOrder) {
    char name[] = "data\\intro.txt";
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        Requests expected;
    };
    const Case cases[] = {
        {"show", WMU_SHOW_INSTALL, 0, 0, {requests::kShowInstallDialog}},
        {"new file",
         WMU_FILE_PROGRESS,
         0,
         reinterpret_cast<LPARAM>(name),
         {requests::SetInstallFile(name), requests::SetInstallSinglePb(0)}},
        {"file per cent", WMU_FILE_PROGRESS, 57, 0, {requests::SetInstallSinglePb(57)}},
        {"total per cent", WMU_TOTAL_PROGRESS, 100, 0, {requests::SetInstallTotalPb(100)}},
        {"negative per cent", WMU_TOTAL_PROGRESS, static_cast<WPARAM>(-3), 0, {requests::SetInstallTotalPb(-3)}},
        {"complete", WMU_INSTALL_RESULT, 0, 0, {requests::kInstallComplete, requests::SetInstalled(false)}},
        {"mkdir", WMU_INSTALL_RESULT, 1, 0, {requests::kInstallFailMkdir}},
        {"bad", WMU_INSTALL_RESULT, 2, 0, {requests::kInstallFailBad}},
        {"cancel", WMU_INSTALL_RESULT, 3, 0, {requests::kInstallFailCancel}},
        {"code 4", WMU_INSTALL_RESULT, 4, 0, {}},
        {"code -1", WMU_INSTALL_RESULT, static_cast<WPARAM>(-1), 0, {}},
    };
    for (const Case& c : cases) {
        movie_->ClearRequests();
        // Sent from this thread, as the worker sends them; handled on the UI thread before the send returns.
        EXPECT_EQ(0, SendMessageA(host_.Window(), c.message, c.wparam, c.lparam)) << c.what;
        EXPECT_EQ(c.expected, movie_->Requests()) << c.what;
    }
}

TEST_F(HostBridge, NotificationIsHandledWhileTheUiThreadSitsInAModalBox) {
    for (const char* command : {"about", "unknown-command"}) {
        SCOPED_TRACE(command);
        movie_->PostCommand(command, "modal");
        HWND box = WaitForOwnDialog(std::string(command) == "about" ? AboutCaption() : AnsiToWide(command));
        ASSERT_NE(nullptr, box);
        movie_->ClearRequests();
        HWND host = host_.Window();
        std::thread worker([host] {
            NotifyFileProgress(host, 0, "game.exe");
            NotifyHost(host, WMU_TOTAL_PROGRESS, 42);
        });
        worker.join();
        EXPECT_EQ((Requests{requests::SetInstallFile("game.exe"), requests::SetInstallSinglePb(0),
                            requests::SetInstallTotalPb(42)}),
                  movie_->Requests());
        PostCommand(box, IDOK);
        EXPECT_TRUE(WaitForWindowGone(box, 5000));
    }
}

TEST_F(HostBridge, VariablesReadFromAnotherThreadAreReadOnTheUiThread) {
    const std::string path = "_root.my_win.content.m_txtInstallDir.text";
    RecordingMovie::SetVariable(path, "C:\\Games\\Zephra & Co");
    // Also while the UI thread waits in the About box.
    movie_->PostCommand("about", "");
    HWND about = WaitForOwnDialog(AboutCaption());
    ASSERT_NE(nullptr, about);
    std::string value;
    std::thread worker([&] {
        CShockwaveflash1 control(movie_->Control());
        value = control.GetVariable(path);
    });
    worker.join();
    EXPECT_EQ("C:\\Games\\Zephra & Co", value);
    EXPECT_EQ(host_.UiThread(), movie_->VariableThread());
    PostCommand(about, IDOK);
    EXPECT_TRUE(WaitForWindowGone(about, 5000));
    RecordingMovie::ClearVariables();
}

}  // namespace
