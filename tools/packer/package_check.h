// What `zpack build` checks before it writes anything: the package strings and the entry names, judged by the
// rules the installer itself applies when it installs them, so that a package that the installer would
// mishandle part-way is refused on the publisher's machine instead.
//
// Entry names are judged as the installer gets them, in the code page they are stored in, and compared as
// Windows compares names, by their characters (their UTF-8 form); the strings, which the installer receives in
// its own code page, are judged in UTF-8, where no byte of a character is taken for an ASCII one.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/packer/packer.h"

namespace zephra {

struct CheckOptions {
    // Package strings (or, for IDS_GAME_EXE, its file in the tree) that the publisher leaves out on purpose.
    std::set<unsigned> allow_missing;
    // IDS_FONT_PATCH_OFFSET is found in the game's executable by its marker (FindFontFieldOffset), not given.
    bool find_font_field = false;
};

// The package strings that may be named by --allow-missing: those whose absence the installer survives.
bool MayBeLeftOut(unsigned id);

// Each returns false with one line in `error` at the first problem; warnings do not stop the package.
// The strings on their own: each present (unless allowed to be missing) and of the form the installer needs.
bool CheckStrings(const PackageStrings& strings,
                  const CheckOptions& options,
                  std::vector<std::string>* warnings,
                  std::string* error);
// The entry names: each, as stored in `codepage` (0: UTF-8), taken by the installer's target-path and safety
// rules under either language choice, no two of them the same file on Windows, and at least one slot of the
// installer's own names (rules/package_rules.h) left free by them.
bool CheckEntryNames(const std::vector<PackEntry>& entries, unsigned codepage, std::string* error);
// IDS_GAME_EXE and IDS_FONT_PATCH_OFFSET against the tree: the executable is installed with either language
// choice, and the 32 bytes at the offset lie inside it and are a font field (tools/packer/font_field_check.h).
bool CheckGameExecutable(const PackageStrings& strings,
                         const std::vector<PackEntry>& entries,
                         const CheckOptions& options,
                         std::string* error);
// --font-field auto: sets IDS_FONT_PATCH_OFFSET to where the game's build marked the font field of the executable
// that IDS_GAME_EXE names, the same in the file of either language choice. False with one line in `error` where a
// file holds no marker or several, the files differ, or the strings give another offset.
bool FindFontFieldOffset(PackageStrings* strings, const std::vector<PackEntry>& entries, std::string* error);
// IDS_VOICE_FOLDER against the tree: a warning where no file lies below that folder, as the install form's voice box
// would then change nothing.
void CheckVoiceFolder(const PackageStrings& strings,
                      const std::vector<PackEntry>& entries,
                      std::vector<std::string>* warnings);

}  // namespace zephra
