/*
 * Keeps the module handle Windows passes in, whatever the reason.
 */
#include <windows.h>

#include "host/ModuleInstance.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
    moduleInstance = module;
    return TRUE;
}
