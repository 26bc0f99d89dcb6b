/*
 * Forwards six platform calls to kernel32 through pointers looked up at run time. Each wrapper
 * asks its own static KernelFunction for the address, casts it to the platform's signature and
 * calls it, or returns a failure value when the address is null. Callers can then read
 * GetLastError in both cases, whether the function is missing or ran and failed.
 */
#include "dialogs/ActivationContext.h"

namespace actctx {
namespace {

// One kernel function, resolved on its first call and kept.
struct KernelFunction {
    const char* name;
    FARPROC address = nullptr;
    bool resolved = false;

    FARPROC Get() {
        // The flag, not the address, marks a finished lookup, so a missing function is searched
        // for once and then stays missing.
        if (!resolved) {
            HMODULE kernel = GetModuleHandleA("kernel32.dll");
            address = kernel ? GetProcAddress(kernel, name) : nullptr;
            resolved = true;
        }
        // Set on every failing call, not just the first, because other calls may have changed the
        // thread's last error in between.
        if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
        return address;
    }
    template <typename Fn>
    Fn As() {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(Get()));
    }
};

KernelFunction queryFn{"QueryActCtxW"};
KernelFunction createFn{"CreateActCtxW"};
KernelFunction activateFn{"ActivateActCtx"};
KernelFunction deactivateFn{"DeactivateActCtx"};
KernelFunction findFn{"FindActCtxSectionStringW"};
KernelFunction moduleHandleFn{"GetModuleHandleExW"};

}  // namespace

BOOL Query(DWORD flags, HANDLE context, PVOID subInstance, ULONG infoClass, PVOID buffer, SIZE_T size) {
    using Fn = BOOL(WINAPI*)(DWORD, HANDLE, PVOID, ULONG, PVOID, SIZE_T, SIZE_T*);
    auto fn = queryFn.As<Fn>();
    // The null last argument means no written or required size is reported, so the caller must
    // know the buffer size beforehand.
    return fn ? fn(flags, context, subInstance, infoClass, buffer, size, nullptr) : FALSE;
}

HANDLE Create(const ACTCTXW* description) {
    using Fn = HANDLE(WINAPI*)(const ACTCTXW*);
    auto fn = createFn.As<Fn>();
    // Failure must be INVALID_HANDLE_VALUE here: a null handle would pass CreateModuleActCtx's
    // test for a created context.
    return fn ? fn(description) : INVALID_HANDLE_VALUE;
}

BOOL Activate(HANDLE context, ULONG_PTR* cookie) {
    using Fn = BOOL(WINAPI*)(HANDLE, ULONG_PTR*);
    auto fn = activateFn.As<Fn>();
    return fn ? fn(context, cookie) : FALSE;
}

BOOL Deactivate(DWORD flags, ULONG_PTR cookie) {
    using Fn = BOOL(WINAPI*)(DWORD, ULONG_PTR);
    auto fn = deactivateFn.As<Fn>();
    return fn ? fn(flags, cookie) : FALSE;
}

BOOL FindSectionString(DWORD flags, ULONG sectionId, LPCWSTR name, ACTCTX_SECTION_KEYED_DATA* data) {
    using Fn = BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCWSTR, ACTCTX_SECTION_KEYED_DATA*);
    auto fn = findFn.As<Fn>();
    return fn ? fn(flags, nullptr, sectionId, name, data) : FALSE;
}

BOOL ModuleHandleEx(DWORD flags, LPCWSTR name, HMODULE* module) {
    using Fn = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
    auto fn = moduleHandleFn.As<Fn>();
    return fn ? fn(flags, name, module) : FALSE;
}

}  // namespace actctx
