// A Flash movie through setup.exe, each scenario in a fresh Wine prefix in which the tests' stand-in control
// (flash_stub.dll) is registered under the Flash class: the movie file begins with the Flash signature, and its
// lines tell the stand-in which variables it holds and which commands it raises (tests/support/flash_stub.cpp).
// A whole installation crosses the bridge exactly as the same run through the recording movie does; the face
// plays where the class is missing; reads and commands go on while a modal box is open; a movie that throws and a
// window closed half-way are survived.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/requests.h"
#include "movie/face_ids.h"
#include "movie/face_texts.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;
using Lines = std::vector<std::string>;

// The sample package's strings (sample/strings.txt).
const char kUserKey[] = "Software\\Ondrel\\Varsel";
const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel";
const char kGameName[] = "Varsel";
const char kMedia[] = "C:\\media";
const char kDirectory[] = "C:\\Games\\Varsel";
const char kFlashClassKey[] = "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

// The movie's install form, as the stand-in and the recording movie both hold it.
const std::pair<const char*, const char*> kForm[] = {
    {"_root.my_win.content.m_txtInstallDir.text", kDirectory},
    {"_root.my_win.content.m_cboFont.selectedItem.label", "NSimSun"},
    {"_root.my_win.content.m_cboLang.selectedItem.data", "zh-tw"},
};

std::string FormScript() {
    std::string script;
    for (const auto& field : kForm)
        script += std::string("set ") + field.first + " = " + field.second + "\n";
    return script;
}

// The stand-in under the Flash class, for this prefix: Wine's COM reads the machine's classes only.
void RegisterStub() {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kFlashClassKey) + "\\InprocServer32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    const std::string dll = ProgramFolder() + "flash_stub.dll";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                   static_cast<DWORD>(dll.size() + 1));
    const char model[] = "Apartment";
    RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(key);
}

// The media folder with the package and, as its movie, a file with the Flash signature and `script`.
void LayOutFlashMedia(const std::string& script) {
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    ASSERT_TRUE(WriteFileText(std::string(kMedia) + "\\zephra.movie", "FWS zephra stub movie\n" + script));
}

// The crossings of a trace: what the program asked of the movie and what the movie raised.
Lines Crossings(const Lines& trace) {
    Lines crossings;
    for (const std::string& line : trace) {
        if (line.rfind("call ", 0) == 0 || line.rfind("get ", 0) == 0 || line.rfind("command ", 0) == 0)
            crossings.push_back(line);
    }
    return crossings;
}

Lines SplitLines(const std::string& text) {
    Lines lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Leaves the machine as it was before an installation: record, folder, shortcut.
void ForgetInstallation() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kUserKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMachineKey);
    std::string from = std::string(kDirectory) + '\0';
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationA(&operation);
    DeleteFileA(ShortcutPath(kGameName).c_str());
}

class Flash : public ::testing::Test {
  protected:
    void SetUp() override { SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_LOG", stub_log().c_str()); }
    // setup.exe on the media, tracing into `trace`, its notice box answered, to its end.
    void RunPastTheNotice(SetupRun& run, const std::string& trace, DWORD* exit_code) {
        ASSERT_TRUE(run.Start(kMedia, trace));
        HWND notice = run.WaitForBox(L"Notice");
        ASSERT_NE(nullptr, notice);
        PostCommand(notice, IDOK);
        ASSERT_TRUE(run.WaitForExit(exit_code, kInstallTimeoutMs));
    }
    std::string stub_log() const { return folder_ / "stub.txt"; }
    Lines StubLog() const { return SplitLines(ReadFileText(stub_log())); }

    TempFolder folder_;
};

// The recording movie's run first, in this process, on the same media; then the machine forgets it, and setup.exe
// runs the Flash movie, whose stand-in raises the same commands. Every request, read and command is the same,
// byte for byte, and the stand-in heard exactly the requests that the host traced.
TEST_F(Flash, AWholeInstallationCrossesAsTheRecordingMovieDoes) {
    RegisterStub();
    LayOutFlashMedia(FormScript() + "command startinstall\nwait installComplete 600\ncommand exit\n");
    const std::string recording_trace = folder_ / "recording.txt";
    SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", recording_trace.c_str());  // read once, at this process's first
    {
        for (const auto& field : kForm)
            RecordingMovie::SetVariable(field.first, field.second);
        HostHarness host;
        ASSERT_TRUE(host.Start(std::string(kMedia) + "\\game.pkg", std::string(kMedia) + "\\zephra.movie"));
        host.Movie()->PostCommand("startinstall", "");
        const std::string complete = requests::kInstallComplete;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const Lines requests = host.Movie()->Requests();
                return std::find(requests.begin(), requests.end(), complete) != requests.end();
            },
            kInstallTimeoutMs));
        host.Movie()->PostCommand("exit", "");
        host.Close();
    }
    ForgetInstallation();

    SetupRun run;
    DWORD exit_code = ~0u;
    ASSERT_NO_FATAL_FAILURE(RunPastTheNotice(run, folder_ / "flash.txt", &exit_code));
    EXPECT_EQ(0u, exit_code);

    const Lines trace = run.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ("player flash", trace[0]);
    const Lines crossings = Crossings(trace);
    EXPECT_EQ(Crossings(SplitLines(ReadFileText(recording_trace))), crossings);
    EXPECT_NE(crossings.end(),
              std::find(crossings.begin(), crossings.end(), "call " + std::string(requests::kInstallComplete)));
    EXPECT_EQ(LinesStartingWith(trace, "call "), LinesStartingWith(StubLog(), "call "));
    EXPECT_EQ(Lines{}, LinesStartingWith(StubLog(), "names asked"));
    EXPECT_EQ(Lines{}, LinesStartingWith(StubLog(), "wrong thread"));
    std::string value;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &value));
    EXPECT_EQ(kDirectory, value);
}

// Without the class, the same Flash movie file brings up the face, which plays with the package's texts, and the
// trace says why.
TEST_F(Flash, WithoutTheClassTheFacePlays) {
    // Lines that a face's movie file would read as a text: in a Flash movie they are no texts of the face's.
    const std::string face_line = std::string("[") + LanguageSection(SystemFaceLanguage()) + "]\n" +
                                  TextKey(TextId::kStartTextNew) + " = not the face's\n";
    LayOutFlashMedia(FormScript() + face_line);
    SetupRun run;
    ASSERT_TRUE(run.Start(kMedia, folder_ / "trace.txt"));
    HWND host = run.PassNotice();
    ASSERT_NE(nullptr, host);
    const Lines trace = run.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ("player face: the Flash control is not registered", trace[0]);
    EXPECT_EQ(L"Varsel \x5B89\x88DD\x7A0B\x5F0F", WindowText(host));  // 安裝程式
    // A Flash movie holds no texts of the face's: it shows its built-in ones.
    EXPECT_EQ(BuiltInTexts().Get(SystemFaceLanguage(), TextId::kStartTextNew), FaceText(host, IDC_FACE_MESSAGE));
    PostCommand(host, IDCANCEL);
    DWORD exit_code = ~0u;
    ASSERT_TRUE(run.WaitForExit(&exit_code));
    EXPECT_EQ(0u, exit_code);
}

// The launcher refuses a movie file that is not there; the host, given one on its command line as the launcher
// would give it, plays the face with its built-in texts and creates no control.
TEST_F(Flash, AMovieFileThatDoesNotExistGetsTheFace) {
    RegisterStub();
    ASSERT_TRUE(LayOutMedia(kMedia, ProgramFolder() + "game.pkg"));
    const std::string trace = folder_ / "trace.txt";
    SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", trace.c_str());
    const std::string host_exe = std::string(kMedia) + "\\zephra.exe";
    std::string line = std::string(kMedia) + "\\game.pkg|" + kMedia + "\\missing.swf|0";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(
        CreateProcessA(host_exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, kMedia, &startup, &process));
    CloseHandle(process.hThread);
    HWND notice = WaitForWindow({L"Notice", L"#32770", process.dwProcessId}, kWindowTimeoutMs);
    ASSERT_NE(nullptr, notice);
    HWND host = GetWindow(notice, GW_OWNER);
    PostCommand(notice, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return CurrentFaceScreen(host) == FaceScreenShown::kStart; }, kWindowTimeoutMs));
    EXPECT_EQ(BuiltInTexts().Get(SystemFaceLanguage(), TextId::kStartTextNew), FaceText(host, IDC_FACE_MESSAGE));
    PostCommand(host, IDCANCEL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, kWindowTimeoutMs));
    DWORD exit_code = ~0u;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, exit_code);
    EXPECT_EQ("", ReadFileText(stub_log()));
    EXPECT_EQ(Lines{}, LinesStartingWith(SplitLines(ReadFileText(trace)), "player"));
}

// The box that a movie command opens in the host's process: the About box (owned by the host window) or the
// folder dialog (no owner; its title text above the tree).
HWND WaitForHostBox(DWORD host_process, const char* command) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND box : FindWindows({L"", L"#32770", host_process})) {
                const bool about = WindowText(box).rfind(L"\x95DC\x65BC ", 0) == 0;  // 關於 and the game
                const bool folder = FindChild(box, L"Choose a folder", L"Static") != nullptr;
                if (std::string(command) == "about" ? about : folder)
                    found = box;
            }
            return found != nullptr;
        },
        kWindowTimeoutMs);
    return found;
}

// The movie opens a modal box, then starts the installation while it is open: the worker's reads and
// notifications reach the control through the box's loop. At the end the movie raises enumfonts from inside
// installComplete, whose handler calls the movie again before installComplete has returned.
void InstallWhileABoxIsOpen(const char* command, const std::string& trace, const std::string& stub_log) {
    LayOutFlashMedia(FormScript() + "raise installComplete enumfonts\t1\ncommand " + command +
                     "\ncommand startinstall\n");
    SetupRun run;
    ASSERT_TRUE(run.Start(kMedia, trace));
    HWND notice = run.WaitForBox(L"Notice");
    ASSERT_NE(nullptr, notice);
    HWND host = GetWindow(notice, GW_OWNER);
    PostCommand(notice, IDOK);
    HWND box = WaitForHostBox(run.HostProcessId(), command);
    ASSERT_NE(nullptr, box) << ReadFileText(stub_log);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Lines lines = run.Trace();
            return std::find(lines.begin(), lines.end(), "call " + requests::SetInstalled(true)) != lines.end();
        },
        kInstallTimeoutMs));
    EXPECT_TRUE(IsWindow(box));

    const Lines crossings = Crossings(run.Trace());
    auto at = std::find(crossings.begin(), crossings.end(), "call " + std::string(requests::kInstallComplete));
    ASSERT_NE(crossings.end(), at);
    ASSERT_LT(static_cast<size_t>(at - crossings.begin()) + 3, crossings.size());
    EXPECT_EQ("command enumfonts\t1", at[1]);
    EXPECT_EQ(0u, at[2].rfind("call <invoke name=\"addFont\"", 0)) << at[2];
    EXPECT_EQ("call " + requests::SetInstalled(true), crossings.back());
    EXPECT_EQ(0u, crossings[crossings.size() - 2].rfind("call <invoke name=\"setDefaultFont\"", 0));
    EXPECT_EQ(Lines{}, LinesStartingWith(SplitLines(ReadFileText(stub_log)), "wrong thread"));

    PostCommand(box, IDCANCEL);
    ASSERT_TRUE(WaitForWindowGone(box, kWindowTimeoutMs));
    PostCommand(host, IDCANCEL);
    DWORD exit_code = ~0u;
    ASSERT_TRUE(run.WaitForExit(&exit_code));
    EXPECT_EQ(0u, exit_code);
}

TEST_F(Flash, ReadsAndCommandsGoOnWhileTheAboutBoxIsOpenAndInsideACall) {
    RegisterStub();
    InstallWhileABoxIsOpen("about", folder_ / "trace.txt", stub_log());
}

TEST_F(Flash, ReadsAndCommandsGoOnWhileTheFolderDialogIsOpenAndInsideACall) {
    RegisterStub();
    InstallWhileABoxIsOpen("browsefolder", folder_ / "trace.txt", stub_log());
}

// A control that persists its settings only as a stream plays in the host, given them as dispatch properties; and
// once the player has clicked into it, the host's modal loop offers it each key first: what it takes (Tab, Enter)
// goes no further, a letter it passes reaches its window through the dialog.
TEST_F(Flash, AStreamOnlyControlPlaysAndGetsItsKeysFirst) {
    RegisterStub();
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_PERSIST", "stream");
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_KEYS", "9 13");
    LayOutFlashMedia(std::string());
    SetupRun run;
    ASSERT_TRUE(run.Start(kMedia, folder_ / "trace.txt"));
    HWND notice = run.WaitForBox(L"Notice");
    ASSERT_NE(nullptr, notice);
    HWND host = GetWindow(notice, GW_OWNER);
    PostCommand(notice, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(host) != FALSE; }, kWindowTimeoutMs));
    const Lines trace = run.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ("player flash", trace[0]);
    HWND control = FindChild(host, L"Flash stub", L"ZephraFlashStub");
    ASSERT_NE(nullptr, control);
    const auto logged = [&](const std::string& line) {
        const Lines log = StubLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));  // the player clicks into the movie
    ASSERT_TRUE(WaitUntil([&] { return logged("ui activate"); }, kWindowTimeoutMs)) << ReadFileText(stub_log());
    for (WPARAM key : {WPARAM(VK_TAB), WPARAM(VK_RETURN), WPARAM('A')})
        PostMessageA(control, WM_KEYDOWN, key, 1);
    ASSERT_TRUE(WaitUntil([&] { return logged("window key 65"); }, kWindowTimeoutMs)) << ReadFileText(stub_log());
    Lines keys = LinesStartingWith(StubLog(), "accelerator 256 ");  // WM_KEYDOWN; the letter's WM_CHAR may follow
    for (const std::string& line : LinesStartingWith(StubLog(), "window key "))
        keys.push_back(line);
    EXPECT_EQ(
        (Lines{"accelerator 256 9 taken", "accelerator 256 13 taken", "accelerator 256 65 passed", "window key 65"}),
        keys);
    EXPECT_EQ((Lines{"put AllowFullScreen = false", "put AllowNetworking = all", "put Quality = High",
                     "put Scale = ShowAll", "put WMode = Window"}),
              LinesStartingWith(StubLog(), "put "));
    PostCommand(host, IDCANCEL);
    DWORD exit_code = ~0u;
    ASSERT_TRUE(run.WaitForExit(&exit_code));
    EXPECT_EQ(0u, exit_code);
}

// Quiet mode installs without a window, so it never creates the control, even for a Flash movie.
TEST_F(Flash, QuietModeCreatesNoControl) {
    RegisterStub();
    LayOutFlashMedia(std::string());
    EXPECT_EQ(0u, RunToExit(std::string(kMedia) + "\\setup.exe /S /LANG=traditional", folder_ / "trace.txt"));
    EXPECT_EQ("", ReadFileText(stub_log()));
    EXPECT_EQ(Lines{}, LinesStartingWith(SplitLines(ReadFileText(folder_ / "trace.txt")), "player"));
    std::string value;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &value));
}

// A movie whose progress function throws: each failed call is traced, and the installation goes on to its end.
TEST_F(Flash, AMovieThatThrowsFromCallFunctionIsSurvived) {
    RegisterStub();
    LayOutFlashMedia(FormScript() +
                     "throw setInstallTotalPb\ncommand startinstall\nwait installComplete 600\ncommand exit\n");
    SetupRun run;
    DWORD exit_code = ~0u;
    ASSERT_NO_FATAL_FAILURE(RunPastTheNotice(run, folder_ / "trace.txt", &exit_code));
    EXPECT_EQ(0u, exit_code);
    const Lines trace = run.Trace();
    const Lines errors = LinesStartingWith(trace, "error CallFunction");
    EXPECT_EQ(LinesStartingWith(trace, "call <invoke name=\"setInstallTotalPb\"").size(), errors.size());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ("error CallFunction 0x80020009: setInstallTotalPb threw", errors[0]);
    std::string value;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kUserKey, "DataDir", &value));
}

// A movie without the additions of ours (each throws, as a function that a movie lacks does): every request of
// its own still comes, in its place. The form's folder has a name too long for the system, so that the run fails
// and tells why first.
TEST_F(Flash, AMovieWithoutTheAdditionsGetsEveryRequestOfItsOwn) {
    RegisterStub();
    std::string script = FormScript();
    script.replace(script.find(kDirectory), std::strlen(kDirectory), "C:\\Games\\" + std::string(300, 'x'));
    LayOutFlashMedia(script +
                     "throw setFailReason\nthrow setSpaceNeeded\nthrow setInstalledFolder\nthrow setVoiceFolder\n"
                     "command setdefaultdir\ncommand startinstall\nwait installFailMkdir 600\ncommand exit\n");
    SetupRun run;
    DWORD exit_code = ~0u;
    ASSERT_NO_FATAL_FAILURE(RunPastTheNotice(run, folder_ / "trace.txt", &exit_code));
    EXPECT_EQ(1603u, exit_code);
    // Each addition that was called failed, and the next request of the movie's own followed it.
    const Lines trace = run.Trace();
    const std::pair<const char*, const char*> followed[] = {{"setSpaceNeeded", nullptr},
                                                            {"setFailReason", "installFailMkdir"}};
    for (const auto& pair : followed) {
        const std::string call = std::string("call <invoke name=\"") + pair.first + "\"";
        const auto at =
            std::find_if(trace.begin(), trace.end(), [&](const std::string& line) { return line.rfind(call, 0) == 0; });
        ASSERT_NE(trace.end(), at) << pair.first;
        ASSERT_NE(trace.end(), at + 1);
        EXPECT_EQ(std::string("error CallFunction 0x80020009: ") + pair.first + " threw", at[1]);
        if (!pair.second)
            continue;
        const auto next =
            std::find_if(at + 1, trace.end(), [](const std::string& line) { return line.rfind("call ", 0) == 0; });
        ASSERT_NE(trace.end(), next) << pair.first;
        EXPECT_EQ(0u, next->rfind(std::string("call <invoke name=\"") + pair.second + "\"", 0)) << *next;
    }
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
}

// The movie closes the window from inside the first setInstallFile, while the worker waits in that notification:
// the host ends as a cancelled installation does, lets the control go, and the installation takes itself back.
TEST_F(Flash, TheWindowClosedInTheMiddleOfAnInstallation) {
    RegisterStub();
    LayOutFlashMedia(FormScript() + "raise setInstallFile exit\ncommand startinstall\n");
    SetupRun run;
    DWORD exit_code = ~0u;
    ASSERT_NO_FATAL_FAILURE(RunPastTheNotice(run, folder_ / "trace.txt", &exit_code));
    EXPECT_EQ(1602u, exit_code);
    EXPECT_EQ(1u, LinesStartingWith(run.Trace(), "command exit").size());
    const Lines log = StubLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("destroy", log.back());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
}

}  // namespace
