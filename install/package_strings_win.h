// Package strings as the installer uses them: as ANSI text in the system's code page, or as the table's UTF-16 text.
#pragma once

#include "base/ansi_text_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/install_rules.h"
#include "rules/package_rules.h"

namespace zephra {

// Whether package string `id` can be used: its text as the table holds it keeps the rules (package_rules.h), and so
// does the exact ANSI text that loading it gives in this system's code page (best fit included, which can make
// separators and dots of other characters) wherever that text is what the program uses: the default folder. The
// record's keys, the game executable and the shortcut's name are used as the table holds them, in UTF-16, and only
// that text is judged, so a name of characters that this code page lacks still installs.
inline bool IsUsablePackageString(const PackageFile& package, unsigned id) {
    if (!IsSafePackageString(id, package.Utf8String(id)))
        return false;
    const bool used_wide = id == IDS_USER_KEY || id == IDS_MACHINE_KEY || id == IDS_GAME_EXE ||
                           id == IDS_SHORTCUT_NAME || id == IDS_SHORTCUT_NAME_SIMPLIFIED;
    return used_wide || IsSafePackageString(id, AnsiToUtf8(package.String(id)));
}

// Which of the two forms of a name that a package may give in both scripts the installer shows on this system:
// `first_id` (IDS_WINDOW_TITLE or IDS_SHORTCUT_NAME) or its Simplified form beside it (113 or 114), as the ANSI
// code page decides (ShowsSimplifiedForm). A package without the Simplified form always gets `first_id`.
inline unsigned ShownFormId(const PackageFile& package, unsigned first_id) {
    const unsigned simplified_id =
        first_id == IDS_WINDOW_TITLE ? IDS_WINDOW_TITLE_SIMPLIFIED : IDS_SHORTCUT_NAME_SIMPLIFIED;
    const bool simplified = ShowsSimplifiedForm(GetACP(), !package.WideString(first_id).empty(),
                                                !package.WideString(simplified_id).empty());
    return simplified ? simplified_id : first_id;
}

}  // namespace zephra
