// A fresh folder below the temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <string>

namespace zephra {
namespace test {

class TempFolder {
  public:
    TempFolder();
    // A fresh folder below `parent` (with or without a trailing backslash) instead.
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

  private:
    std::string path_;
};

// Small file helpers for tests.
bool WriteFileText(const std::string& path, const std::string& text);
std::string ReadFileText(const std::string& path);
bool PathExists(const std::string& path);
// The folder in which the test's wrapper made its links on the Unix side (ZEPHRA_LINK_FIXTURE), as Wine names it
// (Z:\...); empty when the test runs without its wrapper.
std::string LinkFixtureFolder();
// Creates every folder of `relative` below `root`, and the file at its end when it does not end in '\'.
void MakeTree(const std::string& root, const std::string& relative);

// The same by wide paths, whose names the code page need not hold: writing makes the folders on the way; the text
// read is "(missing)" where there is no file.
bool WriteFileWide(const std::wstring& path, const std::string& data);
std::string ReadFileWide(const std::wstring& path);
// A UTF-8 relative name with '/' between its parts, as a wide name with '\'.
std::wstring WindowsName(const std::string& utf8);

}  // namespace test
}  // namespace zephra
