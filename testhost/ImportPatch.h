#pragma once
#include <windows.h>

namespace testhost {

// Points the module's import of `function` from `dll` at `replacement`, so
// the host sees what the module hands to that system function. Returns
// false when the module does not import it.
bool PatchImport(HMODULE module, const char* dll, const char* function, const void* replacement);

}  // namespace testhost
