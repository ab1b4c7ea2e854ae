#include "base/held_folders_win.h"

#include "base/held_folders_nt_win.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace zephra {

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE,
                                               HANDLE,
                                               PVOID,
                                               PVOID,
                                               PIO_STATUS_BLOCK,
                                               PVOID,
                                               ULONG,
                                               FILE_INFORMATION_CLASS,
                                               BOOLEAN,
                                               PUNICODE_STRING,
                                               BOOLEAN);
extern "C" NTSTATUS NTAPI NtSetInformationFile(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

using namespace held_nt;

namespace {

constexpr auto kRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);
// The access that lets a handle change a file: its data, its attributes, its names, its security.
constexpr DWORD kChangingAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                  FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER;

// Whether the path of `object` lies directly in that of `folder`, under the name `listed` that the folder's listing
// gives it: an object reached through a link lies where the link points, under its name there (a link to a file
// beside it too).
bool LiesDirectlyIn(HANDLE folder, HANDLE object, const std::wstring& listed) {
    const std::wstring outer = FinalPath(folder), inner = FinalPath(object);
    if (outer.empty() || inner.empty())
        return true;  // nothing to compare: the other checks decide
    const size_t cut = inner.find_last_of(L'\\');
    return cut != std::wstring::npos &&
           CompareStringOrdinal(inner.c_str(), static_cast<int>(cut), outer.c_str(),
                                static_cast<int>(outer.size() - (outer.back() == L'\\' ? 1 : 0)), TRUE) == CSTR_EQUAL &&
           CompareStringOrdinal(inner.c_str() + cut + 1, static_cast<int>(inner.size() - cut - 1), listed.c_str(),
                                static_cast<int>(listed.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

namespace held_nt {

NTSTATUS OpenFrom(HANDLE folder,
                  const std::wstring& name,
                  DWORD access,
                  DWORD share,
                  ULONG disposition,
                  ULONG options,
                  DWORD attributes,
                  HANDLE* out) {
    *out = INVALID_HANDLE_VALUE;
    if (name.size() > kLongestName)
        return kNameTooLong;
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    const NTSTATUS status =
        NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                     options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    *out = NT_SUCCESS(status) ? handle : INVALID_HANDLE_VALUE;
    return status;
}

// Whether the opened `object` is what the listing of `folder` holds under `name`, and no link. The object's own
// attributes say it where the system keeps links apart. Where a link is opened as what it points to (Wine's
// symbolic links), the listing, read from the folder's handle, shows a folder link, and the object's own path,
// which is then where the link points, shows any link, one to a file beside it by its name: a link there, or
// another object than the one listed, is refused.
DWORD CheckOpened(HANDLE folder, const std::wstring& name, HANDLE object, DWORD* attributes) {
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandleEx(object, FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandle(object, &info))
        return GetLastError();
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kErrorLinkInTheWay;
    if (name.size() > kLongestName)
        return ErrorOf(kNameTooLong);
    // A listing of its own: a handle's search text is fixed at its first listing.
    HANDLE listing = INVALID_HANDLE_VALUE;
    NTSTATUS status =
        OpenFrom(folder, std::wstring(), FILE_LIST_DIRECTORY, kShareAll, kFileOpen, FILE_DIRECTORY_FILE, 0, &listing);
    if (!NT_SUCCESS(status))
        return ErrorOf(status);
    FileHandle owner(listing);
    std::vector<unsigned char> buffer(sizeof(FILE_ID_BOTH_DIR_INFO) + 520 * sizeof(wchar_t));
    UNICODE_STRING mask;
    mask.Buffer = const_cast<wchar_t*>(name.c_str());
    mask.Length = mask.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io;
    status = NtQueryDirectoryFile(listing, nullptr, nullptr, nullptr, &io, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), kIdBothDirectoryInformation, TRUE, &mask, TRUE);
    if (!NT_SUCCESS(status))
        return ErrorOf(status);
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data());
    if (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kErrorLinkInTheWay;
    const ULONGLONG opened = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const ULONGLONG listed = static_cast<ULONGLONG>(entry->FileId.QuadPart);
    const std::wstring listed_name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
    if ((opened != 0 && listed != 0 && opened != listed) || !LiesDirectlyIn(folder, object, listed_name))
        return kErrorLinkInTheWay;
    *attributes = tag.FileAttributes;
    return ERROR_SUCCESS;
}

bool HasOtherNames(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION info = {};
    return !GetFileInformationByHandle(object, &info) || info.nNumberOfLinks > 1;
}

bool SetDeleteOnClose(HANDLE file, bool on) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace held_nt

namespace {

// The parts of a relative name, "." parts passed over as the system passes them in a path; false for an empty part,
// "..", or a stream.
bool SplitParts(const std::wstring& relative, std::vector<std::wstring>* parts) {
    parts->clear();
    size_t start = 0;
    while (start <= relative.size() && !relative.empty()) {
        size_t end = relative.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = relative.size();
        std::wstring part = relative.substr(start, end - start);
        if (part.empty() || part == L".." || part.find(L':') != std::wstring::npos)
            return false;
        if (part != L".")
            parts->push_back(std::move(part));
        start = end + 1;
    }
    return true;
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {};  // times of zero stay as they are
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Asks for the delete of `file`, opened with DELETE and attribute access and found to be what the caller expects
// (its `attributes`): a read-only attribute, which would refuse it, is cleared first and put back when the delete
// is refused or only probed (`keep`).
DeleteResult DeleteOpenObject(HANDLE file, DWORD attributes, bool keep, DWORD* error) {
    const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only && !SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY)) {
        *error = GetLastError();
        return DeleteResult::kFailed;
    }
    const bool deleted = SetDeleteOnClose(file, true);
    if (!deleted)
        *error = GetLastError();
    if (deleted && keep)
        SetDeleteOnClose(file, false);
    if (read_only && (!deleted || keep))
        SetAttributes(file, attributes);
    return deleted ? DeleteResult::kDeleted : DeleteResult::kFailed;
}

// Whether an open's `error` says that nothing is at the name: nothing there, no folder on its way, or a name too
// long for the system to hold a file at all.
bool NamesNothing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE;
}

// Gives the open `file` the name `name`, relative to the open folder `root` (or a full name without one), by
// FILE_RENAME_INFO on the handle itself.
DWORD Rename(HANDLE file, HANDLE root, const std::wstring& name, bool replace) {
    if (name.size() > kLongestName)
        return ErrorOf(kNameTooLong);  // the system would take a 16-bit length of it
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = root;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    memcpy(rename->FileName, name.data(), rename->FileNameLength);
    IO_STATUS_BLOCK io;
    const NTSTATUS status =
        NtSetInformationFile(file, &io, buffer.data(), static_cast<ULONG>(buffer.size()), kRenameInformation);
    return NT_SUCCESS(status) ? ERROR_SUCCESS : ErrorOf(status);
}

}  // namespace

DWORD HeldFolders::Open(const std::wstring& root) {
    Release();
    FileHandle handle(CreateFileW(root.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle)
        return GetLastError();
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &tag, sizeof tag))
        return GetLastError();
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kErrorLinkInTheWay;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    root_ = root;
    while (root_.size() > 3 && (root_.back() == L'\\' || root_.back() == L'/'))
        root_.pop_back();
    root_handle_ = std::move(handle);
    LevelChecked(root_);
    return ERROR_SUCCESS;
}

void HeldFolders::Release() {
    held_.clear();
    made_.clear();
    created_.clear();
    root_handle_.Reset();
    above_.clear();
}

DWORD HeldFolders::Folder(const std::wstring& relative, bool create, HANDLE* folder) {
    if (!IsOpen())
        return ERROR_PATH_NOT_FOUND;  // no folder held: nothing below it to be found
    if (relative.empty()) {
        *folder = root_handle_.Get();
        return ERROR_SUCCESS;
    }
    // Most files go where the one before went: their folder is held already.
    const auto held_already = held_.find(ComparableName(relative));
    if (held_already != held_.end()) {
        *folder = held_already->second.Get();
        return ERROR_SUCCESS;
    }
    std::vector<std::wstring> parts;
    if (!SplitParts(relative, &parts))
        return ERROR_INVALID_NAME;
    HANDLE current = root_handle_.Get();
    std::wstring so_far;
    for (const std::wstring& part : parts) {
        so_far += so_far.empty() ? part : L"\\" + part;
        const std::wstring key = ComparableName(so_far);
        const auto found = held_.find(key);
        if (found != held_.end()) {
            current = found->second.Get();
            continue;
        }
        HANDLE opened = INVALID_HANDLE_VALUE;
        NTSTATUS status =
            OpenFrom(current, part, kFolderAccess, kFolderShare, kFileOpen, FILE_DIRECTORY_FILE, 0, &opened);
        bool made = false;
        if (create && status == kNameNotFound) {
            // A new folder only: whatever appeared at the name meanwhile is not taken for one.
            status = OpenFrom(current, part, kFolderAccess, kFolderShare, kFileCreate, FILE_DIRECTORY_FILE,
                              FILE_ATTRIBUTE_NORMAL, &opened);
            made = NT_SUCCESS(status);
        }
        if (!NT_SUCCESS(status))
            return ErrorOf(status);
        FileHandle level(opened);
        DWORD attributes = 0;
        if (!made) {
            const DWORD checked = CheckOpened(current, part, level.Get(), &attributes);
            if (checked != ERROR_SUCCESS)
                return checked;
        }
        LevelChecked(root_ + L"\\" + so_far);
        current = level.Get();
        held_.emplace(key, std::move(level));
        if (made) {
            made_.insert(key);
            created_.insert(key);  // a name in the folder above, which may be one of this run's making too
        }
    }
    *folder = current;
    return ERROR_SUCCESS;
}

DWORD HeldFolders::Parent(const std::wstring& relative, bool create, HANDLE* folder, std::wstring* name) {
    const size_t cut = relative.find_last_of(L"\\/");
    *name = cut == std::wstring::npos ? relative : relative.substr(cut + 1);
    if (name->empty() || *name == L"." || *name == L".." || name->find(L':') != std::wstring::npos)
        return ERROR_INVALID_NAME;
    return Folder(cut == std::wstring::npos ? std::wstring() : relative.substr(0, cut), create, folder);
}

NameKind HeldFolders::Look(const std::wstring& relative, DWORD* attributes) {
    // In a folder of this run's making, only what the run put there can be there: a name it did not create is
    // known to be free without asking the system, which would search the folder for it (Wine reads the whole
    // listing). Anything else in the way still makes the create refuse it.
    if (!made_.empty()) {
        const std::wstring key = ComparableName(relative);
        const size_t cut = key.find_last_of(L'\\');
        if (made_.count(cut == std::wstring::npos ? std::wstring() : key.substr(0, cut)) && !created_.count(key))
            return NameKind::kNothing;
    }
    return LookUp(relative, attributes, nullptr);
}

NameKind HeldFolders::LookUp(const std::wstring& relative, DWORD* attributes, bool* shared) {
    HANDLE folder = nullptr;
    std::wstring name;
    const DWORD error = Parent(relative, false, &folder, &name);
    if (error == kErrorLinkInTheWay)
        return NameKind::kLink;
    if (error != ERROR_SUCCESS)
        return NameKind::kNothing;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenFrom(folder, name, FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, 0, &opened);
    if (!NT_SUCCESS(status))
        return NameKind::kNothing;
    FileHandle object(opened);
    DWORD found = 0;
    if (CheckOpened(folder, name, object.Get(), &found) != ERROR_SUCCESS)
        return NameKind::kLink;
    if (attributes)
        *attributes = found;
    if (found & FILE_ATTRIBUTE_DIRECTORY)
        return NameKind::kDirectory;
    if (shared)
        *shared = HasOtherNames(object.Get());
    return NameKind::kFile;
}

DWORD HeldFolders::CreateNewFile(const std::wstring& relative, DWORD access, DWORD attributes, FileHandle* file) {
    HANDLE folder = nullptr;
    std::wstring name;
    const DWORD error = Parent(relative, true, &folder, &name);
    if (error != ERROR_SUCCESS)
        return error;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenFrom(folder, name, access, FILE_SHARE_READ, kFileCreate, FILE_NON_DIRECTORY_FILE,
                                     attributes ? attributes : FILE_ATTRIBUTE_NORMAL, &opened);
    if (!made_.empty()) {
        const std::wstring key = ComparableName(relative);
        const size_t cut = key.find_last_of(L'\\');
        const std::wstring parent = cut == std::wstring::npos ? std::wstring() : key.substr(0, cut);
        if (NT_SUCCESS(status) && made_.count(parent))
            created_.insert(key);
        else if (status == kNameCollision)
            made_.erase(parent);  // someone else writes in it too: from now on its names are looked at
    }
    if (!NT_SUCCESS(status))
        return ErrorOf(status);
    file->Reset(opened);
    return ERROR_SUCCESS;
}

DWORD HeldFolders::OpenExisting(const std::wstring& relative,
                                DWORD access,
                                DWORD share,
                                ULONG options,
                                FileHandle* object_out) {
    HANDLE folder = nullptr;
    std::wstring name;
    DWORD error = Parent(relative, false, &folder, &name);
    if (error != ERROR_SUCCESS)
        return error;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status =
        OpenFrom(folder, name, access | FILE_READ_ATTRIBUTES, share, kFileOpen, options, 0, &opened);
    if (!NT_SUCCESS(status))
        return ErrorOf(status);
    FileHandle object(opened);
    DWORD attributes = 0;
    error = CheckOpened(folder, name, object.Get(), &attributes);
    if (error != ERROR_SUCCESS)
        return error;
    // A file with a second name is someone else's too: never opened here to write, delete or change.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && (access & kChangingAccess) && HasOtherNames(object.Get()))
        return kErrorLinkInTheWay;
    *object_out = std::move(object);
    return ERROR_SUCCESS;
}

DWORD HeldFolders::OpenFile(const std::wstring& relative, DWORD access, DWORD share, FileHandle* file) {
    return OpenExisting(relative, access, share, FILE_NON_DIRECTORY_FILE, file);
}

DWORD HeldFolders::OpenFolderToMove(const std::wstring& relative, FileHandle* folder) {
    Forget(relative);
    return OpenExisting(relative, DELETE, kShareAll, FILE_DIRECTORY_FILE, folder);
}

DWORD HeldFolders::MoveInPlace(HANDLE file, const std::wstring& relative) {
    HANDLE folder = nullptr;
    std::wstring name;
    const DWORD error = Parent(relative, false, &folder, &name);
    if (error != ERROR_SUCCESS)
        return error;
    // Replacing a file deletes its name: a link there, or a file with a second name (someone else's too), stays.
    bool shared = false;
    if (LookUp(relative, nullptr, &shared) == NameKind::kLink || shared)
        return kErrorLinkInTheWay;
    return Rename(file, folder, name, true);
}

DWORD HeldFolders::CreateReplacement(const std::wstring& relative, DWORD access, FileHandle* file) {
    DWORD error = ERROR_SUCCESS;
    const DeleteResult leftover = DeleteFile(relative, &error);
    if (leftover == DeleteResult::kLink)
        return kErrorLinkInTheWay;
    const DWORD created = CreateNewFile(relative, access, FILE_ATTRIBUTE_NORMAL, file);
    if (created != ERROR_FILE_EXISTS && created != ERROR_ALREADY_EXISTS)
        return created;
    // Something stays at the name. Where nothing could be opened there to go, it is a link that leads nowhere (the
    // system opens a link as what it points to where it cannot open the link itself).
    if (leftover == DeleteResult::kAbsent)
        return kErrorLinkInTheWay;
    return leftover == DeleteResult::kFailed && error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED;
}

DWORD MoveOpenFile(HANDLE file, const std::wstring& path) {
    // No folder handle to be relative to: the system's own form of the full path.
    return Rename(file, nullptr, L"\\??\\" + path, false);
}

DWORD HeldFolders::ClearReadOnly(const std::wstring& relative) {
    FileHandle file;
    const DWORD opened = OpenFile(relative, FILE_WRITE_ATTRIBUTES, kShareAll, &file);
    if (opened != ERROR_SUCCESS)
        return opened;
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic))
        return GetLastError();
    if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) &&
        !SetAttributes(file.Get(), basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY))
        return GetLastError();
    return ERROR_SUCCESS;
}

DeleteResult HeldFolders::Delete(const std::wstring& relative, bool directory, bool keep, DWORD* error) {
    *error = ERROR_SUCCESS;
    HANDLE folder = nullptr;
    std::wstring name;
    if (directory)
        Forget(relative);
    *error = Parent(relative, false, &folder, &name);
    if (*error == kErrorLinkInTheWay)
        return DeleteResult::kLink;
    if (NamesNothing(*error))
        return DeleteResult::kAbsent;
    if (*error != ERROR_SUCCESS)
        return DeleteResult::kFailed;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenFrom(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                                     kFileOpen, 0, 0, &opened);
    if (!NT_SUCCESS(status)) {
        *error = ErrorOf(status);
        return NamesNothing(*error) ? DeleteResult::kAbsent : DeleteResult::kFailed;
    }
    FileHandle object(opened);
    DWORD attributes = 0;
    *error = CheckOpened(folder, name, object.Get(), &attributes);
    if (*error == kErrorLinkInTheWay)
        return DeleteResult::kLink;
    if (*error != ERROR_SUCCESS)
        return DeleteResult::kFailed;
    if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory)
        return DeleteResult::kNotPlain;
    // A file with a second name is someone else's too, left alone like a link: its attributes are the other
    // name's as well.
    if (!directory && HasOtherNames(object.Get()))
        return DeleteResult::kLink;
    LevelChecked(root_ + L"\\" + relative);
    return DeleteChecked(folder, name, std::move(object), attributes, keep, error);
}

DeleteResult HeldFolders::DeleteChecked(HANDLE folder,
                                        const std::wstring& name,
                                        FileHandle object,
                                        DWORD attributes,
                                        bool keep,
                                        DWORD* error) {
    const DeleteResult result = DeleteOpenObject(object.Get(), attributes, keep, error);
    BY_HANDLE_FILE_INFORMATION before = {};
    GetFileInformationByHandle(object.Get(), &before);
    object.Reset();
    if (result != DeleteResult::kDeleted || keep)
        return result;
    // The name must be gone now (or pending while another holds it open): a system that deletes by a path of its
    // own may have found another object there and left ours.
    HANDLE again = INVALID_HANDLE_VALUE;
    if (NT_SUCCESS(OpenFrom(folder, name, FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, 0, &again))) {
        FileHandle still(again);
        BY_HANDLE_FILE_INFORMATION after = {};
        if (GetFileInformationByHandle(still.Get(), &after) && after.nFileIndexLow == before.nFileIndexLow &&
            after.nFileIndexHigh == before.nFileIndexHigh) {
            *error = ERROR_ACCESS_DENIED;
            return DeleteResult::kFailed;
        }
    }
    return result;
}

DeleteResult HeldFolders::DeleteOpenedFile(const std::wstring& relative, FileHandle file, DWORD* error) {
    HANDLE folder = nullptr;
    std::wstring name;
    FILE_BASIC_INFO basic = {};
    *error = Parent(relative, false, &folder, &name);
    if (*error == ERROR_SUCCESS && !GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic))
        *error = GetLastError();
    if (*error != ERROR_SUCCESS)
        return DeleteResult::kFailed;
    return DeleteChecked(folder, name, std::move(file), basic.FileAttributes, false, error);
}

void HeldFolders::Forget(const std::wstring& relative) {
    const std::wstring key = ComparableName(relative);
    made_.erase(key);
    for (auto it = held_.begin(); it != held_.end();) {
        const bool below = it->first.size() > key.size() && it->first.compare(0, key.size(), key) == 0 &&
                           it->first[key.size()] == L'\\';
        it = it->first == key || below ? held_.erase(it) : std::next(it);
    }
}

void HeldFolders::RemoveTree(const std::wstring& relative) {
    HANDLE folder = nullptr;
    if (Folder(relative, false, &folder) != ERROR_SUCCESS)
        return;  // a link, or gone
    struct Listed {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Listed> listed;
    {
        HANDLE opened = INVALID_HANDLE_VALUE;
        if (!NT_SUCCESS(OpenFrom(folder, std::wstring(), FILE_LIST_DIRECTORY, kShareAll, kFileOpen, FILE_DIRECTORY_FILE,
                                 0, &opened)))
            return;
        FileHandle listing(opened);
        std::vector<unsigned char> buffer(64 * 1024);
        IO_STATUS_BLOCK io;
        for (BOOLEAN restart = TRUE;; restart = FALSE) {
            const NTSTATUS status = NtQueryDirectoryFile(listing.Get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                                                         static_cast<ULONG>(buffer.size()), kIdBothDirectoryInformation,
                                                         FALSE, nullptr, restart);
            if (!NT_SUCCESS(status))
                break;
            for (size_t at = 0;;) {
                const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
                std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
                if (!name.empty() && name[0] != L'.')
                    listed.push_back({std::move(name), entry->FileAttributes});
                if (entry->NextEntryOffset == 0)
                    break;
                at += entry->NextEntryOffset;
            }
        }
    }
    DWORD error = ERROR_SUCCESS;
    for (const Listed& entry : listed) {
        if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        const std::wstring inner = relative + L"\\" + entry.name;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(inner);
        else
            DeleteFile(inner, &error);
    }
    RemoveEmptyFolder(relative, &error);
}

DeleteResult HeldFolders::DeleteFile(const std::wstring& relative, DWORD* error) {
    return Delete(relative, false, false, error);
}

DeleteResult HeldFolders::ProbeDelete(const std::wstring& relative, DWORD* error) {
    return Delete(relative, false, true, error);
}

DeleteResult HeldFolders::RemoveEmptyFolder(const std::wstring& relative, DWORD* error) {
    return Delete(relative, true, false, error);
}

namespace {

// A path as the system may give it for one object: each part without its trailing dots and blanks (Wine drops them
// from the last part of a path it reports).
std::wstring WithoutTrailingDotsAndBlanks(const std::wstring& path) {
    std::wstring trimmed;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(L'\\', start);
        std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
            part.pop_back();
        trimmed += part;
        if (end == std::wstring::npos)
            return trimmed;
        trimmed += L'\\';
        start = end + 1;
    }
}

}  // namespace

bool StaysAtItsName(HeldFolders& held, const std::wstring& relative) {
    HANDLE root = nullptr;
    if (held.Folder(std::wstring(), false, &root) != ERROR_SUCCESS)
        return false;
    std::wstring name = relative;
    for (wchar_t& c : name) {
        if (c == L'/')
            c = L'\\';
    }
    // The object itself, a link at the name not followed; one whose delete is pending is gone already. A name longer
    // than the system takes names nothing.
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!NT_SUCCESS(OpenFrom(root, name, FILE_READ_ATTRIBUTES, kShareAll, kFileOpen, 0, 0, &opened)))
        return false;
    FileHandle object(opened);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(object.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1))
        return false;  // a link, or a file that is someone else's too: left alone on purpose
    // Where the name leads, and where it would lie without a link on its way: the same path, or a link led there.
    std::wstring folder = FinalPath(root);
    const std::wstring found = FinalPath(object.Get());
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return !folder.empty() && !found.empty() &&
           CompareStringOrdinal(WithoutTrailingDotsAndBlanks(found).c_str(), -1,
                                WithoutTrailingDotsAndBlanks(folder + L"\\" + name).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring FinalPath(HANDLE object) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(object, &path[0], static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

std::wstring ComparableName(std::wstring name) {
    for (wchar_t& c : name) {
        if (c == L'/')
            c = L'\\';
    }
    if (!name.empty())
        CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace zephra
