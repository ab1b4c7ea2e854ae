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

void CZipArchive::SetBytesBeforeZip(uint64_t uCount) {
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
    const uint16_t classicDisk = ReadLe16(end + 4), classicCentralDisk = ReadLe16(end + 6);
    const uint16_t classicHere = ReadLe16(end + 8), classicEntries = ReadLe16(end + 10);
    const uint32_t classicSize = ReadLe32(end + 12), classicOffset = ReadLe32(end + 16);
    uint64_t disk = classicDisk, centralDisk = classicCentralDisk, entriesHere = classicHere, entries = classicEntries;
    uint64_t centralSize = classicSize, centralOffset = classicOffset;

    // Zip64: a locator right before the end record points at the Zip64 end record, which lies right before the
    // locator, behind the central directory. Values the end record marks as too large are taken from it; those it
    // does not mark must agree with it.
    const bool marked = classicDisk == kZip64Marker16 || classicCentralDisk == kZip64Marker16 ||
                        classicHere == kZip64Marker16 || classicEntries == kZip64Marker16 ||
                        classicSize == kZip64Marker || classicOffset == kZip64Marker;
    unsigned char locator[kZip64LocatorSize];
    const bool zip64 = endPos >= kZip64LocatorSize &&
                       source.ReadAt(endPos - kZip64LocatorSize, locator, sizeof locator, &error) &&
                       IsSignature(locator, kZip64LocatorSignature);
    if (marked && !zip64)
        throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                            "the end record marks Zip64 values, but no Zip64 locator precedes it");
    uint64_t directoryEnd = endPos;  // the central directory ends by here
    if (zip64) {
        const uint64_t locatorPos = endPos - kZip64LocatorSize;
        const uint64_t recordOffset = ReadLe64(locator + 8);
        if (ReadLe32(locator + 4) != 0 || ReadLe32(locator + 16) > 1)
            Fail(CZipException::unsupported);
        // The record's position: from the given base, or (deriving the base) the fixed-size record right before
        // the locator.
        uint64_t recordPos;
        if (m_uBytesBeforeZip != 0) {
            if (locatorPos < m_uBytesBeforeZip || recordOffset > locatorPos - m_uBytesBeforeZip)
                Fail(CZipException::badZipFile);
            recordPos = m_uBytesBeforeZip + recordOffset;
        } else {
            if (locatorPos < kZip64EndRecordSize)
                Fail(CZipException::badZipFile);
            recordPos = locatorPos - kZip64EndRecordSize;
        }
        unsigned char record[kZip64EndRecordSize];
        if (locatorPos - recordPos < kZip64EndRecordSize || !source.ReadAt(recordPos, record, sizeof record, &error) ||
            !IsSignature(record, kZip64EndRecordSignature) || ReadLe64(record + 4) != locatorPos - recordPos - 12)
            throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                                "the Zip64 locator points at no Zip64 end record");
        const uint64_t values[] = {ReadLe32(record + 16), ReadLe32(record + 20), ReadLe64(record + 24),
                                   ReadLe64(record + 32), ReadLe64(record + 40), ReadLe64(record + 48)};
        const uint64_t classic[] = {classicDisk,    classicCentralDisk, classicHere,
                                    classicEntries, classicSize,        classicOffset};
        const uint64_t markers[] = {kZip64Marker16, kZip64Marker16, kZip64Marker16,
                                    kZip64Marker16, kZip64Marker,   kZip64Marker};
        for (size_t i = 0; i < 6; ++i) {
            if (classic[i] != markers[i] && classic[i] != values[i])
                throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                                    "the end record and the Zip64 end record disagree");
        }
        disk = values[0];
        centralDisk = values[1];
        entriesHere = values[2];
        entries = values[3];
        centralSize = values[4];
        centralOffset = values[5];
        if (m_uBytesBeforeZip == 0 && recordOffset != centralOffset + centralSize)
            throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                                "the Zip64 locator and the central directory disagree on the Zip64 end record");
        directoryEnd = recordPos;
    }
    if (disk != 0 || centralDisk != 0 || entriesHere != entries)
        Fail(CZipException::unsupported);

    // The base: as given, or derived for a central directory that ends where the end record (or the Zip64 end
    // record) begins.
    if (m_uBytesBeforeZip != 0) {
        m_uBase = m_uBytesBeforeZip;
    } else {
        if (centralSize > directoryEnd || centralOffset > directoryEnd - centralSize)
            Fail(CZipException::badZipFile);
        m_uBase = directoryEnd - centralSize - centralOffset;
    }
    if (m_uBase > directoryEnd || centralOffset > directoryEnd - m_uBase ||
        centralSize > directoryEnd - m_uBase - centralOffset)
        Fail(CZipException::badZipFile);
    m_uCentralDir = m_uBase + centralOffset;
    // Every record takes 46 bytes at least: a count beyond that is damage, not a reason to reserve memory.
    if (entries > centralSize / kCentralHeaderSize)
        Fail(CZipException::badZipFile);
    if (entries > UINT32_MAX)
        throw CZipException(CZipException::unsupported, m_szArchiveName, 0,
                            "the archive holds more entries than this reader can index");

    // The central directory lies before the end record, so its size is bounded by the file's.
    if (static_cast<size_t>(centralSize) != centralSize)
        Fail(CZipException::unsupported);
    std::vector<unsigned char> central(static_cast<size_t>(centralSize));
    if (!source.ReadAt(m_uCentralDir, central.data(), central.size(), &error))
        Fail(CZipException::badZipFile);

    m_entries.clear();
    m_entries.reserve(static_cast<size_t>(entries));  // no more than the directory's bytes, which fit in memory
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
        uint64_t values[] = {ReadLe32(r + 24), ReadLe32(r + 20), ReadLe32(r + 42), ReadLe16(r + 34)};
        h.m_uInternalAttr = ReadLe16(r + 36);
        h.m_uExternalAttr = ReadLe32(r + 38);
        ReadZip64Field(r + kCentralHeaderSize + nameLength, extraLength, values);
        if (values[3] != 0)
            Fail(CZipException::unsupported);
        h.m_uUncomprSize = values[0];
        h.m_uComprSize = values[1];
        h.m_uOffset = values[2];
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

void CZipArchive::ReadZip64Field(const unsigned char* extra, size_t length, uint64_t values[4]) const {
    const uint64_t markers[] = {kZip64Marker, kZip64Marker, kZip64Marker, kZip64Marker16};
    const size_t widths[] = {8, 8, 8, 4};
    size_t needed = 0;
    for (size_t i = 0; i < 4; ++i)
        needed += values[i] == markers[i] ? widths[i] : 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
    const int count = FindExtraField(extra, length, kZip64ExtraId, &data, &size);
    if (needed == 0 && count == 0)
        return;
    // The field holds exactly the marked values, once.
    if (count != 1 || size != needed)
        throw CZipException(CZipException::badZipFile, m_szArchiveName, 0,
                            "a central record's Zip64 field does not hold exactly the values it marks");
    for (size_t i = 0; i < 4; ++i) {
        if (values[i] != markers[i])
            continue;
        values[i] = widths[i] == 8 ? ReadLe64(data) : ReadLe32(data);
        data += widths[i];
    }
}

bool CZipArchive::SetPassword(const char* szPassword) {
    DropReadAhead();  // its threads read the password
    m_password = szPassword ? szPassword : "";
    return true;
}

bool CZipArchive::GetFileInfo(CZipFileHeader& fhInfo, uint32_t uIndex) const {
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
