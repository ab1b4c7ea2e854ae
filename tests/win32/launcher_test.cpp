// setup.exe starts the host with exactly "package|movie|number" and hands its exit code back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "tests/support/driver.h"
#include "tests/support/held_folders_hook.h"

namespace {

using zephra::test::FindWindows;
using zephra::test::MessageBoxText;
using zephra::test::WindowMatch;

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string TempFolder() {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string folder = std::string(dir) + "zephra-launcher-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void Touch(const std::string& path) {
    CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

std::string ReadText(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    char buffer[4096];
    DWORD read = 0;
    ReadFile(h, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(h);
    return std::string(buffer, read);
}

struct SetupResult {
    DWORD status;
    std::string box_text, box_caption;  // UTF-8
};

// Runs setup.exe with `args` (ANSI); answers its error box, if one comes, and returns its exit code and the box's
// texts. `standard_error`, where given, names the file that gets its standard error (and output).
SetupResult RunSetup(const std::string& args, const std::string& standard_error = std::string()) {
    std::string line = "\"" + BinFolder() + "setup.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    zephra::FileHandle error_file;
    if (!standard_error.empty()) {
        error_file.Reset(
            CreateFileA(standard_error.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = error_file.Get();
    }
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, error_file ? TRUE : FALSE, 0, nullptr, nullptr, &si, &pi))
        return {~0u, "CreateProcess failed", ""};
    SetupResult result = {0, "", ""};
    WindowMatch box_of_setup;
    box_of_setup.class_name = L"#32770";
    box_of_setup.process_id = pi.dwProcessId;
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        const std::vector<HWND> boxes = FindWindows(box_of_setup);
        if (boxes.empty())
            continue;
        result.box_text = zephra::WideToUtf8(MessageBoxText(boxes[0]));
        result.box_caption = zephra::WideToUtf8(zephra::test::WindowText(boxes[0]));
        SendMessageA(boxes[0], WM_COMMAND, IDOK, 0);
    }
    GetExitCodeProcess(pi.hProcess, &result.status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

class Launcher : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = TempFolder();
        echo_ = folder_ + "echo.txt";
        SetEnvironmentVariableA("ZEPHRA_ECHO_FILE", echo_.c_str());
        Touch(folder_ + "my game.pkg");
        Touch(folder_ + "face.movie");
        host_ = "--host \"" + BinFolder() + "echo_host.exe\"";
    }
    std::string folder_, echo_, host_;
};

TEST_F(Launcher, PassesExactlyTheThreeFieldsAndTheExitCode) {
    auto result =
        RunSetup(host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\" --number 42");
    EXPECT_EQ(7u, result.status);
    EXPECT_EQ("", result.box_text);
    std::string echoed = ReadText(echo_);
    std::string expected_line = folder_ + "my game.pkg|" + folder_ + "face.movie|42\n";
    EXPECT_EQ(expected_line, echoed.substr(0, echoed.find('\n') + 1));
}

TEST_F(Launcher, RefusesMissingFilesAndBadUsageWithABox) {
    struct Case {
        std::string args;
        const char* box_says;
    };
    const Case cases[] = {
        {host_ + " --package \"" + folder_ + "none.pkg\" --movie \"" + folder_ + "face.movie\"", "Cannot find"},
        {host_ + " --package", "lacks its value or has one it does not take: --package"},
        {host_ + " --colour blue", "Unknown switch --colour ("},
        {host_ + " --number x", "lacks its value or has one it does not take: --number x"},
    };
    for (const Case& c : cases) {
        DeleteFileA(echo_.c_str());
        auto result = RunSetup(c.args);
        EXPECT_EQ(2u, result.status) << c.args;
        EXPECT_NE(std::string::npos, result.box_text.find(c.box_says)) << c.args << " -> " << result.box_text;
        EXPECT_EQ(std::string::npos, result.box_text.find('\n')) << "one line, not the usage: " << result.box_text;
        EXPECT_EQ("", ReadText(echo_)) << "the host must not start: " << c.args;
    }
}

// A player reads the boxes in the language the face speaks under the system's code page: Traditional Chinese under
// 950, Simplified under 936, English under any other; a Chinese path (功 is A5 5C and 會 B7 7C in Big5) is named
// whole. Run once under each (LC_ALL).
TEST_F(Launcher, BoxesSpeakTheLanguageOfTheSystemsCodePage) {
    const UINT acp = GetACP();
    const int language = acp == 950 ? 1 : acp == 936 ? 2 : 0;
    const std::string folder = folder_ + (language ? zephra::WideToAnsi(zephra::Utf8ToWide("功許會四")) : "plain");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string missing = folder + "\\none.pkg";
    const std::string movie = " --movie \"" + folder_ + "face.movie\"";
    // A name that holds what the message's second value stands for: it is named as it is, not filled in.
    const std::string not_a_program = folder + "\\host %2.exe";
    Touch(not_a_program);
    struct Case {
        std::string args;
        const char* says[3];  // English, Traditional, Simplified
        std::string names;    // a path the text names, ANSI
    };
    const Case cases[] = {
        {host_ + " --package \"" + missing + "\"" + movie, {"Cannot find", "找不到", "找不到"}, missing},
        {host_ + " --colour blue", {"Unknown switch", "不明的參數", "未知的参数"}, "--colour"},
        {"--host \"" + not_a_program + "\" --package \"" + folder_ + "my game.pkg\"" + movie,
         {"Cannot start", "無法啟動", "无法启动"},
         not_a_program},
    };
    const char* captions[] = {"Setup", "安裝程式", "安装程序"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const SetupResult result = RunSetup(c.args);
        EXPECT_NE(0u, result.status);
        EXPECT_EQ(captions[language], result.box_caption);
        EXPECT_NE(std::string::npos, result.box_text.find(c.says[language])) << result.box_text;
        if (!c.names.empty()) {
            EXPECT_NE(std::string::npos, result.box_text.find(zephra::AnsiToUtf8(c.names))) << result.box_text;
        }
    }
}

// The lines of the host's echo: command line, working folder, quiet folder, quiet log, quiet language, closing of
// programs, then the notes for the log, a line each (an empty line where there are none).
std::vector<std::string> EchoLines(const std::string& path) {
    std::vector<std::string> lines(1);
    for (char c : ReadText(path)) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// The switches administrators type, ours and other installers': a quiet switch anywhere makes the run quiet, /D=
// keeps the folder as typed (two spaces in a row too), Inno's /DIR= stands anywhere. Inno Setup's and NSIS's
// unattended lines install as they do there: the switches that change nothing here are taken, wherever they stand,
// and Inno's names of the two Chinese languages choose the language version.
TEST_F(Launcher, QuietSwitchesAnywhereAndTheFolderAsTyped) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    struct Case {
        std::string args;
        std::string folder;
        std::string language;
    };
    const Case cases[] = {
        {files + " /S /D=C:\\Two  Spaces\\x", "C:\\Two  Spaces\\x", ""},
        {files + " /D=C:\\Games\\X /S", "C:\\Games\\X", ""},
        {files + " /VERYSILENT /DIR=\"C:\\Inno Dir\"", "C:\\Inno Dir", ""},
        {files + " /SILENT /SUPPRESSMSGBOXES", "", ""},
        {files + " /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-", "", ""},
        {files + " /S /NORESTART /NOCANCEL /NOICONS", "", ""},
        {files + " /S /TASKS=desktopicon,quicklaunch /COMPONENTS=main", "", ""},
        {files + " /S /ALLUSERS", "", ""},
        {files + " /currentuser /s", "", ""},
        {files + " /S /D=C:\\Games\\Y /NORESTART", "C:\\Games\\Y", ""},
        {files + " /S /LANG=chinesesimplified", "", "simplified"},
        {files + " /VERYSILENT /LANG=ChineseTraditional", "", "traditional"},
        {files + " /S /LANG=simplified", "", "simplified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DeleteFileA(echo_.c_str());
        const auto result = RunSetup(c.args);
        EXPECT_EQ(7u, result.status);
        EXPECT_EQ("", result.box_text);
        const std::vector<std::string> echoed = EchoLines(echo_);
        ASSERT_GE(echoed.size(), 7u);
        EXPECT_NE(std::string::npos, echoed[0].find("|install-quiet"));
        EXPECT_EQ(c.folder, echoed[2]);
        EXPECT_FALSE(echoed[3].empty());  // a log, the temporary folder's when none is given
        EXPECT_EQ(c.language, echoed[4]);
    }
}

// Each switch of another installer that changes nothing here is taken with a line for the log that says so, behind
// /D= too; /RESTARTEXITCODE= must name an exit code. /CLOSEAPPLICATIONS reaches an unattended installation only, and
// never beside /NOCLOSEAPPLICATIONS.
TEST_F(Launcher, SwitchesThatChangeNothingLeaveALineEach) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    const std::string restart = "nothing here needs a restart";
    const std::string no_close =
        "/NOCLOSEAPPLICATIONS: no program is closed: a file in use stops the run, named in "
        "this log";
    struct Case {
        std::string args;
        DWORD status;
        std::string close;               // ZEPHRA_QUIET_CLOSE
        std::vector<std::string> notes;  // the log's lines, or the refusal's text for exit 2
    };
    const Case cases[] = {
        {" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-",
         7,
         "",
         {"/NORESTART: " + restart, "/SP-: there is no \"continue?\" prompt to skip"}},
        {" /S /NCRC", 7, "", {"/NCRC: ignored: the installer's check of its own file runs all the same"}},
        {" /S /TASKS=desktopicon /components=main",
         7,
         "",
         {"/TASKS=desktopicon: ignored: a game package has no tasks",
          "/components=main: ignored: a game package has no components"}},
        {" /S /RESTARTEXITCODE=3010", 7, "", {"/RESTARTEXITCODE=3010: " + restart + ": this exit code is never given"}},
        {" /S /CLOSEAPPLICATIONS", 7, "1", {}},
        {" /S /D=C:\\Games\\Y /NORESTART /CLOSEAPPLICATIONS", 7, "1", {"/NORESTART: " + restart}},
        {" /S /CLOSEAPPLICATIONS /NOCLOSEAPPLICATIONS",
         7,
         "",
         {no_close, "/CLOSEAPPLICATIONS: not taken beside /NOCLOSEAPPLICATIONS: no program is closed"}},
        {" /CLOSEAPPLICATIONS", 7, "", {"/CLOSEAPPLICATIONS: only an unattended installation closes programs"}},
        {" --remove /S /CLOSEAPPLICATIONS",
         7,
         "",
         {"/CLOSEAPPLICATIONS: only an unattended installation closes programs"}},
        {" /S /RESTARTEXITCODE=reboot", 2, "", {"/RESTARTEXITCODE=reboot"}},
        {" /S /RESTARTEXITCODE=", 2, "", {"/RESTARTEXITCODE="}},
        {" /S /RESTARTEXITCODE=4294967296", 2, "", {"/RESTARTEXITCODE=4294967296"}},
        {" /S /NORESTART=1", 2, "", {"Unknown switch /NORESTART=1"}},
    };
    const std::string standard_error = folder_ + "stderr.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DeleteFileA(echo_.c_str());
        const auto result = RunSetup(files + c.args, standard_error);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ("", result.box_text);
        if (c.status == 2) {
            ASSERT_EQ(1u, c.notes.size());
            EXPECT_NE(std::string::npos, ReadText(standard_error).find(c.notes[0])) << ReadText(standard_error);
            EXPECT_EQ("", ReadText(echo_)) << "the host must not start";
            continue;
        }
        std::vector<std::string> echoed = EchoLines(echo_);
        ASSERT_GE(echoed.size(), 7u);
        EXPECT_EQ(c.close, echoed[5]);
        std::vector<std::string> notes(echoed.begin() + 6, echoed.end());
        if (notes == std::vector<std::string>{""})
            notes.clear();
        EXPECT_EQ(c.notes, notes);
    }
}

// /LOG alone logs as Inno Setup does, into the temporary folder as "Setup Log yyyy-mm-dd #001.txt", each run to the
// first number no file has yet; a named /LOG= wins wherever it stands.
TEST_F(Launcher, ALogWithoutANameIsNumberedInTheTemporaryFolder) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    SYSTEMTIME today;
    GetLocalTime(&today);
    char day[16];
    wsprintfA(day, "%04u-%02u-%02u", today.wYear, today.wMonth, today.wDay);
    const std::string prefix = std::string(temp) + "Setup Log " + day + " #";
    std::vector<std::string> logs;
    for (const char* args : {" /S /LOG", " /LOG"}) {  // quiet, and interactive
        SCOPED_TRACE(args);
        DeleteFileA(echo_.c_str());
        EXPECT_EQ(7u, RunSetup(files + args).status);
        const std::vector<std::string> echoed = EchoLines(echo_);
        ASSERT_GE(echoed.size(), 7u);
        const std::string& log = echoed[3];
        ASSERT_EQ(prefix.size() + 7, log.size()) << log;
        EXPECT_EQ(prefix, log.substr(0, prefix.size()));
        EXPECT_EQ(".txt", log.substr(log.size() - 4));
        EXPECT_EQ(std::string::npos, log.substr(prefix.size(), 3).find_first_not_of("0123456789")) << log;
        logs.push_back(log);
    }
    // The first run's log was made before the host started: the second run took the next free number.
    EXPECT_NE(logs[0], logs[1]);
    const std::string named = folder_ + "named.log";
    DeleteFileA(echo_.c_str());
    EXPECT_EQ(7u, RunSetup(files + " \"/LOG=" + named + "\" /S /LOG").status);
    const std::vector<std::string> echoed = EchoLines(echo_);
    ASSERT_GE(echoed.size(), 7u);
    EXPECT_EQ(named, echoed[3]);
    for (const std::string& log : logs)
        EXPECT_TRUE(DeleteFileA(log.c_str())) << log;
}

// An interactive run takes the folder, the log and the language version as NSIS and Inno Setup do: the host gets
// them for the face's form and its log, and the run stays interactive (its third field the movie's number).
TEST_F(Launcher, AnInteractiveRunTakesTheFolderTheLogAndTheLanguage) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    const std::string log = folder_ + "interactive.log";
    struct Case {
        std::string args;
        std::string folder, log, language;
    };
    const Case cases[] = {
        {files + " /D=C:\\Two  Spaces\\x", "C:\\Two  Spaces\\x", "", ""},
        {files + " /DIR=\"C:\\Inno Dir\" /LANG=chinesetraditional", "C:\\Inno Dir", "", "traditional"},
        {files + " /LANG=simplified /NORESTART \"/LOG=" + log + "\"", "", log, "simplified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DeleteFileA(echo_.c_str());
        const auto result = RunSetup(c.args);
        EXPECT_EQ(7u, result.status);
        EXPECT_EQ("", result.box_text);
        const std::vector<std::string> echoed = EchoLines(echo_);
        ASSERT_GE(echoed.size(), 7u);
        EXPECT_NE(std::string::npos, echoed[0].find("face.movie|0"));
        EXPECT_EQ(c.folder, echoed[2]);
        EXPECT_EQ(c.log, echoed[3]);
        EXPECT_EQ(c.language, echoed[4]);
    }
    // A removal takes none of them; a log in a folder that does not exist is refused in a box.
    EXPECT_EQ(2u, RunSetup(files + " --remove /D=C:\\x").status);
    DeleteFileA(echo_.c_str());
    const auto missing = RunSetup(files + " \"/LOG=" + folder_ + "no such folder\\setup.log\"");
    EXPECT_EQ(2u, missing.status);
    EXPECT_NE(std::string::npos, missing.box_text.find("does not exist")) << missing.box_text;
    EXPECT_EQ("", ReadText(echo_)) << "the host must not start";
}

// A quiet run never shows a box: whatever it refuses ends with 2 and a line in its log, its own or the temporary
// folder's, and on standard error; Windows Installer's switches are refused as well, as quietly. A refusal names
// the switch it refused. A log whose folder does not exist is refused: never a run without its record.
TEST_F(Launcher, AQuietRunRefusesWithoutABox) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    const std::string log = folder_ + "quiet.log";
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string temp_log = std::string(temp) + "Zephra Setup.log";
    const std::string standard_error = folder_ + "stderr.txt";
    const std::string missing_folder = folder_ + "no such folder\\setup.log";
    struct Case {
        std::string args;
        std::string log;  // where the refusal is written
        std::string says;
    };
    const Case cases[] = {
        {files + " --colour blue /S \"/LOG=" + log + "\"", log, "refused: Unknown switch --colour ("},
        {files + " /S /FORCE", temp_log, "refused: Unknown switch /FORCE ("},
        {host_ + " --package \"" + folder_ + "none.pkg\" /S", temp_log, "Cannot find"},
        {files + " /qn", temp_log, "/qn"},
        {files + " /S \"/LOG=" + folder_.substr(0, folder_.size() - 1) + "\"", temp_log, "is a folder"},
        {files + " /S /LANG=klingon", temp_log, "not take: /LANG=klingon"},
        {files + " /VERYSILENT \"/LOG=" + missing_folder + "\"", temp_log,
         "refused: The log cannot be written: the folder of " + missing_folder + " does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DeleteFileA(echo_.c_str());
        DeleteFileA(c.log.c_str());
        const auto result = RunSetup(c.args, standard_error);
        EXPECT_EQ(2u, result.status);
        EXPECT_EQ("", result.box_text);
        EXPECT_EQ("", ReadText(echo_)) << "the host must not start";
        EXPECT_NE(std::string::npos, ReadText(c.log).find(c.says)) << ReadText(c.log);
        EXPECT_NE(std::string::npos, ReadText(standard_error).find(c.says)) << ReadText(standard_error);
    }
}

// A quiet run's log in a folder that others can write, which one of them planted as a link to another file or as a
// hard link to one: refused before the host starts, on standard error, and the other file stays as it was. A
// plain log of the run's own, from an earlier run, is emptied and written.
TEST_F(Launcher, AQuietRunsLogIsNeverALinkToAnotherFile) {
    const std::string files = host_ + " --package \"" + folder_ + "my game.pkg\" --movie \"" + folder_ + "face.movie\"";
    const std::string outside = folder_ + "outside.txt";
    const std::string kept = "another program's file";
    const std::string standard_error = folder_ + "stderr.txt";
    // Links that an earlier run in a folder of the same name left go first: Wine deletes a link's target through it.
    const std::string symbolic = folder_ + "symbolic.log", hard = folder_ + "hard.log";
    DeleteFileA(symbolic.c_str());
    DeleteFileA(hard.c_str());
    HANDLE file = CreateFileA(outside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(zephra::test::RunUnixShell("ln -sf '" + zephra::test::UnixPath(zephra::AnsiToWide(outside)) + "' '" +
                                           zephra::test::UnixPath(zephra::AnsiToWide(symbolic)) + "'"));
    ASSERT_TRUE(CreateHardLinkA(hard.c_str(), outside.c_str(), nullptr));
    for (const std::string& log : {symbolic, hard}) {
        SCOPED_TRACE(log);
        DeleteFileA(echo_.c_str());
        const auto result = RunSetup(files + " /S \"/LOG=" + log + "\"", standard_error);
        EXPECT_EQ(2u, result.status);
        EXPECT_EQ("", result.box_text);
        EXPECT_EQ("", ReadText(echo_)) << "the host must not start";
        EXPECT_EQ(kept, ReadText(outside));
        const std::string said = ReadText(standard_error);
        EXPECT_NE(std::string::npos, said.find("refused: The log is not written: " + log + " is a link")) << said;
        EXPECT_NE(std::string::npos, said.find("setup.exe: exit code 2, log " + log + "\r\n")) << said;
    }

    const std::string own = folder_ + "own.log";
    file = CreateFileA(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string earlier(600, 'e');
    ASSERT_TRUE(WriteFile(file, earlier.data(), static_cast<DWORD>(earlier.size()), &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(2u, RunSetup(files + " --colour blue /S \"/LOG=" + own + "\"").status);
    const std::string text = ReadText(own);
    EXPECT_EQ(0u, text.find("refused: Unknown switch --colour")) << text;
    EXPECT_EQ(std::string::npos, text.find('e' + std::string(8, 'e'))) << text;
}

// /? and /HELP tell what an administrator types, as information, and end with 0; the internal switches are not
// named. A quiet run tells it on standard error, without a box.
TEST_F(Launcher, HelpIsInformationWithTheSwitchesAnAdministratorTypes) {
    const std::string standard_error = folder_ + "stderr.txt";
    for (const char* args : {"/?", "/HELP", "/S /?"}) {
        SCOPED_TRACE(args);
        DeleteFileA(echo_.c_str());
        const auto result = RunSetup(host_ + " " + args, standard_error);
        EXPECT_EQ(0u, result.status);
        const bool quiet = args[1] == 'S';
        const std::string told = quiet ? ReadText(standard_error) : result.box_text;
        EXPECT_EQ(quiet, result.box_text.empty());
        EXPECT_NE(std::string::npos, told.find("/LOG=")) << told;
        for (const char* internal : {"--host", "--package", "--movie", "--number"})
            EXPECT_EQ(std::string::npos, told.find(internal)) << told;
        EXPECT_EQ("", ReadText(echo_)) << "the host must not start";
    }
}

}  // namespace
