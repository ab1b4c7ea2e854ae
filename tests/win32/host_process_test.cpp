// zephra.exe as the launcher starts it: a process of its own with its command line, watched as a debugger
// watches it (for its debugger lines) and through its windows and its crossing trace.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/requests.h"
#include "install/manifest.h"
#include "res/resource.h"
#include "tests/support/debuggee.h"
#include "tests/support/driver.h"
#include "tests/support/held_folders_hook.h"
#include "tests/support/host_harness.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;
using Lines = std::vector<std::string>;

// Waits for what must happen, never for what must not, so a long one costs nothing when things go right. On a
// loaded machine, with other Wine tests starting beside it, a start has taken more than 10 s.
const DWORD kWait = 60000;
const wchar_t kPackageTitle[] = L"Zephra 安裝測試";  // string 102 of the minimal package

// The About box names the game in the player's language: its caption and its button under this code page.
std::wstring AboutTitle() {
    return std::wstring(GetACP() == 950 ? L"關於 " : GetACP() == 936 ? L"关于 " : L"About ") + kPackageTitle;
}
const wchar_t* AboutOk() {
    return GetACP() == 950 ? L"確定" : GetACP() == 936 ? L"确定" : L"OK";
}
const char kPackageUserKey[] = "Software\\Zephra Test\\Minimal";
const char kPackageMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Test Minimal";

// A wide text as an ANSI program shows it on this system: through the ANSI code page and back.
std::wstring AsAnsiShowsIt(const std::wstring& text) {
    return AnsiToWide(WideToAnsi(text));
}

std::string Package() {
    return ProgramFolder() + "minimal.pkg";
}

// The movie that ships; a movie the face cannot read would add debugger lines of its own.
std::string Movie() {
    return ProgramFolder() + "zephra.movie";
}

// One run of the program, with its trace in a folder of its own.
class HostRun {
  public:
    explicit HostRun(const std::string& command_line, const std::string& program = ProgramFolder() + "zephra.exe") {
        started_ = process_.Start(program, command_line, {{"ZEPHRA_MOVIE_TRACE", TracePath()}});
    }
    ~HostRun() {
        for (HWND box : FindWindows({L"", L"#32770", process_.ProcessId()}))
            PostMessageW(box, WM_CLOSE, 0, 0);
    }

    bool Started() const { return started_; }
    HWND WaitForBox(const std::wstring& title) {
        return WaitForWindow({title, L"#32770", process_.ProcessId()}, kWait);
    }
    // The host window: the process's dialog that holds the movie control.
    HWND HostWindow() {
        for (HWND window : FindWindows({L"", L"#32770", process_.ProcessId(), false})) {
            if (GetDlgItem(window, IDC_MOVIE))
                return window;
        }
        return nullptr;
    }
    // Answers the notice box and waits until the host window shows.
    HWND PassNotice() {
        HWND notice = WaitForBox(L"Notice");
        if (!notice)
            return nullptr;
        PostCommand(notice, IDOK);
        return WaitUntilShown();
    }
    HWND WaitUntilShown() {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWait) {
            HWND host = HostWindow();
            if (host && IsWindowVisible(host))
                return host;
            Sleep(20);
        }
        return nullptr;
    }
    DWORD WaitForExit() {
        DWORD code = ~0u;
        EXPECT_TRUE(process_.WaitForExit(kWait, &code));
        return code;
    }
    Lines DebugLines() const { return process_.DebugLines(); }
    std::string TracePath() const { return folder_ / "trace.txt"; }
    Lines Trace() const {
        Lines lines;
        std::string text = ReadFileText(TracePath());
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    DWORD ProcessId() const { return process_.ProcessId(); }

  private:
    TempFolder folder_;
    Debuggee process_;
    bool started_ = false;
};

std::string Call(const std::string& request) {
    return "call " + request;
}

TEST(HostProcess, RefusesCommandLinesItCannotTake) {
    const std::string long_package(260, 'p');
    const char* cases[] = {"", "no separators at all", "one|separator"};
    std::vector<std::string> lines(cases, cases + 3);
    lines.push_back(long_package + "|" + Movie() + "|0");
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        HostRun run(line);
        ASSERT_TRUE(run.Started());
        HWND box = run.WaitForBox(L"zephra");
        ASSERT_NE(nullptr, box);
        EXPECT_NE(std::wstring::npos, MessageBoxText(box).find(L"setup.exe"));
        PostCommand(box, IDOK);
        EXPECT_EQ(1u, run.WaitForExit());
        EXPECT_FALSE(PathExists(run.TracePath()));  // no movie was called
        EXPECT_EQ(Lines{}, run.DebugLines());
    }
}

TEST(HostProcess, APackagePathOf259CharactersFits) {
    HostRun run(std::string(259, 'p') + "|" + Movie() + "|0");
    ASSERT_TRUE(run.Started());
    EXPECT_NE(nullptr, run.PassNotice());
    EXPECT_EQ("handle invalid\n", run.DebugLines().at(0));
}

TEST(HostProcess, AlteredProgramFailsItsSelfCheck) {
    TempFolder folder;
    std::string altered = folder / "zephra_altered.exe";
    std::string bytes = ReadFileText(ProgramFolder() + "zephra.exe");
    ASSERT_GT(bytes.size(), 0x60u);
    bytes[0x50] ^= 0x01;  // one bit of the DOS stub's message: the program still loads
    ASSERT_TRUE(WriteFileText(altered, bytes));

    HostRun run(Package() + "|" + Movie() + "|0", altered);
    ASSERT_TRUE(run.Started());
    HWND box = run.WaitForBox(L"zephra_altered");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(AsAnsiShowsIt(L"安裝程式自檢失敗，請重新取得此安裝文件。"), MessageBoxText(box));
    bool has_icon = false;
    for (HWND child : ChildWindows(box))
        has_icon |=
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && SendMessageW(child, STM_GETICON, 0, 0);
    EXPECT_TRUE(has_icon);
    HWND host = run.HostWindow();
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(host, GetWindow(box, GW_OWNER));
    EXPECT_EQ(L"Zephra Setup", WindowText(host));  // the template's caption: the title was never set
    PostCommand(box, IDOK);
    EXPECT_EQ(1u, run.WaitForExit());
    EXPECT_FALSE(PathExists(run.TracePath()));  // no movie loaded, no request sent
    EXPECT_EQ(Lines{}, run.DebugLines());       // start-up stopped before the package
}

// A quiet run's log (as the launcher hands it on) whose name another user planted as a link to another file, or as a
// hard link to one: the run ends with 2 before it installs or removes anything, and that file stays as it was.
TEST(HostProcess, AQuietRunWhoseLogIsALinkEndsBeforeAnything) {
    TempFolder folder;
    const std::string outside = folder / "outside.txt";
    ASSERT_TRUE(WriteFileText(outside, "another program's file"));
    ASSERT_TRUE(RunUnixShell("ln -s '" + UnixPath(AnsiToWide(outside)) + "' '" +
                             UnixPath(AnsiToWide(folder / "symbolic.log")) + "'"));
    ASSERT_TRUE(CreateHardLinkA((folder / "hard.log").c_str(), outside.c_str(), nullptr));
    for (const char* field : {"install-quiet", "remove-quiet"}) {
        for (const char* name : {"symbolic.log", "hard.log"}) {
            SCOPED_TRACE(std::string(field) + " " + name);
            Debuggee run;
            ASSERT_TRUE(run.Start(ProgramFolder() + "zephra.exe", Package() + "|" + Movie() + "|" + field,
                                  {{"ZEPHRA_QUIET_LOG", folder / name}, {"ZEPHRA_QUIET_DIR", folder / "game"}}));
            DWORD code = ~0u;
            EXPECT_TRUE(run.WaitForExit(kWait, &code));
            EXPECT_EQ(2u, code);
            EXPECT_EQ("another program's file", ReadFileText(outside));
            EXPECT_FALSE(PathExists(folder / "game"));
            HKEY key = nullptr;
            EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kPackageUserKey, 0, KEY_READ, &key));
        }
    }
    // What a run that went on anyway recorded goes, so that the tests after this one see no installation.
    RegDeleteKeyA(HKEY_CURRENT_USER, kPackageUserKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPackageMachineKey);
}

TEST(HostProcess, StartsWithTheNoticeThenShowsAn800By600MovieCentred) {
    HostRun run(Package() + "|" + Movie() + "|3");
    ASSERT_TRUE(run.Started());
    HWND notice = run.WaitForBox(L"Notice");
    ASSERT_NE(nullptr, notice);
    EXPECT_EQ(L"" ZEPHRA_NOTICE_TEXT, MessageBoxText(notice));
    HWND host = run.HostWindow();
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(host, GetWindow(notice, GW_OWNER));
    EXPECT_FALSE(IsWindowVisible(host));  // shown only once start-up has returned
    // Everything the movie is told comes before the notice.
    EXPECT_EQ((Lines{Call(requests::SetLanguage(GetACP())), Call(requests::SetInstalled(false))}), run.Trace());

    PostCommand(notice, IDOK);
    ASSERT_EQ(host, run.WaitUntilShown());
    SIZE client = ClientSize(host);
    EXPECT_EQ(800, client.cx);
    EXPECT_EQ(600, client.cy);
    HWND movie = GetDlgItem(host, IDC_MOVIE);
    RECT movie_rect;
    GetWindowRect(movie, &movie_rect);
    POINT origin = {0, 0};
    ClientToScreen(host, &origin);
    EXPECT_EQ(origin.x, movie_rect.left);
    EXPECT_EQ(origin.y, movie_rect.top);
    EXPECT_EQ(800, movie_rect.right - movie_rect.left);
    EXPECT_EQ(600, movie_rect.bottom - movie_rect.top);

    RECT area, window;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(host, &window);
    EXPECT_EQ(area.left + (area.right - area.left - (window.right - window.left)) / 2, window.left);
    EXPECT_EQ(area.top + (area.bottom - area.top - (window.bottom - window.top)) / 2, window.top);

    EXPECT_EQ(kPackageTitle, WindowText(host));  // whole, whatever the code page holds
    EXPECT_EQ(Lines{"handle valid\n"}, run.DebugLines());

    PostSysCommand(host, SC_CLOSE);  // the close box
    EXPECT_EQ(0u, run.WaitForExit());
}

TEST(HostProcess, PackageThatCannotBeUsedGoesOnWithoutIt) {
    TempFolder folder;
    // The module alone, without its trailer and archive: it ends before image end + 16.
    std::string package = ReadFileText(Package());
    std::string module_only = folder / "module_only.pkg";
    ASSERT_TRUE(WriteFileText(module_only, package.substr(0, package.size() - 38)));
    std::string not_a_module = folder / "text.pkg";
    ASSERT_TRUE(WriteFileText(not_a_module, std::string(64, 'x')));

    for (const std::string& path : {folder / "missing.pkg", module_only, not_a_module}) {
        SCOPED_TRACE(path);
        HostRun run(path + "|" + Movie() + "|0");
        ASSERT_TRUE(run.Started());
        HWND host = run.PassNotice();
        ASSERT_NE(nullptr, host);
        // A module whose trailer is cut still gives its strings: they are loaded apart from the trailer, and only
        // an installation from it fails.
        if (path == module_only) {
            EXPECT_EQ(Lines{"handle valid\n"}, run.DebugLines());
            EXPECT_EQ(kPackageTitle, WindowText(host));  // whole, whatever the code page holds
        } else {
            EXPECT_EQ((Lines{"handle invalid\n", "g_restext failed\n", "RegKeyCU failed\n", "RegKeyLM failed\n"}),
                      run.DebugLines());
            EXPECT_EQ(L"", WindowText(host));
        }
        EXPECT_EQ((Lines{Call(requests::SetLanguage(GetACP())), Call(requests::SetInstalled(false))}), run.Trace());
        PostCommand(host, IDCANCEL);
        EXPECT_EQ(0u, run.WaitForExit());
    }
}

// Then where the game lies, for a reinstallation: an addition that a movie without it ignores, sent where the folder
// holds the game's list (its first line names the game's user key). A DataDir naming a folder without it still
// counts as installed, but is no folder to reinstall into.
TEST(HostProcess, InstalledStateComesFromTheRecord) {
    TempFolder temp;
    const std::string dir = temp / "Minimal";
    MakeTree(temp.Path(), "Minimal\\");
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "no list");
        if (listed) {
            ASSERT_TRUE(WriteFileText(dir + "\\uninstall.dat", ManifestHeader(kPackageUserKey) + ManifestRunLine()));
        }
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kPackageUserKey, &key));
        RegSetValueExA(key, "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                       static_cast<DWORD>(dir.size() + 1));
        RegCloseKey(key);

        HostRun run(Package() + "|" + Movie() + "|0");
        ASSERT_TRUE(run.Started());
        HWND host = run.PassNotice();
        ASSERT_NE(nullptr, host);
        Lines expected = {Call(requests::SetLanguage(GetACP())), Call(requests::SetInstalled(true))};
        if (listed)
            expected.push_back(Call(requests::SetInstalledFolder(dir)));
        EXPECT_EQ(expected, run.Trace());
        PostCommand(host, IDCANCEL);
        EXPECT_EQ(0u, run.WaitForExit());
        RegDeleteKeyA(HKEY_CURRENT_USER, kPackageUserKey);
    }
}

TEST(HostProcess, SystemCommands16To31OpenTheAboutBox) {
    HostRun run(Package() + "|" + Movie() + "|0");
    ASSERT_TRUE(run.Started());
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);

    for (WPARAM command = 15; command <= 32; ++command) {
        SCOPED_TRACE(command);
        if (command >= 16 && command <= 31) {
            PostSysCommand(host, command);
            HWND about = run.WaitForBox(AboutTitle());
            ASSERT_NE(nullptr, about);
            EXPECT_EQ(host, GetWindow(about, GW_OWNER));
            ASSERT_TRUE(ClickButton(about, AboutOk()));
            ASSERT_TRUE(WaitForWindowGone(about, kWait));
        } else {
            DWORD_PTR ignored;
            SendMessageTimeoutW(host, WM_SYSCOMMAND, command, 0, SMTO_NORMAL, kWait, &ignored);
            EXPECT_TRUE(FindWindows({AboutTitle(), L"#32770", run.ProcessId()}).empty());
        }
    }
    EXPECT_TRUE(IsWindow(host));
}

TEST(HostProcess, EnterDoesNotCloseTheWindowEscapeDoes) {
    HostRun run(Package() + "|" + Movie() + "|0");
    ASSERT_TRUE(run.Started());
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    HWND movie = GetDlgItem(host, IDC_MOVIE);

    // Enter in the focused movie control, then the About command behind it: once the box is there, Enter has
    // been handled.
    PostKey(movie, VK_RETURN);
    PostMessageW(host, WM_COMMAND, IDOK, 0);
    PostSysCommand(host, ID_SYSMENU_ABOUT);
    HWND about = run.WaitForBox(AboutTitle());
    ASSERT_NE(nullptr, about);
    PostCommand(about, IDOK);
    ASSERT_TRUE(WaitForWindowGone(about, kWait));
    EXPECT_TRUE(IsWindowVisible(host));

    PostKey(movie, VK_ESCAPE);
    EXPECT_EQ(0u, run.WaitForExit());
}

// Set by the test runs under a given locale: the code page that the locale must have given this process.
void ExpectTheLocaleTookEffect() {
    char expected[16];
    if (GetEnvironmentVariableA("ZEPHRA_EXPECT_ACP", expected, sizeof expected)) {
        EXPECT_EQ(static_cast<UINT>(atoi(expected)), GetACP());
    }
}

// Each code page's language number; run under LC_ALL=zh_CN.UTF-8, zh_TW.UTF-8 and en_US.UTF-8 as well.
TEST(HostLanguage, SetLanguageFollowsTheAnsiCodePage) {
    struct Case {
        UINT code_page;
        const char* number;
    };
    const Case cases[] = {{936, "0"}, {950, "1"}, {1252, "1"}};
    ExpectTheLocaleTookEffect();
    const Case* expected = nullptr;
    for (const Case& c : cases) {
        if (c.code_page == GetACP())
            expected = &c;
    }
    if (!expected)
        GTEST_SKIP() << "code page " << GetACP() << " is not one of the table";

    HostRun run(Package() + "|" + Movie() + "|0");
    ASSERT_TRUE(run.Started());
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    Lines trace = run.Trace();
    ASSERT_EQ(2u, trace.size());
    EXPECT_EQ(Call("<invoke name=\"setLanguage\" returntype=\"xml\"><arguments><number>" +
                   std::string(expected->number) + "</number></arguments></invoke>"),
              trace[0]);
    EXPECT_EQ(Call(requests::SetInstalled(false)), trace[1]);
    // A Chinese code page shows the package's Chinese title whole.
    if (GetACP() != 1252) {
        EXPECT_EQ(kPackageTitle, WindowText(host));
    }
}

}  // namespace
