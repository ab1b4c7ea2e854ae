// The test side of held folders (base/held_folders_win.h): a hook that runs between a level's check and its use,
// and Unix links made from inside a Wine test, where Windows code cannot make them.
#pragma once

#include <functional>
#include <string>

namespace zephra {
namespace test {

// Runs `hook` with the full path of each level (and each file about to be deleted) of every held folder of the
// process, between its check and its use, on the thread that uses it. An empty hook stops it.
void SetLevelHook(std::function<void(const std::wstring&)> hook);

// The Unix path of a Windows path, as Wine maps it; empty when it has none.
std::string UnixPath(const std::wstring& windows_path);

// Runs `script` (UTF-8, no double quotes: single ones quote) with the Unix shell (Wine starts Unix programs too) and
// waits for it. True when it was started.
bool RunUnixShell(const std::string& script);

}  // namespace test
}  // namespace zephra
