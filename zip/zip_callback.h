// Progress callbacks of the ZIP reader. The installer's progress reporter derives from CZipActionCallback;
// the order of the virtual functions below is the order the installer is written against.
#pragma once

#include <cstdint>
#include <string>

class CZipCallback {
  public:
    // Called with the size of each chunk just processed; false asks the archive to stop.
    virtual bool Callback(uint32_t uProgress) = 0;
    virtual ~CZipCallback() {}
};

class CZipActionCallback : public CZipCallback {
  public:
    // Operation types: the values of m_iType, and the bits of CZipArchive::SetCallback's mask.
    enum {
        cbNothing = 0,
        cbAdd = 0x1,
        cbAddTmp = 0x2,
        cbAddStore = 0x4,
        cbExtract = 0x8,  // ExtractFile of one entry
        cbDeleteCnt = 0x10,
        cbDelete = 0x20,
        cbTest = 0x40,  // TestFile of one entry
        cbSave = 0x80,  // writing the central directory, at Close (nothing to do for a read-only archive)
        cbGet = 0x100,
        cbRename = 0x200,
        cbMoveData = 0x400,
        cbAll = 0x7FF,
    };

    CZipActionCallback() = default;

    // Starts an operation: stores both names and sets m_uTotalToProcess and m_uProcessed to 0.
    // The archive has set m_iType just before.
    virtual void Init(const char* szFileInZip = nullptr, const char* szExternalFile = nullptr);
    virtual void SetTotal(uint64_t uTotalToDo) { m_uTotalToProcess = uTotalToDo; }
    // Ends an operation; does nothing here.
    virtual void CallbackEnd() {}
    // Adds uProgress to m_uProcessed, then returns Callback(uProgress).
    virtual bool RequestCallback(uint32_t uProgress = 1);

    std::string m_szFileInZip;       // the entry's name in the archive ('\' separators), as given to Init
    std::string m_szExternalFile;    // the file being written (empty when testing), as given to Init
    uint64_t m_uTotalToProcess = 0;  // bytes the operation will produce: the entry's uncompressed size
    uint64_t m_uProcessed = 0;       // bytes reported so far by RequestCallback
    int m_iType = cbNothing;         // the operation calling: cbExtract, cbTest, cbSave...
};
