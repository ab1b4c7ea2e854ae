// zpack, the publisher's package tool: one program, one function per sub-command.
// Each takes the arguments behind the sub-command's name and returns the exit status:
// 0 success, 1 a damaged or refused package (one clear line on stderr), 2 wrong usage.
#pragma once

namespace zephra {
namespace zpack {

constexpr int kExitOk = 0;
constexpr int kExitBadPackage = 1;
constexpr int kExitUsage = 2;

// Reading a package (or a bare ZIP archive): read_commands.cpp.
int List(int argc, char** argv);
int Test(int argc, char** argv);
int Extract(int argc, char** argv);

// Writing a package and reading its strings: write_commands.cpp.
int Build(int argc, char** argv);
int Strings(int argc, char** argv);

}  // namespace zpack
}  // namespace zephra
