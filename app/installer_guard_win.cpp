#include "app/installer_guard_win.h"

#include <sddl.h>

#include "app/command_line.h"
#include "app/installer_guard.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "install/install_record.h"
#include "package/package_file_win.h"

namespace zephra {

namespace {

const wchar_t kWindowMark[] = L"Zephra.Installer";

// The mark on a host window: the low half of the guard name's hash, so that a second start finds the window of
// its own game among every installer's.
HANDLE MarkOf(const std::string& name) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::stoul(name.substr(name.size() - 8), nullptr, 16)) | 1);
}

struct Search {
    HANDLE mark;
    HWND own;  // the caller's own window, passed over
    HWND found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (window != search->own && GetPropW(window, kWindowMark) == search->mark) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// What a second interactive start says when the run that holds the guard has no window to show.
const wchar_t* AlreadyRunningText() {
    switch (GetACP()) {
        case 950:
            return L"這個遊戲的另一個安裝或移除程式正在執行。請等它結束後再試。";
        case 936:
            return L"这个游戏的另一个安装或删除程序正在运行。请等它结束后再试。";
        default:
            return L"Another installation or removal of this game is running. Try again when it has ended.";
    }
}

// What an interactive start says when an object of the guard's name is in its way: `object` and the error named.
std::wstring BlockedText(const std::wstring& object, DWORD error) {
    const std::wstring number = std::to_wstring(error);
    switch (GetACP()) {
        case 950:
            return L"無法取得防止這個遊戲同時安裝或移除的保護物件 " + object + L"（錯誤 " + number +
                   L"）：另一個程式建立了同名的物件。請關閉該程式或重新啟動 Windows 後再試。";
        case 936:
            return L"无法取得防止这个游戏同时安装或删除的保护对象 " + object + L"（错误 " + number +
                   L"）：另一个程序创建了同名的对象。请关闭该程序或重新启动 Windows 后再试。";
        default:
            return L"The guard that keeps this game's installations and removals apart, " + object +
                   L", cannot be taken (error " + number +
                   L"): another program has made an object of its name. Close that program, or restart Windows, "
                   L"and try again.";
    }
}

// The same for a quiet run's log, in English.
std::string BlockedLine(const std::wstring& object, DWORD error) {
    return "the guard that keeps this game's installations and removals apart, " + WideToAnsi(object) +
           ", cannot be taken (error " + std::to_string(error) + "): another program has made an object of its name";
}

const wchar_t kNamespace[] = L"Zephra.Installer";
// Administrators and the system alone, for the namespace and the guards in it.
const wchar_t kAdministratorsOnly[] = L"D:(A;;GA;;;BA)(A;;GA;;;SY)";

// Runs `use` with security attributes that let administrators and the system alone in; false when none can be made.
template <typename Use>
bool WithAdministratorsOnly(Use use) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    use(&attributes);
    LocalFree(descriptor);
    return true;
}

// The calls of private namespaces, looked up where the system has them: Wine has none but a boundary descriptor that
// is never made, and its stand-ins for the others end the process when called.
struct NamespaceCalls {
    HANDLE(WINAPI* create_boundary)(LPCWSTR, ULONG);
    BOOL(WINAPI* add_sid)(HANDLE*, PSID);
    VOID(WINAPI* delete_boundary)(HANDLE);
    HANDLE(WINAPI* create_namespace)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    HANDLE(WINAPI* open_namespace)(LPVOID, LPCWSTR);
};

template <typename Call>
bool LookUp(HMODULE kernel, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
    return *call != nullptr;
}

bool LookUpNamespaceCalls(NamespaceCalls* calls) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && LookUp(kernel, "CreateBoundaryDescriptorW", &calls->create_boundary) &&
           LookUp(kernel, "AddSIDToBoundaryDescriptor", &calls->add_sid) &&
           LookUp(kernel, "DeleteBoundaryDescriptor", &calls->delete_boundary) &&
           LookUp(kernel, "CreatePrivateNamespaceW", &calls->create_namespace) &&
           LookUp(kernel, "OpenPrivateNamespaceW", &calls->open_namespace);
}

// The installers' private namespace, made or opened; null where the system has none, or the run is not within its
// boundary (it has no administrator rights) or may not open it.
HANDLE OpenInstallersNamespace() {
    NamespaceCalls calls;
    if (!LookUpNamespaceCalls(&calls))
        return nullptr;
    HANDLE boundary = calls.create_boundary(kNamespace, 0);
    if (!boundary)
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    HANDLE space = nullptr;
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
        calls.add_sid(&boundary, administrators)) {
        WithAdministratorsOnly([&](SECURITY_ATTRIBUTES* attributes) {
            // Another run's namespace may go with that run between the two calls: made again then.
            for (int attempt = 0; attempt < 3 && !space; ++attempt) {
                space = calls.create_namespace(attributes, boundary, kNamespace);
                if (!space && GetLastError() != ERROR_ALREADY_EXISTS)
                    break;
                if (!space)
                    space = calls.open_namespace(boundary, kNamespace);
            }
        });
    }
    calls.delete_boundary(boundary);
    return space;
}

// Kept open for the process's life: a namespace, and the names in it, go with its last handle.
HANDLE InstallersNamespace() {
    static const HANDLE space = OpenInstallersNamespace();
    return space;
}

UINT ActivationMessage() {
    static const UINT message = RegisterWindowMessageW(L"Zephra.Installer.Activate");
    return message;
}

}  // namespace

bool IsInstallerActivation(UINT message) {
    return message != 0 && message == ActivationMessage();
}

BOOL ComeForward(HWND window) {
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return TRUE;
}

std::wstring InstallerGuardObject(const std::string& name) {
    // The name's own digits in the namespace: "Zephra.Installer\0123456789ABCDEF".
    return InstallersNamespace() ? std::wstring(kNamespace) + L"\\" + AnsiToWide(name.substr(name.size() - 16))
                                 : AnsiToWide(name);
}

GuardTake TakeInstallerGuardObject(const std::string& name, KernelHandle* guard, DWORD* error) {
    const std::wstring object = InstallerGuardObject(name);
    // Made without an owner and taken by a wait: a mutex that is there already but that nobody holds is free. Opened
    // for waiting alone, the least that a mutex of another run's making must grant.
    HANDLE made = nullptr;
    const auto create = [&](SECURITY_ATTRIBUTES* attributes) {
        made = CreateMutexExW(attributes, object.c_str(), 0, SYNCHRONIZE);
    };
    // In the namespace, for administrators and the system alone, as the namespace itself is.
    if (!InstallersNamespace() || !WithAdministratorsOnly(create))
        create(nullptr);
    if (!made) {
        *error = GetLastError();
        return GuardTake::kBlocked;
    }
    KernelHandle mutex(made);
    switch (WaitForSingleObject(mutex.Get(), 0)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // its holder ended without letting go
            *guard = std::move(mutex);
            return GuardTake::kTaken;
        case WAIT_TIMEOUT:
            return GuardTake::kHeld;
        default:
            *error = GetLastError();
            return GuardTake::kBlocked;
    }
}

bool TakeInstallerGuard(const RecordKeys& keys, bool interactive, std::string* refusal) {
    const std::string name = InstallerGuardName(WideToAnsi(keys.machine), WideToAnsi(keys.user));
    if (name.empty())
        return true;
    KernelHandle guard;
    DWORD error = ERROR_SUCCESS;
    const GuardTake take = TakeInstallerGuardObject(name, &guard, &error);
    if (take == GuardTake::kTaken) {
        guard.Detach();  // kept until the process ends, which lets go of it whatever way it ends
        return true;
    }
    const std::wstring object = InstallerGuardObject(name);
    if (refusal) {
        *refusal = take == GuardTake::kHeld ? "another installation or removal of this game is running"
                                            : BlockedLine(object, error);
    }
    if (!interactive)
        return false;
    if (take == GuardTake::kBlocked) {
        MessageBoxW(nullptr, BlockedText(object, error).c_str(), L"Setup", MB_OK | MB_ICONERROR);
        return false;
    }
    Search search = {MarkOf(name), nullptr, nullptr};
    EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        DWORD holder = 0;
        GetWindowThreadProcessId(search.found, &holder);
        AllowSetForegroundWindow(holder);
        PostMessageW(search.found, ActivationMessage(), 0, 0);
    } else {
        MessageBoxW(nullptr, AlreadyRunningText(), L"Setup", MB_OK | MB_ICONINFORMATION);
    }
    return false;
}

bool TakeInstallerGuardOf(const char* command_line) {
    std::string line = command_line;
    CommandLineFields fields;
    if (!SplitCommandLine(&line[0], ActiveCodePage(), &fields))
        return true;
    PackageFile package;
    package.Open(fields.package);
    return !package.Mapped() || TakeInstallerGuard(RecordKeysOf(package), true);
}

void MarkInstallerWindow(HWND window, const RecordKeys& keys) {
    const std::string name = InstallerGuardName(WideToAnsi(keys.machine), WideToAnsi(keys.user));
    if (!name.empty())
        SetPropW(window, kWindowMark, MarkOf(name));
}

}  // namespace zephra
