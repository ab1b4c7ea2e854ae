#include "game/removal_list_win.h"

#include <windows.h>

#include <set>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "build_config.h"
#include "game/path_rules.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "install/manifest_stream_win.h"
#include "install/manifest_win.h"
#include "install/uninstaller_copy_win.h"
#include "package/package_file_win.h"
#include "rules/install_plan.h"
#include "zip/zip_archive.h"
#include "zip/zip_exception.h"

namespace zephra {

namespace {

std::wstring ParentOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// The slot that an uninstaller folder's name stands for: "uninstall" 1, "uninstall-N" N; 0 for any other name.
int UninstallerSlot(const std::wstring& name) {
    for (int slot = 1; slot <= kManifestSlots; ++slot) {
        if (CompareStringOrdinal(name.c_str(), -1, Utf8ToWide(UninstallerFolderName(slot)).c_str(), -1, TRUE) ==
            CSTR_EQUAL)
            return slot;
    }
    return 0;
}

// The recorded folder, whatever the code page: a relative path, one on the current drive, a root or a device path
// says nothing plain about where it leads, and removal reaches into no such folder.
bool IsPlainAbsoluteFolder(const std::wstring& path) {
    constexpr unsigned kUtf8 = 65001;
    return IsRemovableInstallDir(WideToUtf8(path), kUtf8);
}

class StreamedEntries final : public ListedEntries {
  public:
    bool Open(const std::wstring& path) { return stream_.Open(path); }
    bool Rewind() override { return stream_.Rewind(); }
    bool Next(ManifestEntry* entry) override { return stream_.Next(entry); }
    void Close() override { stream_.Close(); }

  private:
    ManifestStream stream_;
};

class NamedEntries final : public ListedEntries {
  public:
    explicit NamedEntries(std::vector<ManifestEntry> entries) : entries_(std::move(entries)) {}
    bool Rewind() override {
        next_ = 0;
        return true;
    }
    bool Next(ManifestEntry* entry) override {
        if (next_ >= entries_.size())
            return false;
        *entry = entries_[next_++];
        return true;
    }
    void Close() override {}

  private:
    std::vector<ManifestEntry> entries_;
    size_t next_ = 0;
};

// The names, relative to the install folder, that an installation of this package writes under either language
// choice, as the reader makes them, and its uninstaller's copy; the directories on their way first.
bool PackageInstallNames(const PackageFile& package, std::vector<ManifestEntry>* entries) {
    if (!package.ArchiveSettled())
        return false;
    CZipArchive zip;
    std::set<std::string> files, directories;
    try {
        zip.SetBytesBeforeZip(package.ArchiveBaseOffset());
        zip.SetUtf8Names(true);  // as the installer reads them
        zip.Open(package.Path().c_str(), CZipArchive::zipOpenReadOnly, 0);
        zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
        const char kBase[] = "C:\\x";
        for (VariantChoice choice : {VariantChoice::kTraditional, VariantChoice::kSimplified}) {
            for (const PlannedEntry& planned : PlanInstallation(zip, choice).entries) {
                std::string name;
                try {
                    name = zip.MakeTarget(kBase, planned.install_name).Path().substr(sizeof kBase);
                } catch (const CZipException&) {
                    continue;  // a name that the reader refuses was never installed
                }
                if (!IsSafeRelativeName(name))
                    continue;
                files.insert(name);
                for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
                    directories.insert(name.substr(0, at));
            }
        }
    } catch (const CZipException&) {
        zip.Close(1);
        return false;
    }
    zip.Close(0);
    // The uninstaller's copy that an installation puts beside the game.
    const std::string copy = UninstallerFolderName(1);
    directories.insert(copy);
    for (const wchar_t* name : {kLauncherName, kHostName, kMovieName, kPackageName})
        files.insert(copy + "\\" + WideToUtf8(name));
    for (const std::string& name : directories)
        entries->push_back({ManifestKind::kDirectory, name, 0});
    for (const std::string& name : files)
        entries->push_back({ManifestKind::kNewFile, name, 0});
    return !entries->empty();
}

}  // namespace

std::wstring NormalisedPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (length == 0)
            return std::wstring();
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    std::wstring result = full;
    std::wstring long_form(full.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetLongPathNameW(full.c_str(), &long_form[0], static_cast<DWORD>(long_form.size()));
        if (length == 0)
            break;  // a path that does not exist (any more) keeps its full form
        if (length < long_form.size()) {
            result = long_form.substr(0, length);
            break;
        }
        long_form.resize(length + 1);
    }
    result = TrimSeparators(result);
    if (!result.empty())
        CharUpperBuffW(&result[0], static_cast<DWORD>(result.size()));
    return result;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring first = NormalisedPath(a);
    return !first.empty() && first == NormalisedPath(b);
}

bool FindOwnInstallation(const RecordKeys& keys, Installation* found) {
    const std::wstring copy_folder = ParentOf(OwnPathW());
    const int slot = UninstallerSlot(copy_folder.substr(copy_folder.find_last_of(L"\\/") + 1));
    const std::wstring folder = ParentOf(copy_folder);
    if (slot == 0 || folder.empty())
        return false;
    const std::wstring manifest = folder + L"\\" + Utf8ToWide(ManifestFileName(slot));
    ManifestStream list;
    if (!list.Open(manifest) || list.UserKey() != keys.user)
        return false;
    found->folder = folder;
    found->manifest = manifest;
    found->slot = slot;
    found->own_copy = true;
    return true;
}

bool FindRecordedInstallation(const RecordKeys& keys, Installation* found) {
    std::wstring directory;
    if (!QueryDataDirW(keys, &directory))
        return false;
    found->folder = TrimSeparators(directory);
    found->own_copy = false;
    // Only this game's list in the recorded folder itself counts: a Manifest value that names a file elsewhere, or
    // a list of another game, is not followed.
    found->slot = IsPlainAbsoluteFolder(found->folder) ? FindManifestSlot(found->folder, keys.user) : 0;
    found->manifest =
        found->slot > 0 ? found->folder + L"\\" + Utf8ToWide(ManifestFileName(found->slot)) : std::wstring();
    return true;
}

std::unique_ptr<ListedEntries> OpenListedEntries(const Installation& installation, const PackageFile& package) {
    if (!IsPlainAbsoluteFolder(installation.folder))
        return nullptr;
    if (!installation.manifest.empty()) {
        auto streamed = std::make_unique<StreamedEntries>();
        if (streamed->Open(installation.manifest))
            return streamed;
    }
    std::vector<ManifestEntry> entries;
    if (IsProtectedFolder(installation.folder) || !PackageInstallNames(package, &entries))
        return nullptr;
    return std::make_unique<NamedEntries>(std::move(entries));
}

}  // namespace zephra
