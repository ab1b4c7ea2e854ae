/*
 * Gives each test a folder of its own, named from the process id and a counter shared by the
 * process, and deletes it with its whole tree when the object dies. Small file helpers work by
 * ANSI or wide paths. Reads open with full sharing, and writes replace the file and succeed only
 * when every byte was written.
 */
#include "tests/support/temp_folder.h"

#include <shellapi.h>

#include <atomic>
#include <cstdlib>

#include "base/ansi_text_win.h"

namespace zephra {
namespace test {

namespace {

// Clears read-only marks, then deletes the tree (the shell's delete also handles long and odd names).
void ForceRemove(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA((path + "\\*").c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string entry = path + "\\" + name;
            SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A directory that is a reparse point is removed as an entry and not entered, so the
            // removal stays inside the tree. Failures are ignored, and whatever cannot be deleted
            // stays.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ForceRemove(entry);
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(entry.c_str());
            else
                DeleteFileA(entry.c_str());
        } while (FindNextFileA(listing, &found));
        FindClose(listing);
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

namespace {

std::string SystemTempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return temp;
}

}  // namespace

TempFolder::TempFolder() : TempFolder(SystemTempFolder()) {}

TempFolder::TempFolder(const std::string& parent) {
    // One counter serves every TempFolder in the process: process 1234's second folder is
    // "zt1234_2". Only the last level is created, so `parent` must already exist.
    static std::atomic<int> counter{0};
    path_ = parent;
    if (!path_.empty() && path_.back() != '\\')
        path_ += '\\';
    path_ += "zt" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    ForceRemove(path_);
}

bool WriteFileText(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    // A short write counts as failure even when WriteFile itself succeeded.
    return ok && written == text.size();
}

// Reads share deletes too: a file that another program has just moved into place (the marker game's rename) is
// still open for that move a moment after its name appears, and a read that refused to share the delete access
// would find nothing there.
constexpr DWORD kReadShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string ReadFileText(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, kReadShare, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    // The string is sized from GetFileSize and then cut to the bytes actually read. A missing file
    // gives an empty string, the same as an empty file.
    std::string text(GetFileSize(h, nullptr), '\0');
    DWORD read = 0;
    ReadFile(h, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(h);
    text.resize(read);
    return text;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LinkFixtureFolder() {
    const char* fixture = std::getenv("ZEPHRA_LINK_FIXTURE");
    if (!fixture)
        return std::string();
    // The Unix path is reached through Wine's Z: drive: "/tmp/links" becomes "Z:\tmp\links".
    std::string root = std::string("Z:") + fixture;
    for (char& c : root)
        c = c == '/' ? '\\' : c;
    return root;
}

void MakeTree(const std::string& root, const std::string& relative) {
    std::string path = root;
    size_t start = 0;
    // Each part before a backslash becomes a folder in turn, and the file's content is its own
    // relative name. "a\b\c.txt" makes a, a\b and c.txt holding "a\b\c.txt". "a\b\" makes only the
    // folders.
    for (size_t slash; (slash = relative.find('\\', start)) != std::string::npos; start = slash + 1) {
        path += "\\" + relative.substr(start, slash - start);
        CreateDirectoryA(path.c_str(), nullptr);
    }
    if (start < relative.size())
        WriteFileText(path + "\\" + relative.substr(start), relative);
}

bool WriteFileWide(const std::wstring& path, const std::string& data) {
    // The search starts at index 3 to pass a drive root such as "C:\". Each prefix that ends
    // before a backslash is created, and errors for folders that already exist are ignored.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return ok && written == data.size();
}

std::string ReadFileWide(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kReadShare, nullptr, OPEN_EXISTING, 0, nullptr);
    // Unlike ReadFileText, a missing file reads as the marker text "(missing)", not as empty.
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string data(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &data[0], static_cast<DWORD>(data.size()), &read, nullptr);
    CloseHandle(file);
    return data;
}

std::wstring WindowsName(const std::string& utf8) {
    // Utf8ToWide converts first; then '/' becomes '\', so "dir/file" becomes L"dir\file".
    std::wstring wide = Utf8ToWide(utf8);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

}  // namespace test
}  // namespace zephra
