// Package strings as the installer uses them: loaded as ANSI text in the system's code page.
#pragma once

#include "base/ansi_text_win.h"
#include "install/package_rules.h"
#include "package/package_file_win.h"

namespace zephra {

// Whether package string `id` can be used: its text, and the exact ANSI text that loading it gives in this
// system's code page (best fit included, which can make separators and dots of other characters), both keep the
// rules (package_rules.h).
inline bool IsUsablePackageString(const PackageFile& package, unsigned id) {
    return IsSafePackageString(id, package.Utf8String(id)) && IsSafePackageString(id, AnsiToUtf8(package.String(id)));
}

}  // namespace zephra
