// A manifest file read a line at a time through a buffer of fixed size, whatever the file's size: removal walks
// the list several times, and a list that many reinstallations have grown, or that is damaged, must not cost the
// memory of the whole file.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/owners_win.h"
#include "install/manifest.h"

namespace zephra {

class ManifestStream {
  public:
    ManifestStream() = default;
    ManifestStream(const ManifestStream&) = delete;
    ManifestStream& operator=(const ManifestStream&) = delete;

    // Opens `path` for reading (others may go on reading, writing, even replacing it) and reads its first line; false
    // when it cannot be read or is no manifest.
    bool Open(const std::wstring& path);
    const std::string& UserKey() const { return user_key_; }
    // Back to the first entry; false when the file can no longer be read.
    bool Rewind();
    // The next entry; false at the end. Lines that cannot be read, a torn last line and lines longer than any
    // entry can be are passed over.
    bool Next(ManifestEntry* entry);
    // Closes the file.
    void Close() { file_.Reset(); }

  private:
    bool NextLine(std::string_view* line);
    bool Fill();

    FileHandle file_;
    std::string user_key_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool at_end_ = false;
    int run_ = -1;
};

}  // namespace zephra
