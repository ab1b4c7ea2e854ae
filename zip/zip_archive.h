// CZipArchive: a read-only reader of ZIP archives (PKWARE's APPNOTE) on zlib, as the installer uses it.
//
// - The archive may lie at any base offset inside a larger file (SetBytesBeforeZip); one volume. Zip64 records and
//   fields are read: sizes and offsets are 64-bit, and an archive may hold more than 65,535 entries.
// - Entries are indexed in the order their data lie in the file (ascending local header offset).
// - Methods stored (0) and Deflate (8); traditional PKWARE encryption; every CRC-32 is verified.
// - Extraction never writes outside the target directory: names with "..", drives, streams or device
//   names are refused, and no entry writes more than its declared size.
// - Without an announced order an entry is read, decrypted and inflated on the calling thread; with one, the
//   entries ahead are read, decrypted and inflated by a fixed set of threads started once for the whole order
//   (SetExtractionOrder).
//   Every callback is made on the calling thread, and nothing of an entry is written before its turn.
// Every failure raises CZipException (zip_exception.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/zip_callback.h"
#include "zip/zip_exception.h"
#include "zip/zip_file_header.h"
#include "zip/zip_platform.h"

namespace zephra {
struct PumpOffer;
class ReadAhead;
class ZipSource;
}  // namespace zephra

class CZipArchive {
  public:
    enum { zipOpenReadOnly = 1 };  // the one open mode
    enum { kDefaultBufferSize = 65536 };

    CZipArchive();
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // The file position from which the archive's stored offsets count. 0 (the default) derives it from the
    // end record: its position - central directory size - central directory offset. Only while closed.
    void SetBytesBeforeZip(uint64_t uCount);
    bool IsClosed() const { return m_source == nullptr; }

    // Opens the file read-only (others may read it, not write it) and reads the whole central directory.
    // Raises CZipException when the file cannot be opened or holds no acceptable archive.
    bool Open(const char* szPathName, int iMode = zipOpenReadOnly, uint32_t uVolumeSize = 0);
    // The same over bytes in memory that the caller keeps alive until Close (tests, fuzzing).
    bool OpenFromMemory(const void* data, size_t size);
    // The same over any byte source.
    bool OpenFrom(std::unique_ptr<zephra::ZipSource> source, const std::string& displayName);

    // The password for encrypted entries: its bytes as they are. Null or "" clears it.
    bool SetPassword(const char* szPassword);

    // Open refuses more entries than an index holds.
    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // Copies the entry's record; false for an index out of range.
    bool GetFileInfo(CZipFileHeader& fhInfo, uint32_t uIndex) const;

    // Registers pCallback for every operation type whose bit is in iWhich (CZipActionCallback::cbExtract...);
    // null unregisters. The callback must outlive every operation of this archive.
    void SetCallback(CZipActionCallback* pCallback = nullptr, int iWhich = CZipActionCallback::cbAll);

    // Extracts one entry to szPath + '\' + (szNewName or the entry's name; only its last part unless
    // bFullPath), creating missing parent directories. A directory entry only creates its directory.
    // Returns false when the file was written but its time or attributes could not be set.
    bool ExtractFile(uint32_t uIndex,
                     const char* szPath,
                     bool bFullPath = true,
                     const char* szNewName = nullptr,
                     uint32_t nBufSize = kDefaultBufferSize);
    // Where ExtractFile writes an entry under a folder: the target path and the folder it begins with (trailing
    // separators cut). Made by MakeTarget only, so that a caller that looks at the target before the reader
    // writes it (the installer lists it first) builds it once and the reader writes exactly that.
    class ExtractTarget {
      public:
        const std::string& Path() const { return m_path; }
        const std::string& Base() const { return m_base; }

      private:
        friend class CZipArchive;
        std::string m_path, m_base;
    };
    // The target of `name` under szPath; raises CZipException(unsafePath) for a name it would refuse.
    ExtractTarget MakeTarget(const char* szPath, const std::string& name) const;
    // Extracts one entry to a target made by MakeTarget, as ExtractFile(uIndex, szPath, true, name) would.
    bool ExtractFile(uint32_t uIndex, const ExtractTarget& target, uint32_t nBufSize = kDefaultBufferSize);
    // Called once an extracted file's data are written whole and checked, before its time and attributes are set
    // and it takes its place: with the file as the system knows it (zipfs::OutputFile::Handle), open for writing
    // (on Windows for reading too), so that what a caller reads of the file and adds to it goes through the handle
    // that wrote it, never by its name again.
    using FileWritten = std::function<void(intptr_t file)>;
    // The same, handing the written file to `written` (empty: nothing is called).
    bool ExtractFile(uint32_t uIndex, const ExtractTarget& target, uint32_t nBufSize, const FileWritten& written);
    // The held folders that every target is written below, opened by the caller on the targets' base and kept
    // alive while the archive is open, so that the caller looks at targets through the same handles; without
    // them the reader holds folders of its own on each target's base until Close. Null forgets them.
    void SetTargetFolders(zephra::zipfs::TargetFolders* folders);
    // Decrypts, inflates and checks the CRC-32 of one entry without writing anything.
    bool TestFile(uint32_t uIndex, uint32_t uBufSize = kDefaultBufferSize);
    // Decrypts and inflates one entry, handing its data to `sink` in chunks of at most `uBufSize` bytes, then checks
    // its CRC-32; raises CZipException as TestFile does. No callback is told; an announced order ends. A directory
    // entry has no data.
    void ReadEntry(uint32_t uIndex,
                   const std::function<void(const uint8_t*, size_t)>& sink,
                   uint32_t uBufSize = kDefaultBufferSize);

    // Announces the entries that ExtractFile or TestFile will be called for next, in that order, each with the
    // buffer size `uBufSize`: from now on they are checked, decrypted, inflated and CRC-checked ahead of their turn
    // by at most zephra::ReadAhead::ThreadCount() threads, started here and joined when the read-ahead ends, into a
    // buffer of at most zephra::ReadAhead::kBudgetBytes. What the calls do, write and report stays exactly as without
    // the announcement: the same chunks to the callback on the calling thread, and an entry's failure raised at its own
    // turn, as its own call would raise it. A call for any other entry (directory entries aside) or with another buffer
    // size ends the read-ahead, and the reader goes on as without it; so do Close, SetPassword and a failed call. Set
    // the password first. False when no thread can be had.
    bool SetExtractionOrder(const std::vector<uint32_t>& indexes, uint32_t uBufSize = kDefaultBufferSize);
    // Test hook: the most the read-ahead's buffer has held since the order was announced (0 without one).
    size_t GetReadAheadHighWater() const;

    // Releases the archive and closes the file; nothing is written. Safe to call when closed.
    void Close(int iAfterException = 0, bool bUpdateTimeStamp = false);

    // The code page in which entry names and target directories are walked character by character, so that the
    // second byte of a double-byte character (0x5C in many Big5 and some GBK characters) never counts as a
    // separator. The system's code page by default (bytes on POSIX); only while closed, since the directory test
    // of every entry is settled when the archive is opened.
    // Names stored with the UTF-8 flag (general-purpose bit 11), or with a Unicode Path extra field (0x7075, version
    // 1) whose CRC-32 matches the stored name, are UTF-8 whatever the code page; a flagged name that is no valid
    // UTF-8, or that holds a control character, makes the archive damaged when it is opened. Without the flag a
    // name is taken in this code page (from the OEM code page for an MS-DOS host). In this default mode every name
    // is handed out in the name code page, a flagged one converted to it (a character it lacks becomes its default
    // character).
    void SetNameCodePage(unsigned codepage);
    unsigned GetNameCodePage() const { return m_uNameCodePage; }
    // Hands out every name, and takes every target folder and name, in UTF-8 instead (only while closed): flagged
    // names as they are, the others converted from the name code page, so that no character is lost to a code page
    // that lacks it. Windows then writes through its wide calls; POSIX takes UTF-8 as bytes.
    void SetUtf8Names(bool utf8);
    // The code page of unflagged names stored by an MS-DOS host: the system's OEM code page (zipfs::kOemCodePage)
    // unless a caller that knows better says so (a package written for one code page names it). Only while closed.
    void SetOemCodePage(unsigned codepage);
    bool HasUtf8Names() const { return m_bUtf8Names; }
    // The code page of the names handed out and the paths taken: zephra::zipfs::kUtf8CodePage or the name code page.
    unsigned PathCodePage() const { return m_bUtf8Names ? zephra::zipfs::kUtf8CodePage : m_uNameCodePage; }

    // The target path ExtractFile would write for this directory and name (for tools and tests), both walked by
    // the characters of `codepage`; raises CZipException(unsafePath) for a name it would refuse. Each part of the
    // name is the one that Windows' own calls make of it (WindowsNamePart).
    static std::string TargetPath(const char* szPath, const std::string& name, unsigned codepage);
    // One part of a name as Windows' own calls name the file: without its trailing dots and blanks ("trail.txt."
    // is trail.txt, "dir " is dir), which the system's native calls would keep and no Windows program could then
    // open or delete. "." stays as it is.
    static std::string WindowsNamePart(std::string part);
    // Whether one part of a name, between its separators, is one that the reader writes: not "..", nor a name that
    // the system shortens to it (only dots and blanks, "." aside), no ':' of a drive or a stream, no device name.
    static bool IsSafeNamePart(const std::string& part);

  private:
    struct OpenedEntry;
    class Pump;

    [[noreturn]] void Fail(int cause) const;
    void ReadCentralDirectory();
    // Replaces the values of a central record that hold the Zip64 marker (uncompressed size, compressed size,
    // local header offset, disk) by those of its Zip64 extra field, which must hold exactly those, once.
    void ReadZip64Field(const unsigned char* extra, size_t length, uint64_t values[4]) const;
    // The name that an entry is handed out under, from its stored bytes, flags and extra field.
    std::string DecodeName(const CZipFileHeader& h, const unsigned char* extra, size_t extraLength) const;
    OpenedEntry OpenEntry(uint32_t index) const;
    CZipActionCallback* CallbackFor(int type) const;
    // Where a target goes: the folder it is written below (its base, or the root or working folder that an empty
    // one stands for) and its name relative to that.
    struct Placed {
        std::string base, relative;
    };
    static Placed Place(const ExtractTarget& target);
    zephra::zipfs::TargetFolders& FoldersFor(const std::string& base);
    bool Process(uint32_t index,
                 int type,
                 const std::string* target,
                 uint32_t bufSize,
                 zephra::zipfs::TargetFolders* folders,
                 const std::string* relative,
                 const FileWritten* written = nullptr);
    using Emit = std::function<void(const uint8_t*, size_t, bool)>;
    // Decrypts and inflates an opened entry, handing its data out in chunks of `chunkSize`, then checks its CRC-32.
    // Failures name `reported`; the data are read through the pump `offer` makes (none when null). Safe on any thread
    // while the archive is open.
    void Decode(uint32_t index,
                const OpenedEntry& opened,
                uint32_t chunkSize,
                const std::string& reported,
                const Emit& emit,
                const zephra::PumpOffer* offer = nullptr) const;
    void DropReadAhead();

    std::unique_ptr<zephra::ZipSource> m_source;
    std::string m_szArchiveName;
    uint64_t m_uBytesBeforeZip = 0;
    uint64_t m_uBase = 0;        // file position of offset 0
    uint64_t m_uCentralDir = 0;  // file position of the central directory
    std::vector<CZipFileHeader> m_entries;
    std::string m_password;
    unsigned m_uNameCodePage;
    bool m_bUtf8Names = false;
    unsigned m_uOemCodePage = zephra::zipfs::kOemCodePage;
    CZipActionCallback* m_callbacks[11] = {};
    std::unique_ptr<zephra::ReadAhead> m_readAhead;
    uint32_t m_uReadAheadBufSize = 0;
    size_t m_uReadAheadHighWater = 0;  // kept from a read-ahead that has ended
    // The caller's held folders, and the reader's own for other bases, released at Close.
    zephra::zipfs::TargetFolders* m_folders = nullptr;
    std::unique_ptr<zephra::zipfs::TargetFolders> m_ownFolders;
};
