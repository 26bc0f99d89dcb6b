#pragma once
// The platform's activation-context functions, looked up by name in the
// kernel library at first use so that the module also loads where they are
// missing. A missing function fails with ERROR_PROC_NOT_FOUND, which the
// modal call reads as "activation contexts not supported".
#include <windows.h>

namespace actctx {

BOOL Query(DWORD flags, HANDLE context, PVOID subInstance, ULONG infoClass, PVOID buffer, SIZE_T size);
HANDLE Create(const ACTCTXW* description);
BOOL Activate(HANDLE context, ULONG_PTR* cookie);
BOOL Deactivate(DWORD flags, ULONG_PTR cookie);
BOOL FindSectionString(DWORD flags, ULONG sectionId, LPCWSTR name, ACTCTX_SECTION_KEYED_DATA* data);
BOOL ModuleHandleEx(DWORD flags, LPCWSTR name, HMODULE* module);

}  // namespace actctx
