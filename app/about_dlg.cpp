/*
 * Builds and shows the About box. AboutTextsFor picks a word set by ANSI code page and joins it
 * with the package's title and publisher. DoModal hands the finished texts to the dialog procedure
 * through the init parameter. At WM_INITDIALOG the procedure writes them into the template's
 * controls and centres the box over its owner. The texts live on DoModal's stack, which outlasts
 * the modal run.
 */
#include "app/about_dlg.h"

#include "install/package_strings_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "res/resource.h"

namespace zephra {

namespace {

// One language's fixed words; each labelling prefix is joined in front of a package string.
struct AboutWords {
    const wchar_t* about;  // before the game's name in the caption
    const wchar_t* publisher;
    const wchar_t* installer;
    const wchar_t* maker;
    const wchar_t* ok;
};

const AboutWords kEnglish = {L"About ", L"Publisher: ", L"Installer: ", L"Made by the Zephra team at Quillbrook Games.",
                             L"OK"};
const AboutWords kTraditional = {L"關於 ", L"發行商：", L"安裝程式：", L"由 Quillbrook Games 的 Zephra 團隊製作。",
                                 L"確定"};
const AboutWords kSimplified = {L"关于 ", L"发行商：", L"安装程序：", L"由 Quillbrook Games 的 Zephra 团队制作。",
                                L"确定"};
const wchar_t kInstallerName[] = L"Flash-based Setup Application 1.0";

// Centres `window` over `owner`, kept inside the work area of the owner's monitor.
void CentreOver(HWND window, HWND owner) {
    RECT box, over;
    GetWindowRect(window, &box);
    // With no owner, or one whose rectangle cannot be read, the box centres over the primary work
    // area instead.
    if (!owner || !GetWindowRect(owner, &over))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromRect(&over, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    int width = box.right - box.left, height = box.bottom - box.top;
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    // The right and bottom clamps run before the left and top ones, so an oversized box keeps to
    // the left or top edge. For example, a 1100-wide box on a 0 to 1024 area gets x = -76, then 0.
    if (x + width > area.right)
        x = area.right - width;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (x < area.left)
        x = area.left;
    if (y < area.top)
        y = area.top;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowTexts(HWND window, const AboutTexts& texts) {
    SetWindowTextW(window, texts.caption.c_str());
    // The references bind to the texts' own strings; the table pairs each control with its text.
    const struct {
        int id;
        const std::wstring& text;
    } lines[] = {{IDC_ABOUT_GAME, texts.game},
                 {IDC_ABOUT_PUBLISHER, texts.publisher},
                 {IDC_ABOUT_INSTALLER, texts.installer},
                 {IDC_ABOUT_MAKER, texts.maker},
                 {IDOK, texts.ok}};
    for (const auto& line : lines)
        SetDlgItemTextW(window, line.id, line.text.c_str());
}

}  // namespace

AboutTexts AboutTextsFor(const PackageFile& package, unsigned code_page) {
    const AboutWords& words = code_page == 950 ? kTraditional : code_page == 936 ? kSimplified : kEnglish;
    AboutTexts texts;
    texts.game = package.WideString(ShownFormId(package, IDS_WINDOW_TITLE));
    texts.caption = words.about + texts.game;
    const std::wstring publisher = package.WideString(IDS_PUBLISHER);
    // With no publisher the field stays empty and its control shows nothing.
    if (!publisher.empty())
        texts.publisher = words.publisher + publisher;
    texts.installer = std::wstring(words.installer) + kInstallerName;
    texts.maker = words.maker;
    texts.ok = words.ok;
    return texts;
}

// A Unicode dialog, so that its texts show whole under every ANSI code page.
INT_PTR CAboutDlg::DoModal(HWND owner, const PackageFile& package) {
    const AboutTexts texts = AboutTextsFor(package, GetACP());
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, DialogProc,
                           reinterpret_cast<LPARAM>(&texts));
}

// The box has no handlers of its own: OK and Cancel (Enter, Esc, the close box) end it, as a dialog's defaults do.
INT_PTR CALLBACK CAboutDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            ShowTexts(window, *reinterpret_cast<const AboutTexts*>(lparam));
            // The owner that DoModal passed, or null, which falls back to the work area.
            CentreOver(window, GetWindow(window, GW_OWNER));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                // The command id becomes DoModal's return value.
                EndDialog(window, LOWORD(wparam));
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace zephra
