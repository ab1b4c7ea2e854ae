// One entry of an archive's central directory, as CZipArchive::GetFileInfo hands it out.
#pragma once

#include <cstdint>
#include <string>

class CZipFileHeader {
  public:
    // Host systems (high byte of "version made by") whose attributes the reader understands.
    enum { hostMsDos = 0, hostUnix = 3, hostOs2 = 6, hostMacintosh = 7, hostNtfs = 10 };
    // Windows file attributes, also the converted form of every host's attributes.
    enum : uint32_t {
        attrReadOnly = 0x1,
        attrHidden = 0x2,
        attrSystem = 0x4,
        attrDirectory = 0x10,
        attrArchive = 0x20
    };

    // The entry's path inside the archive in the platform's 8-bit text, every '/' turned into '\'.
    // Names stored by an MS-DOS host are converted from the OEM code page (from 437 to UTF-8 natively).
    // The argument is accepted for the installer's sake and has no effect.
    const std::string& GetFileName(bool bClearBuffer = true) const {
        (void)bClearBuffer;
        return m_szFileName;
    }
    // True when the name ends with a separator, whatever the attributes say, or when the converted attributes
    // carry the directory bit (hosts whose attributes are not understood have none).
    bool IsDirectory() const;
    bool IsEncrypted() const { return (m_uFlag & 0x1) != 0; }
    int GetSystemCompatibility() const { return m_uVersionMadeBy >> 8; }
    // The external attributes converted to Windows attributes; 0 for hosts whose attributes are unknown.
    uint32_t GetSystemAttr() const;
    // The Unix permission bits stored by a Unix or Macintosh host (true), else false.
    bool GetUnixMode(uint32_t* mode) const;

    uint64_t GetUncomprSize() const { return m_uUncomprSize; }
    uint64_t GetComprSize() const { return m_uComprSize; }

    // The central directory record as stored, with the Zip64 field's values in place of the ones it stands for.
    uint16_t m_uVersionMadeBy = 0;
    uint16_t m_uVersionNeeded = 0;
    uint16_t m_uFlag = 0;     // general purpose flags: bit 0 encrypted, bit 3 data descriptor
    uint16_t m_uMethod = 0;   // 0 stored, 8 Deflate
    uint16_t m_uModTime = 0;  // MS-DOS time and date, local time
    uint16_t m_uModDate = 0;
    uint32_t m_uCrc32 = 0;
    uint64_t m_uComprSize = 0;  // including the 12-byte encryption header of an encrypted entry
    uint64_t m_uUncomprSize = 0;
    uint16_t m_uInternalAttr = 0;
    uint32_t m_uExternalAttr = 0;
    uint64_t m_uOffset = 0;             // of the local header, counted from the archive's base offset
    std::string m_szRawName;            // the name's bytes as stored
    std::string m_szFileName;           // GetFileName's text
    bool m_bEndsWithSeparator = false;  // the name's last character is '/' or '\', in the archive's code page
};
