// The IUnknown and IDispatch plumbing that every small COM object of ours shares, so that each object states only
// what it does: which interfaces answer which IIDs (its QueryInterface) and its own methods.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace zephra {

// A heap object serving one or more interfaces with one reference count, 1 for its creator, deleted with its last
// reference (from any thread).
template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

  protected:
    ComObject() = default;
    virtual ~ComObject() = default;

  private:
    LONG refs_ = 1;
};

// Such an object with an IDispatch that describes no types: its members are reached by dispatch id alone, so it
// gives no type information and knows no names.
template <class... Interfaces>
class DispatchObject : public ComObject<IDispatch, Interfaces...> {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};

}  // namespace zephra
