// The one exception of the ZIP reader: every failure of a CZipArchive operation raises it.
#pragma once

#include <exception>
#include <string>

class CZipException : public std::exception {
  public:
    // Cause codes (m_iCause). The installer tells causes apart only by its own cancel flag; zpack prints them.
    enum {
        noError = 0,
        genericError = 100,   // misuse: the archive is not open, an index out of range, a mode other than read-only
        badZipFile = 101,     // the archive or an entry is damaged or inconsistent (headers, offsets, data, sizes)
        badCrc = 102,         // the extracted data do not match the entry's CRC-32
        abortedAction = 105,  // the callback said stop while data were left, or closing the partial file failed
        abortedSafely = 106,  // the callback said stop after the entry's last data; the file was closed cleanly
        tooBigSize = 111,     // the data inflate to more than the entry's declared size
        badPassword = 112,    // no password, or the encryption header's check byte disagrees with it
        unsupported = 117,    // a compression method other than stored or Deflate, strong encryption, several disks
        cdirNotFound = 118,   // no end-of-central-directory record in the searched range
        noZip64 = 119,        // the archive uses the Zip64 format
        unsafePath = 120,     // the entry's name would lead outside the target directory or to a device
        fileError = 200,      // the file system refused: open, create, read, write or close; see m_iSystemError
    };

    // `detail` names the broken rule where the cause alone would leave the reader guessing.
    CZipException(int cause, std::string fileName, int systemError = 0, std::string detail = std::string());

    const char* what() const noexcept override { return m_szMessage.c_str(); }
    // A short English phrase for a cause code ("CRC-32 mismatch").
    static const char* CauseText(int cause);

    int m_iCause;
    // The file concerned: the archive for archive-wide causes, else the entry's target path (or its name
    // in the archive when no target exists yet).
    std::string m_szFileName;
    // errno (POSIX) or GetLastError() (Win32) for fileError; 0 otherwise.
    int m_iSystemError;
    // What exactly is wrong, when the cause is too broad to say it ("" otherwise); part of what().
    std::string m_szDetail;

  private:
    std::string m_szMessage;
};
