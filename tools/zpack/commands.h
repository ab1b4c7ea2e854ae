// zpack, the publisher's package tool: one function per sub-command, each taking the options that the command
// line gave it (main.cpp parses them) and returning the exit status: 0 success, 1 a damaged or refused package
// (one clear line on stderr), 2 wrong usage.
#pragma once

#include <string>

#include "tools/packer/package_check.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace zpack {

constexpr int kExitOk = 0;
constexpr int kExitBadPackage = 1;
constexpr int kExitUsage = 2;

enum class Language { kAll, kTraditional, kSimplified };

// Reading a package (or a bare ZIP archive): read_commands.cpp.
struct ReadOptions {
    std::string package;
    std::string directory;  // extract: where to
    std::string password;
    Language language = Language::kAll;  // extract: the installer's choice, or every entry as stored
    unsigned codepage = 0;               // of names stored without the UTF-8 flag: 950, 936, or 0 for the system's
};
int List(const ReadOptions& options);
int Test(const ReadOptions& options);
int Extract(const ReadOptions& options);

// Writing a package and reading its strings: write_commands.cpp.
struct BuildOptions {
    std::string strings;
    std::string files;
    std::string output;
    unsigned codepage = 0;  // the code page of the names: 0 (UTF-8, flagged), 950 or 936 (no flag)
    PackOptions pack;
    CheckOptions check;
};
int Build(BuildOptions& options);
int Strings(const std::string& package);

}  // namespace zpack
}  // namespace zephra
