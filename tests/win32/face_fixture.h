// A stand-in for the host around the movie face, for the Wine tests: a top-level window with an 800 x 600
// client area, a child window in the place of the movie control, the face attached to it, and a site that
// records every command the face raises and can answer it as the host would.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "bridge/movie_player.h"
#include "movie/face.h"
#include "movie/face_ids.h"

namespace facetest {

inline std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    EXPECT_TRUE(zephra::DecodeUtf8(utf8, &wide));
    return wide;
}

inline std::string Utf8(const std::wstring& wide) {
    return zephra::EncodeUtf8(wide);
}

struct Command {
    std::string name, argument;  // UTF-8
    bool operator==(const Command& other) const { return name == other.name && argument == other.argument; }
};

inline std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << c.name << "(" << c.argument << ")";
}

class RecordingSite : public zephra::IMovieSite {
  public:
    std::vector<Command> commands;
    // Called for each command after it is recorded, while the face waits in its FSCommand call.
    std::function<void(Command)> respond;

    void FSCommand(const std::wstring& command, const std::wstring& args) override {
        Command c{Utf8(command), Utf8(args)};
        commands.push_back(c);
        if (respond)
            respond(c);
    }
};

// Lets messages flow for `ms` milliseconds, or until `done` returns true; returns whether it did.
inline bool Pump(DWORD ms, const std::function<bool()>& done = nullptr) {
    ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done && done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

struct FaceHost {
    HWND top = nullptr;
    HWND control = nullptr;
    RecordingSite site;
    std::unique_ptr<zephra::IMoviePlayer> face;
    std::deque<std::wstring> posted;  // requests delivered later from the message loop, as a worker's would be

    // `window_title`: what the host puts in its title bar, the package's title (the sample's by default).
    explicit FaceHost(const wchar_t* movie = L"bin\\zephra.movie", const wchar_t* window_title = L"Varsel 安裝程式") {
        top = TopWindow();
        SetWindowTextW(top, window_title);
        SetWindowLongPtrW(top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        control = CreateWindowExW(0, L"ZephraFaceTestControl", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                                  600, top, reinterpret_cast<HMENU>(1000), GetModuleHandleW(nullptr), nullptr);
        face = zephra::CreateMovieFace();
        face->Attach(control, &site);
        face->LoadMovie(movie);
        UpdateWindow(top);
    }

    ~FaceHost() {
        face.reset();
        DestroyWindow(control);
        SetWindowLongPtrW(top, GWLP_USERDATA, 0);
        EnableWindow(top, TRUE);
    }

    FaceHost(const FaceHost&) = delete;
    FaceHost& operator=(const FaceHost&) = delete;

    // The requests that start-up sends, with the language and the installed state.
    void StartUp(int language, bool installed) {
        Call("<invoke name=\"setLanguage\" returntype=\"xml\"><arguments><number>" + std::to_string(language) +
             "</number></arguments></invoke>");
        Call(std::string("<invoke name=\"setInstalled\" returntype=\"xml\"><arguments><string>") +
             (installed ? "1" : "0") + "</string></arguments></invoke>");
    }

    void Call(const std::string& request) { face->CallFunction(Wide(request)); }
    void Post(const std::string& request) {
        posted.push_back(Wide(request));
        PostMessageW(top, WM_APP, 0, 0);
    }

    HWND Panel() const { return GetDlgItem(control, IDC_FACE_PANEL); }
    HWND Item(int id) const { return GetDlgItem(Panel(), id); }
    bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

    std::string Text(int id) const {
        wchar_t text[1024] = L"";
        GetWindowTextW(Item(id), text, 1024);
        return Utf8(text);
    }

    std::string Var(const wchar_t* path) { return Utf8(face->GetVariable(path)); }

    // Presses a button as a user would; it must be on the screen.
    void Click(int id) {
        EXPECT_TRUE(Visible(id)) << "control " << id << " is not shown";
        SendMessageW(Item(id), BM_CLICK, 0, 0);
    }

    // Chooses an item of a drop-down list as a user would: the list tells its parent of the change.
    void Choose(int id, int index) {
        SendMessageW(Item(id), CB_SETCURSEL, index, 0);
        SendMessageW(Panel(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
    }

    std::vector<std::string> ListItems(int id) const {
        std::vector<std::string> items;
        int count = static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[256] = L"";
            SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(Utf8(text));
        }
        return items;
    }

    // Saves what the face shows as artifacts/face/NAME.bmp (beside the build's bin folder) for people to look
    // at; no test looks at the pixels.
    void Screenshot(const std::string& name) {
        SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(150);
        CreateDirectoryA("artifacts", nullptr);
        CreateDirectoryA("artifacts\\face", nullptr);
        HDC window_dc = GetDC(control);
        HDC memory_dc = CreateCompatibleDC(window_dc);
        HBITMAP bitmap = CreateCompatibleBitmap(window_dc, 800, 600);
        HGDIOBJ old = SelectObject(memory_dc, bitmap);
        BitBlt(memory_dc, 0, 0, 800, 600, window_dc, 0, 0, SRCCOPY);
        SelectObject(memory_dc, old);
        BITMAPINFOHEADER info = {};
        info.biSize = sizeof info;
        info.biWidth = 800;
        info.biHeight = 600;  // bottom-up, as BMP files store rows
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biCompression = BI_RGB;
        std::vector<unsigned char> pixels(800 * 3 * 600);  // 2400 bytes a row: already a multiple of 4
        GetDIBits(memory_dc, bitmap, 0, 600, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory_dc);
        ReleaseDC(control, window_dc);
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof header + sizeof info;
        header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
        std::string path = "artifacts\\face\\" + name + ".bmp";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
        DWORD written;
        WriteFile(file, &header, sizeof header, &written, nullptr);
        WriteFile(file, &info, sizeof info, &written, nullptr);
        WriteFile(file, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
        CloseHandle(file);
    }

  private:
    static LRESULT CALLBACK TopProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* host = reinterpret_cast<FaceHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_APP && host && !host->posted.empty()) {
            std::wstring request = host->posted.front();
            host->posted.pop_front();
            host->face->CallFunction(request);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    // One top-level window for the whole test program, each test putting its own control into it: without
    // a window manager, Wine takes two seconds to destroy a top-level window.
    static HWND TopWindow() {
        static HWND top = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = TopProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
            wc.lpszClassName = L"ZephraFaceTestHost";
            RegisterClassW(&wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"ZephraFaceTestControl";
            RegisterClassW(&wc);
            RECT frame = {0, 0, 800, 600};
            DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
            AdjustWindowRect(&frame, style, FALSE);
            HWND window =
                CreateWindowExW(0, L"ZephraFaceTestHost", L"Zephra face test", style, 0, 0, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            ShowWindow(window, SW_SHOWNORMAL);
            return window;
        }();
        return top;
    }
};

}  // namespace facetest
