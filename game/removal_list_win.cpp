#include "game/removal_list_win.h"

#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/own_path_win.h"
#include "build_config.h"
#include "game/path_rules.h"
#include "game/removal_win.h"
#include "install/install_record.h"
#include "install/manifest_stream_win.h"
#include "install/manifest_win.h"
#include "install/uninstaller_copy_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/install_plan.h"
#include "rules/install_rules.h"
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

// The list read on the handle that found it; each rewind reads its first line again, and a list that no longer names
// the game it named (rewritten meanwhile) is read no further.
class StreamedEntries final : public ListedEntries {
  public:
    explicit StreamedEntries(std::shared_ptr<ManifestStream> stream)
        : stream_(std::move(stream)), user_key_(stream_->UserKey()) {}
    bool Rewind() override { return stream_->Rewind() && stream_->UserKey() == user_key_; }
    bool Next(ManifestEntry* entry) override { return stream_->Next(entry); }
    void Close() override { stream_->Close(); }

  private:
    std::shared_ptr<ManifestStream> stream_;
    std::string user_key_;
};

// The game's list in `folder`: the first slot whose list names the game of `user_key`, open. Null when there is none.
std::shared_ptr<ManifestStream> OpenGameList(const std::wstring& folder, const std::string& user_key, int* slot) {
    for (int at = 1; at <= kManifestSlots; ++at) {
        auto list = std::make_shared<ManifestStream>();
        if (list->Open(folder + L"\\" + Utf8ToWide(ManifestFileName(at))) && list->UserKey() == user_key) {
            *slot = at;
            return list;
        }
    }
    *slot = 0;
    return nullptr;
}

// What a file holds when an entry of the package put it there, as the archive's directory says. The game's
// executable then had the player's font written into it (the font patch, at the offset of string 109): `field` holds
// the bytes there as the entry has them, at most a face name and its terminator, which count instead of the file's.
struct EntryContents {
    uint64_t size;
    uint32_t crc;
    uint32_t field_at = 0;
    std::string field;
};
using ContentsByName = std::map<std::string, std::vector<EntryContents>>;

// Reads the open `file` whole, a buffer at a time: whether its size and CRC-32 are one of `contents`, a font field
// counted as the entry holds it. A file with a second hard link is someone else's whatever it holds.
DWORD HoldsOneOf(HANDLE file, const std::vector<EntryContents>& contents, bool* same) {
    *same = false;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info))
        return GetLastError();
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const EntryContents* sized = nullptr;
    for (const EntryContents& one : contents)
        sized = sized ? sized : (one.size == size ? &one : nullptr);
    if (!sized || info.nNumberOfLinks > 1)
        return ERROR_SUCCESS;  // not read at all
    // The file in three parts: before the font field, the field, after it (the field empty for other files).
    const uint64_t field_begin = sized->field.empty() ? size : sized->field_at;
    const uint64_t field_end = field_begin + sized->field.size();
    uLong crc[3] = {crc32(0, nullptr, 0), crc32(0, nullptr, 0), crc32(0, nullptr, 0)};
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t at = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
            return GetLastError();
        if (count == 0)
            break;
        for (DWORD done = 0; done < count;) {
            const int part = at < field_begin ? 0 : at < field_end ? 1 : 2;
            const uint64_t part_end = part == 0 ? field_begin : part == 1 ? field_end : UINT64_MAX;
            const DWORD take = static_cast<DWORD>(std::min<uint64_t>(count - done, part_end - at));
            crc[part] = crc32(crc[part], buffer.data() + done, take);
            done += take;
            at += take;
        }
    }
    if (at != size)
        return ERROR_SUCCESS;  // it changed size while read: not what was sized
    const auto after = static_cast<z_off_t>(size - std::min(size, field_end));
    for (const EntryContents& one : contents) {
        if (one.size != size)
            continue;
        const uLong field =
            one.field.empty() || one.field_at != field_begin || one.field.size() != field_end - field_begin
                ? crc[1]
                : crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(one.field.data()),
                        static_cast<uInt>(one.field.size()));
        const uLong whole =
            crc32_combine(crc32_combine(crc[0], field, static_cast<z_off_t>(field_end - field_begin)), crc[2], after);
        *same = *same || whole == one.crc;
    }
    return ERROR_SUCCESS;
}

// The bytes of the font field in the entry `index`: from `at`, a face name and its terminator, within the entry.
// Empty where the entry cannot be read (it is then compared as it is).
std::string FontField(CZipArchive& zip, uint32_t index, uint32_t at) {
    std::string field;
    uint64_t position = 0;
    try {
        zip.ReadEntry(index, [&](const uint8_t* data, size_t size) {
            for (size_t i = 0; i < size; ++i, ++position) {
                if (position >= at && position < static_cast<uint64_t>(at) + kFontNameMax + 1)
                    field += static_cast<char>(data[i]);
            }
        });
    } catch (const CZipException&) {
        return std::string();
    }
    return field;
}

class NamedEntries final : public ListedEntries {
  public:
    NamedEntries(std::vector<ManifestEntry> entries, ContentsByName contents)
        : entries_(std::move(entries)), contents_(std::move(contents)) {}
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
    DWORD IsTheGames(const std::string& name, HeldFolders& held, FileHandle* file, bool* ours) override {
        const auto found = contents_.find(name);
        if (found == contents_.end())
            return ListedEntries::IsTheGames(name, held, file, ours);  // the uninstaller's copy: by its names
        // Nothing there, a link or a folder: deleting leaves it alone all the same.
        if (held.Look(Utf8ToWide(name)) != NameKind::kFile)
            return ListedEntries::IsTheGames(name, held, file, ours);
        const DWORD opened =
            held.OpenFile(Utf8ToWide(name), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, file);
        return opened == ERROR_SUCCESS ? HoldsOneOf(file->Get(), found->second, ours) : opened;
    }

  private:
    std::vector<ManifestEntry> entries_;
    ContentsByName contents_;
    size_t next_ = 0;
};

// The names, relative to the install folder, that an installation of this package writes under either language
// choice, as the reader makes them, and its uninstaller's copy; the directories on their way first. `contents` gets
// what each file of the game holds, by the entries that install at its name.
bool PackageInstallNames(const PackageFile& package, std::vector<ManifestEntry>* entries, ContentsByName* contents) {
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
        // The game's executable, which the font patch wrote into (string 106 after its '\\', as the run takes it).
        const std::wstring game_exe = package.WideString(IDS_GAME_EXE);
        uint32_t font_at = 0;
        const bool patched = game_exe.size() > 1 && game_exe[0] == L'\\' &&
                             ParseFontPatchOffset(package.String(IDS_FONT_PATCH_OFFSET).c_str(), &font_at);
        std::map<uint32_t, std::string> fields;  // by entry: a plain name is planned for both choices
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
                CZipFileHeader header;
                zip.GetFileInfo(header, planned.index);
                EntryContents one{planned.size, header.m_uCrc32, 0, std::string()};
                if (patched && font_at < planned.size &&
                    CompareStringOrdinal(Utf8ToWide(name).c_str(), -1, game_exe.c_str() + 1, -1, TRUE) == CSTR_EQUAL) {
                    if (!fields.count(planned.index))
                        fields[planned.index] = FontField(zip, planned.index, font_at);
                    one.field_at = font_at;
                    one.field = fields[planned.index];
                }
                (*contents)[name].push_back(one);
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
    auto list = std::make_shared<ManifestStream>();
    if (!list->Open(manifest) || list->UserKey() != WideToAnsi(keys.user))
        return false;
    found->folder = folder;
    found->manifest = manifest;
    found->list = std::move(list);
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
    found->slot = 0;
    found->list = IsPlainAbsoluteFolder(found->folder)
                      ? OpenGameList(found->folder, WideToAnsi(keys.user), &found->slot)
                      : nullptr;
    found->manifest =
        found->slot > 0 ? found->folder + L"\\" + Utf8ToWide(ManifestFileName(found->slot)) : std::wstring();
    return true;
}

bool FindMachineInstallation(const RecordKeys& keys, Installation* found) {
    std::wstring location;
    if (!QueryInstallLocation(keys, &location))
        return false;
    const std::wstring folder = TrimSeparators(location);
    int slot = 0;
    std::shared_ptr<ManifestStream> list =
        IsPlainAbsoluteFolder(folder) ? OpenGameList(folder, WideToAnsi(keys.user), &slot) : nullptr;
    if (!list)
        return false;
    found->folder = folder;
    found->manifest = folder + L"\\" + Utf8ToWide(ManifestFileName(slot));
    found->slot = slot;
    found->own_copy = false;
    found->list = std::move(list);
    return true;
}

std::unique_ptr<ListedEntries> OpenListedEntries(const Installation& installation, const PackageFile& package) {
    if (!IsPlainAbsoluteFolder(installation.folder))
        return nullptr;
    if (!installation.manifest.empty() && installation.list)
        return std::make_unique<StreamedEntries>(installation.list);
    std::vector<ManifestEntry> entries;
    ContentsByName contents;
    if (IsProtectedFolder(installation.folder) || !PackageInstallNames(package, &entries, &contents))
        return nullptr;
    return std::make_unique<NamedEntries>(std::move(entries), std::move(contents));
}

DWORD ListedEntries::IsTheGames(const std::string&, HeldFolders&, FileHandle*, bool* ours) {
    *ours = true;
    return ERROR_SUCCESS;
}

}  // namespace zephra
