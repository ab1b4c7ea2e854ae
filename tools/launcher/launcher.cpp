// setup.exe: starts the installer host with its one accepted command line, "package|movie|number".
//
//   setup.exe [--host FILE] [--package FILE] [--movie FILE] [--number N] [--remove | --remove-quiet]
//
// --remove opens the face on its removal screen (ZEPHRA_FACE_SCREEN=remove in the host's environment), for the
// uninstall entry's UninstallString. --remove-quiet asks the host for a removal without any window (the third
// field "remove-quiet"), keeping saved games, and shows no message box either: the exit code tells the result.
// By default the host (zephra.exe), the package (game.pkg) and the movie (zephra.movie) lie beside setup.exe.
// The paths are made absolute, so the host finds them whatever its working folder. setup.exe waits for the host
// and ends with its exit code, so that scripts can wait for an installation run to end.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kCaption[] = "Setup";
const char kUsage[] =
    "Usage: setup.exe [--host FILE] [--package FILE] [--movie FILE] [--number N] [--remove | --remove-quiet]\n\n"
    "Without options, zephra.exe, game.pkg and zephra.movie beside setup.exe are used.";

bool g_quiet = false;  // --remove-quiet: no window of any kind

int Fail(const std::string& text, int status) {
    if (!g_quiet)
        MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    return status;
}

std::string OwnFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return std::string();
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return (n == 0 || n >= sizeof full) ? path : std::string(full, n);
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsNumber(const char* text) {
    if (*text == '-' || *text == '+')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string folder = OwnFolder();
    std::string host = folder + "zephra.exe";
    std::string package = folder + "game.pkg";
    std::string movie = folder + "zephra.movie";
    std::string number = "0";
    bool remove = false;

    for (int i = 1; i < __argc; ++i) {
        const char* option = __argv[i];
        if (!std::strcmp(option, "--remove") || !std::strcmp(option, "--remove-quiet")) {
            (option[8] ? g_quiet : remove) = true;
            continue;
        }
        const char* value = i + 1 < __argc ? __argv[i + 1] : nullptr;
        std::string* target = nullptr;
        if (!std::strcmp(option, "--host"))
            target = &host;
        else if (!std::strcmp(option, "--package"))
            target = &package;
        else if (!std::strcmp(option, "--movie"))
            target = &movie;
        else if (!std::strcmp(option, "--number"))
            target = &number;
        if (!target || !value)
            return Fail(kUsage, 2);
        *target = value;
        ++i;
    }
    if (!IsNumber(number.c_str()) || (remove && g_quiet))
        return Fail(kUsage, 2);

    host = FullPath(host);
    package = FullPath(package);
    movie = FullPath(movie);
    for (const std::string* file : {&host, &package, &movie}) {
        if (!IsFile(*file))
            return Fail("Cannot find " + *file + ".", 2);
        // The host splits its command line at '|'; no Windows file name holds one, but a typo could.
        if (file->find('|') != std::string::npos)
            return Fail("A file name cannot contain '|': " + *file, 2);
    }

    // Exactly the three fields: no program name in front, no quotes around them.
    std::string line = package + "|" + movie + "|" + (g_quiet ? std::string("remove-quiet") : number);
    if (remove)
        SetEnvironmentVariableA("ZEPHRA_FACE_SCREEN", "remove");
    const std::string host_folder = host.substr(0, host.find_last_of('\\') + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(host.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        host_folder.empty() ? nullptr : host_folder.c_str(), &startup, &process))
        return Fail("Cannot start " + host + " (error " + std::to_string(GetLastError()) + ").", 1);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
