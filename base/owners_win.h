// Small owners of system resources: each closes what it holds when it goes, cannot be copied, can be moved,
// and can give its resource up with Detach.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace zephra {

// A handle described by Traits: Traits::Invalid() is the value that means "none", Traits::Close(h) closes one.
template <typename Traits>
class Owned {
  public:
    using T = decltype(Traits::Invalid());

    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : value_(other.Detach()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    T Get() const { return value_; }
    bool Valid() const { return value_ != Traits::Invalid(); }
    explicit operator bool() const { return Valid(); }
    T Detach() {
        T value = value_;
        value_ = Traits::Invalid();
        return value;
    }
    void Reset(T value = Traits::Invalid()) {
        if (Valid())
            Traits::Close(value_);
        value_ = value;
    }
    // For calls that hand out a handle through a pointer (RegOpenKeyA): closes the one held, if any.
    T* Put() {
        Reset();
        return &value_;
    }

  private:
    T value_ = Traits::Invalid();
};

struct FileHandleTraits {  // CreateFile's handles: INVALID_HANDLE_VALUE means none
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct KernelHandleTraits {  // threads, processes, events: null means none
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits {  // FindFirstFile's listings
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { FindClose(h); }
};
struct RegKeyTraits {  // open registry keys
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};

using FileHandle = Owned<FileHandleTraits>;
using KernelHandle = Owned<KernelHandleTraits>;
using FindHandle = Owned<FindHandleTraits>;
using RegKey = Owned<RegKeyTraits>;

// A COM interface pointer, released when it goes.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : ptr_(other.Detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            ptr_ = other.Detach();
        }
        return *this;
    }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // For calls that hand out an interface: releases the one held, if any.
    T** Put() {
        Reset();
        return &ptr_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Detach() {
        T* ptr = ptr_;
        ptr_ = nullptr;
        return ptr;
    }
    void Reset() {
        if (ptr_)
            ptr_->Release();
        ptr_ = nullptr;
    }

  private:
    T* ptr_ = nullptr;
};

// COM initialisation of the calling thread for a scope. CoUninitialize is owed only when the initialisation
// succeeded, and S_FALSE (already initialised on this thread) is a success that must be balanced too.
class ComInit {
  public:
    ComInit() : hr_(CoInitialize(nullptr)) {}
    ~ComInit() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;
    bool Succeeded() const { return SUCCEEDED(hr_); }

  private:
    HRESULT hr_;
};

// A window's device context from GetDC, released with ReleaseDC.
class WindowDC {
  public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

}  // namespace zephra
