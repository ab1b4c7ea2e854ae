/*
 * Tests that a face plays a replay script and writes what it did to a trace file. TracePath names
 * the trace once, through ZEPHRA_MOVIE_TRACE, and UseScript names the script, through
 * ZEPHRA_MOVIE_SCRIPT, before a FaceHost is built. Each test first takes the trace's current size
 * as a mark, then reads only the lines written after it. The first test checks the order of sets,
 * commands and waits, and that nothing plays too early; the second checks that a script that
 * cannot be played gives one error line and runs no command.
 */
#include <gtest/gtest.h>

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

// GetTempFileNameW with 0 as its unique number creates an empty file under a new name; neither
// call's result is checked.
std::wstring TempPath(const wchar_t* prefix) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, prefix, 0, path);
    return path;
}

// The crossing trace of this process; the file is chosen once, before anything is traced.
const std::wstring& TracePath() {
    // The lambda runs on the first call only, so the variable is set once and must be set before
    // any face is built; the first test calls this before its FaceHost.
    static const std::wstring path = [] {
        std::wstring p = TempPath(L"ztr");
        SetEnvironmentVariableW(L"ZEPHRA_MOVIE_TRACE", p.c_str());
        return p;
    }();
    return path;
}

std::string ReadWhole(const std::wstring& path) {
    std::string bytes;
    // FILE_SHARE_WRITE lets this read a trace that the face still holds open for writing; a
    // missing file gives an empty string.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The trace lines written since `from` bytes, without the lines that only say a wait has begun (whether a wait
// begins depends on how the requests and the timer's ticks fall).
std::vector<std::string> TraceSince(size_t from) {
    // `from` must not exceed the file's current size, or substr throws std::out_of_range.
    std::string text = ReadWhole(TracePath()).substr(from);
    std::vector<std::string> lines;
    size_t start = 0, end;
    // Only lines ended by '\n' are kept; a last line still being written is left out until its
    // newline arrives.
    while ((end = text.find('\n', start)) != std::string::npos) {
        std::string line = text.substr(start, end - start);
        // "replay wait " is 12 characters, so "replay waited showInstallDialog" differs at index
        // 11 (the 'e') and is kept.
        if (line.compare(0, 12, "replay wait ") != 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Matches a prefix of any line since the mark, so "replay" matches every replay line.
bool TraceHas(size_t from, const std::string& prefix) {
    for (const std::string& line : TraceSince(from)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Writes a UTF-8 script and names it in ZEPHRA_MOVIE_SCRIPT for the faces created afterwards.
std::wstring UseScript(const std::string& script) {
    std::wstring path = TempPath(L"zrs");
    // Writes the bytes as given, with no byte-order mark.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(file, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    CloseHandle(file);
    SetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", path.c_str());
    return path;
}

TEST(MovieReplay, PlaysTheScriptWhileTheHostWindowIsEnabled) {
    // Lines already written by earlier tests lie before this mark and are ignored.
    size_t mark = ReadWhole(TracePath()).size();
    std::wstring script = UseScript(
        "# an installation, cancelled\n"
        "set _root.my_win.content.m_txtInstallDir.text = D:\\游戏\\Varsel\n"
        "set _root.my_win.content.m_cboFont.selectedItem.label = 微软雅黑\n"
        "set _root.my_win.content.m_cboLang.selectedItem.data = zh-tw\n"
        "set _root.my_win.content.m_chkVoice.selected = false\n"
        "\n"
        "command about\n"
        "command startinstall\n"
        "wait showInstallDialog 10\n"
        "command terminstall\n"
        "wait installFailCancel 10\n"
        "wait setInstalled 0.3\n"
        "command exit\n");
    FaceHost host;
    std::map<std::wstring, std::string> seen_by_worker;
    size_t commands_before_about_returned = 0;
    host.site.respond = [&](Command c) {
        if (c.name == "about") {
            // A loop of the host's own while the command runs: the replay's timer ticks in it, but no line
            // starts before this one has ended.
            facetest::Pump(400);
            // Seeing 1 here means startinstall did not start during the 400 ms loop inside about.
            commands_before_about_returned = host.site.commands.size();
        } else if (c.name == "startinstall") {
            // Taken while startinstall runs, this shows the script's sets are already in place;
            // the standard check, which no line sets, must read "true".
            for (const wchar_t* variable : {zephra::kVarInstallDir, zephra::kVarFont, zephra::kVarLanguage,
                                            zephra::kVarStdCheck, zephra::kVarVoiceCheck})
                seen_by_worker[variable] = host.Var(variable);
            host.Post(rq::kShowInstallDialog);
        } else if (c.name == "terminstall") {
            host.Post(rq::kInstallFailCancel);
        }
    };

    // Nothing runs before start-up has sent its first requests, nor while a modal box of the host is open.
    facetest::Pump(300);
    EXPECT_FALSE(TraceHas(mark, "replay"));
    // A disabled top window stands in for the host's modal box.
    EnableWindow(host.top, FALSE);
    host.StartUp(0, false);
    facetest::Pump(300);
    EXPECT_TRUE(host.site.commands.empty());
    EXPECT_FALSE(TraceHas(mark, "replay set"));
    EnableWindow(host.top, TRUE);

    // The last wait times out because no setInstalled request is ever posted, so its timeout line
    // marks the script's end.
    ASSERT_TRUE(facetest::Pump(15000, [&] { return TraceHas(mark, "replay timeout"); }));
    facetest::Pump(200);
    EXPECT_EQ((std::vector<Command>{{"about", ""}, {"startinstall", ""}, {"terminstall", ""}}), host.site.commands);
    EXPECT_EQ(1u, commands_before_about_returned);
    EXPECT_EQ("D:\\游戏\\Varsel", seen_by_worker[zephra::kVarInstallDir]);
    EXPECT_EQ("微软雅黑", seen_by_worker[zephra::kVarFont]);
    EXPECT_EQ("zh-tw", seen_by_worker[zephra::kVarLanguage]);
    EXPECT_EQ("true", seen_by_worker[zephra::kVarStdCheck]);
    EXPECT_EQ("false", seen_by_worker[zephra::kVarVoiceCheck]);
    EXPECT_EQ("安装已取消", host.Text(IDC_FACE_HEADING));
    // Each command line ends in a tab, and the commands were all recorded with empty second
    // fields.
    const std::vector<std::string> expected = {
        "replay start " + facetest::Utf8(script),
        "replay set _root.my_win.content.m_txtInstallDir.text = D:\\游戏\\Varsel",
        "replay set _root.my_win.content.m_cboFont.selectedItem.label = 微软雅黑",
        "replay set _root.my_win.content.m_cboLang.selectedItem.data = zh-tw",
        "replay set _root.my_win.content.m_chkVoice.selected = false",
        "replay command about\t",
        "replay command startinstall\t",
        "replay waited showInstallDialog",
        "replay command terminstall\t",
        "replay waited installFailCancel",
        "replay timeout setInstalled",
    };
    EXPECT_EQ(expected, TraceSince(mark));
    DeleteFileW(script.c_str());
}

TEST(MovieReplay, AScriptThatCannotBePlayedIsReportedAndNothingRuns) {
    const struct {
        const char* script;  // null: no such file
        std::string error;
    } cases[] = {
        {"command about\nclick install\n", ": line 2: expected set, command or wait"},
        {nullptr, ": cannot read the script (error 2)"},
    };
    for (const auto& c : cases) {
        size_t mark = ReadWhole(TracePath()).size();
        // For the missing case a file is created and deleted at once, so the path names no file
        // and the error is 2.
        std::wstring script = UseScript(c.script ? c.script : "");
        if (!c.script)
            DeleteFileW(script.c_str());
        FaceHost host;
        host.StartUp(1, true);
        facetest::Pump(300);
        EXPECT_TRUE(host.site.commands.empty());
        // Exactly one line is expected: the error, with nothing played before it.
        EXPECT_EQ(std::vector<std::string>{"replay error " + facetest::Utf8(script) + c.error}, TraceSince(mark));
        DeleteFileW(script.c_str());
    }
    // Clearing the variable keeps faces built by later tests from finding a script.
    SetEnvironmentVariableW(L"ZEPHRA_MOVIE_SCRIPT", nullptr);
}

}  // namespace
