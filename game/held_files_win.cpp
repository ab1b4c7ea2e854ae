#include "game/held_files_win.h"

#include <windows.h>

#include <vector>

#include "base/held_folders_win.h"
#include "base/owners_win.h"

namespace zephra {

namespace {

// The Restart Manager's declarations, for the few calls made here: it is loaded at run time, so that a system
// without it (or with a part of it) still removes games and only names no program.
constexpr int kSessionKeyLength = 32;  // CCH_RM_SESSION_KEY
constexpr int kAppNameLength = 255;    // CCH_RM_MAX_APP_NAME
constexpr int kServiceNameLength = 63;

struct UniqueProcess {
    DWORD process_id;
    FILETIME start_time;
};

struct ProcessInfo {  // RM_PROCESS_INFO
    UniqueProcess process;
    WCHAR app_name[kAppNameLength + 1];
    WCHAR service_short_name[kServiceNameLength + 1];
    int application_type;
    ULONG app_status;
    DWORD ts_session_id;
    BOOL restartable;
};

using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using EndSession = DWORD(WINAPI*)(DWORD);
using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, UniqueProcess*, UINT, LPCWSTR*);
using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, ProcessInfo*, DWORD*);
using Shutdown = DWORD(WINAPI*)(DWORD, ULONG, void*);

template <typename T>
T Function(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A Restart Manager session that knows the one file `path`; Error() is ERROR_SUCCESS once it does.
class FileSession {
  public:
    explicit FileSession(const std::wstring& path) : path_(path) {
        module_ = LoadLibraryW(L"rstrtmgr.dll");
        if (!module_)
            return;
        const auto start = Function<StartSession>(module_, "RmStartSession");
        const auto add = Function<RegisterResources>(module_, "RmRegisterResources");
        end_ = Function<EndSession>(module_, "RmEndSession");
        WCHAR key[kSessionKeyLength + 1] = {};
        if (!start || !add || !end_ || (error_ = start(&session_, 0, key)) != ERROR_SUCCESS)
            return;
        started_ = true;
        LPCWSTR files[] = {path_.c_str()};
        error_ = add(session_, 1, files, 0, nullptr, 0, nullptr);
    }
    ~FileSession() {
        if (started_)
            end_(session_);
        if (module_)
            FreeLibrary(module_);
    }
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    DWORD Error() const { return error_; }
    template <typename T>
    T Call(const char* name) const {
        return module_ ? Function<T>(module_, name) : nullptr;
    }
    DWORD Session() const { return session_; }

  private:
    std::wstring path_;
    HMODULE module_ = nullptr;
    EndSession end_ = nullptr;
    DWORD session_ = 0;
    bool started_ = false;
    DWORD error_ = ERROR_PROC_NOT_FOUND;
};

}  // namespace

std::wstring ProgramHoldingFile(const std::wstring& path) {
    const FileSession session(path);
    const auto list = session.Call<GetList>("RmGetList");
    if (session.Error() != ERROR_SUCCESS || !list)
        return std::wstring();
    std::vector<ProcessInfo> found(4);
    UINT needed = 0, count = static_cast<UINT>(found.size());
    DWORD reasons = 0;
    const DWORD status = list(session.Session(), &needed, &count, found.data(), &reasons);
    return status == ERROR_SUCCESS && count > 0 && found[0].app_name[0] ? found[0].app_name : std::wstring();
}

DWORD CloseProgramsHoldingFile(const std::wstring& path) {
    const FileSession session(path);
    const auto list = session.Call<GetList>("RmGetList");
    const auto shutdown = session.Call<Shutdown>("RmShutdown");
    if (session.Error() != ERROR_SUCCESS)
        return session.Error();
    if (!list || !shutdown)
        return ERROR_PROC_NOT_FOUND;
    // Only a program that the Restart Manager knows is asked: a shutdown of nobody would say it succeeded.
    UINT needed = 0, count = 0;
    DWORD reasons = 0;
    const DWORD listed = list(session.Session(), &needed, &count, nullptr, &reasons);
    if (listed != ERROR_SUCCESS && listed != ERROR_MORE_DATA)
        return listed;
    if (needed == 0)
        return ERROR_NOT_FOUND;
    return shutdown(session.Session(), 0, nullptr);  // asked to close, never forced: unsaved work is the player's
}

// Moves the open `object` (a file or a folder, opened with DELETE) at `relative` out of the way, as RetireFile says,
// and keeps it in `into`; left as it was when it cannot move.
bool Retirement::Retire(HeldFolders& held,
                        const std::wstring& relative,
                        FileHandle& object,
                        std::vector<Retired>* into) {
    static unsigned counter = 0;
    const std::wstring name = L"zephra-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter) + L".old";
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH - name.size()) {
        const std::wstring moved = temp + name;
        if (MoveOpenFile(object.Get(), moved) == ERROR_SUCCESS) {
            into->push_back({std::move(object), moved});
            return true;
        }
    }
    const size_t cut = relative.find_last_of(L"\\/");
    const std::wstring beside = cut == std::wstring::npos ? name : relative.substr(0, cut + 1) + name;
    if (held.MoveInPlace(object.Get(), beside) != ERROR_SUCCESS)
        return false;
    into->push_back({std::move(object), held.Root() + L"\\" + beside});
    return true;
}

bool Retirement::RetireFile(HeldFolders& held, const std::wstring& relative) {
    FileHandle file;
    if (held.OpenFile(relative, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &file) != ERROR_SUCCESS)
        return false;
    return Retire(held, relative, file, &files_);
}

bool Retirement::RetireFolder(HeldFolders& held, const std::wstring& relative) {
    FileHandle folder;
    if (held.OpenFolderToMove(relative, &folder) != ERROR_SUCCESS)
        return false;
    const std::wstring before = held.Root() + L"\\" + relative + L"\\";
    if (!Retire(held, relative, folder, &folders_)) {
        folders_.push_back({std::move(folder), held.Root() + L"\\" + relative});  // deleted where it is, once empty
        return true;
    }
    // The files retired in it went with it: each is registered where the folder took it.
    const std::wstring after = folders_.back().path + L"\\";
    for (Retired& file : files_) {
        if (file.path.size() > before.size() &&
            CompareStringOrdinal(file.path.c_str(), static_cast<int>(before.size()), before.c_str(),
                                 static_cast<int>(before.size()), TRUE) == CSTR_EQUAL)
            file.path = after + file.path.substr(before.size());
    }
    return true;
}

void Retirement::DeleteAtRestart() {
    for (std::vector<Retired>* retired : {&files_, &folders_}) {
        for (const Retired& object : *retired)
            MoveFileExW(object.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        retired->clear();
    }
}

}  // namespace zephra
