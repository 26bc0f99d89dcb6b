// Extra entry points for a test build of the module: the same objects as
// Ombrel.dll (operators, tracker, slots, DllMain, PluginMain) plus these, so
// that a test can reach every allocation form, every slot and the module
// instance lookup from outside, through the module's own statics.
#include <cstdint>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/ModalDialog.h"
#include "host/ModuleInstance.h"
#include "host/ModuleStatics.h"
#include "host/ServiceSlots.h"
#include "plugin/ModuleState.h"

namespace {

// What a probe reports when something other than a 16- or 32-bit code was thrown.
constexpr int32_t otherFailure = 0x7FFF0000;

template <typename F>
int32_t Caught(F&& f) {
    try {
        f();
        return 0;
    } catch (int16_t code) {
        return code;
    } catch (uint32_t code) {
        return static_cast<int32_t>(code);
    } catch (...) {
        return otherFailure;
    }
}

// The activation context active while a dialog of the module's modal call
// exists; the dialog ends at once with 9.
HANDLE contextInDialog = INVALID_HANDLE_VALUE;
INT_PTR CALLBACK NoteContextAndEnd(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    HANDLE active = nullptr;
    if (GetCurrentActCtx(&active)) {
        contextInDialog = active;
        ReleaseActCtx(active);
    }
    EndDialog(dialog, 9);
    return TRUE;
}

}  // namespace

extern "C" {

__declspec(dllexport) void ProbeUseBasicServices(void* table) {
    basicServices = static_cast<HostBasicServices*>(table);
}

__declspec(dllexport) MemoryWatch* ProbeMemoryWatch() { return &memoryWatch; }

// form: 0 new, 1 new[], 2 new nothrow, 3 new[] nothrow, and 4 to 7 the same
// with the alignment.
__declspec(dllexport) int32_t ProbeAllocate(int32_t form, uint32_t n, uint32_t alignment, void** out) {
    const auto a = static_cast<std::align_val_t>(alignment);
    *out = nullptr;
    return Caught([&] {
        switch (form) {
            case 0: *out = ::operator new(n); break;
            case 1: *out = ::operator new[](n); break;
            case 2: *out = ::operator new(n, std::nothrow); break;
            case 3: *out = ::operator new[](n, std::nothrow); break;
            case 4: *out = ::operator new(n, a); break;
            case 5: *out = ::operator new[](n, a); break;
            case 6: *out = ::operator new(n, a, std::nothrow); break;
            case 7: *out = ::operator new[](n, a, std::nothrow); break;
            default: throw "no such form";
        }
    });
}

// form: 0 delete, 1 delete[], 2 sized, 3 sized[], 4 nothrow, 5 nothrow[], and
// 6 to 11 the aligned ones: plain, [], sized, sized[], nothrow, nothrow[].
__declspec(dllexport) void ProbeRelease(int32_t form, void* p, uint32_t n, uint32_t alignment) {
    const auto a = static_cast<std::align_val_t>(alignment);
    switch (form) {
        case 0: ::operator delete(p); break;
        case 1: ::operator delete[](p); break;
        case 2: ::operator delete(p, n); break;
        case 3: ::operator delete[](p, n); break;
        case 4: ::operator delete(p, std::nothrow); break;
        case 5: ::operator delete[](p, std::nothrow); break;
        case 6: ::operator delete(p, a); break;
        case 7: ::operator delete[](p, a); break;
        case 8: ::operator delete(p, n, a); break;
        case 9: ::operator delete[](p, n, a); break;
        case 10: ::operator delete(p, a, std::nothrow); break;
        case 11: ::operator delete[](p, a, std::nothrow); break;
        default: break;
    }
}

// The standard library's own allocations, n characters or elements long:
// 0 a string, 1 a string stream, 2 a vector of int, 3 an object of a type
// aligned beyond the default (checked for its alignment).
__declspec(dllexport) int32_t ProbeLibrary(int32_t what, uint32_t n) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    return Caught([&] {
        switch (what) {
            case 0: {
                std::string s(n, 'x');
                if (s.size() != n) throw "wrong size";
                break;
            }
            case 1: {
                std::ostringstream out;
                out.exceptions(std::ios::badbit);  // a stream otherwise swallows a failed allocation
                out << "http://" << std::string(n, 'y');
                if (out.str().size() != n + 7) throw "wrong size";
                break;
            }
            case 2: {
                std::vector<int> v(n, 7);
                if (v.size() != n) throw "wrong size";
                break;
            }
            case 3: {
                std::vector<Wide> v(n);
                if (reinterpret_cast<uintptr_t>(v.data()) % 64 != 0) throw "misaligned";
                break;
            }
            default: throw "no such case";
        }
    });
}

// Accesses slot 1 to 16 (table order); 0 on success, else the thrown code.
__declspec(dllexport) int32_t ProbeAccessSlot(int32_t number) {
    return Caught([&] {
        switch (number) {
            case 1: guidSlot1.Access(); break;
            case 2: guidSlot2.Access(); break;
            case 3: guidSlot3.Access(); break;
            case 4: guidSlot4.Access(); break;
            case 5: guidSlot5.Access(); break;
            case 6: uiHooksSlot.Access(); break;
            case 7: handleSlot.Access(); break;
            case 8: zStringSlot.Access(); break;
            case 9: accessSlot.Access(); break;
            case 10: fileListSlot.Access(); break;
            case 11: bufferSlot.Access(); break;
            case 12: channelPortsSlot.Access(); break;
            case 13: runtimeSlot.Access(); break;
            case 14: propertySlot.Access(); break;
            case 15: aliasUtilitySlot.Access(); break;
            case 16: resourceSlot.Access(); break;
            default: throw "no such slot";
        }
    });
}

__declspec(dllexport) void ProbeReleaseAllServices() { ReleaseAllServices(); }

// GetModuleInstance(token); *code is 0 or what it threw.
__declspec(dllexport) HINSTANCE ProbeModuleInstance(uint32_t token, int32_t* code) {
    HINSTANCE found = nullptr;
    *code = Caught([&] { found = GetModuleInstance(token); });
    return found;
}

// Shows dialog `templateNumber` of the module through its modal call; reports
// the context the call keeps, the one active inside the dialog and whether
// the call created a context of its own.
__declspec(dllexport) int32_t ProbeModalContext(int32_t templateNumber, HANDLE* kept, HANDLE* activeInDialog,
                                                int32_t* created) {
    contextInDialog = INVALID_HANDLE_VALUE;
    const int32_t result = ShowModalDialog(moduleInstance, templateNumber, nullptr, &NoteContextAndEnd, 0);
    *kept = moduleActCtx;
    *activeInDialog = contextInDialog;
    *created = actCtxCreated ? 1 : 0;
    return result;
}

}  // extern "C"
