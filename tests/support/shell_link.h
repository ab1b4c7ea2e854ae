// Reads a shell link (.lnk) back through the real shell link object, for tests of the shortcuts the program makes.
#pragma once

#include <string>

namespace zephra {
namespace test {

struct LinkInfo {
    bool loaded = false;  // the file exists and the shell could read it as a link
    std::string target, description, arguments, icon, working_directory;
    int icon_index = -1;
};

// The Start menu's Programs folder of every account (CSIDL_COMMON_PROGRAMS), where an installation puts its
// shortcut, without a trailing backslash.
std::string ProgramsFolder();
// The Start menu's Programs folder of the current user (CSIDL_PROGRAMS), where earlier versions put it.
std::string UserProgramsFolder();

// The link at `path` (ANSI): its target as stored, description, arguments and icon location.
LinkInfo ReadLink(const std::string& path);
// The same for a path in UTF-16, which a shortcut's name needs where it holds what the ANSI code page cannot.
LinkInfo ReadLink(const std::wstring& path);

}  // namespace test
}  // namespace zephra
