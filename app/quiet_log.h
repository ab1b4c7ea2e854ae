// The plain-text log of a run without a window (/LOG=file): one line per step, UTF-8, each line written whole as it
// happens, so that a run that ends early still leaves what it did.
#pragma once

#include <windows.h>

#include <string>

#include "base/owners_win.h"

namespace zephra {

class QuietLog {
  public:
    // The file named by the environment variable ZEPHRA_QUIET_LOG (an absolute path of any length), created anew; no
    // log without it, or when it cannot be created (the run goes on: the log is the administrator's, not the
    // installation's).
    QuietLog();
    // `ansi_line` in the system's code page; a line feed ends it.
    void Line(const std::string& ansi_line);
    // The same for a line in UTF-8 (a file's name, which no code page need hold).
    void Utf8Line(const std::string& utf8_line);

  private:
    FileHandle file_;
};

}  // namespace zephra
