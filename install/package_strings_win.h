// Package strings as the installer uses them: as ANSI text in the system's code page, or as the table's UTF-16 text.
#pragma once

#include "base/ansi_text_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/package_rules.h"

namespace zephra {

// Whether package string `id` can be used: its text as the table holds it keeps the rules (package_rules.h), and so
// does the exact ANSI text that loading it gives in this system's code page (best fit included, which can make
// separators and dots of other characters) wherever that text is what the program uses: the record's keys and the
// default folder. The game executable and the shortcut's name are used as the table holds them, in UTF-16, and only
// that text is judged, so a name of characters that this code page lacks still installs.
inline bool IsUsablePackageString(const PackageFile& package, unsigned id) {
    if (!IsSafePackageString(id, package.Utf8String(id)))
        return false;
    const bool used_wide = id == IDS_GAME_EXE || id == IDS_SHORTCUT_NAME;
    return used_wide || IsSafePackageString(id, AnsiToUtf8(package.String(id)));
}

}  // namespace zephra
