/*
 * Entry point that hands control to AfxWinMain with the global application object.
 */
#include <windows.h>

#include "app/pellacor_app.h"

namespace {
CPellacorApp theApp;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    return AfxWinMain(instance);
}
