// CShortcut: a shell link (.lnk) in one of the shell's special folders, pointing at a file.
#pragma once

#include <string>

namespace zephra {

class CShortcut {
  public:
    CShortcut() = default;
    virtual ~CShortcut() = default;

    // Creates or overwrites "<special folder>\<name>.lnk" pointing at `target` ("_this", exactly, stands for
    // this program's own file), with `description`; the icon is set only when `iconLocation` is not empty.
    // Returns 1 when the link file was saved, 0 otherwise (folder missing, COM failure, path too long, save
    // failed). Initialises COM on the calling thread for its own duration.
    int Create(const std::string& target,
               const std::string& name,
               int folder,
               const std::string& description,
               const std::string& iconLocation,
               int iconIndex);
    // The same in wide text, for a target or a name that the ANSI code page cannot spell.
    int Create(const std::wstring& target,
               const std::wstring& name,
               int folder,
               const std::wstring& description,
               const std::wstring& iconLocation,
               int iconIndex);

  private:
    // The special folder's file-system path followed by a backslash; 1 on success, 0 otherwise.
    int GetFolderPath(int folder, std::wstring& path);

    // Arguments stored in the link. Nothing sets them, so links are made without arguments.
    std::string m_strArguments;
};

}  // namespace zephra
