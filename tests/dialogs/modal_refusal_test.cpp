// The modal call when the platform has activation contexts but refuses the
// module's for another reason than lacking them: the call answers -1 and
// shows nothing, stays on the activation-context road (a later call tries
// again), and shows the dialog once the platform agrees. The kernel's
// functions are looked up by name once per process, so this program puts
// its own in front of two of them before the first dialog.
#include <gtest/gtest.h>

#include <string>

#include "DialogTestSupport.h"
#include "dialogs/ModalDialog.h"
#include "testhost/ImportPatch.h"

using namespace testhost;
using namespace dialogtest;

namespace {

using QueryFunction = BOOL(WINAPI*)(DWORD, HANDLE, PVOID, ULONG, PVOID, SIZE_T, SIZE_T*);
using ActivateFunction = BOOL(WINAPI*)(HANDLE, ULONG_PTR*);
QueryFunction realQuery = nullptr;
ActivateFunction realActivate = nullptr;
bool queryRefuses = false, activationRefuses = false;
int queries = 0, activations = 0;

BOOL WINAPI RefusableQuery(DWORD flags, HANDLE context, PVOID sub, ULONG infoClass, PVOID buffer, SIZE_T size,
                           SIZE_T* written) {
    ++queries;
    if (!queryRefuses) return realQuery(flags, context, sub, infoClass, buffer, size, written);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI RefusableActivate(HANDLE context, ULONG_PTR* cookie) {
    ++activations;
    if (!activationRefuses) return realActivate(context, cookie);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

FARPROC WINAPI GetProcAddressWithRefusals(HMODULE module, LPCSTR name) {
    const FARPROC real = GetProcAddress(module, name);
    if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF || !real) return real;
    if (std::string(name) == "QueryActCtxW") {
        realQuery = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(real));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RefusableQuery));
    }
    if (std::string(name) == "ActivateActCtx") {
        realActivate = reinterpret_cast<ActivateFunction>(reinterpret_cast<void*>(real));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RefusableActivate));
    }
    return real;
}

// Ends the dialog as soon as it exists, with 5; counts every message.
int procedureCalls = 0;
INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT message, WPARAM, LPARAM) {
    ++procedureCalls;
    if (message != WM_INITDIALOG) return FALSE;
    EndDialog(dialog, 5);
    return TRUE;
}

}  // namespace

TEST(ModalDialogRefused, AnotherErrorAnswersMinusOneAndShowsNothing) {
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Ready());
    ASSERT_TRUE(PatchImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetProcAddress",
                            reinterpret_cast<const void*>(&GetProcAddressWithRefusals)));
    const int32_t aboutTemplate = 16000;

    // The context cannot be looked up.
    queryRefuses = true;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(ShowModalDialog(plugin.module, aboutTemplate, nullptr, &EndAtOnce, 0), -1);
        EXPECT_EQ(procedureCalls, 0) << "no dialog was created";
        EXPECT_EQ(queries, call) << "each call asks again";
        EXPECT_FALSE(actCtxUnavailable) << "a refusal is not a platform without contexts";
        EXPECT_EQ(moduleActCtx, INVALID_HANDLE_VALUE) << "nothing kept from a failed lookup";
    }

    // Found, but it cannot be activated.
    queryRefuses = false;
    activationRefuses = true;
    EXPECT_EQ(ShowModalDialog(plugin.module, aboutTemplate, nullptr, &EndAtOnce, 0), -1);
    EXPECT_EQ(procedureCalls, 0);
    EXPECT_GE(activations, 1);
    EXPECT_FALSE(actCtxUnavailable);
    EXPECT_NE(moduleActCtx, INVALID_HANDLE_VALUE) << "the context found is kept";

    // The platform agrees again: the same call shows the dialog.
    activationRefuses = false;
    EXPECT_EQ(ShowModalDialog(plugin.module, aboutTemplate, nullptr, &EndAtOnce, 0), 5);
    EXPECT_GT(procedureCalls, 0);
    EXPECT_FALSE(actCtxUnavailable);
}
