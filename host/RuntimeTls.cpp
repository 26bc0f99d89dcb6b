// The runtime linked into this module (winpthreads, which the emulated TLS of
// thread_local variables and of exception handling starts on first use)
// takes a TLS index and never gives it back. A host that loads and unloads
// the module for each filter would lose one index per load, and when the
// process runs out of them the runtime aborts the host inside its next load.
//
// The linker routes the module's own import of TlsAlloc through
// RecordingTlsAlloc (-Wl,--wrap=_imp__TlsAlloc@0), and the module's entry
// routine frees the recorded indices once the runtime has shut down at
// FreeLibrary. At process exit nothing is given back: the process ends.
#include <windows.h>

namespace {

constexpr int maxIndices = 16;
DWORD takenIndices[maxIndices];
volatile LONG takenCount = 0;

}  // namespace

extern "C" {

// The import cell of TlsAlloc as the linker gives it to the module, and the
// cell the module's calls go through instead.
extern void* realTlsAllocImport asm("___real__imp__TlsAlloc@0");

DWORD WINAPI RecordingTlsAlloc() {
    const DWORD index = reinterpret_cast<DWORD(WINAPI*)()>(realTlsAllocImport)();
    if (index != TLS_OUT_OF_INDEXES) {
        const LONG slot = InterlockedIncrement(&takenCount) - 1;
        if (slot < maxIndices) takenIndices[slot] = index;
    }
    return index;
}

void* wrappedTlsAllocImport asm("___wrap__imp__TlsAlloc@0") = reinterpret_cast<void*>(&RecordingTlsAlloc);

BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

// The module's entry routine: the C runtime's, then, after the runtime and
// every static object of the module have gone at FreeLibrary, the indices.
BOOL WINAPI OmbrelModuleEntry(HANDLE module, DWORD reason, LPVOID reserved) {
    const BOOL result = DllMainCRTStartup(module, reason, reserved);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        const LONG count = takenCount < maxIndices ? takenCount : maxIndices;
        for (LONG i = 0; i < count; ++i) TlsFree(takenIndices[i]);
        takenCount = 0;
    }
    return result;
}

}  // extern "C"
