// Varsel, the sample game that the sample package installs. It shows one window with a line of text drawn in
// the font that the installer wrote into this file's font field, so that the font patch can be seen.
#include <windows.h>

#include <string>

namespace {

// The font field: 32 bytes, the longest face name a font record takes (31) and its terminator. The installer's font
// patch writes the chosen name and a zero byte into it. The build leaves the marker there, by which `zpack build
// --font-field auto` finds its offset, so no number is kept by hand; volatile, so that the compiler neither folds the
// marker into the code that reads the field nor drops the field, which that code names.
extern "C" volatile const char g_font_field[32] = "@ZEPHRA:FONT@@@";

// The font the installer wrote into the field, read through the volatile object; the game's own default where no
// installer wrote one (the field still holds the marker).
std::string PatchedFontName() {
    char name[sizeof g_font_field];
    for (size_t i = 0; i < sizeof name; ++i)
        name[i] = g_font_field[i];
    name[sizeof name - 1] = '\0';
    if (name[0] == '@' || name[0] == '\0')
        return "SimSun";
    return name;
}

const char kClass[] = "VarselGameWindow";

HFONT g_font;
std::string g_requested;
std::string g_actual;

// Draws the sample line in the patched font and says which font that was.
void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(dc, g_font);
    SetBkMode(dc, TRANSPARENT);
    const wchar_t line[] = L"\x6B61\x8FCE\x4F86\x5230 Varsel \x2014 \x5B57\x578B\x6E2C\x8A66 / font test";
    RECT box = {24, 40, client.right - 24, 120};
    DrawTextW(dc, line, -1, &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::string info = "Font field: \"" + g_requested + "\"   Font drawn: \"" + g_actual + "\"";
    TextOutA(dc, 24, 150, info.c_str(), static_cast<int>(info.size()));
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    g_requested = PatchedFontName();
    g_font = CreateFontA(-28, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, g_requested.c_str());
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, g_font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(screen, sizeof face, face);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    g_actual = face;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    // The title carries the font name too, so that a test can read it without looking at pixels.
    std::string title = "Varsel - " + g_requested;
    HWND window = CreateWindowExA(0, kClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 720, 260,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DeleteObject(g_font);
    return 0;
}
