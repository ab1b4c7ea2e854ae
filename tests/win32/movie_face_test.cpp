#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/requests.h"
#include "movie/face_variables.h"
#include "tests/win32/face_fixture.h"

namespace {

namespace rq = zephra::requests;
using facetest::Command;
using facetest::FaceHost;

// The host's answers to the install form's commands, as the real handlers give them.
void AnswerLikeTheHost(FaceHost* host) {
    host->site.respond = [host](Command c) {
        if (c.name == "setdefaultdir") {
            host->Call(rq::SetDirectory("C:\\Program Files\\Ondrel\\Varsel_DVD"));
        } else if (c.name == "enumfonts" || c.name == "resetdefaultfont") {
            bool traditional = c.argument == "1";
            if (c.name == "enumfonts") {
                // The system repeats a family that it enumerates for more than one script.
                for (const char* font : traditional ? std::vector<const char*>{"PMingLiU", "MingLiU", "PMingLiU"}
                                                    : std::vector<const char*>{"SimSun", "NSimSun", "SimSun"})
                    host->Call(rq::AddFont(font));
            }
            host->Call(rq::SetDefaultFont(traditional ? "PMingLiU" : "NSimSun"));
        }
    };
}

TEST(MovieFace, StartScreenFollowsTheInstalledState) {
    FaceHost host;
    host.StartUp(0, false);
    EXPECT_EQ("Varsel 安裝程式", host.Text(IDC_FACE_TITLE));  // the package's, which the movie file leaves alone
    EXPECT_TRUE(host.Visible(IDC_FACE_INSTALL));
    for (int id : {IDC_FACE_PLAY, IDC_FACE_REMOVE, IDC_FACE_REMOVE_SAVES, IDC_FACE_DIR_EDIT, IDC_FACE_CANCEL})
        EXPECT_FALSE(host.Visible(id)) << id;
    host.Screenshot("start-not-installed");

    host.Call(rq::SetInstalled(true));
    EXPECT_FALSE(host.Visible(IDC_FACE_INSTALL));
    host.Screenshot("start-installed");

    const struct {
        int button;
        bool saves_checked;
        Command raised;
    } cases[] = {
        {IDC_FACE_PLAY, false, {"startgame", ""}},     {IDC_FACE_REMOVE, true, {"removegame", "1"}},
        {IDC_FACE_REMOVE, false, {"removegame", "0"}}, {IDC_FACE_WEBSITE, false, {"website", ""}},
        {IDC_FACE_ABOUT, false, {"about", ""}},        {IDC_FACE_EXIT, false, {"exit", ""}},
    };
    for (const auto& c : cases) {
        SendMessageW(host.Item(IDC_FACE_REMOVE_SAVES), BM_SETCHECK, c.saves_checked ? BST_CHECKED : BST_UNCHECKED, 0);
        host.site.commands.clear();
        host.Click(c.button);
        EXPECT_EQ(std::vector<Command>{c.raised}, host.site.commands) << c.button;
    }

    host.Call(rq::SetInstalled(false));
    EXPECT_TRUE(host.Visible(IDC_FACE_INSTALL));
    EXPECT_FALSE(host.Visible(IDC_FACE_REMOVE));

    // A function the face does not know (a host newer than the movie, say) changes nothing and raises nothing.
    host.site.commands.clear();
    host.Call("<invoke name=\"setSomethingNew\" returntype=\"xml\"><arguments><string>x</string></arguments></invoke>");
    EXPECT_TRUE(host.Visible(IDC_FACE_INSTALL));
    EXPECT_TRUE(host.site.commands.empty());
}

TEST(MovieFace, InstallFormAsksForItsDataAndHoldsTheVariables) {
    FaceHost host;
    AnswerLikeTheHost(&host);
    host.StartUp(0, false);
    host.Click(IDC_FACE_INSTALL);
    EXPECT_EQ((std::vector<Command>{{"setdefaultdir", ""}, {"enumfonts", "0"}}), host.site.commands);
    EXPECT_EQ((std::vector<std::string>{"SimSun", "NSimSun"}), host.ListItems(IDC_FACE_FONT_LIST));
    EXPECT_EQ("C:\\Program Files\\Ondrel\\Varsel_DVD", host.Var(zephra::kVarInstallDir));
    EXPECT_EQ("NSimSun", host.Var(zephra::kVarFont));
    EXPECT_EQ("zh-cn", host.Var(zephra::kVarLanguage));
    EXPECT_EQ("true", host.Var(zephra::kVarStdCheck));
    EXPECT_EQ("true", host.Var(zephra::kVarVoiceCheck));
    EXPECT_EQ("", host.Var(L"_root.my_win.content.m_txtInstallDir"));
    EXPECT_EQ("", host.Var(L"_root.my_win.content.m_chkstd.selected"));
    host.Screenshot("install-form");

    // Another language asks for its own fonts.
    host.site.commands.clear();
    host.Choose(IDC_FACE_LANG_LIST, 1);
    EXPECT_EQ((std::vector<Command>{{"enumfonts", "1"}}), host.site.commands);
    EXPECT_EQ((std::vector<std::string>{"PMingLiU", "MingLiU"}), host.ListItems(IDC_FACE_FONT_LIST));
    EXPECT_EQ("zh-tw", host.Var(zephra::kVarLanguage));
    EXPECT_EQ("PMingLiU", host.Var(zephra::kVarFont));

    // A default font that the system did not list is added, so that it can be chosen.
    host.Call(rq::SetDefaultFont("新細明體"));
    EXPECT_EQ("新細明體", host.Var(zephra::kVarFont));
    EXPECT_EQ(3u, host.ListItems(IDC_FACE_FONT_LIST).size());

    // The standard box changes nothing in the installation, so the form never offers it; the voice box only for a
    // package that names its voice files, whose variable then follows the player's click.
    EXPECT_FALSE(host.Visible(IDC_FACE_STD_CHECK));
    EXPECT_FALSE(host.Visible(IDC_FACE_VOICE_CHECK));
    host.Call(rq::SetVoiceFolder("\\voice"));
    EXPECT_FALSE(host.Visible(IDC_FACE_STD_CHECK));
    EXPECT_TRUE(host.Visible(IDC_FACE_VOICE_CHECK));
    host.Click(IDC_FACE_VOICE_CHECK);
    EXPECT_EQ("false", host.Var(zephra::kVarVoiceCheck));
    host.Click(IDC_FACE_VOICE_CHECK);
    EXPECT_EQ("true", host.Var(zephra::kVarVoiceCheck));

    host.Call(rq::SetDirectory("D:\\A&B <games>\\游戏"));  // '&', '<', '>' arrive as character references
    EXPECT_EQ("D:\\A&B <games>\\游戏", host.Var(zephra::kVarInstallDir));
    host.Call("<invoke name=\"setDirectory\"><arguments><string>E:\\lost</arguments></invoke>");
    host.Call("setDirectory E:\\lost");
    EXPECT_EQ("D:\\A&B <games>\\游戏", host.Var(zephra::kVarInstallDir));

    const struct {
        int button;
        Command raised;
    } buttons[] = {
        {IDC_FACE_BROWSE, {"browsefolder", ""}},
        {IDC_FACE_DEFAULT_DIR, {"setdefaultdir", ""}},
        {IDC_FACE_DEFAULT_FONT, {"resetdefaultfont", "1"}},
        {IDC_FACE_START_INSTALL, {"startinstall", ""}},
    };
    for (const auto& b : buttons) {
        host.site.commands.clear();
        host.Click(b.button);
        EXPECT_EQ(std::vector<Command>{b.raised}, host.site.commands) << b.button;
    }
    // One installation at a time: the button waits for the form to open again or for a failure.
    EXPECT_FALSE(host.Enabled(IDC_FACE_START_INSTALL));
    host.Call(rq::kInstallFailMkdir);
    EXPECT_TRUE(host.Enabled(IDC_FACE_START_INSTALL));
    // The folder that could not be made is named on its own line.
    const std::string message = host.Text(IDC_FACE_MESSAGE);
    const size_t line = message.rfind('\n');
    ASSERT_NE(std::string::npos, line) << message;
    ASSERT_FALSE(host.Text(IDC_FACE_DIR_EDIT).empty());
    EXPECT_EQ(host.Text(IDC_FACE_DIR_EDIT), message.substr(line + 1));

    host.Click(IDC_FACE_RESULT_BACK);
    host.Click(IDC_FACE_INSTALL);
    EXPECT_TRUE(host.Enabled(IDC_FACE_START_INSTALL));
    host.Click(IDC_FACE_FORM_BACK);
    EXPECT_TRUE(host.Visible(IDC_FACE_INSTALL));
}

TEST(MovieFace, ProgressAndResultScreens) {
    FaceHost host;
    host.StartUp(0, false);
    host.Call(rq::kShowInstallDialog);
    for (int id : {IDC_FACE_FILE_NAME, IDC_FACE_SINGLE_BAR, IDC_FACE_TOTAL_BAR, IDC_FACE_CANCEL})
        EXPECT_TRUE(host.Visible(id)) << id;
    EXPECT_FALSE(host.Visible(IDC_FACE_INSTALL));

    // Progress values show at the display's pace: within a frame or so, without any further request.
    auto shows = [&host](int bar, int position, const std::string& label) {
        facetest::Pump(2000, [&] {
            return SendMessageW(host.Item(bar), PBM_GETPOS, 0, 0) == position && host.Text(bar + 1) == label;
        });
    };
    host.Call(rq::SetInstallFile("data\\地图\\map01.dat"));
    facetest::Pump(2000, [&host] { return host.Text(IDC_FACE_FILE_NAME) == "data\\地图\\map01.dat"; });
    EXPECT_EQ("data\\地图\\map01.dat", host.Text(IDC_FACE_FILE_NAME));
    const struct {
        std::string request;
        int bar;
        int position;
        const char* label;
    } values[] = {
        {rq::SetInstallSinglePb(0), IDC_FACE_SINGLE_BAR, 0, "0%"},
        {rq::SetInstallSinglePb(40), IDC_FACE_SINGLE_BAR, 40, "40%"},
        {rq::SetInstallTotalPb(100), IDC_FACE_TOTAL_BAR, 100, "100%"},
        {rq::SetInstallTotalPb(250), IDC_FACE_TOTAL_BAR, 100, "100%"},
        {rq::SetInstallTotalPb(-5), IDC_FACE_TOTAL_BAR, 0, "0%"},
        {rq::SetInstallTotalPb(63), IDC_FACE_TOTAL_BAR, 63, "63%"},
    };
    for (const auto& v : values) {
        host.Call(v.request);
        shows(v.bar, v.position, v.label);
        EXPECT_EQ(v.position, SendMessageW(host.Item(v.bar), PBM_GETPOS, 0, 0)) << v.request;
        EXPECT_EQ(v.label, host.Text(v.bar + 1)) << v.request;  // the percentage beside the bar
    }
    // A burst of requests within one frame: the last values are what shows.
    for (int percent = 1; percent <= 77; ++percent) {
        host.Call(rq::SetInstallSinglePb(percent));
        host.Call(rq::SetInstallTotalPb(percent / 2));
    }
    host.Call(rq::SetInstallFile("data\\last.dat"));
    shows(IDC_FACE_SINGLE_BAR, 77, "77%");
    shows(IDC_FACE_TOTAL_BAR, 38, "38%");
    EXPECT_EQ(77, SendMessageW(host.Item(IDC_FACE_SINGLE_BAR), PBM_GETPOS, 0, 0));
    EXPECT_EQ("38%", host.Text(IDC_FACE_TOTAL_PERCENT));
    EXPECT_EQ("data\\last.dat", host.Text(IDC_FACE_FILE_NAME));
    host.Screenshot("progress");

    host.Click(IDC_FACE_CANCEL);
    EXPECT_EQ((std::vector<Command>{{"terminstall", ""}}), host.site.commands);
    EXPECT_FALSE(host.Enabled(IDC_FACE_CANCEL));
    EXPECT_EQ("正在取消安装，请稍候……", host.Text(IDC_FACE_MESSAGE));

    const struct {
        const char* request;
        const char* heading;
        const char* shot;
    } results[] = {
        {rq::kInstallComplete, "安装完成", "result-install-complete"},
        {rq::kInstallFailMkdir, "无法创建安装文件夹", "result-install-fail-mkdir"},
        {rq::kInstallFailBad, "安装失败", "result-install-fail-bad"},
        {rq::kInstallFailCancel, "安装已取消", "result-install-fail-cancel"},
        {rq::kRemoveComplete, "卸载完成", "result-remove-complete"},
    };
    for (const auto& r : results) {
        host.Call(r.request);
        EXPECT_EQ(r.heading, host.Text(IDC_FACE_HEADING)) << r.request;
        EXPECT_FALSE(host.Visible(IDC_FACE_CANCEL)) << r.request;
        host.Screenshot(r.shot);
        host.Click(IDC_FACE_RESULT_BACK);
        EXPECT_EQ("欢迎", host.Text(IDC_FACE_HEADING)) << r.request;
    }

    // A new installation starts with fresh bars and a working Cancel.
    host.Call(rq::kShowInstallDialog);
    EXPECT_EQ(0, SendMessageW(host.Item(IDC_FACE_TOTAL_BAR), PBM_GETPOS, 0, 0));
    EXPECT_TRUE(host.Enabled(IDC_FACE_CANCEL));
    EXPECT_EQ("", host.Text(IDC_FACE_FILE_NAME));

    // installComplete, then setInstalled: the way back leads to a start screen that offers the game.
    host.Call(rq::kInstallComplete);
    host.Call(rq::SetInstalled(true));
    EXPECT_FALSE(host.Visible(IDC_FACE_PLAY));
    host.Click(IDC_FACE_RESULT_BACK);
    EXPECT_TRUE(host.Visible(IDC_FACE_PLAY));
}

// What the progress screen shows: the file's name, then each bar's position and the percentage beside it.
std::string ShownProgress(const FaceHost& host) {
    std::string shown = host.Text(IDC_FACE_FILE_NAME);
    for (int bar : {IDC_FACE_SINGLE_BAR, IDC_FACE_TOTAL_BAR})
        shown += " " + std::to_string(SendMessageW(host.Item(bar), PBM_GETPOS, 0, 0)) + " " + host.Text(bar + 1);
    return shown;
}

// Counts, by subclassing the windows, every update that reaches a progress control (a text set, a bar moved) and the
// panel's timer ticks, the face's frames: what the face does, whatever the time it takes.
class UpdateCounter {
  public:
    explicit UpdateCounter(const FaceHost& host) : host_(host) {
        for (int id : kWatched)
            SetWindowSubclass(host.Item(id), Count, id, reinterpret_cast<DWORD_PTR>(this));
        SetWindowSubclass(host.Panel(), Count, IDC_FACE_PANEL, reinterpret_cast<DWORD_PTR>(this));
    }
    ~UpdateCounter() {
        for (int id : kWatched)
            RemoveWindowSubclass(host_.Item(id), Count, id);
        RemoveWindowSubclass(host_.Panel(), Count, IDC_FACE_PANEL);
    }
    UpdateCounter(const UpdateCounter&) = delete;
    UpdateCounter& operator=(const UpdateCounter&) = delete;

    // The updates of each watched control, in the order of kWatched.
    std::vector<int> Updates() const {
        std::vector<int> counts;
        for (int id : kWatched)
            counts.push_back(updates_.count(id) ? updates_.at(id) : 0);
        return counts;
    }
    int frames = 0;

  private:
    static constexpr int kWatched[] = {IDC_FACE_FILE_NAME, IDC_FACE_SINGLE_BAR, IDC_FACE_SINGLE_PERCENT,
                                       IDC_FACE_TOTAL_BAR, IDC_FACE_TOTAL_PERCENT};

    static LRESULT CALLBACK
    Count(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
        auto* counter = reinterpret_cast<UpdateCounter*>(data);
        if (id == IDC_FACE_PANEL && message == WM_TIMER)
            ++counter->frames;
        else if (id != IDC_FACE_PANEL && (message == WM_SETTEXT || message == PBM_SETPOS))
            ++counter->updates_[static_cast<int>(id)];
        return DefSubclassProc(window, message, wparam, lparam);
    }

    const FaceHost& host_;
    std::map<int, int> updates_;
};

// Sends one frame's worth of a run's requests, as a fast worker does between two frames: `files` files, each with its
// name and percentages; the last file's single bar ends at `single`, the total bar at `total`. Returns what the
// progress screen is to show once it has caught up.
std::string Burst(FaceHost* host, const std::string& first_name, int files, int single, int total) {
    for (int file = 1; file <= files; ++file) {
        host->Call(rq::SetInstallFile(first_name + std::to_string(file) + ".dat"));
        for (int percent : {0, file * single / files})
            host->Call(rq::SetInstallSinglePb(percent));
        host->Call(rq::SetInstallTotalPb(file * total / files));
    }
    const std::string percent_single = std::to_string(single), percent_total = std::to_string(total);
    return first_name + std::to_string(files) + ".dat " + percent_single + " " + percent_single + "% " + percent_total +
           " " + percent_total + "%";
}

// The progress requests are synchronous for the worker, which waits for each: none of them repaints. The screen
// takes the latest values at most once a frame, each control once, and not at all while nothing changes.
TEST(MovieFace, ProgressIsShownOncePerFrameNeverInsideARequest) {
    FaceHost host;
    host.StartUp(0, false);
    host.Call(rq::kShowInstallDialog);
    UpdateCounter counter(host);
    const std::string shown_before = ShownProgress(host);
    const struct { int single, total; } frames[] = {{100, 33}, {57, 61}, {3, 100}};
    for (int frame = 1; frame <= 3; ++frame) {
        const std::string expected = Burst(&host, "data\\功能\\許可" + std::to_string(frame) + "_", 120,
                                           frames[frame - 1].single, frames[frame - 1].total);
        EXPECT_EQ(std::vector<int>(5, frame - 1), counter.Updates()) << "frame " << frame;
        if (frame == 1) {
            EXPECT_EQ(shown_before, ShownProgress(host));
        }
        ASSERT_TRUE(facetest::Pump(2000, [&] { return counter.frames == frame; })) << "frame " << frame;
        EXPECT_EQ(std::vector<int>(5, frame), counter.Updates()) << "frame " << frame;
        EXPECT_EQ(expected, ShownProgress(host)) << "frame " << frame;
    }
    // Nothing new: no frame is painted, no control touched.
    facetest::Pump(80);
    EXPECT_EQ(3, counter.frames);
    EXPECT_EQ(std::vector<int>(5, 3), counter.Updates());
}

// Told of each dialog box this thread makes, as it is made: before the box's loop has taken any message.
std::function<void(HWND box)> g_on_box;

LRESULT CALLBACK NoteBox(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = L"";
    if (code == HCBT_CREATEWND && g_on_box && GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0)
        g_on_box(window);
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// When the player is to look (a question during the run, its result), the screen has caught up with the last
// request, though no frame has come since: the player, a screenshot or a test reading the controls sees the final
// values.
TEST(MovieFace, ProgressHasCaughtUpWhenThePlayerLooks) {
    FaceHost host;
    host.StartUp(0, false);
    HHOOK hook = SetWindowsHookExW(WH_CBT, NoteBox, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    const struct {
        const char* moment;
        const char* request;  // null: Esc, which asks whether to cancel
    } moments[] = {
        {"installComplete", rq::kInstallComplete},
        {"installFailBad", rq::kInstallFailBad},
        {"installFailCancel", rq::kInstallFailCancel},
        {"the cancel question", nullptr},
    };
    int round = 0;
    for (const auto& m : moments) {
        host.Call(rq::kShowInstallDialog);
        ++round;
        const std::string expected = Burst(&host, "data\\四\\會" + std::to_string(round) + "_", 40, 20 + round, round);
        std::string shown = "no question was asked";
        if (m.request) {
            host.Call(m.request);
            shown = ShownProgress(host);
        } else {
            g_on_box = [&](HWND box) {
                shown = ShownProgress(host);
                PostMessageW(box, WM_COMMAND, IDNO, 0);
            };
            SendMessageW(host.Item(IDC_FACE_CANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
            g_on_box = nullptr;
            EXPECT_TRUE(host.site.commands.empty());  // answered No: the run goes on
        }
        EXPECT_EQ(expected, shown) << m.moment;
    }
    UnhookWindowsHookEx(hook);
}

// After a complete installation the result screen offers to start the game, checked each time: Finish starts it
// with the command that Play raises, or, cleared, closes the installer; a failure or a removal offers neither.
TEST(MovieFace, TheCompleteScreenOffersToStartTheGame) {
    FaceHost host;
    host.StartUp(0, false);
    const struct {
        bool clear_box;
        Command raised;
    } cases[] = {{false, {"startgame", ""}}, {true, {"exit", ""}}, {false, {"startgame", ""}}};
    for (const auto& c : cases) {
        host.Call(rq::kShowInstallDialog);
        host.Call(rq::kInstallComplete);
        host.Call(rq::SetInstalled(true));
        EXPECT_TRUE(host.Visible(IDC_FACE_RESULT_PLAY));
        EXPECT_EQ(BST_CHECKED, SendMessageW(host.Item(IDC_FACE_RESULT_PLAY), BM_GETCHECK, 0, 0));
        if (c.clear_box)
            host.Click(IDC_FACE_RESULT_PLAY);
        host.site.commands.clear();
        host.Click(IDC_FACE_FINISH);
        EXPECT_EQ(std::vector<Command>{c.raised}, host.site.commands) << c.clear_box;
    }
    for (const char* request :
         {rq::kInstallFailMkdir, rq::kInstallFailBad, rq::kInstallFailCancel, rq::kRemoveComplete}) {
        host.Call(request);
        EXPECT_TRUE(host.Visible(IDC_FACE_RESULT_BACK)) << request;
        EXPECT_FALSE(host.Visible(IDC_FACE_RESULT_PLAY)) << request;
        EXPECT_FALSE(host.Visible(IDC_FACE_FINISH)) << request;
    }
}

TEST(MovieFace, TextsFollowSetLanguage) {
    FaceHost host;
    AnswerLikeTheHost(&host);
    host.StartUp(1, false);
    EXPECT_EQ("Varsel 安裝程式", host.Text(IDC_FACE_TITLE));
    EXPECT_EQ("安裝遊戲(&I)", host.Text(IDC_FACE_INSTALL));
    host.Click(IDC_FACE_INSTALL);
    EXPECT_EQ("enumfonts", host.site.commands.back().name);
    EXPECT_EQ("1", host.site.commands.back().argument);  // the language choice follows the language
    EXPECT_EQ("zh-tw", host.Var(zephra::kVarLanguage));
    EXPECT_EQ((std::vector<std::string>{"簡體中文", "繁體中文"}), host.ListItems(IDC_FACE_LANG_LIST));
    host.Screenshot("install-form-traditional");

    host.Call(rq::SetLanguage(936));
    EXPECT_EQ("安装设置", host.Text(IDC_FACE_HEADING));
    EXPECT_EQ("开始安装(&I)", host.Text(IDC_FACE_START_INSTALL));
    host.Call("<invoke name=\"setLanguage\"><arguments><number>7</number></arguments></invoke>");
    EXPECT_EQ("开始安装(&I)", host.Text(IDC_FACE_START_INSTALL));
}

// The mnemonic of a control's text: the character after a single '&', upper-cased; 0 when it has none.
wchar_t Mnemonic(HWND control) {
    wchar_t text[256] = L"";
    GetWindowTextW(control, text, 256);
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'&' && p[1] == L'&')
            ++p;
        else if (*p == L'&' && p[1])
            return static_cast<wchar_t>(towupper(p[1]));
    }
    return 0;
}

// A control's text without its mnemonic: "預設(&E)" is "預設".
std::wstring WithoutMnemonic(HWND control) {
    wchar_t text[256] = L"";
    GetWindowTextW(control, text, 256);
    std::wstring name = text;
    const size_t open = name.find(L"(&");
    if (open != std::wstring::npos && name.find(L')', open) != std::wstring::npos)
        name.erase(open, name.find(L')', open) - open + 1);
    return name;
}

// On every screen, in both languages, from the shipped movie file and from the built-in texts: each button and
// check box has a mnemonic, and no two controls that the screen shows share one (the dialog would press the first
// it finds). Labels that take mnemonics count too. No two buttons of a screen are named alike either: the player
// could not tell what each does.
TEST(MovieFace, EveryButtonHasANameAndAMnemonicOfItsOwnOnItsScreen) {
    auto check = [](const FaceHost& host, const std::string& where) {
        std::vector<std::pair<wchar_t, int>> seen;
        std::vector<std::pair<std::wstring, int>> names;
        for (HWND child = GetWindow(host.Panel(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            wchar_t kind[16] = L"";
            GetClassNameW(child, kind, 16);
            const bool button = lstrcmpiW(kind, L"Button") == 0;
            const bool label = lstrcmpiW(kind, L"Static") == 0 && !(GetWindowLongW(child, GWL_STYLE) & SS_NOPREFIX);
            const wchar_t letter = Mnemonic(child);
            const int id = GetDlgCtrlID(child);
            if (button) {
                EXPECT_NE(0, letter) << where << ": control " << id << " \"" << host.Text(id) << "\"";
                for (const auto& other : names)
                    EXPECT_NE(other.first, WithoutMnemonic(child))
                        << where << ": controls " << other.second << " and " << id << " \"" << host.Text(id) << "\"";
                names.push_back({WithoutMnemonic(child), id});
            }
            if (!letter || !(button || label))
                continue;
            for (const auto& other : seen)
                EXPECT_NE(other.first, letter) << where << ": controls " << other.second << " and " << id;
            seen.push_back({letter, id});
        }
        EXPECT_GE(seen.size(), 1u) << where;
    };
    for (const wchar_t* movie : {L"bin\\zephra.movie", L"bin\\no-such.movie"}) {
        for (int language : {0, 1}) {
            const std::string name = facetest::Utf8(movie) + (language ? " traditional " : " simplified ");
            {
                FaceHost host(movie);
                AnswerLikeTheHost(&host);
                host.StartUp(language, false);
                check(host, name + "start");
                host.Click(IDC_FACE_INSTALL);
                check(host, name + "form");
                host.Call(rq::kShowInstallDialog);
                check(host, name + "progress");
                host.Call(rq::kInstallComplete);
                check(host, name + "result");
                host.Call(rq::SetInstalled(true));
                host.Click(IDC_FACE_RESULT_BACK);
                check(host, name + "start, installed");
            }
            SetEnvironmentVariableW(L"ZEPHRA_FACE_SCREEN", L"remove");
            {
                FaceHost host(movie);
                host.StartUp(language, true);
                EXPECT_TRUE(host.Visible(IDC_FACE_REMOVE));
                check(host, name + "removal");
            }
            SetEnvironmentVariableW(L"ZEPHRA_FACE_SCREEN", nullptr);
        }
    }
}

// What the face writes to the debugger output (OutputDebugStringA raises an exception that a vectored handler
// sees before the system's own handling goes on).
std::vector<std::string> g_debug_lines;

LONG CALLBACK NoteDebugOutput(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2)
        g_debug_lines.push_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(MovieFace, MovieFileFallsBackToBuiltInTexts) {
    void* handler = AddVectoredExceptionHandler(1, NoteDebugOutput);
    g_debug_lines.clear();
    {
        FaceHost host(L"bin\\no-such.movie", L"");
        host.StartUp(0, false);
        EXPECT_EQ("游戏安装程序", host.Text(IDC_FACE_TITLE));
        EXPECT_EQ("安装游戏(&I)", host.Text(IDC_FACE_INSTALL));
    }
    EXPECT_EQ(
        (std::vector<std::string>{"zephra movie: cannot read \"bin\\no-such.movie\" (error 2): built-in texts used\n"}),
        g_debug_lines);

    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"zmf", 0, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "[zh-cn]\ntitle = 测试游戏\n";
    DWORD written;
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
    g_debug_lines.clear();
    {
        FaceHost host(path, L"");
        host.StartUp(0, false);
        EXPECT_EQ("测试游戏", host.Text(IDC_FACE_TITLE));
        EXPECT_EQ("安装游戏(&I)", host.Text(IDC_FACE_INSTALL));
        host.Call(rq::SetLanguage(950));
        EXPECT_EQ("遊戲安裝程式", host.Text(IDC_FACE_TITLE));
    }
    ASSERT_EQ(2u, g_debug_lines.size());
    EXPECT_NE(std::string::npos, g_debug_lines[0].find("\" [zh-cn] lacks start.heading, "));
    EXPECT_NE(std::string::npos, g_debug_lines[1].find("\" [zh-tw] lacks start.heading, "));
    DeleteFileW(path);
    RemoveVectoredExceptionHandler(handler);
}

// The host may not return from a command for a long time: its modal window's loop then delivers requests
// and further clicks to the face.
TEST(MovieFace, CommandsMayRunModalLoops) {
    FaceHost host;
    host.StartUp(0, true);
    host.site.respond = [&host](Command c) {
        if (c.name == "about") {
            // Like a modal box: a message loop of its own, in which the user presses Exit and a request arrives.
            PostMessageW(host.Item(IDC_FACE_EXIT), BM_CLICK, 0, 0);
            host.Post(rq::SetInstalled(false));
            facetest::Pump(300);
        }
    };
    host.Click(IDC_FACE_ABOUT);
    EXPECT_EQ((std::vector<Command>{{"about", ""}, {"exit", ""}}), host.site.commands);
    EXPECT_TRUE(host.Visible(IDC_FACE_INSTALL));  // setInstalled 0 arrived inside the loop

    AnswerLikeTheHost(&host);
    host.Click(IDC_FACE_INSTALL);
    host.site.respond = [&host](Command c) {
        if (c.name == "browsefolder") {
            // The folder dialog has no owner: the user may go back and remove the game meanwhile.
            host.Click(IDC_FACE_FORM_BACK);
            host.Call(rq::SetInstalled(true));
            host.Click(IDC_FACE_REMOVE);
            host.Call(rq::kRemoveComplete);
            host.Call(rq::SetDirectory("F:\\chosen"));
        }
    };
    host.site.commands.clear();
    host.Click(IDC_FACE_BROWSE);
    EXPECT_EQ((std::vector<Command>{{"browsefolder", ""}, {"removegame", "0"}}), host.site.commands);
    EXPECT_EQ("卸载完成", host.Text(IDC_FACE_HEADING));
    EXPECT_EQ("F:\\chosen", host.Var(zephra::kVarInstallDir));
}

// Exit and startgame end the host: the player may be destroyed before its command returns.
TEST(MovieFace, PlayerDestroyedInsideItsOwnCommand) {
    FaceHost host;
    host.StartUp(0, false);
    host.site.respond = [&host](Command c) {
        if (c.name == "setdefaultdir") {
            host.face.reset();
            DestroyWindow(host.control);
        }
    };
    host.Click(IDC_FACE_INSTALL);
    // The face raised nothing after it was gone (enumfonts would follow setdefaultdir).
    EXPECT_EQ((std::vector<Command>{{"setdefaultdir", ""}}), host.site.commands);
}

}  // namespace
