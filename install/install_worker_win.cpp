// The install worker: one run per `startinstall`, on a thread of its own, reporting to the movie only through
// worker notifications, which the host window turns into invoke requests on the UI thread.
#include "bridge/movie_variables.h"
#include "install/install_worker.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <string>

#include "app/owners.h"
#include "app/process_state.h"
#include "base/ansi_chars_win.h"
#include "bridge/shockwave_flash.h"
#include "bridge/worker_notify.h"
#include "build_config.h"
#include "game/install_record.h"
#include "install/cancel_flag.h"
#include "install/directory_tree.h"
#include "install/install_rules.h"
#include "install/package_format.h"
#include "install/progress_callback.h"
#include "install/shortcut.h"
#include "zip/zip_archive.h"

namespace zephra {

namespace {

constexpr uint32_t kExtractBufferSize = 65536;

// One run at a time: set by `startinstall` when it starts a worker, cleared by the worker just before it reports
// its result, so that a new run can begin once the movie has heard how the last one ended.
std::atomic<bool> g_install_running{false};

// The reporter's percentages go to the host window as worker notifications.
class NotifyingSink final : public IProgressSink {
  public:
    void FilePercent(int percent) override { NotifyHost(WMU_FILE_PROGRESS, static_cast<WPARAM>(percent), 0); }
    void TotalPercent(int percent) override { NotifyHost(WMU_TOTAL_PROGRESS, static_cast<WPARAM>(percent), 0); }
};

// A package string into the worker's own storage: LoadStringA with a 260-byte buffer, empty when it is missing.
std::string LoadPackageString(unsigned id) {
    char text[MAX_PATH] = "";
    if (g_process.package_module)
        LoadStringA(g_process.package_module, id, text, sizeof text);
    return text;
}

// Paths longer than the ANSI file functions take: the system would refuse the file too, but only after the reader
// had made the directories on its way. Checked first, such an entry fails before anything of it is created.
bool FitsAnsiPathLimit(const std::string& path) {
    int units = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    return units >= 0 && static_cast<size_t>(units) <= kAnsiPathMax;
}

// The entry's target as the reader would build it, or CZipException when the worker cannot install it under its
// own name: a stored name too long for the name buffer, a cut that leaves no file name, a path past the limit.
void CheckEntryTarget(const std::string& directory, const std::string& stored, const std::string& name) {
    if (!EntryNameFits(stored, name, ActiveCodePage()))
        throw CZipException(CZipException::unsafePath, stored);
    // Raises for names it refuses.
    std::string target = CZipArchive::TargetPath(directory.c_str(), name, ActiveCodePage());
    if (!FitsAnsiPathLimit(target))
        throw CZipException(CZipException::fileError, target, ERROR_FILENAME_EXCED_RANGE);
}

// Opens the package's archive and extracts every entry that the language choice keeps, in index order.
// Returns the result code: complete (0), or failed (2) or cancelled (3) when the reader raised.
int ExtractArchive(const std::string& directory, bool traditional) {
    // The archive is declared after the reporter, so it is closed and gone before the reporter goes.
    NotifyingSink sink;
    CProgressCallback reporter(&sink);
    CZipArchive zip;
    try {
        // A package whose trailer could not be read has no known archive start: reading at a made-up offset
        // could only fail later or read the wrong bytes.
        if (!g_process.archive_base_settled)
            throw CZipException(CZipException::cdirNotFound, g_process.package_path);
        if (zip.IsClosed())
            zip.SetBytesBeforeZip(g_process.archive_base_offset);
        zip.Open(g_process.package_path, CZipArchive::zipOpenReadOnly, 0);
        zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);

        const uint16_t count = zip.GetCount();
        uint32_t grand_total = 0;
        CZipFileHeader header;
        for (uint16_t i = 0; i < count; ++i) {
            zip.GetFileInfo(header, i);
            grand_total += header.GetUncomprSize();
        }
        reporter.m_uGrandTotal = grand_total;
        reporter.m_uDone = 0;
    } catch (const CZipException&) {
        // Nothing was extracted yet, and a cancel before this point is forgotten: the archive is bad.
        zip.Close(1);
        return kInstallFailBad;
    }
    g_cancel_install = false;
    zip.SetCallback(&reporter, CZipActionCallback::cbAll);

    try {
        CZipFileHeader header;
        for (uint16_t i = 0; i < zip.GetCount(); ++i) {
            zip.GetFileInfo(header, i);
            const uint32_t size = header.GetUncomprSize();
            if (header.IsDirectory())
                continue;  // directories come into being only as parents of files
            const std::string& stored = header.GetFileName(true);
            std::string name = stored;
            if (!KeepForLanguage(name, traditional))
                continue;
            NotifyFileProgress(0, name.c_str());
            CheckEntryTarget(directory, stored, name);
            zip.ExtractFile(i, directory.c_str(), true, name.c_str(), kExtractBufferSize);
            reporter.m_uDone += size;
        }
    } catch (const CZipException&) {
        // The cause is told apart only by the cancel flag: a stop after `terminstall` and a failure that
        // happened while it was set both count as cancelled.
        const int result = g_cancel_install ? kInstallFailCancel : kInstallFailBad;
        zip.Close(1);
        return result;
    }
    zip.Close(0);
    return kInstallComplete;
}

// One run; returns the result code to report.
int RunInstallation(CShockwaveflash1& movie) {
    const std::string directory = movie.GetVariable(kMovieVarInstallDir);
    if (!MakeDirectoryPath(directory.c_str()))
        return kInstallFailMkdir;
    const std::string font = movie.GetVariable(kMovieVarFont);
    const bool traditional = IsTraditionalChoice(movie.GetVariable(kMovieVarLanguage));
    NotifyHost(WMU_SHOW_INSTALL);

    const int extracted = ExtractArchive(directory, traditional);
    if (extracted != kInstallComplete)
        return extracted;

    // From here on the cancel flag changes nothing, and no failure is reported: the files are in place.
    const std::string executable = directory + LoadPackageString(IDS_GAME_EXE);
    const std::string offset_text = LoadPackageString(IDS_FONT_PATCH_OFFSET);
    PatchFontName(executable, offset_text.c_str(), font);

    const std::string shortcut_name = LoadPackageString(IDS_SHORTCUT_NAME);
    CShortcut shortcut;
    shortcut.Create(executable, shortcut_name, CSIDL_PROGRAMS, shortcut_name, "", 0);

    WriteInstallRecord(shortcut_name, directory);
    return kInstallComplete;
}

// The result goes out last, once the archive is closed and the guard is clear: a startinstall that the movie
// raises on hearing it starts a fresh run.
DWORD WINAPI InstallWorkerProc(LPVOID parameter) {
    int result = kInstallFailBad;
    try {
        result = RunInstallation(*static_cast<CShockwaveflash1*>(parameter));
    } catch (...) {
        // Out of memory or the like: the movie still hears that the run has ended.
    }
    g_install_running = false;
    NotifyHost(WMU_INSTALL_RESULT, static_cast<WPARAM>(result));
    return 0;
}

}  // namespace

void OnStartInstall(HWND, CShockwaveflash1& movie, bool) {
    bool idle = false;
    if (!g_install_running.compare_exchange_strong(idle, true))
        return;  // a run is under way; it alone drives the movie's progress display
    HANDLE thread = CreateThread(nullptr, 0, InstallWorkerProc, &movie, 0, nullptr);
    if (!thread) {
        g_install_running = false;
        return;
    }
    CloseHandle(thread);  // neither kept nor waited for
}

bool PatchFontName(const std::string& executable, const char* offset_text, const std::string& font) {
    uint32_t offset = 0;
    if (!ParseFontPatchOffset(offset_text, &offset) || font.size() > kFontNameMax)
        return false;
    // FILE_READ_ATTRIBUTES beside write access, to learn the file's size on the same handle.
    FileHandle file(
        CreateFileA(executable.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) ||
        !FontPatchFits(offset, font.size(), static_cast<uint64_t>(size.QuadPart)))
        return false;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(font.size() + 1);  // the name and its terminator
    return WriteFile(file.Get(), font.c_str(), length, &written, nullptr) && written == length;
}

}  // namespace zephra
