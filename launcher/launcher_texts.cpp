/*
 * Holds every text the launcher can show, as rows with English, Traditional Chinese and Simplified
 * Chinese versions, in one table indexed directly by each `LauncherText` value. A compile-time
 * check proves that row i carries id i and that there is one row per id, so a lookup needs no
 * search. `LanguageOfCodePage` maps a code page to a language. `SayInLanguage` picks that
 * language's pattern from the row and fills in its numbered placeholders from the caller's values.
 */
#include "launcher/launcher_texts.h"

#include <cstddef>

namespace zephra {

namespace {

// One row per text: its id, and one null-terminated pattern per language, each possibly holding %1
// to %9 placeholders.
struct Texts {
    LauncherText id;
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
};

// Rows must stay in the enum's order; adding an id means adding its row at the same position, or
// the static_assert below fails the build.
constexpr Texts kTexts[] = {
    {LauncherText::kCaption, L"Setup", L"安裝程式", L"安装程序"},
    {LauncherText::kUsage,
     L"Usage: setup.exe [/S] [/LOG=FILE] [/LANG=traditional|simplified] [/D=FOLDER]\n"
     L"       setup.exe --remove [/S] [/LOG=FILE]\n\n"
     L"/S (or /SILENT, /VERYSILENT) installs (with --remove, removes) without any window. Without /S, /LANG= and /D=\n"
     L"preset the install form, and /LOG= logs it. /D= must come last (/DIR= may stand anywhere). /? shows this text.\n"
     L"/LOG alone logs into the temporary folder. With /S, /CLOSEAPPLICATIONS asks a program that holds a file to be\n"
     L"replaced to close. Inno Setup's and NSIS's other switches are taken, and the log says what they change here.",
     L"用法：setup.exe [/S] [/LOG=檔案] [/LANG=traditional|simplified] [/D=資料夾]\n"
     L"      setup.exe --remove [/S] [/LOG=檔案]\n\n"
     L"/S（或 /SILENT、/VERYSILENT）不顯示任何視窗進行安裝（與 --remove 一起時為移除）。不加 /S 時，"
     L"/LANG= 和 /D= 預設安裝表單的內容，/LOG= 記錄安裝過程。/D= 必須放在最後（/DIR= 可放在任何位置）。/? "
     L"顯示此說明。\n"
     L"只寫 /LOG 時，記錄檔寫在暫存資料夾。與 /S 一起時，/CLOSEAPPLICATIONS 會要求占用待取代檔案的程式關閉。"
     L"Inno Setup 與 NSIS 的其他參數都會接受，記錄檔會說明它們在此的作用。",
     L"用法：setup.exe [/S] [/LOG=文件] [/LANG=traditional|simplified] [/D=文件夹]\n"
     L"      setup.exe --remove [/S] [/LOG=文件]\n\n"
     L"/S（或 /SILENT、/VERYSILENT）不显示任何窗口进行安装（与 --remove 一起时为卸载）。不带 /S 时，"
     L"/LANG= 和 /D= 预设安装表单的内容，/LOG= 记录安装过程。/D= 必须放在最后（/DIR= 可放在任何位置）。/? "
     L"显示此说明。\n"
     L"只写 /LOG 时，日志文件写在临时文件夹。与 /S 一起时，/CLOSEAPPLICATIONS 会要求占用待替换文件的程序关闭。"
     L"Inno Setup 和 NSIS 的其他参数都会接受，日志文件会说明它们在此的作用。"},
    {LauncherText::kUnwritablePath, L"This path cannot be written in the system's code page: %1",
     L"此路徑含有系統字碼頁無法表示的字元：%1", L"此路径含有系统代码页无法表示的字符：%1"},
    {LauncherText::kNotWindowsInstaller,
     L"This is not a Windows Installer package: /q, /qn, /quiet and /passive are not read. Use /S.",
     L"這不是 Windows Installer 安裝套件：不接受 /q、/qn、/quiet 和 /passive。請使用 /S。",
     L"这不是 Windows Installer 安装包：不接受 /q、/qn、/quiet 和 /passive。请使用 /S。"},
    {LauncherText::kLogIsFolder, L"The log cannot be written: %1 is a folder.", L"無法寫入記錄檔：%1 是資料夾。",
     L"无法写入日志文件：%1 是文件夹。"},
    {LauncherText::kLogIsLink,
     L"The log is not written: %1 is a link, or a file with other names (a hard link), which would lead the log over "
     L"another file. Nothing was installed or removed.",
     L"未寫入記錄檔：%1 是連結，或是還有其他名稱的檔案（硬式連結），記錄會因此寫到別的檔案上。未安裝或移除任何內容。",
     L"未写入日志文件：%1 是链接，或是还有其他名称的文件（硬链接），日志会因此写到别的文件上。未安装或删除任何内容。"},
    {LauncherText::kPathTooLong, L"This path is too long for Windows' file functions (%2 characters, at most %3): %1",
     L"此路徑對 Windows 的檔案函式來說太長（%2 個字元，最多 %3 個）：%1",
     L"此路径对 Windows 的文件函数来说太长（%2 个字符，最多 %3 个）：%1"},
    {LauncherText::kInstallFolderTooLong,
     L"The install folder is too long for Windows' file functions (%2 characters, at most %3): %1",
     L"安裝資料夾對 Windows 的檔案函式來說太長（%2 個字元，最多 %3 個）：%1",
     L"安装文件夹对 Windows 的文件函数来说太长（%2 个字符，最多 %3 个）：%1"},
    {LauncherText::kCannotFind, L"Cannot find %1.", L"找不到 %1。", L"找不到 %1。"},
    {LauncherText::kBarInFileName, L"A file name cannot contain '|': %1", L"檔案名稱不能含有「|」：%1",
     L"文件名不能包含“|”：%1"},
    {LauncherText::kCannotStartHost, L"Cannot start %1 (error %2).", L"無法啟動 %1（錯誤 %2）。",
     L"无法启动 %1（错误 %2）。"},
    {LauncherText::kUnknownSwitch, L"Unknown switch %1 (setup.exe /? lists the switches).",
     L"不明的參數 %1（setup.exe /? 列出可用的參數）。", L"未知的参数 %1（setup.exe /? 列出可用的参数）。"},
    {LauncherText::kBadSwitchValue, L"This switch lacks its value or has one it does not take: %1",
     L"此參數缺少值，或其值無法接受：%1", L"此参数缺少值，或其值无法接受：%1"},
    {LauncherText::kLogFolderMissing,
     L"The log cannot be written: the folder of %1 does not exist. Nothing was installed or removed.",
     L"無法寫入記錄檔：%1 所在的資料夾不存在。未安裝或移除任何內容。",
     L"无法写入日志文件：%1 所在的文件夹不存在。未安装或删除任何内容。"},
    {LauncherText::kLogCannotBeMade, L"The log cannot be written: %1 (error %2). Nothing was installed or removed.",
     L"無法寫入記錄檔：%1（錯誤 %2）。未安裝或移除任何內容。",
     L"无法写入日志文件：%1（错误 %2）。未安装或删除任何内容。"},
};

// The table is read by its ids' values: every id once, in their order.
constexpr bool EveryTextInItsPlace() {
    // Each row's id must equal its position, so a text can be fetched by casting its id to an
    // index.
    for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
        if (static_cast<size_t>(kTexts[i].id) != i)
            return false;
    }
    // The row count must also equal kCount, so no id before kCount lacks a row.
    return sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(LauncherText::kCount);
}
static_assert(EveryTextInItsPlace(), "the launcher's texts are not in the order of their ids");

}  // namespace

// Only an exact match on the two code pages picks Chinese; any other value, 0 included, falls to
// English.
LauncherLanguage LanguageOfCodePage(unsigned code_page) {
    return code_page == 950   ? LauncherLanguage::kTraditional
           : code_page == 936 ? LauncherLanguage::kSimplified
                              : LauncherLanguage::kEnglish;
}

std::wstring SayInLanguage(LauncherLanguage language, LauncherText text, const std::vector<std::wstring>& values) {
    // Direct indexing relies on the checked table order; `text` must be a real id below kCount,
    // since kCount itself has no row.
    const Texts& texts = kTexts[static_cast<size_t>(text)];
    // Any language value other than the two Chinese ones takes the English pattern.
    const wchar_t* pattern = language == LauncherLanguage::kTraditional  ? texts.traditional
                             : language == LauncherLanguage::kSimplified ? texts.simplified
                                                                         : texts.english;
    // One pass, so that a value that holds "%2" (a folder may) stays as it is.
    std::wstring said;
    for (const wchar_t* at = pattern; *at; ++at) {
        // Only a '%' followed by a digit from 1 to 9 is a placeholder: "%1" gives index 0 and "%9"
        // gives index 8. A '%' at the end of the pattern sees the terminator as its next character
        // and copies as plain text.
        const size_t index = at[0] == L'%' && at[1] >= L'1' && at[1] <= L'9' ? static_cast<size_t>(at[1] - L'1') : ~0u;
        // A placeholder with no matching value stays literal: "%3" with two values copies '%' here
        // and then '3' on the next pass.
        if (index < values.size()) {
            said += values[index];
            // Steps onto the digit; the loop's own increment then moves past it, so the digit is
            // not copied as well.
            ++at;
        } else {
            // Plain characters, and placeholders beyond the values given, are copied one at a
            // time.
            said += *at;
        }
    }
    return said;
}

}  // namespace zephra
