// The Flash control held by the movie control, with the tests' stand-in control (flash_stub.dll) registered in
// this process under the Flash class: the containment's order (settings before the movie), the operations by
// dispatch id with texts in the ANSI code page, FSCommand through the connection point (also from inside a call),
// failures that are survived, the worker's reads on the UI thread, controls that persist their settings another
// way, keys offered to the control first, and the fallback player when the control is missing or cannot be given
// its movie.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/player_choice.h"
#include "base/ansi_text_win.h"
#include "bridge/flash_ids.h"
#include "bridge/flash_player.h"
#include "bridge/movie_control.h"
#include "bridge/shockwave_flash.h"
#include "movie/face.h"
#include "res/resource.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using Lines = std::vector<std::string>;

// The trace file is opened at the first crossing, so its name is set before any test runs.
std::string TracePath() {
    static const std::string path = [] {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        std::string name = std::string(temp) + "flash_player_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(name.c_str());
        SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", name.c_str());
        return name;
    }();
    return path;
}
const std::string g_trace_path = TracePath();

Lines SplitLines(const std::string& text) {
    Lines lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

Lines TraceSince(size_t* seen) {
    Lines all = SplitLines(test::ReadFileText(g_trace_path));
    Lines fresh(all.begin() + static_cast<long>(std::min(*seen, all.size())), all.end());
    *seen = all.size();
    return fresh;
}

// The player that plays when the Flash control does not: it keeps what reaches it.
struct FallbackPlayer final : IMoviePlayer {
    static FallbackPlayer* last;
    std::vector<std::wstring> calls;
    FallbackPlayer() { last = this; }
    ~FallbackPlayer() override { last = nullptr; }
    void Attach(HWND, IMovieSite*) override {}
    void LoadMovie(const std::wstring&) override {}
    void CallFunction(const std::wstring& request) override { calls.push_back(request); }
    std::wstring GetVariable(const std::wstring&) override { return L"fallback"; }
};
FallbackPlayer* FallbackPlayer::last = nullptr;

std::unique_ptr<IMoviePlayer> CreateFallback() {
    return std::unique_ptr<IMoviePlayer>(new FallbackPlayer);
}
std::unique_ptr<IMoviePlayer> CreateFlashOrFallback() {
    return CreateFlashPlayer(CreateFallback);
}

// The parent records the FSCommand notifications; a handler may call the movie back, as the program's do.
std::vector<std::pair<std::string, std::string>> g_events;
CShockwaveflash1* g_movie = nullptr;
std::string g_call_back;  // sent to the movie from inside the next event, when not empty

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY) {
        const auto* notify = reinterpret_cast<const MovieCommandNotify*>(lparam);
        if (notify->header.code == kMovieNotifyFSCommand && notify->header.idFrom == IDC_MOVIE) {
            g_events.push_back({notify->command, notify->args});
            if (!g_call_back.empty() && g_movie) {
                std::string request;
                request.swap(g_call_back);
                g_movie->CallFunction(request);
            }
        }
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

std::string Invoke(const std::string& function, const std::string& argument = std::string()) {
    return "<invoke name=\"" + function + "\" returntype=\"xml\"><arguments>" + argument + "</arguments></invoke>";
}

class FlashPlayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OleInitialize(nullptr); }
    static void TearDownTestSuite() { OleUninitialize(); }

    void SetUp() override {
        stub_log_ = folder_ / "stub.log";
        SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_LOG", stub_log_.c_str());
        for (const char* mode : {"ZEPHRA_FLASH_STUB_REFUSE", "ZEPHRA_FLASH_STUB_PERSIST", "ZEPHRA_FLASH_STUB_SITE",
                                 "ZEPHRA_FLASH_STUB_KEYS", "ZEPHRA_FLASH_STUB_UNKNOWN"})
            SetEnvironmentVariableA(mode, nullptr);
        TraceSince(&trace_seen_);
        g_events.clear();
        g_call_back.clear();
    }

    void TearDown() override {
        g_movie = nullptr;
        if (parent_)
            DestroyWindow(parent_);
        if (cookie_)
            CoRevokeClassObject(cookie_);
        SetMoviePlayerFactory(CreateMovieFace);
    }

    // The stub under the Flash class, for this process only: nothing of the Wine prefix changes.
    void RegisterStub() {
        HMODULE stub = LoadLibraryA("flash_stub.dll");
        ASSERT_NE(nullptr, stub) << GetLastError();
        using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get =
            reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(stub, "DllGetClassObject")));
        ASSERT_NE(nullptr, get);
        IUnknown* factory = nullptr;
        ASSERT_EQ(S_OK, get(kFlashClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        ASSERT_EQ(S_OK,
                  CoRegisterClassObject(kFlashClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
        factory->Release();
    }

    // The movie control in a parent window, with the Flash player (falling back to the recording one).
    void CreateControl() {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(RegisterMovieControlClass(instance));
        WNDCLASSA parent_class = {};
        parent_class.lpfnWndProc = ParentProc;
        parent_class.hInstance = instance;
        parent_class.lpszClassName = "FlashPlayerTestParent";
        RegisterClassA(&parent_class);
        SetMoviePlayerFactory(CreateFlashOrFallback);
        parent_ = CreateWindowExA(0, "FlashPlayerTestParent", "", WS_POPUP, 0, 0, 900, 700, nullptr, nullptr, instance,
                                  nullptr);
        control_ = CreateWindowExA(0, ZEPHRA_MOVIE_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, parent_,
                                   reinterpret_cast<HMENU>(IDC_MOVIE), instance, nullptr);
        ASSERT_NE(nullptr, control_);
        movie_ = CShockwaveflash1(control_);
        g_movie = &movie_;
    }

    // A movie file with the Flash signature whose lines tell the stub what to do.
    std::string WriteMovie(const std::string& script) {
        const std::string path = folder_ / "movie.swf";
        test::WriteFileText(path, "FWS zephra stub movie\n" + script);
        return path;
    }

    Lines StubLog() const { return SplitLines(test::ReadFileText(stub_log_)); }
    Lines Trace() { return TraceSince(&trace_seen_); }

    test::TempFolder folder_;
    std::string stub_log_;
    size_t trace_seen_ = 0;
    DWORD cookie_ = 0;
    HWND parent_ = nullptr;
    HWND control_ = nullptr;
    CShockwaveflash1 movie_;
};

// What the stub logs of the persisted settings read from its property bag.
const Lines kBagLines = {"bag WMode = Window", "bag Quality = High", "bag Scale = ShowAll", "bag AllowNetworking = all",
                         "bag AllowFullScreen = false"};

Lines Joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(FlashPlayer, SettingsGoInBeforeTheMovieIsNamedAndOperationsGoByDispatchId) {
    RegisterStub();
    CreateControl();
    EXPECT_EQ(Lines{"player flash"}, Trace());
    EXPECT_EQ(nullptr, FallbackPlayer::last);
    const std::string path = WriteMovie("set _root.a = 1\n");
    movie_.SetMovie(path);
    movie_.CallFunction(Invoke("setInstalled", "<string>0</string>"));
    EXPECT_EQ("1", movie_.GetVariable("_root.a"));
    EXPECT_EQ("", movie_.GetVariable("_root.none"));

    // The client site first (the control asks for it so), the persisted settings through the property bag, the
    // extent, the event sink, then activation in the movie control's window, whose size the control learns as the
    // window takes it; nothing named a movie before the put.
    const Lines expected = {"create",
                            "site",
                            "bag WMode = Window",
                            "bag Quality = High",
                            "bag Scale = ShowAll",
                            "bag AllowNetworking = all",
                            "bag AllowFullScreen = false",
                            "extent 10795 8625",
                            "advise",
                            "activate",
                            "rects 800 600",
                            "movie " + path,
                            "call " + Invoke("setInstalled", "<string>0</string>"),
                            "get _root.a = 1",
                            "get _root.none null"};
    EXPECT_EQ(expected, StubLog());

    // The control's window fills the movie control and follows its size, which the control learns as its
    // in-place rectangle.
    HWND window = GetWindow(control_, GW_CHILD);
    ASSERT_NE(nullptr, window);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(800, rect.right - rect.left);
    EXPECT_EQ(600, rect.bottom - rect.top);
    MoveWindow(control_, 0, 0, 640, 480, TRUE);
    GetWindowRect(window, &rect);
    EXPECT_EQ(640, rect.right - rect.left);
    EXPECT_EQ(480, rect.bottom - rect.top);
    EXPECT_EQ("rects 640 480", StubLog().back());

    // Closing the window lets the control go in order: no event can reach a host that is gone.
    DestroyWindow(control_);
    const Lines log = StubLog();
    ASSERT_LE(expected.size() + 5, log.size());
    EXPECT_EQ((Lines{"unadvise", "deactivate", "close", "site none", "destroy"}), Lines(log.end() - 5, log.end()));
    movie_.CallFunction(Invoke("gone"));  // a control that is gone answers nothing
    EXPECT_EQ("", movie_.GetVariable("_root.a"));
}

// The same text in the ANSI code pages that matter: its bytes, and the UTF-8 that the stub writes for it.
struct CodePageText {
    UINT code_page;
    const char* ansi;
    const char* utf8;
};
const CodePageText kTexts[] = {
    {1252, "caf\xE9 & co", "caf\xC3\xA9 & co"},
    {936, "\xB0\xB2\xD7\xB0 \xB9\xA6", "\xE5\xAE\x89\xE8\xA3\x85 \xE5\x8A\x9F"},  // 安装 功
    {950, "\xA6\x77\xB8\xCB \xA5\x5C\xB3\x5C \xB7\x7C",
     "\xE5\xAE\x89\xE8\xA3\x9D \xE5\x8A\x9F\xE8\xA8\xB1 \xE6\x9C\x83"},  // 安裝 功許 會
};

TEST_F(FlashPlayer, TextsCrossBetweenTheAnsiCodePageAndBstrs) {
    char expected_acp[16];
    if (GetEnvironmentVariableA("ZEPHRA_EXPECT_ACP", expected_acp, sizeof expected_acp)) {
        EXPECT_EQ(static_cast<UINT>(atoi(expected_acp)), GetACP());
    }
    const CodePageText* text = nullptr;
    for (const CodePageText& candidate : kTexts)
        text = candidate.code_page == GetACP() ? &candidate : text;
    if (!text)
        GTEST_SKIP() << "no sample text for code page " << GetACP();
    RegisterStub();
    CreateControl();
    const std::string ansi = text->ansi, utf8 = text->utf8;
    // The movie in a folder of that name: its second bytes 0x5C and 0x7C (功 許 會 in Big5) split no path and no
    // command line, and the control is given the whole path.
    const std::string movie_folder = folder_ / ansi;
    ASSERT_TRUE(CreateDirectoryA(movie_folder.c_str(), nullptr));
    const std::string path = movie_folder + "\\movie.swf";
    ASSERT_TRUE(test::WriteFileText(path, "FWS zephra stub movie\nset _root.dir = D:\\" + utf8 +
                                              "\nraise setDirectory " + utf8 + "\t1" + utf8 + "\n"));
    const std::string line = "C:\\" + ansi + "\\game.pkg|" + path + "|0";
    EXPECT_NE(CreateMovieFace, ChooseMoviePlayer(line.c_str()));
    movie_.SetMovie(path);
    EXPECT_EQ("movie " + AnsiToUtf8(path), StubLog().back());
    movie_.CallFunction(Invoke("setDirectory", "<string>C:\\" + ansi + "</string>"));
    EXPECT_EQ("D:\\" + ansi, movie_.GetVariable("_root.dir"));
    ASSERT_EQ(1u, g_events.size());
    EXPECT_EQ(ansi, g_events[0].first);
    EXPECT_EQ("1" + ansi, g_events[0].second);

    const Lines log = StubLog();
    EXPECT_EQ((Lines{"call " + Invoke("setDirectory", "<string>C:\\" + utf8 + "</string>"),
                     "raise " + utf8 + "\t1" + utf8, "get _root.dir = D:\\" + utf8}),
              Lines(log.end() - 3, log.end()));
    // The host's trace holds the same crossings.
    const Lines trace = Trace();
    EXPECT_EQ((Lines{"player flash", "call " + Invoke("setDirectory", "<string>C:\\" + utf8 + "</string>"),
                     "command " + utf8 + "\t1" + utf8, "get _root.dir = D:\\" + utf8}),
              trace);
}

// A movie may raise a command from inside a function the program called, and that command's handler may call
// the movie again before the first call has returned.
TEST_F(FlashPlayer, ACommandRaisedInsideACallIsHandledAndMayCallBack) {
    RegisterStub();
    CreateControl();
    movie_.SetMovie(WriteMovie("raise installComplete exit\n"));
    g_call_back = Invoke("setInstalled", "<string>1</string>");
    movie_.CallFunction(Invoke("installComplete"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"exit", ""}}), g_events);
    const Lines log = StubLog();
    EXPECT_EQ((Lines{"call " + Invoke("installComplete"), "raise exit\t",
                     "call " + Invoke("setInstalled", "<string>1</string>")}),
              Lines(log.end() - 3, log.end()));
}

// A function that throws inside the movie, one that the control does not know, and a read that fails: each is
// traced, and the next call goes through.
TEST_F(FlashPlayer, FailedCallsAreTracedAndSurvived) {
    RegisterStub();
    CreateControl();
    movie_.SetMovie(WriteMovie("throw setLanguage\nset _root.a = 1\n"));
    Trace();
    movie_.CallFunction(Invoke("setLanguage", "<number>1</number>"));
    movie_.CallFunction(Invoke("setInstalled", "<string>0</string>"));
    EXPECT_EQ("1", movie_.GetVariable("_root.a"));
    const Lines trace = Trace();
    ASSERT_EQ(4u, trace.size());
    EXPECT_EQ("call " + Invoke("setLanguage", "<number>1</number>"), trace[0]);
    EXPECT_EQ("error CallFunction 0x80020009: setLanguage threw", trace[1]);
    EXPECT_EQ("call " + Invoke("setInstalled", "<string>0</string>"), trace[2]);
    EXPECT_EQ("get _root.a = 1", trace[3]);
    const Lines log = StubLog();
    EXPECT_EQ("call " + Invoke("setInstalled", "<string>0</string>"), log[log.size() - 2]);
}

// The install worker reads from its own thread; the reads reach the control on the UI thread, which owns it, while
// that thread takes its messages (as a modal dialog's loop does).
TEST_F(FlashPlayer, ReadsFromAnotherThreadRunOnTheUiThread) {
    RegisterStub();
    CreateControl();
    movie_.SetMovie(WriteMovie("set _root.my_win.content.m_txtInstallDir.text = C:\\Games\n"));
    std::string value;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        value = movie_.GetVariable("_root.my_win.content.m_txtInstallDir.text");
        SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    worker.join();
    CloseHandle(done);
    EXPECT_EQ("C:\\Games", value);
    const Lines log = StubLog();
    EXPECT_EQ("get _root.my_win.content.m_txtInstallDir.text = C:\\Games", log.back());
    for (const std::string& line : log)
        EXPECT_NE("wrong thread", line);
}

TEST_F(FlashPlayer, WithoutTheControlTheFallbackPlays) {
    CreateControl();  // nothing registered under the Flash class in this process or prefix
    EXPECT_EQ(Lines{"player face: the Flash control is not registered"}, Trace());
    ASSERT_NE(nullptr, FallbackPlayer::last);
    movie_.CallFunction(Invoke("setLanguage", "<number>1</number>"));
    EXPECT_EQ(1u, FallbackPlayer::last->calls.size());
    EXPECT_EQ("fallback", movie_.GetVariable("_root.a"));
}

// A control that persists its settings another way is kept: initialised new and given each setting as its
// dispatch property, by name, before the site (where the control asks for it later), the extent and the sink,
// and it plays.
TEST_F(FlashPlayer, AControlWithoutAUsableBagIsInitialisedNewAndGivenTheSettingsByDispatch) {
    const Lines puts = {"put AllowFullScreen = false", "put AllowNetworking = all", "put Quality = High",
                        "put Scale = ShowAll", "put WMode = Window"};
    struct Case {
        const char* persist;
        Lines initialised;
    };
    const Case cases[] = {
        {"stream", {"init new"}},
        {"storage", {"init new storage"}},
        {"refusing-bag", {"bag refused", "init new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.persist);
        SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_PERSIST", c.persist);
        DeleteFileA(stub_log_.c_str());
        RegisterStub();
        CreateControl();
        EXPECT_EQ(Lines{"player flash"}, Trace());
        EXPECT_EQ(nullptr, FallbackPlayer::last);
        const std::string path = WriteMovie("set _root.a = 1\n");
        movie_.SetMovie(path);
        EXPECT_EQ("1", movie_.GetVariable("_root.a"));
        EXPECT_EQ(
            Joined({{"create", "site"},
                    c.initialised,
                    puts,
                    {"extent 10795 8625", "advise", "activate", "rects 800 600", "movie " + path, "get _root.a = 1"}}),
            StubLog());
        Trace();
        TearDown();
        parent_ = nullptr;
        cookie_ = 0;
    }
}

// A setting that such a control does not know is traced, and the control plays with the others.
TEST_F(FlashPlayer, ASettingTheControlDoesNotKnowIsTracedAndTheControlPlays) {
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_PERSIST", "stream");
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_UNKNOWN", "Scale");
    RegisterStub();
    CreateControl();
    EXPECT_EQ((Lines{"error Scale 0x80020006", "player flash"}), Trace());
    EXPECT_EQ(nullptr, FallbackPlayer::last);
    const Lines log = StubLog();
    EXPECT_EQ((Lines{"put AllowFullScreen = false", "put AllowNetworking = all", "put Quality = High",
                     "names asked: Scale", "put WMode = Window", "extent 10795 8625"}),
              Lines(log.begin() + 3, log.begin() + 9));
}

// A control that does not ask for its client site first gets it after its settings, as before.
TEST_F(FlashPlayer, AControlThatWantsItsSiteLaterGetsItAfterTheSettings) {
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_SITE", "later");
    RegisterStub();
    CreateControl();
    EXPECT_EQ(Lines{"player flash"}, Trace());
    EXPECT_EQ(Joined({{"create"}, kBagLines, {"site", "extent 10795 8625", "advise", "activate", "rects 800 600"}}),
              StubLog());
}

// A control that can be neither initialised nor given its movie and its commands is let go, in order, with the
// reason traced, and the fallback plays.
TEST_F(FlashPlayer, AControlThatCannotPlayIsLetGoAndTheFallbackPlays) {
    struct Case {
        const char* refuse;
        const char* persist;
        std::string reason;
        Lines log;
    };
    const Case cases[] = {
        {"activate", nullptr, "the Flash control refused to activate (0x80004005)",
         Joined({{"create", "site"},
                 kBagLines,
                 {"extent 10795 8625", "advise", "activation refused", "unadvise", "close", "site none", "destroy"}})},
        {"sink", nullptr, "the Flash control refused the event sink (0x80040202)",
         Joined(
             {{"create", "site"}, kBagLines, {"extent 10795 8625", "sink refused", "close", "site none", "destroy"}})},
        {"dispatch",
         nullptr,
         "the Flash control offers no IDispatch (0x80004002)",
         {"create", "close", "site none", "destroy"}},
        {nullptr,
         "none",
         "the Flash control takes no settings (property bag 0x80004002, new 0x80004002)",
         {"create", "site", "close", "site none", "destroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_REFUSE", c.refuse);
        SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_PERSIST", c.persist);
        DeleteFileA(stub_log_.c_str());
        RegisterStub();
        CreateControl();
        EXPECT_EQ(Lines{"player face: " + c.reason}, Trace());
        ASSERT_NE(nullptr, FallbackPlayer::last);
        movie_.CallFunction(Invoke("setLanguage", "<number>1</number>"));
        EXPECT_EQ(1u, FallbackPlayer::last->calls.size());
        EXPECT_EQ(c.log, StubLog());
        Trace();
        TearDown();
        parent_ = nullptr;
        cookie_ = 0;
    }
}

// One key message for `window`, through the dialog's handling as the host's modal loop gives it.
void PressKey(HWND dialog, HWND window, WPARAM key) {
    MSG message = {};
    message.hwnd = window;
    message.message = WM_KEYDOWN;
    message.wParam = key;
    message.lParam = 1;
    message.time = GetTickCount();
    IsDialogMessageW(dialog, &message);
}

// While the control is UI active with the focus, each key goes to its TranslateAccelerator first; what it takes
// goes no further, the rest goes on to the dialog and the window. Keys for other windows never reach it.
TEST_F(FlashPlayer, KeysGoToTheControlsAcceleratorsFirst) {
    SetEnvironmentVariableA("ZEPHRA_FLASH_STUB_KEYS", "9 13 38");
    RegisterStub();
    CreateControl();
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 610, 100, 20, parent_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ShowWindow(parent_, SW_SHOW);
    HWND stub_window = GetWindow(control_, GW_CHILD);
    ASSERT_NE(nullptr, stub_window);
    const size_t created = StubLog().size();

    // Not yet UI active: the control has handed over no active object, and the key goes to the window.
    PressKey(parent_, stub_window, 'A');
    SetFocus(control_);  // as the dialog gives it to its first tab stop
    EXPECT_EQ(stub_window, GetFocus());
    for (WPARAM key : {WPARAM(VK_TAB), WPARAM(VK_RETURN), WPARAM(VK_UP), WPARAM('A')})
        PressKey(parent_, stub_window, key);
    EXPECT_EQ(stub_window, GetFocus());  // Tab stayed in the movie
    // A key for another window of the dialog is not the control's.
    SetFocus(edit);
    PressKey(parent_, edit, VK_TAB);
    const Lines log = StubLog();
    EXPECT_EQ((Lines{"window key 65", "ui activate", "accelerator 256 9 taken", "accelerator 256 13 taken",
                     "accelerator 256 38 taken", "accelerator 256 65 passed", "window key 65"}),
              Lines(log.begin() + static_cast<long>(created), log.end()));

    // Once the control is gone, keys take the dialog's way alone.
    DestroyWindow(control_);
    const size_t gone = StubLog().size();
    PressKey(parent_, edit, VK_TAB);
    EXPECT_EQ(gone, StubLog().size());
}

// The movie file decides which player the program installs.
TEST_F(FlashPlayer, TheMovieFilesFirstBytesChooseThePlayer) {
    struct Case {
        const char* content;  // null: no file
        bool flash;
    };
    const Case cases[] = {
        {"FWS\x0A", true}, {"CWS\x0A", true}, {"ZWS\x0D", true}, {"[zh-tw]\ntitle = x\n", false},
        {"FW", false},     {"fws", false},    {"", false},       {nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ / "choice.swf";
        DeleteFileA(path.c_str());
        if (c.content)
            test::WriteFileText(path, c.content);
        std::string line = "game.pkg|" + path + "|0";
        MoviePlayerFactory chosen = ChooseMoviePlayer(line.c_str());
        EXPECT_EQ(!c.flash, chosen == CreateMovieFace) << (c.content ? c.content : "(none)");
        // Until the Flash player has tried the control, nothing is traced: a face movie's trace stays as it was.
        EXPECT_EQ(Lines{}, Trace());
    }
    std::string not_the_launchers = "zephra.exe";
    EXPECT_EQ(CreateMovieFace, ChooseMoviePlayer(not_the_launchers.c_str()));
}

}  // namespace
