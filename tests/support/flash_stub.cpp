// flash_stub.dll: a small in-process ActiveX control that stands in for the Shockwave Flash control in tests. It
// has the control's dispatch ids (Movie put 0x66, CallFunction 0xC6, GetVariable 0x98), its event interface with
// a connection point (FSCommand 0x96), property-bag persistence and a window of its own when activated in place.
// What it does comes from the movie file it is given (tests/support/flash_stub_script.h). Everything the container
// asks of it is appended to the file that ZEPHRA_FLASH_STUB_LOG names, one UTF-8 line each.
// ZEPHRA_FLASH_STUB_REFUSE=activate makes it refuse in-place activation.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <string>

#include "base/com_object_win.h"
#include "tests/support/flash_stub_script.h"

namespace {

using namespace flash_stub;
using zephra::DispatchObject;

const CLSID kFlashClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kFlashEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const wchar_t kWindowClass[] = L"ZephraFlashStub";
const UINT_PTR kScriptTimer = 1;

HMODULE g_module = nullptr;
LONG g_objects = 0;

std::wstring Environment(const wchar_t* name) {
    wchar_t value[4096];
    DWORD n = GetEnvironmentVariableW(name, value, 4096);
    return n && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void Log(const std::string& line) {
    const std::wstring path = Environment(L"ZEPHRA_FLASH_STUB_LOG");
    if (path.empty())
        return;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring TextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR && value.bstrVal)
        return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    return std::wstring();
}

class StubControl;

// The control's one connection point, for its event interface.
class EventPoint final : public IConnectionPoint {
  public:
    explicit EventPoint(IConnectionPointContainer* owner) : owner_(owner) {}
    IDispatch* Sink() const { return sink_; }
    void Drop() {
        if (sink_)
            sink_->Release();
        sink_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IConnectionPoint)
            return E_NOINTERFACE;
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = kFlashEventsIid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
        *out = owner_;
        owner_->AddRef();
        return S_OK;
    }
    // The sink is reached as the event interface, as a control's own connection point asks for it.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (sink_)
            return CONNECT_E_ADVISELIMIT;
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(kFlashEventsIid, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        sink_ = dispatch;
        *cookie = 1;
        Log("advise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        if (cookie != 1 || !sink_)
            return CONNECT_E_NOCONNECTION;
        Drop();
        Log("unadvise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

  private:
    IConnectionPointContainer* owner_;
    IDispatch* sink_ = nullptr;
};

class StubControl final
    : public DispatchObject<IOleObject, IOleInPlaceObject, IPersistPropertyBag, IConnectionPointContainer> {
  public:
    StubControl() : point_(this), thread_(GetCurrentThreadId()) {
        InterlockedIncrement(&g_objects);
        Log("create");
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IPersist || iid == IID_IPersistPropertyBag)
            *out = static_cast<IPersistPropertyBag*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // IDispatch: the Flash control's operations by their dispatch ids. Names are never asked for: the host must
    // use the dispatch ids.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID*) override {
        Log("names asked: " + Utf8(names && names[0] ? names[0] : L""));
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id,
                                     REFIID,
                                     LCID,
                                     WORD flags,
                                     DISPPARAMS* params,
                                     VARIANT* result,
                                     EXCEPINFO* exception,
                                     UINT*) override {
        if (GetCurrentThreadId() != thread_)
            Log("wrong thread");
        if (!params || params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        const std::wstring text = TextOf(params->rgvarg[0]);
        if (id == 0x66 && (flags & DISPATCH_PROPERTYPUT))
            return PutMovie(text);
        if (id == 0xC6 && (flags & DISPATCH_METHOD))
            return CallFunction(text, result, exception);
        if (id == 0x98 && (flags & DISPATCH_METHOD))
            return GetVariable(text, result);
        return DISP_E_MEMBERNOTFOUND;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (site_)
            site_->Release();
        site_ = site;
        if (site_)
            site_->AddRef();
        Log(site ? "site" : "site none");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
        *out = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        InPlaceDeactivate();
        Log("close");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) override {
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
            return OLEOBJ_S_INVALIDVERB;
        if (Environment(L"ZEPHRA_FLASH_STUB_REFUSE") == L"activate") {
            Log("activation refused");
            return E_FAIL;
        }
        return window_ ? S_OK : ActivateInPlace(site ? site : site_);
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
        *clsid = kFlashClsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect == DVASPECT_CONTENT && size)
            Log("extent " + std::to_string(size->cx) + " " + std::to_string(size->cy));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        *status =
            OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        *out = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        if (!window_)
            return S_OK;
        DestroyWindow(window_);
        window_ = nullptr;
        if (in_place_site_) {
            in_place_site_->OnInPlaceDeactivate();
            in_place_site_->Release();
            in_place_site_ = nullptr;
        }
        Log("deactivate");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (position)
            Log("rects " + std::to_string(position->right - position->left) + " " +
                std::to_string(position->bottom - position->top));
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IPersistPropertyBag: the settings a page's <param> elements would give.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        *clsid = kFlashClsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        Log("init new");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* errors) override {
        for (const wchar_t* name : {L"WMode", L"Quality", L"Scale", L"AllowNetworking", L"AllowFullScreen", L"Movie",
                                    L"Base", L"FlashVars"}) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            if (SUCCEEDED(bag->Read(name, &value, errors)))
                Log("bag " + Utf8(name) + " = " + Utf8(TextOf(value)));
            VariantClear(&value);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        *out = nullptr;
        if (iid != kFlashEventsIid)
            return CONNECT_E_NOCONNECTION;
        *out = &point_;
        point_.AddRef();
        return S_OK;
    }

    void OnTimer();

  private:
    ~StubControl() override {
        InPlaceDeactivate();
        point_.Drop();
        if (site_)
            site_->Release();
        Log("destroy");
        InterlockedDecrement(&g_objects);
    }

    HRESULT ActivateInPlace(IOleClientSite* site);
    HRESULT PutMovie(const std::wstring& path);
    HRESULT CallFunction(const std::wstring& request, VARIANT* result, EXCEPINFO* exception);
    HRESULT GetVariable(const std::wstring& path, VARIANT* result);
    void Raise(const std::wstring& command, const std::wstring& args);

    EventPoint point_;
    DWORD thread_;
    IOleClientSite* site_ = nullptr;
    IOleInPlaceSite* in_place_site_ = nullptr;
    HWND window_ = nullptr;
    Script script_;
    size_t next_step_ = 0;
    bool waiting_ = false;
    DWORD wait_started_ = 0;
    std::map<std::wstring, unsigned> arrived_;  // calls per function since the last wait for it ended
};

LRESULT CALLBACK StubWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kScriptTimer) {
        if (auto* control = reinterpret_cast<StubControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            control->OnTimer();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HRESULT StubControl::ActivateInPlace(IOleClientSite* site) {
    if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place_site_))))
        return E_NOINTERFACE;
    if (in_place_site_->CanInPlaceActivate() != S_OK)
        return E_FAIL;
    in_place_site_->OnInPlaceActivate();
    HWND parent = nullptr;
    in_place_site_->GetWindow(&parent);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position = {}, clip = {};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof info;
    in_place_site_->GetWindowContext(&frame, &document, &position, &clip, &info);
    if (frame)
        frame->Release();
    if (document)
        document->Release();
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = StubWindowProc;
    window_class.hInstance = g_module;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kWindowClass;
    RegisterClassW(&window_class);  // fails harmlessly when it exists
    window_ = CreateWindowExW(0, kWindowClass, L"Flash stub", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, position.left,
                              position.top, position.right - position.left, position.bottom - position.top, parent,
                              nullptr, g_module, nullptr);
    if (!window_)
        return E_FAIL;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Log("activate");
    return S_OK;
}

HRESULT StubControl::PutMovie(const std::wstring& path) {
    Log("movie " + Utf8(path));
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read)
            bytes.append(buffer, read);
        CloseHandle(file);
    }
    script_ = ParseScript(bytes);
    next_step_ = 0;
    waiting_ = false;
    arrived_.clear();
    if (window_ && !script_.steps.empty())
        SetTimer(window_, kScriptTimer, 20, nullptr);
    return S_OK;
}

HRESULT StubControl::CallFunction(const std::wstring& request, VARIANT* result, EXCEPINFO* exception) {
    Log("call " + Utf8(request));
    const std::wstring function = FunctionOf(request);
    ++arrived_[function];
    for (const std::wstring& throwing : script_.throwing) {
        if (throwing == function) {
            if (exception) {
                *exception = EXCEPINFO();
                exception->bstrSource = SysAllocString(L"flash_stub");
                exception->bstrDescription = SysAllocString((function + L" threw").c_str());
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
    }
    auto raising = script_.raising.find(function);
    if (raising != script_.raising.end()) {
        const auto event = raising->second;
        script_.raising.erase(raising);
        Raise(event.first, event.second);
    }
    if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"<undefined/>");
    }
    return S_OK;
}

HRESULT StubControl::GetVariable(const std::wstring& path, VARIANT* result) {
    auto found = script_.variables.find(path);
    Log("get " + Utf8(path) + (found == script_.variables.end() ? " null" : " = " + Utf8(found->second)));
    if (result) {
        VariantInit(result);
        if (found == script_.variables.end()) {
            result->vt = VT_NULL;
        } else {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(found->second.data(), static_cast<UINT>(found->second.size()));
        }
    }
    return S_OK;
}

// FSCommand(command, args): the arguments go last first.
void StubControl::Raise(const std::wstring& command, const std::wstring& args) {
    Log("raise " + Utf8(command) + "\t" + Utf8(args));
    IDispatch* sink = point_.Sink();
    if (!sink)
        return;
    sink->AddRef();
    AddRef();  // the container may let go of the control while the event runs
    VARIANTARG arguments[2];
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = SysAllocStringLen(args.data(), static_cast<UINT>(args.size()));
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = SysAllocStringLen(command.data(), static_cast<UINT>(command.size()));
    DISPPARAMS params = {arguments, nullptr, 2, 0};
    sink->Invoke(0x96, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    VariantClear(&arguments[0]);
    VariantClear(&arguments[1]);
    sink->Release();
    Release();
}

// One step per tick; a wait holds the script until its function has been called or its time is up. A command's
// handler may open a modal window, inside which the next ticks come: the step is taken before it is carried out.
void StubControl::OnTimer() {
    // A movie plays once it is on screen: after the host's start-up and its notice box.
    if (!IsWindowVisible(window_))
        return;
    while (next_step_ < script_.steps.size()) {
        const Step step = script_.steps[next_step_];
        if (step.wait) {
            if (!waiting_) {
                waiting_ = true;
                wait_started_ = GetTickCount();
            }
            if (arrived_[step.name] == 0 && GetTickCount() - wait_started_ < step.timeout_ms)
                return;
            Log(arrived_[step.name] ? "waited " + Utf8(step.name) : "timeout " + Utf8(step.name));
            arrived_[step.name] = 0;
            waiting_ = false;
            ++next_step_;
            continue;
        }
        ++next_step_;
        Raise(step.name, step.args);
        return;
    }
    if (window_)
        KillTimer(window_, kScriptTimer);
}

class Factory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new StubControl;
        HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_objects);
        else
            InterlockedDecrement(&g_objects);
        return S_OK;
    }
};

Factory g_factory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (clsid != kFlashClsid) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_objects == 0 ? S_OK : S_FALSE;
}
