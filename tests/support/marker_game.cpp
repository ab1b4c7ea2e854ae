// A stand-in for the game in tests: a tiny program that leaves "<its own path>.ran" behind, holding its command
// line and, on a second line, the folder it was started in, so that a test sees that it was started, under which
// path and where.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char marker[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameA(nullptr, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    std::strcat(marker, ".ran");
    // Written whole under another name first, so that a test never reads a marker half written.
    char partial[MAX_PATH + 16];
    std::strcpy(partial, marker);
    std::strcat(partial, ".part");
    HANDLE file = CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const char* command_line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, command_line, static_cast<DWORD>(std::strlen(command_line)), &written, nullptr);
    char current[MAX_PATH] = "";
    const DWORD current_length = GetCurrentDirectoryA(sizeof current, current);
    WriteFile(file, "\n", 1, &written, nullptr);
    if (current_length > 0 && current_length < sizeof current)
        WriteFile(file, current, current_length, &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(partial, marker, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
