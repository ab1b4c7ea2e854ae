// CProgressCallback: the install worker's progress reporter. The ZIP reader calls it on the worker thread
// while it extracts each entry; it turns byte counts into a per-file and an overall percentage, passes each on
// only when it changes, and answers "stop" once the installation is cancelled.
#pragma once

#include <atomic>
#include <cstdint>

#include "zip/zip_callback.h"

namespace zephra {

// Where the percentages go. The installer sends them to the host window as WMU_FILE_PROGRESS and
// WMU_TOTAL_PROGRESS; tests record them.
class IProgressSink {
  public:
    virtual void FilePercent(int percent) = 0;
    virtual void TotalPercent(int percent) = 0;

  protected:
    ~IProgressSink() = default;
};

class CProgressCallback : public CZipActionCallback {
  public:
    // `cancel` is the installation's cancel flag; it must outlive the reporter.
    CProgressCallback(IProgressSink* sink, const std::atomic<bool>* cancel) : m_pSink(sink), m_pCancel(cancel) {}

    // The progress test: false ("stop") whenever the cancel flag is set; otherwise recomputes the percentages
    // about every hundredth of the entry and reports those that changed.
    bool Callback(uint32_t uProgress) override;
    ~CProgressCallback() override = default;
    // The reader's part, then: extraction (8) and testing (64) report progress, every other operation not.
    void Init(const char* szFileInZip = nullptr, const char* szExternalFile = nullptr) override;

    bool m_bActive = false;
    uint64_t m_uThreshold = 0;         // processed count a report must exceed before the next computation
    uint64_t m_uGrandTotal = 0;        // bytes of every entry of the archive, set by the worker
    uint64_t m_uDone = 0;              // bytes of the entries already extracted, kept by the worker
    uint32_t m_uLastFilePercent = 0;   // the per-file percentage last sent
    uint32_t m_uLastTotalPercent = 0;  // the overall percentage last sent

  private:
    IProgressSink* m_pSink;
    const std::atomic<bool>* m_pCancel;
};

}  // namespace zephra
