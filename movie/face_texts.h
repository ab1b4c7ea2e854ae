// Every text that the movie face shows, in its two languages: the built-in set, which the movie file may
// replace key by key. Portable.
#pragma once

#include <string>

namespace zephra {

// The face's language: what setLanguage asks for (0 simplified, 1 traditional), and the file's sections.
enum class FaceLanguage { kSimplified = 0, kTraditional = 1 };
const int kFaceLanguageCount = 2;

enum class TextId {
    kTitle,
    kStartHeading,
    kStartTextNew,
    kStartTextInstalled,
    kInstall,
    kPlay,
    kRemove,
    kRemoveSaves,
    kWebsite,
    kAbout,
    kExit,
    kFormHeading,
    kFormText,
    kDirLabel,
    kBrowse,
    kDefaultDir,
    kLangLabel,
    kLangSimplified,
    kLangTraditional,
    kFontLabel,
    kDefaultFont,
    kStdCheck,
    kVoiceCheck,
    kStartInstall,
    kBack,
    kProgressHeading,
    kProgressText,
    kFileLabel,
    kSingleLabel,
    kTotalLabel,
    kCancel,
    kCancelling,
    kCompleteHeading,
    kCompleteText,
    kFailMkdirHeading,
    kFailMkdirText,
    kFailBadHeading,
    kFailBadText,
    kFailCancelHeading,
    kFailCancelText,
    kRemovedHeading,
    kRemovedText,
    kBackToStart,
    kRemovalHeading,
    kRemovalText,
    kCancelQuestion,
    kSpaceLine,
    kSpaceShort,
    kFailDiskFullHeading,
    kFailDiskFullText,
    kFailAccessHeading,
    kFailAccessText,
    kFailPathHeading,
    kFailPathText,
    kFailPasswordHeading,
    kFailPasswordText,
    kReinstall,
    kLeaveQuestion,
    kResultPlay,
    kFinish,
    kCount
};
const int kTextCount = static_cast<int>(TextId::kCount);

struct FaceTexts {
    std::wstring text[kFaceLanguageCount][kTextCount];
    // The title is the movie's to set: where its texts give none, the banner shows the package's title (the host
    // window's, package string 102), and the built-in text only when that is empty.
    bool title_given[kFaceLanguageCount] = {};

    const std::wstring& Get(FaceLanguage language, TextId id) const {
        return text[static_cast<int>(language)][static_cast<int>(id)];
    }
};

// The key of a text in the movie file, e.g. "start.install".
const char* TextKey(TextId id);

// The section name of a language in the movie file: "zh-cn" or "zh-tw".
const char* LanguageSection(FaceLanguage language);

// The texts that the face shows when the movie file lacks them.
const FaceTexts& BuiltInTexts();

}  // namespace zephra
