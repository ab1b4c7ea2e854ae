// The Shockwave Flash ActiveX control as the program reaches it: its class, its event interface and the
// dispatch ids of the operations the program uses. Written from the control's documented interface; the
// program resolves no operation by name (only the persisted settings, for a control without a property bag).
#pragma once

#include <windows.h>

namespace zephra {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
constexpr CLSID kFlashClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: _IShockwaveFlashEvents, the dispinterface of its events.
constexpr IID kFlashEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

enum FlashDispId : DISPID {
    kDispMovie = 0x66,         // property put: the movie's path or address
    kDispFSCommand = 0x96,     // event: command, argument
    kDispGetVariable = 0x98,   // method: variable path -> text
    kDispCallFunction = 0xC6,  // method: invoke request -> result (unused)
};

}  // namespace zephra
