// Opening an archive: the end record, the central directory and its consistency; the entries' records.
#include "zip/zip_archive.h"

#include <algorithm>
#include <utility>

#include "base/ansi_chars.h"
#include "zip/zip_bytes.h"
#include "zip/zip_platform.h"
#include "zip/zip_read_ahead.h"
#include "zip/zip_source.h"

using namespace zephra::zipbytes;
using zephra::ReadLe16;
using zephra::ReadLe32;

// ---- CZipFileHeader ----

uint32_t CZipFileHeader::GetSystemAttr() const {
    switch (GetSystemCompatibility()) {
        case hostMsDos:
        case hostOs2:
        case hostNtfs:
            return m_uExternalAttr & 0xFF;
        case hostUnix:
        case hostMacintosh: {
            uint32_t mode = m_uExternalAttr >> 16;
            if (mode == 0)  // some tools on these hosts store MS-DOS attributes only
                return m_uExternalAttr & 0xFF;
            uint32_t attr = 0;
            if ((mode & 0xF000) == 0x4000)
                attr |= attrDirectory;
            if ((mode & 0200) == 0)
                attr |= attrReadOnly;
            return attr;
        }
        default:
            return 0;
    }
}

bool CZipFileHeader::GetUnixMode(uint32_t* mode) const {
    int host = GetSystemCompatibility();
    uint32_t stored = m_uExternalAttr >> 16;
    if ((host != hostUnix && host != hostMacintosh) || stored == 0)
        return false;
    *mode = stored & 0777;
    return true;
}

bool CZipFileHeader::IsDirectory() const {
    int host = GetSystemCompatibility();
    bool known = host == hostMsDos || host == hostUnix || host == hostOs2 || host == hostMacintosh || host == hostNtfs;
    if (known && (GetSystemAttr() & attrDirectory))
        return true;
    // A name that ends with a separator can never be a file, whatever the attributes say: Unix writers store
    // such entries with permission bits and no type bits, and a file made of one would block every file below.
    return m_bEndsWithSeparator;
}

// ---- CZipArchive: opening ----

CZipArchive::CZipArchive() : m_uNameCodePage(zephra::zipfs::SystemCodePage()) {}

CZipArchive::~CZipArchive() {
    // No callback is touched here: a callback declared after the archive is already gone. The read-ahead's threads
    // read the source, so they end first.
    m_readAhead.reset();
    m_source.reset();
}

void CZipArchive::SetNameCodePage(unsigned codepage) {
    if (IsClosed())
        m_uNameCodePage = codepage;
}

void CZipArchive::SetUtf8Names(bool utf8) {
    if (IsClosed())
        m_bUtf8Names = utf8;
}

void CZipArchive::SetOemCodePage(unsigned codepage) {
    if (IsClosed())
        m_uOemCodePage = codepage;
}

void CZipArchive::SetBytesBeforeZip(uint32_t uCount) {
    if (IsClosed())
        m_uBytesBeforeZip = uCount;
}

void CZipArchive::Fail(int cause) const {
    throw CZipException(cause, m_szArchiveName);
}

bool CZipArchive::Open(const char* szPathName, int iMode, uint32_t uVolumeSize) {
    std::string name = szPathName ? szPathName : "";
    if (iMode != zipOpenReadOnly || uVolumeSize != 0 || !IsClosed())
        throw CZipException(CZipException::genericError, name);
    int error = 0;
    std::unique_ptr<zephra::ZipSource> source = zephra::OpenFileSource(name.c_str(), &error);
    if (!source)
        throw CZipException(CZipException::fileError, name, error);
    return OpenFrom(std::move(source), name);
}

bool CZipArchive::OpenFromMemory(const void* data, size_t size) {
    return OpenFrom(zephra::MakeMemorySource(data, size), "(memory)");
}

bool CZipArchive::OpenFrom(std::unique_ptr<zephra::ZipSource> source, const std::string& displayName) {
    if (!IsClosed())
        throw CZipException(CZipException::genericError, displayName);
    m_source = std::move(source);
    m_szArchiveName = displayName;
    try {
        ReadCentralDirectory();
    } catch (...) {
        Close(1);
        throw;
    }
    return true;
}

void CZipArchive::ReadCentralDirectory() {
    zephra::ZipSource& source = *m_source;
    const uint64_t fileSize = source.Size();
    int error = 0;
    if (fileSize < kEndRecordSize)
        Fail(CZipException::cdirNotFound);

    // The end record lies in the last 22 + 65,535 bytes. Searching from the end, the first signature whose
    // record and comment fit in the file wins; one whose comment would run past the end is data, not the record.
    const size_t scan = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize));
    std::vector<unsigned char> tail(scan);
    if (!source.ReadAt(fileSize - scan, tail.data(), scan, &error))
        throw CZipException(CZipException::fileError, m_szArchiveName, error);
    size_t found = scan;
    for (size_t p = scan - kEndRecordSize + 1; p-- > 0;) {
        if (IsSignature(&tail[p], kEndRecordSignature) && p + kEndRecordSize + ReadLe16(&tail[p + 20]) <= scan) {
            found = p;
            break;
        }
    }
    if (found == scan)
        Fail(CZipException::cdirNotFound);
    const unsigned char* end = &tail[found];
    const uint64_t endPos = fileSize - scan + found;
    const uint16_t disk = ReadLe16(end + 4), centralDisk = ReadLe16(end + 6);
    const uint16_t entriesHere = ReadLe16(end + 8), entries = ReadLe16(end + 10);
    const uint32_t centralSize = ReadLe32(end + 12), centralOffset = ReadLe32(end + 16);

    // Zip64: the marker values in the end record, or a Zip64 locator right before it.
    if (entries == 0xFFFF || entriesHere == 0xFFFF || centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF)
        Fail(CZipException::noZip64);
    if (endPos >= kZip64LocatorSize) {
        unsigned char locator[4];
        if (source.ReadAt(endPos - kZip64LocatorSize, locator, 4, &error) &&
            IsSignature(locator, kZip64LocatorSignature))
            Fail(CZipException::noZip64);
    }
    if (disk != 0 || centralDisk != 0 || entriesHere != entries)
        Fail(CZipException::unsupported);

    // The base: as given, or derived for a central directory that ends where the end record begins.
    if (m_uBytesBeforeZip != 0) {
        m_uBase = m_uBytesBeforeZip;
    } else {
        uint64_t stored = uint64_t(centralSize) + centralOffset;
        if (stored > endPos)
            Fail(CZipException::badZipFile);
        m_uBase = endPos - stored;
    }
    m_uCentralDir = m_uBase + centralOffset;
    if (m_uCentralDir + centralSize > endPos)
        Fail(CZipException::badZipFile);

    // The central directory lies before the end record, so its size is bounded by the file's.
    std::vector<unsigned char> central(centralSize);
    if (!source.ReadAt(m_uCentralDir, central.data(), centralSize, &error))
        Fail(CZipException::badZipFile);

    m_entries.clear();
    m_entries.reserve(entries);
    size_t pos = 0;
    for (unsigned i = 0; i < entries; ++i) {
        if (centralSize - pos < kCentralHeaderSize || !IsSignature(&central[pos], kCentralHeaderSignature))
            Fail(CZipException::badZipFile);
        const unsigned char* r = &central[pos];
        const size_t nameLength = ReadLe16(r + 28), extraLength = ReadLe16(r + 30), commentLength = ReadLe16(r + 32);
        const size_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (centralSize - pos < recordSize)
            Fail(CZipException::badZipFile);
        CZipFileHeader h;
        h.m_uVersionMadeBy = ReadLe16(r + 4);
        h.m_uVersionNeeded = ReadLe16(r + 6);
        h.m_uFlag = ReadLe16(r + 8);
        h.m_uMethod = ReadLe16(r + 10);
        h.m_uModTime = ReadLe16(r + 12);
        h.m_uModDate = ReadLe16(r + 14);
        h.m_uCrc32 = ReadLe32(r + 16);
        h.m_uComprSize = ReadLe32(r + 20);
        h.m_uUncomprSize = ReadLe32(r + 24);
        const uint16_t startDisk = ReadLe16(r + 34);
        h.m_uInternalAttr = ReadLe16(r + 36);
        h.m_uExternalAttr = ReadLe32(r + 38);
        h.m_uOffset = ReadLe32(r + 42);
        if (h.m_uComprSize == 0xFFFFFFFF || h.m_uUncomprSize == 0xFFFFFFFF || h.m_uOffset == 0xFFFFFFFF ||
            startDisk == 0xFFFF)
            Fail(CZipException::noZip64);
        if (startDisk != 0)
            Fail(CZipException::unsupported);
        h.m_szRawName.assign(reinterpret_cast<const char*>(r + kCentralHeaderSize), nameLength);
        h.m_szFileName = DecodeName(h, r + kCentralHeaderSize + nameLength, extraLength);
        // 0x2F is never the second byte of a double-byte character, so this byte-wise replacement is safe.
        std::replace(h.m_szFileName.begin(), h.m_szFileName.end(), '/', '\\');
        h.m_bEndsWithSeparator = zephra::EndsWithCharOf(PathCodePage(), h.m_szFileName, "\\");
        m_entries.push_back(std::move(h));
        pos += recordSize;
    }
    // Records beyond the count would be entries that other readers list and this one never extracts.
    if (pos != centralSize)
        throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                            "the central directory holds more than the " + std::to_string(entries) +
                                " records that the end record counts");

    // Indexes follow the data's order in the file; two entries at one offset would share their data.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CZipFileHeader& a, const CZipFileHeader& b) { return a.m_uOffset < b.m_uOffset; });
    for (size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].m_uOffset == m_entries[i - 1].m_uOffset)
            Fail(CZipException::badZipFile);
    }
}

bool CZipArchive::SetPassword(const char* szPassword) {
    DropReadAhead();  // its threads read the password
    m_password = szPassword ? szPassword : "";
    return true;
}

bool CZipArchive::GetFileInfo(CZipFileHeader& fhInfo, uint16_t uIndex) const {
    if (uIndex >= m_entries.size())
        return false;
    fhInfo = m_entries[uIndex];
    return true;
}

void CZipArchive::SetCallback(CZipActionCallback* pCallback, int iWhich) {
    for (int bit = 0; bit < 11; ++bit) {
        if (iWhich & (1 << bit))
            m_callbacks[bit] = pCallback;
    }
}

CZipActionCallback* CZipArchive::CallbackFor(int type) const {
    for (int bit = 0; bit < 11; ++bit) {
        if (type == (1 << bit))
            return m_callbacks[bit];
    }
    return nullptr;
}

void CZipArchive::Close(int iAfterException, bool bUpdateTimeStamp) {
    (void)iAfterException;  // nothing is written, so a close after an exception is an ordinary close
    (void)bUpdateTimeStamp;
    DropReadAhead();
    if (IsClosed())
        return;
    // Closing is the moment the central directory would be written: the save callback learns its type,
    // and gets no call, since a read-only archive writes nothing.
    if (CZipActionCallback* save = CallbackFor(CZipActionCallback::cbSave))
        save->m_iType = CZipActionCallback::cbSave;
    m_source.reset();
    m_entries.clear();
    m_szArchiveName.clear();
    if (m_ownFolders)
        m_ownFolders->Close();
    m_folders = nullptr;
    m_uBase = m_uCentralDir = 0;
}
