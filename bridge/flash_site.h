// The container's side of an ActiveX control held in the movie control's window: the objects that a control
// asks its container for while it loads, activates in place and raises events. Each is a COM object of ours,
// created with one reference for the caller; Detach cuts it from the player before the player goes, so that a
// control which keeps a reference longer finds nothing to call back into.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include "bridge/movie_player.h"
#include "bridge/movie_settings.h"

namespace zephra {

// The client site, in-place site and frame, control site and ambient properties of a control that fills
// `window`, which the site owns no part of.
class FlashSite;
FlashSite* NewFlashSite(HWND window);
IOleClientSite* ClientSiteOf(FlashSite* site);
// The active object that the control handed the frame as it went UI active, or null; the site holds it.
IOleInPlaceActiveObject* ActiveObjectOf(FlashSite* site);
void DetachSite(FlashSite* site);
void ReleaseSite(FlashSite* site);

// The event sink: the control's FSCommand (dispatch id 0x96) goes to `movie_site` with its two texts; every
// other event is ignored. `events_iid` is the control's event interface, which the sink answers to.
class FlashEventSink;
FlashEventSink* NewFlashEventSink(IMovieSite* movie_site, const IID& events_iid);
IDispatch* DispatchOf(FlashEventSink* sink);
void DetachSink(FlashEventSink* sink);

// A property bag that offers the persisted settings' properties, by name, as texts: what a control reads in
// IPersistPropertyBag::Load, as a page's <param> elements give them. Properties with an empty value are left
// out, so that nothing names a movie before the program does.
IPropertyBag* NewSettingsBag(const MovieSettings& settings);

}  // namespace zephra
