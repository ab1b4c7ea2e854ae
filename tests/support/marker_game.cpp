// A stand-in for the game in tests: a tiny program that leaves "<its own path>.ran" behind, holding its command
// line, so that a test sees that it was started and under which path.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char marker[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameA(nullptr, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    std::strcat(marker, ".ran");
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const char* command_line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, command_line, static_cast<DWORD>(std::strlen(command_line)), &written, nullptr);
    CloseHandle(file);
    return 0;
}
