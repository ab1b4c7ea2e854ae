#include "install/manifest_win.h"

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "install/manifest_stream_win.h"

namespace zephra {

std::wstring TrimSeparators(std::wstring path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
        path.pop_back();
    return path;
}

bool WideExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int FindManifestSlot(const std::wstring& folder, const std::string& user_key) {
    for (int slot = 1; slot <= kManifestSlots; ++slot) {
        ManifestStream manifest;
        const std::wstring path = folder + L"\\" + Utf8ToWide(ManifestFileName(slot));
        if (manifest.Open(path) && manifest.UserKey() == user_key)
            return slot;
    }
    return 0;
}

bool ManifestWriter::ListsAsOwn(const std::wstring& relative) const {
    return owned_.count(ComparableName(relative)) > 0;
}

bool ManifestWriter::Begin(HeldFolders& folders, const std::string& user_key, const InstallerSlots& taken) {
    held_ = &folders;
    folder_ = TrimSeparators(folders.Root());
    // This game's own manifest if the folder has one, with the files it lists; else the first free name that the
    // package's own files leave alone. An own manifest on a name that the package now installs a file on is read
    // for the files it lists, and a free name is taken for this run.
    slot_ = FindManifestSlot(folder_, user_key);
    owned_.clear();
    ManifestStream earlier;
    if (slot_ != 0 && earlier.Open(folder_ + L"\\" + Utf8ToWide(ManifestFileName(slot_)))) {
        ManifestEntry entry;
        while (earlier.Next(&entry)) {
            if (entry.kind == ManifestKind::kNewFile || entry.kind == ManifestKind::kOverwritten)
                owned_.insert(ComparableName(Utf8ToWide(entry.name)));
        }
    }
    if (slot_ != 0 && taken[slot_])
        slot_ = 0;
    for (int slot = 1; slot_ == 0 && slot <= kManifestSlots; ++slot) {
        if (!taken[slot] && !WideExists(folder_ + L"\\" + Utf8ToWide(ManifestFileName(slot))))
            slot_ = slot;
    }
    if (slot_ == 0)
        return false;
    const std::wstring name = Utf8ToWide(ManifestFileName(slot_));
    path_ = folder_ + L"\\" + name;
    // The earlier list, opened as the plain file it must be, or a new one where nothing is: a link at the name is
    // never written through.
    const NameKind found = held_->Look(name);
    const DWORD opened = found == NameKind::kNothing
                             ? held_->CreateNewFile(name, GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, &file_)
                             : held_->OpenFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &file_);
    LARGE_INTEGER size;
    if (opened != ERROR_SUCCESS) {
        // Nothing to be seen, yet something at the name: a link that points nowhere.
        const bool unseen =
            found == NameKind::kNothing && (opened == ERROR_FILE_EXISTS || opened == ERROR_ALREADY_EXISTS);
        SetLastError(unseen ? kErrorLinkInTheWay : opened);
        return false;
    }
    if (!GetFileSizeEx(file_.Get(), &size))
        return false;
    size_before_ = size.QuadPart;
    run_.clear();
    levels_.clear();
    if (size_before_ == 0 && !AppendText(ManifestHeader(user_key)))
        return false;
    return AppendText(ManifestRunLine());
}

bool ManifestWriter::AppendText(const std::string& text) {
    LARGE_INTEGER end = {};
    if (!file_ || !SetFilePointerEx(file_.Get(), end, nullptr, FILE_END))
        return false;
    DWORD written = 0;
    // Straight to the system: a crash of the program after this call still leaves the line in the file.
    return WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool ManifestWriter::Append(ManifestKind kind, const std::wstring& relative) {
    const std::string name = WideToUtf8(relative);
    if (kind != ManifestKind::kUp && !IsSafeRelativeName(name))
        return false;
    run_.push_back({kind, name, 0});
    return AppendText(ManifestLine(kind, name));
}

bool ManifestWriter::RecordUp(int levels) {
    return Append(ManifestKind::kUp, std::to_wstring(levels));
}

bool ManifestWriter::RecordTarget(const std::wstring& relative) {
    return RecordTarget(relative, WideExists(folder_ + L"\\" + relative));
}

bool ManifestWriter::RecordTarget(const std::wstring& relative, bool existed) {
    // The missing directories on its way, outermost first, as the reader will create them.
    for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
        std::wstring level = relative.substr(0, at);
        if (levels_.count(level))
            continue;
        if (!WideExists(folder_ + L"\\" + level) && !Append(ManifestKind::kDirectory, level))
            return false;
        levels_.insert(std::move(level));
    }
    return Append(existed ? ManifestKind::kOverwritten : ManifestKind::kNewFile, relative);
}

void ManifestWriter::Finish() {
    if (file_)
        FlushFileBuffers(file_.Get());
    file_.Reset();
}

void ManifestWriter::RollBack() {
    // Through the held folders: a folder of the run swapped for a link meanwhile is left alone, never deleted
    // through.
    DWORD error = ERROR_SUCCESS;
    for (auto entry = run_.rbegin(); entry != run_.rend(); ++entry) {
        if (entry->kind == ManifestKind::kNewFile)
            held_->DeleteFile(Utf8ToWide(entry->name), &error);
    }
    for (auto entry = run_.rbegin(); entry != run_.rend(); ++entry) {
        if (entry->kind == ManifestKind::kDirectory)
            held_->RemoveEmptyFolder(Utf8ToWide(entry->name), &error);
    }
    // The manifest: gone when this run made it, else back to what the earlier runs wrote.
    if (file_) {
        LARGE_INTEGER at;
        at.QuadPart = size_before_;
        if (size_before_ > 0 && SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN))
            SetEndOfFile(file_.Get());
        file_.Reset();
    }
    if (size_before_ == 0 && held_ && !path_.empty())
        held_->DeleteFile(path_.substr(folder_.size() + 1), &error);
    // The levels the run made, the install folder and those above it, innermost first and while they are empty, by
    // the handles that made them: holding them would keep them, and a path could lead elsewhere by now.
    if (held_)
        held_->ReleaseRemovingMade();
    run_.clear();
    levels_.clear();
}

}  // namespace zephra
