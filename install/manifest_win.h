// The installation manifest on disk (install/manifest.h): the install worker's writer, which appends a line before
// each directory or file is made, and the rollback of a run that failed or was cancelled.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "install/manifest.h"
#include "rules/reserved_names.h"

namespace zephra {

// A path without its trailing separators (a drive root keeps its one).
std::wstring TrimSeparators(std::wstring path);
bool WideExists(const std::wstring& path);

class ManifestWriter {
  public:
    ManifestWriter() = default;
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    // Opens the manifest of the game of `user_key` in the held install folder, creating it or appending to the
    // one an earlier installation of the same game left, and begins a run. A manifest of another game keeps its
    // name, and this one takes the next free slot. No slot of `taken` (those whose names the package's own files
    // use) is taken. False when none can be opened, or a link stands at its name.
    // Every file and folder of the run is written and taken back through `folders`, which outlive the writer.
    bool Begin(HeldFolders& folders, const std::string& user_key, const InstallerSlots& taken = InstallerSlots());

    // The run created the folder `levels` above the install folder (0: the install folder itself).
    bool RecordUp(int levels);
    // Before the file `relative` (to the folder) is written: every missing directory on its way, and the file
    // itself as new or overwritten. Each line is handed to the system before the next step, so that a crash of
    // the program leaves a list that holds at least what exists.
    bool RecordTarget(const std::wstring& relative);
    // The same, for a file that the caller has already looked for (`existed`: it was there). A directory on the way
    // is looked for once in a run: the first time, it exists or is listed to be made.
    bool RecordTarget(const std::wstring& relative, bool existed);

    // Removes what this run created: its new files, then its directories that are empty, the manifest itself when
    // the run created it (else the lines of this run), and the levels above that the run created, when empty.
    // Files that were there before and only overwritten stay.
    void RollBack();
    // Flushes and closes the file; the lines stay.
    void Finish();

    // Whether an earlier installation of this game wrote the file `relative` (to the folder), as its manifest
    // lists it: a file of the game's own, not the player's.
    bool ListsAsOwn(const std::wstring& relative) const;

    const std::wstring& Path() const { return path_; }
    int Slot() const { return slot_; }
    const std::wstring& Folder() const { return folder_; }
    HeldFolders& Held() const { return *held_; }

  private:
    bool Append(ManifestKind kind, const std::wstring& relative);
    bool AppendText(const std::string& text);

    HeldFolders* held_ = nullptr;
    FileHandle file_;
    std::wstring folder_, path_;
    int slot_ = 1;
    LONGLONG size_before_ = 0;  // 0: this run created the manifest
    std::vector<ManifestEntry> run_;
    std::unordered_set<std::wstring> levels_;  // directories on the way to this run's files, found or listed
    std::unordered_set<std::wstring> owned_;   // files that earlier runs wrote, in ListsAsOwn's form
};

// The manifest of `folder` that belongs to the game of `user_key`: its slot, or 0 when there is none.
int FindManifestSlot(const std::wstring& folder, const std::string& user_key);

}  // namespace zephra
