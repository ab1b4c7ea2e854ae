// Stands in for the host in launcher tests: writes its whole command line, its working folder and the unattended
// run's folder, log, language and closing of programs (ZEPHRA_QUIET_DIR, ZEPHRA_QUIET_LOG, ZEPHRA_QUIET_LANG,
// ZEPHRA_QUIET_CLOSE), a line each, then the notes for its log (ZEPHRA_QUIET_NOTES, its own lines), to the file
// named by ZEPHRA_ECHO_FILE, and exits with 7.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char file[MAX_PATH], folder[MAX_PATH];
    if (!GetEnvironmentVariableA("ZEPHRA_ECHO_FILE", file, sizeof file))
        return 1;
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string text = std::string(GetCommandLineA()) + "\n" + folder;
    for (const char* name :
         {"ZEPHRA_QUIET_DIR", "ZEPHRA_QUIET_LOG", "ZEPHRA_QUIET_LANG", "ZEPHRA_QUIET_CLOSE", "ZEPHRA_QUIET_NOTES"}) {
        char value[4096] = "";
        GetEnvironmentVariableA(name, value, sizeof value);
        text += std::string("\n") + value;
    }
    HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    return 7;
}
