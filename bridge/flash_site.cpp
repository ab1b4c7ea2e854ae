#include "bridge/flash_site.h"

#include <olectl.h>

#include <string>

#include "base/com_object_win.h"
#include "bridge/flash_ids.h"

namespace zephra {

namespace {

// Each object below starts with one reference, its creator's.

// One text of a DISPPARAMS argument: a BSTR, by value or by reference, or anything the variant rules turn into one.
std::wstring ArgumentText(const VARIANTARG& argument) {
    if (argument.vt == VT_BSTR)
        return argument.bstrVal ? std::wstring(argument.bstrVal, SysStringLen(argument.bstrVal)) : std::wstring();
    if (argument.vt == (VT_BSTR | VT_BYREF) && argument.pbstrVal && *argument.pbstrVal)
        return std::wstring(*argument.pbstrVal, SysStringLen(*argument.pbstrVal));
    VARIANT text;
    VariantInit(&text);
    std::wstring result;
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANTARG*>(&argument), 0, VT_BSTR)) && text.bstrVal)
        result.assign(text.bstrVal, SysStringLen(text.bstrVal));
    VariantClear(&text);
    return result;
}

}  // namespace

// One object serves every site interface that in-place activation asks for. The frame is the host window's
// own: the control gets no menus, tool space or status line of ours, and asks for none that it needs.
class FlashSite final : public DispatchObject<IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IOleControlSite> {
  public:
    explicit FlashSite(HWND window) : window_(window) {}
    void Detach() {
        window_ = nullptr;
        SetActiveObject(nullptr, nullptr);
    }
    IOleInPlaceActiveObject* ActiveObject() const { return active_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == IID_IOleControlSite)
            *out = static_cast<IOleControlSite*>(this);
        else if (iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // IOleClientSite: the control lives in no document; nothing is saved.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the in-place site and the frame alike: the movie control's window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (!out)
            return E_POINTER;
        *out = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite: the control fills the movie control's client area.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return window_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document,
                                               LPRECT position,
                                               LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        if (!frame || !document || !position || !clip || !info)
            return E_POINTER;
        *frame = nullptr;
        *document = nullptr;
        if (!window_)
            return E_FAIL;
        GetClientRect(window_, position);
        *clip = *position;
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(window_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    // The control asks to change its rectangle; it keeps the one the movie control gives it.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no border space, menus or status line to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    // The control hands its active object over when it goes UI active, and takes it back (null) when it goes
    // out of that state: its TranslateAccelerator is offered the keys while it holds the focus.
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) override {
        if (active && window_)
            active->AddRef();
        else
            active = nullptr;
        if (active_)
            active_->Release();
        active_ = active;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IOleControlSite: no extended control; keys the control does not take stay unhandled.
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties. The control runs in user mode, not in a designer.
    HRESULT STDMETHODCALLTYPE
    Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        switch (id) {
            case DISPID_AMBIENT_USERMODE:
                result->vt = VT_BOOL;
                result->boolVal = VARIANT_TRUE;
                return S_OK;
            case DISPID_AMBIENT_UIDEAD:
            case DISPID_AMBIENT_SHOWGRABHANDLES:
            case DISPID_AMBIENT_SHOWHATCHING:
            case DISPID_AMBIENT_DISPLAYASDEFAULT:
            case DISPID_AMBIENT_MESSAGEREFLECT:
                result->vt = VT_BOOL;
                result->boolVal = VARIANT_FALSE;
                return S_OK;
            case DISPID_AMBIENT_LOCALEID:
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(GetUserDefaultLCID());
                return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    ~FlashSite() override { SetActiveObject(nullptr, nullptr); }
    HWND window_;
    IOleInPlaceActiveObject* active_ = nullptr;
};

// The sink of the control's events: a dispinterface, so every event is one Invoke by its dispatch id.
class FlashEventSink final : public DispatchObject<> {
  public:
    FlashEventSink(IMovieSite* movie_site, const IID& events_iid) : movie_site_(movie_site), events_iid_(events_iid) {}
    void Detach() { movie_site_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != events_iid_)
            return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }

    // FSCommand(command, args): DISPPARAMS holds the arguments last first.
    HRESULT STDMETHODCALLTYPE
    Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != kDispFSCommand || !movie_site_)
            return S_OK;
        if (!params || params->cArgs != 2 || !params->rgvarg)
            return DISP_E_BADPARAMCOUNT;
        const std::wstring command = ArgumentText(params->rgvarg[1]);
        const std::wstring args = ArgumentText(params->rgvarg[0]);
        // Nothing may unwind into the control: a failed command changes nothing there.
        try {
            movie_site_->FSCommand(command, args);
        } catch (...) {
        }
        return S_OK;
    }

  private:
    ~FlashEventSink() override = default;
    IMovieSite* movie_site_;
    IID events_iid_;
};

namespace {

class SettingsBag final : public ComObject<IPropertyBag> {
  public:
    explicit SettingsBag(const MovieSettings& settings) : settings_(settings) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IPropertyBag)
            return E_NOINTERFACE;
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }

    // Names are matched without regard to case, as a page's <param> names are. The value goes out as a BSTR,
    // turned into the type the control asks for where it asks for one.
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value)
            return E_POINTER;
        for (const auto& property : settings_.properties) {
            if (property.second.empty())
                continue;
            std::wstring wide(property.first.begin(), property.first.end());
            if (lstrcmpiW(wide.c_str(), name) != 0)
                continue;
            std::wstring text(property.second.begin(), property.second.end());
            VARIANT bstr;
            bstr.vt = VT_BSTR;
            bstr.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!bstr.bstrVal)
                return E_OUTOFMEMORY;
            const VARTYPE wanted = value->vt;
            if (wanted == VT_EMPTY || wanted == VT_BSTR) {
                *value = bstr;
                return S_OK;
            }
            HRESULT hr = VariantChangeType(value, &bstr, 0, wanted);
            VariantClear(&bstr);
            return hr;
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return S_OK; }

  private:
    ~SettingsBag() override = default;
    MovieSettings settings_;
};

}  // namespace

FlashSite* NewFlashSite(HWND window) {
    return new FlashSite(window);
}
IOleClientSite* ClientSiteOf(FlashSite* site) {
    return static_cast<IOleClientSite*>(site);
}
IOleInPlaceActiveObject* ActiveObjectOf(FlashSite* site) {
    return site->ActiveObject();
}
void DetachSite(FlashSite* site) {
    site->Detach();
}
void ReleaseSite(FlashSite* site) {
    static_cast<IOleClientSite*>(site)->Release();
}

FlashEventSink* NewFlashEventSink(IMovieSite* movie_site, const IID& events_iid) {
    return new FlashEventSink(movie_site, events_iid);
}
IDispatch* DispatchOf(FlashEventSink* sink) {
    return sink;
}
void DetachSink(FlashEventSink* sink) {
    sink->Detach();
}

IPropertyBag* NewSettingsBag(const MovieSettings& settings) {
    return new SettingsBag(settings);
}

}  // namespace zephra
