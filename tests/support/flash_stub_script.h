// The movie file that the tests' stand-in Flash control plays: it begins with the Flash signature, and its lines
// tell the stand-in what to do.
//
//   FWS zephra stub movie
//   set PATH = VALUE          GetVariable(PATH) answers VALUE (every other path: null)
//   throw FUNCTION            a CallFunction of FUNCTION fails with an exception of the movie
//   raise FUNCTION NAME[<TAB>ARG]   inside the next CallFunction of FUNCTION, raises FSCommand(NAME, ARG)
//   command NAME[<TAB>ARG]    raises FSCommand(NAME, ARG) from its timer, in the script's order, once the control's
//                             window is on screen
//   wait FUNCTION [SECONDS]   waits before the next command until a CallFunction of FUNCTION has come (30 s)
//
// Texts are UTF-8; lines of any other form are left out.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace flash_stub {

std::string Utf8(const std::wstring& wide);
std::wstring Wide(const std::string& utf8);

// The function named by an invoke request: <invoke name="F" ...>.
std::wstring FunctionOf(const std::wstring& request);

struct Step {
    bool wait = false;
    std::wstring name;  // command or awaited function
    std::wstring args;
    DWORD timeout_ms = 30000;
};

struct Script {
    std::map<std::wstring, std::wstring> variables;
    std::vector<std::wstring> throwing;
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> raising;
    std::vector<Step> steps;
};

// The script of a movie file's bytes; its first line is the signature's.
Script ParseScript(const std::string& bytes);

}  // namespace flash_stub
