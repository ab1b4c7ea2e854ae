/*
 * Builds the removal messages shown to the player. The code page picks one of three fixed tables
 * of UTF-8 fragments, and each message joins its fragments with the caller's path and, for a file
 * in use, the name of the program holding it. The path and program are inserted unchanged.
 */
#include "game/removal_texts.h"

namespace zephra {

namespace {

// Each message is made of these fixed pieces, with the path or program name placed between them.
// All three tables fill every field in the same order.
struct Texts {
    const char* in_use_before;  // then the file, then the request to close
    const char* close_named;    // with the program's name between
    const char* close_named_end;
    const char* close_unnamed;
    const char* incomplete;  // then the file
    const char* files_left;  // then the folder, then the end
    const char* files_left_end;
    const char* kept;  // then the files
};

const Texts kTraditional = {
    "無法移除遊戲：以下檔案正在使用中。\n\n",
    "請關閉「",
    "」，然後按「重試」。",
    "請關閉使用它的程式，然後按「重試」。",
    "移除沒有完成：以下檔案無法刪除。遊戲仍保留安裝記錄，之後可以再次移除。\n\n",
    "找不到遊戲的檔案清單，因此沒有刪除任何檔案，它們仍在：\n\n",
    "\n\n遊戲已從程式清單中移除。",
    "遊戲已移除。以下檔案與遊戲安裝的檔案不同（是您自己的檔案，或安裝後曾經修改），因此保留原處：\n\n",
};

const Texts kSimplified = {
    "无法移除游戏：以下文件正在使用中。\n\n",
    "请关闭“",
    "”，然后按“重试”。",
    "请关闭使用它的程序，然后按“重试”。",
    "移除没有完成：以下文件无法删除。游戏仍保留安装记录，之后可以再次移除。\n\n",
    "找不到游戏的文件列表，因此没有删除任何文件，它们仍在：\n\n",
    "\n\n游戏已从程序列表中移除。",
    "游戏已移除。以下文件与游戏安装的文件不同（是您自己的文件，或安装后曾经修改），因此保留原处：\n\n",
};

const Texts kEnglish = {
    "The game cannot be removed while this file is in use:\n\n",
    "Close ",
    ", then choose Retry.",
    "Close the program that uses it, then choose Retry.",
    "Removal did not finish: this file could not be deleted. The game stays installed, so that it can be removed "
    "again.\n\n",
    "No list of the game's files was found, so no file was deleted. They are still in:\n\n",
    "\n\nThe game was taken off the list of programs.",
    "The game was removed. These files differ from the ones the game installed (they are your own, or were changed "
    "since), so they stay where they are:\n\n",
};

}  // namespace

std::string RemovalMessage(RemovalText text, unsigned codepage, const std::string& path, const std::string& program) {
    // 950 selects Traditional Chinese, 936 Simplified Chinese, and any other code page English.
    const Texts& t = codepage == 950 ? kTraditional : codepage == 936 ? kSimplified : kEnglish;
    switch (text) {
        case RemovalText::kInUse:
            // With English and program "game.exe": the lead-in, the path, a blank line, then
            // "Close game.exe, then choose Retry.". An empty program gives the unnamed close
            // request instead.
            return t.in_use_before + path + "\n\n" +
                   (program.empty() ? std::string(t.close_unnamed) : t.close_named + program + t.close_named_end);
        case RemovalText::kIncomplete:
            return t.incomplete + path;
        case RemovalText::kFilesLeft:
            return t.files_left + path + t.files_left_end;
        case RemovalText::kKept:
            return t.kept + path;
    }
    // Reached only for a value outside the four enumerators, which yields an empty message.
    return std::string();
}

}  // namespace zephra
