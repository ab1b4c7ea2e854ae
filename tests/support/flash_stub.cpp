// flash_stub.dll: a small in-process ActiveX control that stands in for the Shockwave Flash control in tests. It
// has the control's dispatch ids (Movie put 0x66, CallFunction 0xC6, GetVariable 0x98), its event interface with
// a connection point (FSCommand 0x96), property-bag persistence and a window of its own when activated in place.
// What it does comes from the movie file it is given (tests/support/flash_stub_script.h). Everything the container
// asks of it is appended to the file that ZEPHRA_FLASH_STUB_LOG names, one UTF-8 line each.
// Other environment variables make it a control of another kind, read when it is created:
//   ZEPHRA_FLASH_STUB_REFUSE   words of what it refuses: activate (in-place activation), sink (the event sink),
//                              dispatch (it offers no IDispatch)
//   ZEPHRA_FLASH_STUB_PERSIST  how it takes its settings: bag (the default), refusing-bag (a property bag whose
//                              Load fails, and a stream), stream (IPersistStreamInit only), storage
//                              (IPersistStorage only), none; without a bag it takes them as dispatch properties
//   ZEPHRA_FLASH_STUB_UNKNOWN  names of settings (space-separated) that its IDispatch does not know
//   ZEPHRA_FLASH_STUB_SITE     later: it does not ask for its client site first
//   ZEPHRA_FLASH_STUB_KEYS     the virtual keys (decimal, space-separated) that its TranslateAccelerator takes;
//                              it goes UI active (and hands its frame the active object) when asked to or
//                              clicked
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/com_object_win.h"
#include "tests/support/flash_stub_script.h"

namespace {

using namespace flash_stub;
using zephra::DispatchObject;

// The only class id that DllGetClassObject serves; GetUserClassID and GetClassID report it as
// well.
const CLSID kFlashClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The event interface: FindConnectionPoint offers a point only for it, and Advise asks the sink
// for it.
const IID kFlashEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const wchar_t kWindowClass[] = L"ZephraFlashStub";
// The timer id that drives the script on the stub's window.
const UINT_PTR kScriptTimer = 1;

HMODULE g_module = nullptr;
// Live controls plus server locks; DllCanUnloadNow allows unloading only when it is zero.
LONG g_objects = 0;

std::wstring Environment(const wchar_t* name) {
    wchar_t value[4096];
    DWORD n = GetEnvironmentVariableW(name, value, 4096);
    // Read anew on every call, so a test may change a variable between calls. A value of 4096
    // characters or more, for which the call reports the size it needs, gives an empty text.
    return n && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void Log(const std::string& line) {
    // The log file is opened for appending and closed for each line, so lines from several
    // controls stay whole and the test can read the file while the control lives.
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

// Whole words only, split on white space: "activate sink" has "sink" but not "sin".
bool HasWord(const std::wstring& words, const std::wstring& word) {
    std::wistringstream in(words);
    std::wstring each;
    while (in >> each)
        if (each == word)
            return true;
    return false;
}

// Reading stops at the first word that is not a number: "13 x 27" gives {13}.
std::set<unsigned> NumbersOf(const std::wstring& words) {
    std::wistringstream in(words);
    std::set<unsigned> numbers;
    unsigned each = 0;
    while (in >> each)
        numbers.insert(each);
    return numbers;
}

// The properties it takes by dispatch when it has no property bag, with ids of its own; Movie has the Flash id.
const wchar_t* const kSettingNames[] = {L"WMode",           L"Quality", L"Scale", L"AllowNetworking",
                                        L"AllowFullScreen", L"Movie",   L"Base",  L"FlashVars"};
// A setting's id is this base plus its index in kSettingNames: Quality gives 0x1001 and FlashVars
// 0x1007; Movie instead gets 0x66 in GetIDsOfNames.
const DISPID kFirstSettingId = 0x1000;

// Any value other than a non-null BSTR reads as empty text.
std::wstring TextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR && value.bstrVal)
        return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    return std::wstring();
}

class StubControl;

// The control's one connection point, for its event interface.
class EventPoint final : public IConnectionPoint {
  public:
    // The owner is not AddRef'd: the point is a member of the control, so it lives exactly as long
    // as the control does.
    explicit EventPoint(IConnectionPointContainer* owner) : owner_(owner) {}
    IDispatch* Sink() const { return sink_; }
    // Lets go of the sink, whether through Unadvise or when the control is destroyed.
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
    // Reference counts go to the control, so handing out the point keeps the whole control alive.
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
        // Only one sink at a time; its cookie is always 1.
        if (sink_)
            return CONNECT_E_ADVISELIMIT;
        if (HasWord(Environment(L"ZEPHRA_FLASH_STUB_REFUSE"), L"sink")) {
            Log("sink refused");
            return CONNECT_E_CANNOTCONNECT;
        }
        IDispatch* dispatch = nullptr;
        // The sink is asked for the event interface itself, not for plain IDispatch, so a sink
        // that lacks that interface is refused.
        if (FAILED(sink->QueryInterface(kFlashEventsIid, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        sink_ = dispatch;
        *cookie = 1;
        Log("advise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // A wrong cookie or an unadvised point fails without touching the log.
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

class StubControl final : public DispatchObject<IOleObject,
                                                IOleInPlaceObject,
                                                IOleInPlaceActiveObject,
                                                IPersistPropertyBag,
                                                IPersistStreamInit,
                                                IPersistStorage,
                                                IConnectionPointContainer> {
  public:
    StubControl()
        : point_(this),
          thread_(GetCurrentThreadId()),
          persist_(Environment(L"ZEPHRA_FLASH_STUB_PERSIST")),
          dispatch_(!HasWord(Environment(L"ZEPHRA_FLASH_STUB_REFUSE"), L"dispatch")),
          site_first_(Environment(L"ZEPHRA_FLASH_STUB_SITE") != L"later"),
          keys_(NumbersOf(Environment(L"ZEPHRA_FLASH_STUB_KEYS"))) {
        if (persist_.empty())
            persist_ = L"bag";
        InterlockedIncrement(&g_objects);
        Log("create");
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        // Which persistence interfaces are offered follows persist_: bag offers only the property
        // bag, refusing-bag offers the bag and a stream, stream offers only IPersistStreamInit,
        // storage offers only IPersistStorage, and none offers no IPersist at all.
        const bool bag = persist_ == L"bag" || persist_ == L"refusing-bag";
        const bool stream = persist_ == L"stream" || persist_ == L"refusing-bag";
        if (iid == IID_IDispatch && dispatch_)
            *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IUnknown || iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IOleInPlaceActiveObject)
            *out = static_cast<IOleInPlaceActiveObject*>(this);
        else if (iid == IID_IPersist && persist_ != L"none")
            *out = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IPersistPropertyBag && bag)
            *out = static_cast<IPersistPropertyBag*>(this);
        else if (iid == IID_IPersistStreamInit && stream)
            *out = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IPersistStorage && persist_ == L"storage")
            *out = static_cast<IPersistStorage*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        // Every interface handed out carries a reference of its own.
        AddRef();
        return S_OK;
    }

    // IDispatch: the Flash control's operations by their dispatch ids; the host must use those ids, and a name
    // asked for is logged. The settings' names resolve, to ids of the stub's own but for Movie.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Only a single name is resolved, compared case-insensitively; a name listed in
        // ZEPHRA_FLASH_STUB_UNKNOWN is refused even when it is a setting.
        if (count == 1 && names && names[0] && ids && !HasWord(Environment(L"ZEPHRA_FLASH_STUB_UNKNOWN"), names[0])) {
            for (DISPID i = 0; i < static_cast<DISPID>(sizeof kSettingNames / sizeof *kSettingNames); ++i) {
                if (lstrcmpiW(names[0], kSettingNames[i]) == 0) {
                    *ids = lstrcmpiW(names[0], L"Movie") == 0 ? 0x66 : kFirstSettingId + i;
                    return S_OK;
                }
            }
        }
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
        // A call from a thread other than the one that created the control is logged but still
        // carried out.
        if (GetCurrentThreadId() != thread_)
            Log("wrong thread");
        // Every operation takes exactly one argument, whether it is a value put or a function's
        // request.
        if (!params || params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        const std::wstring text = TextOf(params->rgvarg[0]);
        // A property put counts only when its one named argument is DISPID_PROPERTYPUT; a put flag
        // without it is refused.
        const bool put = (flags & DISPATCH_PROPERTYPUT) && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                         params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        if ((flags & DISPATCH_PROPERTYPUT) && !put)
            return DISP_E_PARAMNOTOPTIONAL;
        // Setting properties are only logged; their values change nothing in the stub.
        if (put && id >= kFirstSettingId &&
            id < kFirstSettingId + static_cast<DISPID>(sizeof kSettingNames / sizeof *kSettingNames)) {
            Log("put " + Utf8(kSettingNames[id - kFirstSettingId]) + " = " + Utf8(text));
            return S_OK;
        }
        // Movie is the one property that does something: it loads the script.
        if (id == 0x66 && put)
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
        // Only in-place activation, show and UI activation are taken; any other verb is answered
        // as invalid.
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
            return OLEOBJ_S_INVALIDVERB;
        if (HasWord(Environment(L"ZEPHRA_FLASH_STUB_REFUSE"), L"activate")) {
            Log("activation refused");
            return E_FAIL;
        }
        // The site passed with the verb takes precedence over the stored one. A control that
        // already has a window is not activated again, but it may still go UI active.
        HRESULT hr = window_ ? S_OK : ActivateInPlace(site ? site : site_);
        // UI activation happens only when the control takes keys (ZEPHRA_FLASH_STUB_KEYS is not
        // empty).
        if (SUCCEEDED(hr) && verb == OLEIVERB_UIACTIVATE && !keys_.empty())
            ActivateUi();
        return hr;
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
        *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
        // The container is asked to set the client site first unless ZEPHRA_FLASH_STUB_SITE is
        // "later".
        if (site_first_)
            *status |= OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        *out = window_;
        // Without a window, such as before activation or after deactivation, the handle is null
        // and the call fails.
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        // Deactivating a control that is not in place does nothing and still succeeds.
        if (!window_)
            return S_OK;
        if (frame_) {
            // The frame is told that there is no active object before it is released, but only if
            // the control had made itself the active object.
            if (ui_active_)
                frame_->SetActiveObject(nullptr, nullptr);
            frame_->Release();
            frame_ = nullptr;
        }
        ui_active_ = false;
        DestroyWindow(window_);
        window_ = nullptr;
        // The site is told last, after the window is gone, and then released.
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
        // The size is logged even before activation; the window is moved only once it exists.
        if (position)
            Log("rects " + std::to_string(position->right - position->left) + " " +
                std::to_string(position->bottom - position->top));
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject: what the host offers it of the keys; it takes those it was told to take.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override {
        if (!message)
            return E_POINTER;
        // Keys are matched by their virtual key in wParam; S_OK tells the host that the key was
        // used here, and S_FALSE hands it back.
        const bool taken = keys_.count(static_cast<unsigned>(message->wParam)) != 0;
        Log("accelerator " + std::to_string(message->message) + " " + std::to_string(message->wParam) +
            (taken ? " taken" : " passed"));
        return taken ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IPersistPropertyBag: the settings a page's <param> elements would give.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        *clsid = kFlashClsid;
        return S_OK;
    }
    // IPersistPropertyBag::InitNew and IPersistStreamInit::InitNew alike.
    HRESULT STDMETHODCALLTYPE InitNew() override {
        Log("init new");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* errors) override {
        // In refusing-bag mode the bag fails, so the container must fall back to the stream that
        // QueryInterface also offers.
        if (persist_ == L"refusing-bag") {
            Log("bag refused");
            return E_FAIL;
        }
        // Each setting is asked for as a BSTR; a name the bag lacks makes Read fail and is left
        // out of the log.
        for (const wchar_t* name : {L"WMode", L"Quality", L"Scale", L"AllowNetworking", L"AllowFullScreen", L"Movie",
                                    L"Base", L"FlashVars"}) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            if (SUCCEEDED(bag->Read(name, &value, errors)))
                Log("bag " + Utf8(name) + " = " + Utf8(TextOf(value)));
            // Clearing the variant frees the BSTR that the bag filled in.
            VariantClear(&value);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IPersistStreamInit and IPersistStorage: nothing is ever loaded or saved, only initialised new.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override {
        // A null storage is refused before anything is logged.
        if (!storage)
            return E_POINTER;
        Log("init new storage");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        *out = nullptr;
        // Only the event interface has a point; the same member is handed out each time, with a
        // new reference.
        if (iid != kFlashEventsIid)
            return CONNECT_E_NOCONNECTION;
        *out = &point_;
        point_.AddRef();
        return S_OK;
    }

    void OnTimer();
    // A click goes UI active, as a control does when the user clicks into it.
    void OnClick() {
        if (!keys_.empty())
            ActivateUi();
    }

  private:
    // The destructor is private, so a control ends only through Release; it deactivates first, so
    // its window and its site references are gone before the sink and the client site are
    // released.
    ~StubControl() override {
        InPlaceDeactivate();
        point_.Drop();
        if (site_)
            site_->Release();
        Log("destroy");
        InterlockedDecrement(&g_objects);
    }

    HRESULT ActivateInPlace(IOleClientSite* site);
    void ActivateUi();
    HRESULT PutMovie(const std::wstring& path);
    HRESULT CallFunction(const std::wstring& request, VARIANT* result, EXCEPINFO* exception);
    HRESULT GetVariable(const std::wstring& path, VARIANT* result);
    void Raise(const std::wstring& command, const std::wstring& args);

    EventPoint point_;
    DWORD thread_;
    IOleClientSite* site_ = nullptr;
    std::wstring persist_;
    bool dispatch_;
    bool site_first_;
    std::set<unsigned> keys_;
    IOleInPlaceSite* in_place_site_ = nullptr;
    IOleInPlaceFrame* frame_ = nullptr;  // kept while in place, to hand it the active object
    bool ui_active_ = false;
    HWND window_ = nullptr;
    Script script_;
    // The index of the next script step; PutMovie resets it to 0.
    size_t next_step_ = 0;
    // A wait step has begun, and wait_started_ holds the tick when it began.
    bool waiting_ = false;
    DWORD wait_started_ = 0;
    std::map<std::wstring, unsigned> arrived_;  // calls per function since the last wait for it ended
};

// The window reaches its control through GWLP_USERDATA, which ActivateInPlace sets after the
// window is created; messages that arrive before that find null and are not passed on.
LRESULT CALLBACK StubWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kScriptTimer) {
        if (auto* control = reinterpret_cast<StubControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            control->OnTimer();
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        if (auto* control = reinterpret_cast<StubControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            control->OnClick();
        return 0;
    }
    if (message == WM_KEYDOWN)  // what reached the window itself, past the accelerators and the dialog
        Log("window key " + std::to_string(wparam));
    return DefWindowProcW(window, message, wparam, lparam);
}

HRESULT StubControl::ActivateInPlace(IOleClientSite* site) {
    // The QueryInterface stores the in-place site in in_place_site_; without a site, or with a
    // site that does not support in-place activation, activation fails.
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
    // The document window is released at once; only the frame is kept, to set the active object on
    // it later.
    in_place_site_->GetWindowContext(&frame, &document, &position, &clip, &info);
    frame_ = frame;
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
    // When the window cannot be created, the frame is released and activation fails.
    if (!window_) {
        if (frame_)
            frame_->Release();
        frame_ = nullptr;
        return E_FAIL;
    }
    // The control is stored on the window only once creation has succeeded, for StubWindowProc to
    // find it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Log("activate");
    return S_OK;
}

// As a control that takes keys does when it is UI-activated: the frame learns the active object, and the focus
// goes into its window.
void StubControl::ActivateUi() {
    // This happens at most once while the control is in place, and only with a frame;
    // InPlaceDeactivate clears the flag.
    if (ui_active_ || !frame_)
        return;
    ui_active_ = true;
    in_place_site_->OnUIActivate();
    frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"flash_stub");
    SetFocus(window_);
    Log("ui activate");
}

HRESULT StubControl::PutMovie(const std::wstring& path) {
    Log("movie " + Utf8(path));
    std::string bytes;
    // A file that is missing or cannot be read leaves the bytes empty, and that empty text is
    // parsed as the script.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read)
            bytes.append(buffer, read);
        CloseHandle(file);
    }
    script_ = ParseScript(bytes);
    // A new movie starts its script over: the step, the wait and the call counts are all reset.
    next_step_ = 0;
    waiting_ = false;
    arrived_.clear();
    // The timer starts only when the control has a window, so a movie put before activation sets
    // no timer, and neither does a script without steps.
    if (window_ && !script_.steps.empty())
        SetTimer(window_, kScriptTimer, 20, nullptr);
    return S_OK;
}

HRESULT StubControl::CallFunction(const std::wstring& request, VARIANT* result, EXCEPINFO* exception) {
    Log("call " + Utf8(request));
    const std::wstring function = FunctionOf(request);
    // A call is counted before the throwing check, so a wait step also sees calls to a function
    // that throws.
    ++arrived_[function];
    for (const std::wstring& throwing : script_.throwing) {
        if (throwing == function) {
            // A throwing function fills the exception, when one is given, and returns
            // DISP_E_EXCEPTION.
            if (exception) {
                *exception = EXCEPINFO();
                exception->bstrSource = SysAllocString(L"flash_stub");
                exception->bstrDescription = SysAllocString((function + L" threw").c_str());
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
    }
    // A raising entry is removed before its event fires, so it fires only on the first call of its
    // function, and a nested call made from the event handler does not fire it again.
    auto raising = script_.raising.find(function);
    if (raising != script_.raising.end()) {
        const auto event = raising->second;
        script_.raising.erase(raising);
        Raise(event.first, event.second);
    }
    // Every call that does not throw returns the same fixed text.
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
        // A variable the script does not define returns VT_NULL, and the log shows " null".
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
    // With no sink advised, the event is logged but not delivered.
    if (!sink)
        return;
    sink->AddRef();
    AddRef();  // the container may let go of the control while the event runs
    VARIANTARG arguments[2];
    // In DISPPARAMS the arguments run last first: rgvarg[0] holds args and rgvarg[1] holds
    // command.
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = SysAllocStringLen(args.data(), static_cast<UINT>(args.size()));
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = SysAllocStringLen(command.data(), static_cast<UINT>(command.size()));
    // This is two positional arguments and no named ones.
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
    // Finished waits and the event that follows them are taken in the same tick, but no more than
    // one event per tick. For example, with [wait A 500 ms, raise X, raise Y] and A already
    // called: one tick logs "waited A" and raises X, the next tick raises Y, and the one after
    // finds no step left and kills the timer.
    while (next_step_ < script_.steps.size()) {
        const Step step = script_.steps[next_step_];
        if (step.wait) {
            if (!waiting_) {
                waiting_ = true;
                wait_started_ = GetTickCount();
            }
            // The step stays until its function has arrived or its timeout has run out; reaching
            // the end of the wait sets the function's count back to 0, so the next wait for it
            // needs a new call.
            if (arrived_[step.name] == 0 && GetTickCount() - wait_started_ < step.timeout_ms)
                return;
            Log(arrived_[step.name] ? "waited " + Utf8(step.name) : "timeout " + Utf8(step.name));
            arrived_[step.name] = 0;
            waiting_ = false;
            ++next_step_;
            continue;
        }
        // The step is advanced before Raise, so that ticks coming inside a modal window opened by
        // the handler go on with the next step instead of repeating this one.
        ++next_step_;
        Raise(step.name, step.args);
        return;
    }
    // Once every step is done, the timer is stopped, provided the control still has a window.
    if (window_)
        KillTimer(window_, kScriptTimer);
}

// The factory is one static object, and its AddRef and Release return fixed values without
// counting; the DLL's lifetime is tracked through g_objects instead.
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
        // Aggregation is not supported.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new StubControl;
        // A failed QueryInterface leaves *out null and returns its error to the caller.
        HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // Server locks share the object count, so a locked server cannot be unloaded.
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
    // Any other class id is refused, with *out set to null.
    if (clsid != kFlashClsid) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // Unloading is allowed only when no control lives and no lock is held.
    return g_objects == 0 ? S_OK : S_FALSE;
}
