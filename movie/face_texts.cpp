/*
 * Builds the face's built-in texts from one table whose rows pair a text id with its key in the
 * movie file and its simplified and traditional wording. MakeBuiltIn copies each row into both
 * language columns of a FaceTexts, and BuiltInTexts keeps the result in a function-local static
 * built on its first call. TextKey finds a key by scanning the same table, and LanguageSection
 * maps a language to its section name. A static_assert ties the number of rows to kTextCount.
 */
#include "movie/face_texts.h"

namespace zephra {

namespace {

// One row: the id it fills, its key in the movie file, and its text in each of the two languages.
struct Entry {
    TextId id;
    const char* key;
    const wchar_t* simplified;
    const wchar_t* traditional;
};

// Rows need not follow TextId order, because MakeBuiltIn indexes by entry.id and TextKey scans.
// Each id must appear exactly once: the assert below counts rows, not distinct ids.
const Entry kEntries[] = {
    {TextId::kTitle, "title", L"游戏安装程序", L"遊戲安裝程式"},
    {TextId::kStartHeading, "start.heading", L"欢迎", L"歡迎"},
    {TextId::kStartTextNew, "start.text.new",
     L"欢迎使用本安装程序。单击“安装游戏”，选择安装文件夹、语言版本和字体，然后开始安装。",
     L"歡迎使用本安裝程式。按一下「安裝遊戲」，選擇安裝資料夾、語言版本和字型，然後開始安裝。"},
    {TextId::kStartTextInstalled, "start.text.installed",
     L"游戏已经安装在这台电脑上。您可以开始游戏、重新安装，或者将它卸载。",
     L"遊戲已經安裝在這台電腦上。您可以開始遊戲、重新安裝，或者將它移除。"},
    {TextId::kInstall, "start.install", L"安装游戏(&I)", L"安裝遊戲(&I)"},
    {TextId::kPlay, "start.play", L"开始游戏(&P)", L"開始遊戲(&P)"},
    {TextId::kRemove, "start.remove", L"卸载游戏(&R)", L"移除遊戲(&R)"},
    {TextId::kRemoveSaves, "start.remove_saves", L"同时删除存档(&S)", L"同時刪除存檔(&S)"},
    {TextId::kWebsite, "start.website", L"访问网站(&W)", L"造訪網站(&W)"},
    {TextId::kAbout, "start.about", L"关于(&A)", L"關於(&A)"},
    {TextId::kExit, "start.exit", L"退出(&X)", L"結束(&X)"},
    {TextId::kFormHeading, "form.heading", L"安装设置", L"安裝設定"},
    {TextId::kFormText, "form.text", L"请选择安装文件夹、游戏的语言版本和字体。",
     L"請選擇安裝資料夾、遊戲的語言版本和字型。"},
    {TextId::kDirLabel, "form.dir", L"安装文件夹(&D)", L"安裝資料夾(&D)"},
    {TextId::kBrowse, "form.browse", L"浏览(&R)...", L"瀏覽(&R)..."},
    {TextId::kDefaultDir, "form.default_dir", L"默认文件夹(&E)", L"預設資料夾(&E)"},
    {TextId::kLangLabel, "form.lang", L"语言版本(&L)", L"語言版本(&L)"},
    {TextId::kLangSimplified, "form.lang.zh-cn", L"简体中文", L"簡體中文"},
    {TextId::kLangTraditional, "form.lang.zh-tw", L"繁体中文", L"繁體中文"},
    {TextId::kFontLabel, "form.font", L"游戏字体(&F)", L"遊戲字型(&F)"},
    {TextId::kDefaultFont, "form.default_font", L"默认字体(&T)", L"預設字型(&T)"},
    {TextId::kStdCheck, "form.std", L"标准安装(&S)", L"標準安裝(&S)"},
    {TextId::kVoiceCheck, "form.voice", L"安装语音(&V)", L"安裝語音(&V)"},
    {TextId::kStartInstall, "form.install", L"开始安装(&I)", L"開始安裝(&I)"},
    {TextId::kBack, "form.back", L"返回(&B)", L"返回(&B)"},
    {TextId::kProgressHeading, "progress.heading", L"正在安装", L"正在安裝"},
    {TextId::kProgressText, "progress.text", L"正在将游戏文件复制到您的电脑，请稍候。",
     L"正在將遊戲檔案複製到您的電腦，請稍候。"},
    {TextId::kFileLabel, "progress.file", L"当前文件", L"目前檔案"},
    {TextId::kSingleLabel, "progress.single", L"文件进度", L"檔案進度"},
    {TextId::kTotalLabel, "progress.total", L"总进度", L"總進度"},
    {TextId::kCancel, "progress.cancel", L"取消(&C)", L"取消(&C)"},
    {TextId::kCancelling, "progress.cancelling", L"正在取消安装，请稍候……", L"正在取消安裝，請稍候……"},
    {TextId::kCompleteHeading, "result.complete.heading", L"安装完成", L"安裝完成"},
    {TextId::kCompleteText, "result.complete.text",
     L"游戏已成功安装。单击“完成”关闭安装程序；勾选了“立即开始游戏”时，游戏随即开始。",
     L"遊戲已成功安裝。按一下「完成」關閉安裝程式；勾選了「立即開始遊戲」時，遊戲隨即開始。"},
    {TextId::kFailMkdirHeading, "result.mkdir.heading", L"无法创建安装文件夹", L"無法建立安裝資料夾"},
    {TextId::kFailMkdirText, "result.mkdir.text",
     L"安装文件夹无法创建，本次创建的文件夹已经删除。请检查路径和权限，然后重新安装。",
     L"安裝資料夾無法建立，本次建立的資料夾已經刪除。請檢查路徑和權限，然後重新安裝。"},
    {TextId::kFailBadHeading, "result.bad.heading", L"安装失败", L"安裝失敗"},
    {TextId::kFailBadText, "result.bad.text",
     L"读取安装文件时出错，安装文件可能已损坏。本次安装写入的文件已经全部删除。请重新取得安装文件后再试。",
     L"讀取安裝檔案時發生錯誤，安裝檔案可能已損毀。本次安裝寫入的檔案已經全部刪除。請重新取得安裝檔案後再試。"},
    {TextId::kFailCancelHeading, "result.cancel.heading", L"安装已取消", L"安裝已取消"},
    {TextId::kFailCancelText, "result.cancel.text", L"安装已被取消。本次安装写入的文件已经全部删除。",
     L"安裝已被取消。本次安裝寫入的檔案已經全部刪除。"},
    {TextId::kRemovedHeading, "result.removed.heading", L"卸载完成", L"移除完成"},
    {TextId::kRemovedText, "result.removed.text", L"游戏已从这台电脑上卸载。", L"遊戲已從這台電腦上移除。"},
    {TextId::kBackToStart, "result.back", L"返回首页(&B)", L"返回首頁(&B)"},
    {TextId::kRemovalHeading, "removal.heading", L"卸载游戏", L"移除遊戲"},
    {TextId::kRemovalText, "removal.text", L"单击“卸载游戏”将游戏从这台电脑上卸载。勾选右边的选项会连同存档一起删除。",
     L"按一下「移除遊戲」將遊戲從這台電腦上移除。勾選右邊的選項會連同存檔一起移除。"},
    {TextId::kCancelQuestion, "progress.cancel_question", L"要取消安装吗？本次安装写入的文件将被删除。",
     L"要取消安裝嗎？本次安裝寫入的檔案將被刪除。"},
    {TextId::kSpaceLine, "form.space", L"所需空间：%1　　可用空间：%2", L"所需空間：%1　　可用空間：%2"},
    {TextId::kSpaceShort, "form.space_short",
     L"所选磁盘的可用空间不足，无法安装：需要 %1，只有 %2。请选择其他磁盘，或释放空间后再试。",
     L"所選磁碟的可用空間不足，無法安裝：需要 %1，只有 %2。請選擇其他磁碟，或釋放空間後再試。"},
    {TextId::kFailDiskFullHeading, "result.disk_full.heading", L"磁盘空间不足", L"磁碟空間不足"},
    {TextId::kFailDiskFullText, "result.disk_full.text",
     L"磁盘空间不足，无法完成安装。本次安装写入的文件已经全部删除。请释放磁盘空间或选择其他磁盘后重新安装。",
     L"磁碟空間不足，無法完成安裝。本次安裝寫入的檔案已經全部刪除。請釋放磁碟空間或選擇其他磁碟後重新安裝。"},
    {TextId::kFailAccessHeading, "result.access.heading", L"无法写入文件", L"無法寫入檔案"},
    {TextId::kFailAccessText, "result.access.text",
     L"安装文件夹中的文件无法写入：没有权限，文件为只读，或正被其他程序使用。本次安装写入的文件已经全部删除。"
     L"请关闭游戏等程序，或选择其他文件夹后重新安装。",
     L"安裝資料夾中的檔案無法寫入：沒有權限，檔案為唯讀，或正被其他程式使用。本次安裝寫入的檔案已經全部刪除。"
     L"請關閉遊戲等程式，或選擇其他資料夾後重新安裝。"},
    {TextId::kFailPathHeading, "result.path.heading", L"安装路径太长", L"安裝路徑太長"},
    {TextId::kFailPathText, "result.path.text",
     L"安装路径太长，系统无法建立其中的文件。本次安装写入的文件已经全部删除。请选择较短的安装路径后重新安装。",
     L"安裝路徑太長，系統無法建立其中的檔案。本次安裝寫入的檔案已經全部刪除。請選擇較短的安裝路徑後重新安裝。"},
    {TextId::kFailPasswordHeading, "result.password.heading", L"安装文件无法解密", L"安裝檔案無法解密"},
    {TextId::kFailPasswordText, "result.password.text",
     L"安装文件无法解密，它不是这个安装程序的安装文件。本次安装写入的文件已经全部删除。请向发行商取得正确的安装文件。",
     L"安裝檔案無法解密，它不是這個安裝程式的安裝檔案。本次安裝寫入的檔案已經全部刪除。請向發行商取得正確的安裝檔案。"},
    {TextId::kReinstall, "start.reinstall", L"重新安装(&N)", L"重新安裝(&N)"},
    {TextId::kLeaveQuestion, "form.leave_question", L"要退出安装程序吗？游戏尚未安装。",
     L"要結束安裝程式嗎？遊戲尚未安裝。"},
    {TextId::kResultPlay, "result.play", L"立即开始游戏(&G)", L"立即開始遊戲(&G)"},
    {TextId::kFinish, "result.finish", L"完成(&F)", L"完成(&F)"},
};
// Adding a TextId without a row, or a row without a TextId, stops the build here.
static_assert(sizeof kEntries / sizeof kEntries[0] == kTextCount, "one entry per text");

// Fills both language columns row by row. title_given is left as FaceTexts initialises it, all
// false, so no built-in title counts as given by the movie.
FaceTexts MakeBuiltIn() {
    FaceTexts texts;
    for (const Entry& entry : kEntries) {
        // The enum's value is the column index, from 0 to kTextCount - 1.
        int i = static_cast<int>(entry.id);
        texts.text[static_cast<int>(FaceLanguage::kSimplified)][i] = entry.simplified;
        texts.text[static_cast<int>(FaceLanguage::kTraditional)][i] = entry.traditional;
    }
    return texts;
}

}  // namespace

// A linear scan over the rows that returns the first row with this id.
const char* TextKey(TextId id) {
    for (const Entry& entry : kEntries) {
        if (entry.id == id)
            return entry.key;
    }
    // Reached only for an id without a row, such as TextId::kCount. It returns an empty literal
    // rather than null, so a caller can always build a string from the result.
    return "";
}

// Every value other than kTraditional, including kSimplified, maps to "zh-cn".
const char* LanguageSection(FaceLanguage language) {
    return language == FaceLanguage::kTraditional ? "zh-tw" : "zh-cn";
}

// Built once, on the first call. C++11 makes that initialisation thread-safe, and the returned
// reference stays valid for the rest of the program.
const FaceTexts& BuiltInTexts() {
    static const FaceTexts texts = MakeBuiltIn();
    return texts;
}

}  // namespace zephra
