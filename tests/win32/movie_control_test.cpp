// The movie control and CShockwaveflash1 on their own: texts cross the player boundary converted in the ANSI
// code page, the FSCommand event reaches the parent as ANSI texts, and every crossing is traced.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/movie_control.h"
#include "bridge/movie_player.h"
#include "bridge/shockwave_flash.h"
#include "movie/face.h"
#include "res/resource.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;

// The trace file is opened at the first crossing, so its name is set before any test runs.
std::string TracePath() {
    static const std::string path = [] {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        std::string name = std::string(temp) + "movie_control_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(name.c_str());
        SetEnvironmentVariableA("ZEPHRA_MOVIE_TRACE", name.c_str());
        return name;
    }();
    return path;
}
const std::string g_trace_path = TracePath();

// A player that keeps the wide texts exactly as the control hands them over.
struct WidePlayer final : IMoviePlayer {
    static WidePlayer* last;
    HWND window = nullptr;
    IMovieSite* site = nullptr;
    std::wstring movie;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> paths;
    std::wstring answer;

    WidePlayer() { last = this; }
    ~WidePlayer() override { last = nullptr; }
    void Attach(HWND w, IMovieSite* s) override {
        window = w;
        site = s;
    }
    void LoadMovie(const std::wstring& path) override { movie = path; }
    void CallFunction(const std::wstring& request) override { calls.push_back(request); }
    std::wstring GetVariable(const std::wstring& path) override {
        paths.push_back(path);
        return answer;
    }
};
WidePlayer* WidePlayer::last = nullptr;

// The parent records the FSCommand notifications of its control.
std::vector<std::pair<std::string, std::string>> g_events;
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY) {
        const auto* notify = reinterpret_cast<const MovieCommandNotify*>(lparam);
        if (notify->header.code == kMovieNotifyFSCommand && notify->header.idFrom == IDC_MOVIE)
            g_events.push_back({notify->command, notify->args});
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class MovieControl : public ::testing::Test {
  protected:
    void SetUp() override {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(RegisterMovieControlClass(instance));
        WNDCLASSA parent_class = {};
        parent_class.lpfnWndProc = ParentProc;
        parent_class.hInstance = instance;
        parent_class.lpszClassName = "MovieControlTestParent";
        RegisterClassA(&parent_class);
        SetMoviePlayerFactory(
            []() -> std::unique_ptr<IMoviePlayer> { return std::unique_ptr<IMoviePlayer>(new WidePlayer); });
        parent_ = CreateWindowExA(0, "MovieControlTestParent", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance,
                                  nullptr);
        control_ = CreateWindowExA(0, ZEPHRA_MOVIE_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent_,
                                   reinterpret_cast<HMENU>(IDC_MOVIE), instance, nullptr);
        ASSERT_NE(nullptr, control_);
        player_ = WidePlayer::last;
        ASSERT_NE(nullptr, player_);
        g_events.clear();
    }
    void TearDown() override {
        DestroyWindow(parent_);
        SetMoviePlayerFactory(CreateMovieFace);
    }

    HWND parent_ = nullptr;
    HWND control_ = nullptr;
    WidePlayer* player_ = nullptr;
};

// The same text in the ANSI code pages that matter, as its bytes and as the wide text they stand for.
struct CodePageText {
    UINT code_page;
    const char* ansi;
    const wchar_t* wide;
    const char* utf8;
};
const CodePageText kTexts[] = {
    {1252, "caf\xE9 & co", L"caf\u00E9 & co", "caf\xC3\xA9 & co"},
    {936, "\xB0\xB2\xD7\xB0 & co", L"\u5B89\u88C5 & co", "\xE5\xAE\x89\xE8\xA3\x85 & co"},
    {950, "\xA6\x77\xB8\xCB & co", L"\u5B89\u88DD & co", "\xE5\xAE\x89\xE8\xA3\x9D & co"},
};

const CodePageText* TextOfThisCodePage() {
    for (const CodePageText& text : kTexts) {
        if (text.code_page == GetACP())
            return &text;
    }
    return nullptr;
}

// Set by the test runs under a given locale: the code page that the locale must have given this process.
void ExpectTheLocaleTookEffect() {
    char expected[16];
    if (GetEnvironmentVariableA("ZEPHRA_EXPECT_ACP", expected, sizeof expected)) {
        EXPECT_EQ(static_cast<UINT>(atoi(expected)), GetACP());
    }
}

TEST_F(MovieControl, TextsCrossInTheAnsiCodePage) {
    ExpectTheLocaleTookEffect();
    const CodePageText* text = TextOfThisCodePage();
    if (!text)
        GTEST_SKIP() << "no sample text for code page " << GetACP();
    const std::string ansi = text->ansi;
    const std::wstring wide = text->wide;
    EXPECT_EQ(control_, player_->window);

    CShockwaveflash1 movie(control_);
    movie.SetMovie("C:\\" + ansi + ".movie");
    EXPECT_EQ(L"C:\\" + wide + L".movie", player_->movie);

    movie.CallFunction("<invoke>" + ansi + "</invoke>");
    EXPECT_EQ(std::vector<std::wstring>{L"<invoke>" + wide + L"</invoke>"}, player_->calls);

    player_->answer = L"D:\\" + wide;
    EXPECT_EQ("D:\\" + ansi, movie.GetVariable("_root." + ansi));
    EXPECT_EQ(std::vector<std::wstring>{L"_root." + wide}, player_->paths);

    player_->site->FSCommand(wide, L"1" + wide);
    ASSERT_EQ(1u, g_events.size());
    EXPECT_EQ(ansi, g_events[0].first);
    EXPECT_EQ("1" + ansi, g_events[0].second);

    // The trace holds each crossing as one UTF-8 line, in order.
    const std::string utf8 = text->utf8;
    const std::string expected = "call <invoke>" + utf8 + "</invoke>\n" + "get _root." + utf8 + " = D:\\" + utf8 +
                                 "\n" + "command " + utf8 + "\t1" + utf8 + "\n";
    EXPECT_EQ(expected, test::ReadFileText(g_trace_path));
}

TEST_F(MovieControl, PlayerWindowFollowsTheControlsSize) {
    HWND face = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, control_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    MoveWindow(control_, 0, 0, 800, 600, TRUE);
    RECT rect;
    GetWindowRect(face, &rect);
    EXPECT_EQ(800, rect.right - rect.left);
    EXPECT_EQ(600, rect.bottom - rect.top);
}

TEST_F(MovieControl, AControlThatIsGoneAnswersNothing) {
    CShockwaveflash1 movie(control_);
    DestroyWindow(control_);
    EXPECT_EQ(nullptr, WidePlayer::last);  // the player went with its window
    movie.CallFunction("<invoke/>");
    EXPECT_EQ("", movie.GetVariable("_root.anything"));
}

}  // namespace
