// The plain-text log of a run without a window (/LOG=file), and of an interactive installation given one: one line per
// step, UTF-8, each line written whole as it happens, so that a run that ends early still leaves what it did.
#pragma once

#include <windows.h>

#include <string>

#include "base/owners_win.h"

namespace zephra {

// The exit code of a quiet run whose log is refused, as the launcher ends its own refusals.
constexpr int kExitLogRefused = 2;

class QuietLog {
  public:
    // The file named by the environment variable ZEPHRA_QUIET_LOG (an absolute path of any length), written anew: made
    // where missing, emptied where it is, its name never followed as a link. No log without it, or when it cannot be
    // made (the run goes on: the log is the administrator's, not the installation's).
    // Its first lines: `heading`, where given, and then a line for each switch that setup.exe took without it
    // changing anything here (ZEPHRA_QUIET_NOTES, a line each).
    explicit QuietLog(const char* heading = nullptr);
    // The name is a link, or a file with other names (a hard link): a log there would write over someone else's
    // file. Nothing was written to it, and the run ends before it installs or removes anything.
    bool Refused() const { return refused_; }
    // `ansi_line` in the system's code page; a line feed ends it.
    void Line(const std::string& ansi_line);
    // The same for a line in UTF-8 (a file's name, which no code page need hold).
    void Utf8Line(const std::string& utf8_line);
    // A line that a script's administrator must see: in the log and on the standard error that setup.exe handed on.
    void Tell(const std::string& utf8_line);
    // The file `path` that a program holds, so that the run cannot go on: "in use: FILE (held by PROGRAM)", told.
    void TellInUse(const std::wstring& path, const std::wstring& program);
    // The line for an installation's notification from its worker, which the face shows: the steps, every file,
    // the overall progress by tenths, what the run did otherwise than asked (a font not written) and the result with
    // its cause. False for any other message.
    bool Note(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    FileHandle file_;
    bool refused_ = false;
    int logged_tenth_ = -1;
};

}  // namespace zephra
