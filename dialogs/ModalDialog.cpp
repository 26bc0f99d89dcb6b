/*
 * Shows a modal dialog with the module's activation context active. ShowInModuleContext finds or
 * builds the context on first use, activates it, runs the dialog and deactivates it again. The
 * outcome is kept in moduleActCtx and actCtxUnavailable, so later dialogs skip the search. Where
 * the platform has no activation contexts the dialog is shown without one; other failures to get
 * or activate the context show nothing and give -1.
 */
#include "dialogs/ModalDialog.h"

#include "dialogs/ActivationContext.h"
#include "protocol/ErrorBarrier.h"

HANDLE moduleActCtx = INVALID_HANDLE_VALUE;
bool actCtxUnavailable = false;
bool actCtxCreated = false;

namespace {

// The context handle comes back without an added reference, so nothing here has to release it.
constexpr DWORD queryContextOfAddressNoAddRef = 0x80000010;  // ACTCTX_IS_ADDRESS | NO_ADDREF
constexpr ULONG basicInformation = 1;
// The module handle is borrowed too: the load count is unchanged and no FreeLibrary is due.
constexpr DWORD handleFromAddressUnchanged = 6;  // FROM_ADDRESS | UNCHANGED_REFCOUNT
constexpr DWORD resourceAndModuleGiven = 0x88;   // RESOURCE_NAME_VALID | HMODULE_VALID
constexpr ULONG dllRedirectionSection = 2;
constexpr DWORD pathCapacity = 261;

struct BasicInformation {
    HANDLE context;
    DWORD flags;
};
// True only with 4-byte handles, 4 + 4 = 8, so a 64-bit build stops here.
static_assert(sizeof(BasicInformation) == 8, "the platform answers 8 bytes");
static_assert(sizeof(ACTCTXW) == 32, "the platform expects a 32-byte record");
static_assert(sizeof(ACTCTX_SECTION_KEYED_DATA) == 64, "the platform expects a 64-byte record");

// Any address inside the module's own code names the module.
void* const ownCode = reinterpret_cast<void*>(&ShowModalDialog);

// Activated on construction; deactivated when it goes out of scope.
class ActivationScope {
public:
    explicit ActivationScope(HANDLE context) : active_(actctx::Activate(context, &cookie_) != FALSE) {}
    ~ActivationScope() { End(); }
    // May be called early; the flag then keeps the destructor from deactivating a second time.
    void End() {
        if (active_) actctx::Deactivate(0, cookie_);
        active_ = false;
    }
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;
    bool Active() const { return active_; }

private:
    // Must stay declared before active_: members are initialised in this order, and the
    // initialiser of active_ fills the cookie, which a later zero would wipe out.
    ULONG_PTR cookie_ = 0;
    bool active_;
};

// A module without a manifest of its own: build a context from its
// resource number 3. Missing resource means no context of its own (null).
bool CreateModuleActCtx(HANDLE* context) {
    HMODULE self = nullptr;
    if (!actctx::ModuleHandleEx(handleFromAddressUnchanged, static_cast<LPCWSTR>(ownCode), &self)) return false;
    wchar_t path[pathCapacity] = {};
    const DWORD length = GetModuleFileNameW(self, path, pathCapacity);
    if (length == 0) return false;
    // A truncated path is reported by a length equal to the capacity, so the longest path accepted
    // has 260 characters.
    if (length >= pathCapacity) {
        // MeansUnsupported does not accept this code, so an overlong path ends in -1 and not in a
        // dialog without the context.
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    ACTCTXW description{};
    description.cbSize = sizeof description;
    description.dwFlags = resourceAndModuleGiven;
    description.lpSource = path;
    description.lpResourceName = MAKEINTRESOURCEW(3);
    description.hModule = self;
    const HANDLE created = actctx::Create(&description);
    if (created != INVALID_HANDLE_VALUE) {
        *context = created;
        actCtxCreated = true;
        return true;
    }
    const DWORD error = GetLastError();
    // The range runs from 1812 to 1815: resource data, type, name or language not found.
    if (error >= ERROR_RESOURCE_DATA_NOT_FOUND && error <= ERROR_RESOURCE_LANG_NOT_FOUND) {
        *context = nullptr;
        return true;
    }
    return false;
}

// Loads the common-controls library the context redirects to, so that the
// dialog's controls are registered from it.
void LoadRedirectedCommonControls() {
    ActivationScope scope(moduleActCtx);
    // Best effort: a failure here is not reported, and showing the dialog activates the context
    // anew.
    if (!scope.Active()) return;
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    // The load must happen while the scope is active, so that the bare name is resolved through
    // the context's redirection. The library is left loaded for the dialogs to come.
    if (actctx::FindSectionString(0, dllRedirectionSection, L"Comctl32.dll", &data)) LoadLibraryW(L"Comctl32.dll");
}

bool EnsureModuleActCtx() {
    if (moduleActCtx != INVALID_HANDLE_VALUE) return true;
    BasicInformation info{};
    // With the address flag the context argument carries the address.
    if (!actctx::Query(queryContextOfAddressNoAddRef, ownCode, nullptr, basicInformation, &info, sizeof info))
        return false;
    HANDLE context = info.context;
    // A successful query with a null context means that none belongs to this module yet, so one is
    // built.
    if (!context && !CreateModuleActCtx(&context)) return false;
    // Stored before the next call, because LoadRedirectedCommonControls activates moduleActCtx.
    moduleActCtx = context;
    LoadRedirectedCommonControls();
    return true;
}

int32_t ShowDirectly(HINSTANCE instance, int32_t templateNumber, HWND owner, DLGPROC procedure, LPARAM initValue) {
    return static_cast<int32_t>(DialogBoxParamA(instance, MAKEINTRESOURCEA(static_cast<WORD>(templateNumber)), owner,
                                                procedure, initValue));
}

bool MeansUnsupported(DWORD error) {
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND;
}

int32_t ShowInModuleContext(HINSTANCE instance, int32_t templateNumber, HWND owner, DLGPROC procedure,
                            LPARAM initValue) {
    if (!actCtxUnavailable) {
        if (EnsureModuleActCtx()) {
            ActivationScope scope(moduleActCtx);
            if (scope.Active()) {
                const int32_t result = ShowDirectly(instance, templateNumber, owner, procedure, initValue);
                // Read at once, since deactivating the context may change the last error.
                const DWORD dialogError = GetLastError();
                scope.End();
                // A dialog that could not be created keeps its own error.
                if (result == -1) SetLastError(dialogError);
                return result;
            }
        }
        // Reached when the context could not be had or activated. An inactive scope makes no call
        // on destruction, so the last error still belongs to the step that failed.
        if (!MeansUnsupported(GetLastError())) return -1;
        // From here on this and later dialogs go straight to ShowDirectly.
        actCtxUnavailable = true;
    }
    return ShowDirectly(instance, templateNumber, owner, procedure, initValue);
}

}  // namespace

int32_t ShowModalDialog(HINSTANCE instance, int32_t templateNumber, HWND owner, DLGPROC procedure,
                        LPARAM initValue) {
    // The context work lies inside the wrapped call, so the context is already deactivated when a
    // held failure is rethrown.
    return CallAcrossPlatform([&] { return ShowInModuleContext(instance, templateNumber, owner, procedure, initValue); });
}
