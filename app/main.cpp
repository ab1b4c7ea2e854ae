// zephra.exe: the installer host. The launcher starts it with "package|movie|number".
#include <windows.h>

#include "app/zephra_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return zephra::theApp.InitInstance();
}
