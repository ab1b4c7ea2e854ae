// The installation manifest: the list of every file and directory that installations of one game wrote into its
// install folder, kept in the folder itself and appended to as each one is created, so that removal and a failed
// run's rollback take exactly what the installer made and nothing that was there before. Portable: the names are
// UTF-8 texts relative to the install folder with '\' between components, so that no code page can turn a name
// into another one.
//
// The file is text, one record a line, each ending in CR LF:
//   ZEPHRA-MANIFEST 1 <user key>   first line: the format and the game's registry key (package string 103,
//                                  without trailing '\'s)
//   R                              a run begins; what follows up to the next R is that run's
//   U <n>                          the run created the folder n levels above the install folder (0: itself)
//   D <name>                       the run created this directory
//   F <name>                       the run created this file, which did not exist before
//   W <name>                       the run wrote this file over one that was there already
// A line that cannot be read (a torn last line after a crash, say) is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/reserved_names.h"

namespace zephra {

enum class ManifestKind : char { kUp = 'U', kDirectory = 'D', kNewFile = 'F', kOverwritten = 'W' };

struct ManifestEntry {
    ManifestKind kind;
    std::string name;  // UTF-8, relative; for kUp the level count as decimal text
    int run;           // 0 for the first run in the file
};

struct Manifest {
    std::string user_key;  // from the first line
    std::vector<ManifestEntry> entries;
    int runs = 0;
};

std::string ManifestHeader(std::string_view user_key);  // the first line with its CR LF
std::string ManifestRunLine();                          // "R\r\n"
std::string ManifestLine(ManifestKind kind, std::string_view name);

// What one run's lines add to a manifest that lists `names` (UTF-8, relative), a little more rather than less: the
// run line, the levels made above the folder, a line for each name and for each directory on the names' way, and
// the first line with `user_key` when the manifest is new. For the space check before anything is written.
uint64_t ManifestRunBytes(const std::vector<std::string>& names, std::string_view user_key);

// Reads a manifest's text. False when the first line is not a manifest header. Entries whose names are not
// safe relative names (IsSafeRelativeName), and unknown or torn lines, are left out.
bool ParseManifest(std::string_view text, Manifest* manifest);
// The same a line at a time (without its CR LF), for lists read as a stream: the first line gives the game's key;
// each later one is a run's start ("R", which counts up `*run` from -1) or an entry. False for a line that says
// nothing: a run line, or one that cannot be read.
bool ParseManifestHeader(std::string_view line, std::string* user_key);
bool ParseManifestLine(std::string_view line, int* run, ManifestEntry* entry);

// A name that stays below the folder it is relative to: not empty, no leading separator, no drive or stream
// (':' anywhere), no component that is empty, "." or ".." or that the system shortens to one of them (only dots
// and blanks), no control character. Both '\' and '/' separate. UTF-8.
bool IsSafeRelativeName(std::string_view name);

// The components of a safe relative name, split at '\' and '/'.
std::vector<std::string> NameComponents(std::string_view name);

}  // namespace zephra
