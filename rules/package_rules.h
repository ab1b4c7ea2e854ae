// What a package may hold for the installer to install it, judged by what each thing would break and no more:
// the package strings that place something on disk or in the registry, and the names that the installer keeps
// for its own files in the install folder. The installer refuses a package by these rules and `zpack build`
// refuses to make one, so that every package that zpack makes installs. Portable; every text is UTF-8, where no
// byte of a character is taken for an ASCII one.
#pragma once

#include <string>
#include <string_view>

#include "rules/reserved_names.h"

namespace zephra {

// Why package string `id` cannot be used as it is, as a clause for a message; empty when it can, and for the
// strings that place nothing (the title, the website, the font offset) or that are empty (missing strings are
// judged by the steps that need them).
//   103, 104 (key paths): a key below the hive, however deep: names separated by one '\' each, none "." or "..",
//     and no control character (the installation's list of files names the key on one line). Trailing '\'s are
//     no part of the path (KeyPathWithoutTrailingSeparators): "Software\X\" is the key "Software\X".
//   105, 106 (joined to a folder as they are): one leading '\' and then a path that stays below that folder: not
//     "\\", no part ".." (or only dots and blanks, as the system shortens it to that), no ':' of a drive or a
//     stream, no device name (con, prn, aux, nul, com1-9, lpt1-9), and a name somewhere.
//   107 (the shortcut's file name and the display name): anything. Characters that no file name may hold, '\' and
//     '/' among them, take their fullwidth forms in the shortcut's file name only (ShortcutFileName); the display
//     name keeps them.
// Each rule is applied to the text as given and as the installer may load it: as ANSI text, where Windows' best fit
// turns fullwidth and look-alike characters into ASCII ones (BestFitFolded), so that "\\．．\\x" is judged as
// "\\..\\x". The installer judges the exact ANSI text of its code page besides (install/package_strings_win.h).
std::string PackageStringFault(unsigned id, std::string_view text);
inline bool IsSafePackageString(unsigned id, std::string_view text) {
    return PackageStringFault(id, text).empty();
}

// `text` with every character that Windows' best fit turns into an ASCII character that the rules look at (the
// fullwidth forms of ASCII, look-alikes of '\\', '/', '.', ':') replaced by that character, whatever the code page.
std::string BestFitFolded(std::string_view text);

// A registry key path (package string 103 or 104) without its trailing '\'s: the key that the record, the
// installer's guard, the list of installed files and every comparison use, so that "Software\X\" and "Software\X"
// are one game. In UTF-8 no byte of a longer character is a '\'.
std::string_view KeyPathWithoutTrailingSeparators(std::string_view key);

// The file name of the Start-menu shortcut for display name `name` (".lnk" is added to it), built from the name's
// own characters: each character that no file name may hold becomes its fullwidth form, which reads as the same
// character ('\' '/' ':' '*' '?' '"' '<' '>' '|' give U+FF3C U+FF0F U+FF1A U+FF0A U+FF1F U+FF02 U+FF1C U+FF1E U+FF5C),
// so that the shortcut lies in the Programs folder whatever the name ("AC/DC Racing" gives "AC／DC Racing"), and a
// control character becomes '_'; a name of dots and blanks only ("..") becomes as many '_'; and a name that Windows
// would read as a device ("con", "lpt1.txt") gets a '_' behind its device part.
std::wstring ShortcutFileName(std::wstring_view name);
// The same in UTF-8 (zpack's warning); a text that is no UTF-8 comes back as it is.
std::string ShortcutFileName(std::string_view name);
// The file name that earlier versions gave the shortcut, with '_' where ShortcutFileName puts a fullwidth form: the
// removal of a game that they installed looks for it too.
std::wstring EarlierShortcutFileName(std::wstring_view name);

// The installer keeps names in the install folder for itself, in slots: slot n holds the list of installed files
// (ManifestFileName: uninstall.dat, uninstall-2.dat, ...) and the folder of the uninstaller's copy
// (UninstallerFolderName: uninstall, uninstall-2, ...). A package may install files on those names; the installer
// then takes a slot that none of its names lies on.
//
// The slot whose names an installed name (relative, '\' or '/' between its parts, the language suffix already cut)
// lies on: its first part is that slot's list or folder, so the name is one of them or lies below the folder.
// Compared as Windows compares names: in any case, without trailing dots and blanks. 0 for a name on no slot.
int InstallerSlotOf(std::string_view name);
// The first slot that `used` (bit n for slot n) leaves free, or 0 when a package's names take every slot.
int FreeInstallerSlot(const InstallerSlots& used);
// The installer's names of every slot, for the message that refuses a package whose names take them all.
std::string ReservedInstallerNames();

}  // namespace zephra
