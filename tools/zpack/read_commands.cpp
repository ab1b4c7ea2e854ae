// zpack's reading commands: list, test and extract a package (or a bare ZIP archive) with the installer's rules.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "build_config.h"
#include "package/package_format.h"
#include "rules/install_plan.h"
#include "rules/save_folders.h"
#include "tools/zpack/commands.h"
#include "tools/zpack/console.h"
#include "zip/zip_archive.h"
#include "zip/zip_format.h"
#include "zip/zip_platform.h"

namespace zephra {
namespace zpack {

namespace {

// A package is a module image, a 16-byte trailer holding the archive's base offset, then the archive, found as
// the installer finds it. Anything else is read as a bare ZIP archive whose offsets the reader derives.
uint32_t ArchiveBaseOffset(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    const uint64_t size = static_cast<uint64_t>(file.tellg());
    const PackageReadAt read_at = [&file](uint64_t offset, unsigned char* buffer, size_t count) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return file.gcount() == static_cast<std::streamsize>(count);
    };
    uint32_t base = 0;
    return ReadArchiveBaseOffset(size, read_at, &base) ? base : 0;
}

int Refused(const std::string& subject, const CZipException& e);

// Opens the package: kExitOk when the archive is ready, else the exit status. Names come out in UTF-8: flagged
// ones as they are, the others read in the code page that the options name, else in the system's (OEM or ANSI, as
// the installer on this system would read them).
int OpenPackage(const ReadOptions& options, CZipArchive* archive) {
    const std::string& package = options.package;
    try {
        // A package written for one code page stores its names in it whichever host byte its writer chose.
        archive->SetNameCodePage(options.codepage ? options.codepage : zipfs::SystemCodePage());
        archive->SetOemCodePage(options.codepage ? options.codepage : zipfs::kOemCodePage);
        archive->SetUtf8Names(true);
        archive->SetBytesBeforeZip(ArchiveBaseOffset(package));
        archive->Open(package.c_str(), CZipArchive::zipOpenReadOnly);
        archive->SetPassword(options.password.c_str());
    } catch (const CZipException& e) {
        return Refused(ArgumentToUtf8(package), e);
    }
    return kExitOk;
}

int Refused(const std::string& subject, const CZipException& e) {
    std::string detail = CZipException::CauseText(e.m_iCause);
    if (!e.m_szDetail.empty())
        detail += ": " + e.m_szDetail;
    if (!e.m_szFileName.empty() && e.m_szFileName != subject)
        detail += " (" + e.m_szFileName + ")";
    if (e.m_iSystemError != 0)
        detail += ", system error " + std::to_string(e.m_iSystemError);
    Print(stderr, "zpack: %s: %s\n", subject.c_str(), detail.c_str());
    return kExitBadPackage;
}

// Percentages of the whole run on stderr, when it is a terminal.
class Progress : public CZipActionCallback {
  public:
    explicit Progress(uint64_t grandTotal) : grandTotal_(grandTotal), shown_(isatty(fileno(stderr)) != 0) {}
    ~Progress() override { Finish(); }
    // Ends the progress line, so that what follows starts a line of its own.
    void Finish() {
        if (shown_ && lastPercent_ >= 0)
            std::fputs("\n", stderr);
        lastPercent_ = -1;
    }
    bool Callback(uint32_t) override {
        if (!shown_ || grandTotal_ == 0)
            return true;
        int percent = static_cast<int>((done_ + m_uProcessed) * 100 / grandTotal_);
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            Print(stderr, "\r%3d%% %s\033[K", percent, m_szFileInZip.c_str());
            std::fflush(stderr);
        }
        return true;
    }
    void EntryDone(uint64_t size) { done_ += size; }

  private:
    uint64_t grandTotal_;
    uint64_t done_ = 0;
    bool shown_;
    int lastPercent_ = -1;
};

uint64_t SumOfSizes(const CZipArchive& archive) {
    uint64_t total = 0;
    CZipFileHeader h;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        if (archive.GetFileInfo(h, i))
            total += h.m_uUncomprSize;
    }
    return total;
}

VariantChoice Choice(Language language) {
    switch (language) {
        case Language::kTraditional:
            return VariantChoice::kTraditional;
        case Language::kSimplified:
            return VariantChoice::kSimplified;
        default:
            return VariantChoice::kEveryEntry;
    }
}

}  // namespace

int List(const ReadOptions& options) {
    CZipArchive archive;
    if (int status = OpenPackage(options, &archive))
        return status;
    std::printf("%10s %10s %-7s %-3s %-16s %-8s %s\n", "Size", "Packed", "Method", "Enc", "Modified", "CRC-32", "Name");
    CZipFileHeader h;
    unsigned saves = 0;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        if (!h.IsDirectory() && LiesInSaveDirectory(h.GetFileName()))
            ++saves;
        const char* method = h.m_uMethod == zipformat::kMethodStored    ? "stored"
                             : h.m_uMethod == zipformat::kMethodDeflate ? "deflate"
                                                                        : "other";
        Print(stdout, "%10llu %10llu %-7s %-3s %04d-%02d-%02d %02d:%02d %08x %s\n",
              static_cast<unsigned long long>(h.m_uUncomprSize), static_cast<unsigned long long>(h.m_uComprSize),
              method, h.IsEncrypted() ? "yes" : "no", 1980 + (h.m_uModDate >> 9), (h.m_uModDate >> 5) & 15,
              h.m_uModDate & 31, h.m_uModTime >> 11, (h.m_uModTime >> 5) & 63, h.m_uCrc32, h.GetFileName().c_str());
    }
    // The totals stay the last line, the saved games on it where there are any.
    std::printf("%u entries, %llu bytes", archive.GetCount(), static_cast<unsigned long long>(SumOfSizes(archive)));
    if (saves > 0)
        std::printf(", %u in save folders (the player's: installed only where missing, kept by removal)", saves);
    std::printf("\n");
    return kExitOk;
}

int Test(const ReadOptions& options) {
    CZipArchive archive;
    if (int status = OpenPackage(options, &archive))
        return status;
    Progress progress(SumOfSizes(archive));
    archive.SetCallback(&progress, CZipActionCallback::cbTest);
    CZipFileHeader h;
    std::vector<uint32_t> order;  // every entry with data, tested ahead while the loop reports
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        if (archive.GetFileInfo(h, i) && !h.IsDirectory())
            order.push_back(i);
    }
    archive.SetExtractionOrder(order);
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        try {
            archive.TestFile(i);
        } catch (const CZipException& e) {
            progress.Finish();
            return Refused(h.GetFileName(), e);
        }
        progress.EntryDone(h.m_uUncomprSize);
    }
    progress.Finish();
    std::printf("%u entries tested: OK\n", archive.GetCount());
    return kExitOk;
}

int Extract(const ReadOptions& options) {
    CZipArchive archive;
    if (int status = OpenPackage(options, &archive))
        return status;
    const std::string directory = ArgumentToUtf8(options.directory);
    Progress progress(SumOfSizes(archive));
    archive.SetCallback(&progress, CZipActionCallback::cbExtract);
    // What the installer extracts, under the names it installs them as; decoded ahead while the loop writes.
    const InstallPlan plan = PlanInstallation(archive, Choice(options.language));
    archive.SetExtractionOrder(plan.Order());
    unsigned extracted = 0;
    for (const PlannedEntry& entry : plan.entries) {
        const char* name = entry.install_name.c_str();
        try {
            if (!archive.ExtractFile(entry.index, directory.c_str(), true, name)) {
                progress.Finish();
                Print(stderr, "zpack: %s: time or attributes not set\n", name);
            }
        } catch (const CZipException& e) {
            progress.Finish();
            return Refused(entry.stored_name, e);
        }
        progress.EntryDone(entry.size);
        ++extracted;
    }
    progress.Finish();
    std::printf("%u files extracted\n", extracted);
    return kExitOk;
}

}  // namespace zpack
}  // namespace zephra
