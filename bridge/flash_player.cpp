#include "bridge/flash_player.h"

#include <windows.h>
#include <ocidl.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "bridge/flash_ids.h"
#include "bridge/flash_site.h"
#include "bridge/movie_control.h"
#include "bridge/movie_trace.h"

namespace zephra {

namespace {

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// A BSTR for the time of one call.
class Bstr {
  public:
    explicit Bstr(const std::wstring& text) : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(bstr_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return bstr_; }

  private:
    BSTR bstr_;
};

std::wstring TextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR)
        return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
    VARIANT text;
    VariantInit(&text);
    std::wstring result;
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) && text.bstrVal)
        result.assign(text.bstrVal, SysStringLen(text.bstrVal));
    VariantClear(&text);
    return result;
}

// The exception a control raised: its description, when it gives one; the strings are the caller's to free.
std::string DescribeException(EXCEPINFO* exception) {
    if (exception->pfnDeferredFillIn)
        exception->pfnDeferredFillIn(exception);
    std::string description;
    if (exception->bstrDescription)
        description = WideToUtf8(std::wstring(exception->bstrDescription, SysStringLen(exception->bstrDescription)));
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
    return description;
}

class FlashPlayer;

// The players whose control is in place, for the key filter. The UI thread's alone, as the controls are.
std::vector<FlashPlayer*> g_key_players;
HHOOK g_key_filter = nullptr;
LRESULT CALLBACK KeyFilter(int code, WPARAM wparam, LPARAM lparam);

class FlashPlayer final : public IMoviePlayer {
  public:
    explicit FlashPlayer(MoviePlayerFactory fallback) : fallback_factory_(fallback) {}
    ~FlashPlayer() override { Release(); }
    FlashPlayer(const FlashPlayer&) = delete;
    FlashPlayer& operator=(const FlashPlayer&) = delete;

    void Attach(HWND window, IMovieSite* site) override {
        std::string why;
        if (Activate(window, site, &why)) {
            TracePlayerChoice("flash", std::string());
            OfferKeys();
            return;
        }
        Release();
        TracePlayerChoice("face", why);
        fallback_ = fallback_factory_ ? fallback_factory_() : nullptr;
        if (fallback_)
            fallback_->Attach(window, site);
    }

    void LoadMovie(const std::wstring& path) override {
        if (fallback_)
            return fallback_->LoadMovie(path);
        Invoke("Movie", kDispMovie, DISPATCH_PROPERTYPUT, path, nullptr);
    }

    void CallFunction(const std::wstring& request) override {
        if (fallback_)
            return fallback_->CallFunction(request);
        Invoke("CallFunction", kDispCallFunction, DISPATCH_METHOD, request, nullptr);
    }

    // The control's in-place rectangle follows the movie control's client area.
    bool Resize(int width, int height) override {
        if (fallback_)
            return fallback_->Resize(width, height);
        ComPtr<IOleInPlaceObject> in_place;
        if (!object_ || FAILED(object_->QueryInterface(IID_IOleInPlaceObject, in_place.PutVoid())))
            return false;
        RECT area = {0, 0, width, height};
        in_place->SetObjectRects(&area, &area);
        return true;
    }

    std::wstring GetVariable(const std::wstring& path) override {
        if (fallback_)
            return fallback_->GetVariable(path);
        std::wstring value;
        Invoke("GetVariable", kDispGetVariable, DISPATCH_METHOD, path, &value);
        return value;
    }

    // The control goes UI active as it gets the focus, as a container activates a control that the user tabs
    // to; a control that takes keys hands its active object to the frame then.
    void Focus() override {
        if (fallback_)
            return fallback_->Focus();
        if (!object_ || !window_)
            return;
        RECT area;
        GetClientRect(window_, &area);
        object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, ClientSiteOf(site_), 0, window_, &area);
    }

    // A key message for a window of the control: its active object translates it first. True when it took it.
    bool TranslateKey(MSG* message) {
        if (!site_ || !window_ || (message->hwnd != window_ && !IsChild(window_, message->hwnd)))
            return false;
        IOleInPlaceActiveObject* active = ActiveObjectOf(site_);
        if (!active)
            return false;
        active->AddRef();  // the control stays while it translates, whatever the key makes of the player
        const HRESULT hr = active->TranslateAccelerator(message);
        active->Release();
        return hr == S_OK;
    }

  private:
    bool Activate(HWND window, IMovieSite* movie_site, std::string* why);
    bool Initialise(const MovieSettings& settings, std::string* why);
    HRESULT InitialiseNew();
    void PutSetting(const std::string& name, const std::string& value);
    bool Advise(IMovieSite* movie_site, std::string* why);
    void OfferKeys();
    void Invoke(const char* name, DISPID id, WORD flags, const std::wstring& text, std::wstring* result);
    void Release();

    MoviePlayerFactory fallback_factory_;
    std::unique_ptr<IMoviePlayer> fallback_;
    HWND window_ = nullptr;
    HRESULT ole_ = E_FAIL;  // OleInitialize's result; balanced when it succeeded
    FlashSite* site_ = nullptr;
    FlashEventSink* sink_ = nullptr;
    ComPtr<IOleObject> object_;
    ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
    ComPtr<IDispatch> dispatch_;
};

// The order is the one a container keeps: the client site before the settings when the control asks for it so,
// the settings before anything names a movie, the events advised before the control can raise one, then the
// in-place activation in the movie control's window. A control without IDispatch could never be given its movie.
bool FlashPlayer::Activate(HWND window, IMovieSite* movie_site, std::string* why) {
    ole_ = OleInitialize(nullptr);
    if (FAILED(ole_)) {
        *why = "OLE could not be initialised on the UI thread (" + Hex(ole_) + ")";
        return false;
    }
    HRESULT hr = CoCreateInstance(kFlashClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object_.PutVoid());
    if (hr == REGDB_E_CLASSNOTREG) {
        *why = "the Flash control is not registered";
        return false;
    }
    if (FAILED(hr)) {
        *why = "the Flash control could not be created (" + Hex(hr) + ")";
        return false;
    }
    hr = object_->QueryInterface(IID_IDispatch, dispatch_.PutVoid());
    if (FAILED(hr)) {
        *why = "the Flash control offers no IDispatch (" + Hex(hr) + ")";
        return false;
    }
    window_ = window;
    site_ = NewFlashSite(window);
    DWORD misc = 0;
    object_->GetMiscStatus(DVASPECT_CONTENT, &misc);
    if (misc & OLEMISC_SETCLIENTSITEFIRST)
        object_->SetClientSite(ClientSiteOf(site_));

    const MovieSettings* settings = MovieControlSettings(window);
    if (!Initialise(settings ? *settings : MovieSettings(), why))
        return false;
    if (!(misc & OLEMISC_SETCLIENTSITEFIRST))
        object_->SetClientSite(ClientSiteOf(site_));
    if (settings && settings->extent_cx && settings->extent_cy) {
        SIZEL extent = {static_cast<LONG>(settings->extent_cx), static_cast<LONG>(settings->extent_cy)};
        object_->SetExtent(DVASPECT_CONTENT, &extent);
    }
    if (!Advise(movie_site, why))
        return false;

    RECT area;
    GetClientRect(window, &area);
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, ClientSiteOf(site_), 0, window, &area);
    if (FAILED(hr)) {
        *why = "the Flash control refused to activate (" + Hex(hr) + ")";
        return false;
    }
    return true;
}

// The settings go in as a property bag, the way a page's <param> elements reach the control. A control without
// a bag, or whose bag refuses them, is initialised new, as a container initialises a control it creates fresh,
// and is given each setting as its dispatch property. Only a control that cannot be initialised either way is
// let go.
bool FlashPlayer::Initialise(const MovieSettings& settings, std::string* why) {
    ComPtr<IPersistPropertyBag> persist;
    HRESULT bag_hr = object_->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid());
    if (SUCCEEDED(bag_hr)) {
        IPropertyBag* bag = NewSettingsBag(settings);
        bag_hr = persist->Load(bag, nullptr);
        bag->Release();
        if (SUCCEEDED(bag_hr))
            return true;
    }
    const HRESULT hr = InitialiseNew();
    if (FAILED(hr)) {
        *why = "the Flash control takes no settings (property bag " + Hex(bag_hr) + ", new " + Hex(hr) + ")";
        return false;
    }
    for (const auto& property : settings.properties) {
        if (!property.second.empty())  // as the bag leaves them out: nothing names a movie before the program
            PutSetting(property.first, property.second);
    }
    return true;
}

// IPersistStreamInit::InitNew, or IPersistStorage::InitNew with a storage of our own in memory, which the control
// may keep for as long as it lives. The last failure when neither works.
HRESULT FlashPlayer::InitialiseNew() {
    ComPtr<IPersistStreamInit> stream;
    HRESULT hr = object_->QueryInterface(IID_IPersistStreamInit, stream.PutVoid());
    if (SUCCEEDED(hr)) {
        hr = stream->InitNew();
        if (SUCCEEDED(hr))
            return hr;
    }
    ComPtr<IPersistStorage> persist;
    HRESULT storage_hr = object_->QueryInterface(IID_IPersistStorage, persist.PutVoid());
    if (FAILED(storage_hr))
        return SUCCEEDED(hr) ? storage_hr : hr;
    ComPtr<ILockBytes> bytes;
    ComPtr<IStorage> storage;
    hr = CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Put());
    if (SUCCEEDED(hr))
        hr = StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                          storage.Put());
    if (SUCCEEDED(hr))
        hr = persist->InitNew(storage.Get());
    return hr;
}

// One persisted setting as the control's dispatch property, by the name the record holds; a name the control
// does not resolve falls back on the documented id where there is one. A setting the control refuses is
// traced as a failed call is, and the control stays: it plays with its own default for it.
void FlashPlayer::PutSetting(const std::string& name, const std::string& value) {
    std::wstring wide_name(name.begin(), name.end());
    LPOLESTR names[] = {&wide_name[0]};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr) && lstrcmpiA(name.c_str(), "Movie") == 0) {
        id = kDispMovie;
        hr = S_OK;
    }
    if (FAILED(hr)) {
        const std::string line = "error " + name + " " + Hex(hr);
        if (MovieTraceEnabled())
            MovieTraceLine(line);
        OutputDebugStringA(("zephra movie: " + line + "\n").c_str());
        return;
    }
    Invoke(name.c_str(), id, DISPATCH_PROPERTYPUT, std::wstring(value.begin(), value.end()), nullptr);
}

bool FlashPlayer::Advise(IMovieSite* movie_site, std::string* why) {
    ComPtr<IConnectionPointContainer> points;
    HRESULT hr = object_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid());
    if (SUCCEEDED(hr))
        hr = points->FindConnectionPoint(kFlashEventsIid, events_.Put());
    if (FAILED(hr)) {
        *why = "the Flash control has no connection point for its events (" + Hex(hr) + ")";
        return false;
    }
    sink_ = NewFlashEventSink(movie_site, kFlashEventsIid);
    hr = events_->Advise(DispatchOf(sink_), &cookie_);
    if (FAILED(hr)) {
        cookie_ = 0;
        *why = "the Flash control refused the event sink (" + Hex(hr) + ")";
        return false;
    }
    return true;
}

// One operation with one text argument. A failure (the movie's own exception, a function it lacks, a control that
// refuses) is traced and otherwise ignored, as the program uses no result of a call; a read gives the empty text.
void FlashPlayer::Invoke(const char* name, DISPID id, WORD flags, const std::wstring& text, std::wstring* result) {
    if (!dispatch_)
        return;
    IDispatch* dispatch = dispatch_.Get();
    dispatch->AddRef();  // the control stays while it runs, whatever its events make of the player meanwhile
    Bstr argument_text(text);
    VARIANTARG argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = argument_text.Get();
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT value;
    VariantInit(&value);
    EXCEPINFO exception = {};
    UINT bad_argument = 0;
    HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? &value : nullptr,
                                  &exception, &bad_argument);
    dispatch->Release();
    if (SUCCEEDED(hr)) {
        if (result)
            *result = TextOf(value);
    } else {
        std::string line = std::string("error ") + name + " " + Hex(hr);
        if (hr == DISP_E_EXCEPTION) {
            std::string description = DescribeException(&exception);
            if (!description.empty())
                line += ": " + description;
        }
        if (MovieTraceEnabled())
            MovieTraceLine(line);
        OutputDebugStringA(("zephra movie: " + line + "\n").c_str());
    }
    VariantClear(&value);
}

// Undoes Activate from wherever it stopped: the events unadvised, the control deactivated and closed, the sites
// cut off from the player (a control that keeps them finds no window and no movie site), OLE uninitialised.
void FlashPlayer::Release() {
    auto keyed = std::find(g_key_players.begin(), g_key_players.end(), this);
    if (keyed != g_key_players.end())
        g_key_players.erase(keyed);
    if (g_key_players.empty() && g_key_filter) {
        UnhookWindowsHookEx(g_key_filter);
        g_key_filter = nullptr;
    }
    dispatch_.Reset();
    if (events_ && cookie_)
        events_->Unadvise(cookie_);
    cookie_ = 0;
    events_.Reset();
    if (sink_) {
        DetachSink(sink_);
        DispatchOf(sink_)->Release();
        sink_ = nullptr;
    }
    if (object_) {
        ComPtr<IOleInPlaceObject> in_place;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, in_place.PutVoid())))
            in_place->InPlaceDeactivate();
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
    if (site_) {
        DetachSite(site_);
        ReleaseSite(site_);
        site_ = nullptr;
    }
    window_ = nullptr;
    if (SUCCEEDED(ole_))
        OleUninitialize();
    ole_ = E_FAIL;
}

// The host is a modal dialog, whose loop offers each message to the thread's message filters (MSGF_DIALOGBOX)
// before IsDialogMessage handles it: the filter gives a key for the control's windows to the control's
// TranslateAccelerator first, so Tab, the arrows and Enter in a movie's form reach the movie; what the control
// does not take goes on to the dialog. Nothing changes for a window that is not the control's.
void FlashPlayer::OfferKeys() {
    g_key_players.push_back(this);
    if (!g_key_filter)
        g_key_filter = SetWindowsHookExW(WH_MSGFILTER, KeyFilter, nullptr, GetCurrentThreadId());
}

LRESULT CALLBACK KeyFilter(int code, WPARAM wparam, LPARAM lparam) {
    auto* message = reinterpret_cast<MSG*>(lparam);
    if (code == MSGF_DIALOGBOX && message && message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) {
        const std::vector<FlashPlayer*> players = g_key_players;  // a key may end a player
        for (FlashPlayer* player : players) {
            if (std::find(g_key_players.begin(), g_key_players.end(), player) != g_key_players.end() &&
                player->TranslateKey(message))
                return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

std::unique_ptr<IMoviePlayer> CreateFlashPlayer(MoviePlayerFactory fallback) {
    return std::unique_ptr<IMoviePlayer>(new FlashPlayer(fallback));
}

void TracePlayerChoice(const char* player, const std::string& utf8_reason) {
    std::string line = std::string("player ") + player;
    if (!utf8_reason.empty())
        line += ": " + utf8_reason;
    if (MovieTraceEnabled())
        MovieTraceLine(line);
    OutputDebugStringA(("zephra movie: " + line + "\n").c_str());
}

}  // namespace zephra
