// setup.exe starts the host with exactly "package|movie|number" and hands its exit code back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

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

// Runs setup.exe with `args`; answers its error box, if one comes, and returns (exit code, box text).
std::pair<DWORD, std::string> RunSetup(const std::string& args) {
    std::string line = "\"" + BinFolder() + "setup.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return {~0u, "CreateProcess failed"};
    std::string box_text;
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        HWND box = FindWindowA("#32770", "Setup");
        if (!box)
            continue;
        char text[1024] = "";
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text control
        box_text = text;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    }
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {status, box_text};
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
    EXPECT_EQ(7u, result.first);
    EXPECT_EQ("", result.second);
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
        {host_ + " --package", "Usage"},
        {host_ + " --colour blue", "Usage"},
        {host_ + " --number x", "Usage"},
    };
    for (const Case& c : cases) {
        DeleteFileA(echo_.c_str());
        auto result = RunSetup(c.args);
        EXPECT_EQ(2u, result.first) << c.args;
        EXPECT_NE(std::string::npos, result.second.find(c.box_says)) << c.args << " -> " << result.second;
        EXPECT_EQ("", ReadText(echo_)) << "the host must not start: " << c.args;
    }
}

}  // namespace
